/*
 * Maps between paper sizes, media names and the locale through one constant table. Each lookup
 * scans it in order; a media name is tried first as text, and one that matches no entry is parsed
 * for the size at its end. That parser and the locale lookup both finish in PaperBySize, so they
 * share its tolerance and its portrait ordering.
 */
#include "ui/printer/papers.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vcl {

namespace {

// The first entry is also what PaperInfo falls back on for a value outside the table.
constexpr TPaperInfo kPapers[] = {
    {ppA4, "A4", "iso_a4_210x297mm", 210, 297},
    {ppLetter, "Letter", "na_letter_8.5x11in", 215.9, 279.4},
    {ppLegal, "Legal", "na_legal_8.5x14in", 215.9, 355.6},
    {ppA3, "A3", "iso_a3_297x420mm", 297, 420},
    {ppA5, "A5", "iso_a5_148x210mm", 148, 210},
};

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<TPrinterPaper> PaperBySize(double widthMM, double heightMM) {
    // Sizes compare in portrait, so 297 x 210 finds A4 as well.
    if (widthMM > heightMM) std::swap(widthMM, heightMM);
    for (const TPaperInfo& p : kPapers)
        if (std::fabs(p.WidthMM - widthMM) <= 1 && std::fabs(p.HeightMM - heightMM) <= 1) return p.Paper;
    return std::nullopt;
}

// "custom_name_210x297mm" or "..._8.5x11in": the size after the last '_'.
std::optional<TPrinterPaper> PaperFromPwgSize(std::string_view media) {
    size_t underscore = media.rfind('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    std::string size(media.substr(underscore + 1));
    double unit;
    if (size.ends_with("mm")) unit = 1;
    else if (size.ends_with("in")) unit = 25.4;
    else return std::nullopt;
    // The unit is cut off so that the second number must run to the end of the string.
    size.resize(size.size() - 2);
    size_t x = size.find('x');
    if (x == std::string::npos) return std::nullopt;
    char* end = nullptr;
    double w = std::strtod(size.c_str(), &end);
    // The first number must end exactly at the 'x': "8.5x11" gives 8.5 and 11, and times 25.4 that
    // is 215.9 x 279.4, Letter.
    if (end != size.c_str() + x) return std::nullopt;
    double h = std::strtod(size.c_str() + x + 1, &end);
    if (*end != '\0' || w <= 0 || h <= 0) return std::nullopt;
    return PaperBySize(w * unit, h * unit);
}

} // namespace

const TPaperInfo& PaperInfo(TPrinterPaper paper) {
    for (const TPaperInfo& p : kPapers)
        if (p.Paper == paper) return p;
    return kPapers[0];
}

std::optional<TPrinterPaper> PaperFromMediaName(std::string_view media) {
    for (const TPaperInfo& p : kPapers)
        if (SameText(media, p.Name) || SameText(media, p.PwgName)) return p.Paper;
    return PaperFromPwgSize(media);
}

TPrinterPaper LocaleDefaultPaper() {
    locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale) return ppA4;
    // glibc hands these two numbers (millimetres) back in the pointer itself.
    auto number = [&](nl_item item) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
    };
    // Both numbers are read before the locale they come from is freed.
    double heightMM = number(_NL_PAPER_HEIGHT), widthMM = number(_NL_PAPER_WIDTH);
    freelocale(locale);
    return PaperBySize(widthMM, heightMM).value_or(ppA4);
}

} // namespace vcl
