#pragma once
// The paper sizes the printer offers, their names for CUPS, and the default paper of the
// user's locale.

#include <optional>
#include <string>
#include <string_view>

#include "rtl/typinfo.h"

namespace vcl {

VCL_ENUM(TPrinterPaper, ppA4, ppLetter, ppLegal, ppA3, ppA5)

struct TPaperInfo {
    TPrinterPaper Paper;
    const char* Name;      // "A4": also the media name CUPS queues accept
    const char* PwgName;   // "iso_a4_210x297mm": the self-describing IPP name
    double WidthMM;        // portrait width and height
    double HeightMM;

    double WidthPoints() const { return WidthMM * 72.0 / 25.4; }
    double HeightPoints() const { return HeightMM * 72.0 / 25.4; }
};

// The entry of `paper` in the table.
const TPaperInfo& PaperInfo(TPrinterPaper paper);

// The paper a media name stands for: a table name ("A4", "letter": case does not count),
// a PWG name ("na_letter_8.5x11in"), or a PWG custom size within 1 mm of a table entry.
std::optional<TPrinterPaper> PaperFromMediaName(std::string_view media);

// The paper of the locale's LC_PAPER category (LC_ALL, LC_PAPER, LANG, as the C library
// reads them); A4 when the locale is not installed or uses a size outside the table.
TPrinterPaper LocaleDefaultPaper();

} // namespace vcl
