#pragma once
// TPrinter and Printer(): the printers of this machine, page settings, and the job being
// printed.
//
// The printers are the built-in PDF printer (PdfPrinterName, always first) and every CUPS
// destination of the default server (CUPS_SERVER or the client configuration) when one
// answers. A job is drawn on Canvas in device dots at PixelsPerInch (600 dpi: the pages
// are vector PDF, so this only sets the unit of the coordinates) on pages of Paper in
// Orientation. The PDF printer writes the job into PrinterOutputFolder() under a name
// made from Title (see PrintJobFileName); a CUPS printer receives it as a PDF job.
//
//   TPrinter& p = Printer();
//   p.SetTitle("Invoice 42");
//   p.BeginDoc();
//   p.Canvas()->Font()->SetSize(12);
//   p.Canvas()->TextOut(600, 600, "one inch from the top left corner");
//   p.NewPage();
//   ...
//   p.EndDoc();   // p.LastJobFile(): ~/Documents/Invoice 42.pdf
//
// Failures raise EPrinter with a message that names the printer and the cause.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "ui/printer/outputfolder.h"
#include "ui/printer/papers.h"

namespace vcl {

VCL_EXCEPTION(EPrinter, Exception);

VCL_ENUM(TPrinterOrientation, poPortrait, poLandscape)

// The name of the built-in PDF printer in Printers.
inline constexpr const char* PdfPrinterName = "PDF File";

namespace detail {
struct TCupsDestination;
class TPdfJob;
}

class TPrinter : public TObject {
    VCL_CLASS(TPrinter, TObject)
public:
    TPrinter();
    // Abandons a job in progress: nothing is written or sent.
    ~TPrinter() override;

    // The printer names: PdfPrinterName, then the CUPS destinations ("queue" or
    // "queue/instance") in the server's order. Read from CUPS on first use.
    TStrings* Printers();
    // Reads the CUPS destinations again (also the server name from the environment). The
    // selected printer stays selected when it is still there, else the default is. Raises
    // "Printing in progress" during a job.
    void Refresh();
    // The index in Printers of the printer jobs go to. Setting -1 selects the default
    // printer: the CUPS default destination when the server names one, else the PDF
    // printer. Raises EPrinter "Printer index out of range (n)" for other values outside
    // Printers, and "Printing in progress" during a job.
    Integer PrinterIndex();
    void SetPrinterIndex(Integer value);
    // The selected printer's name.
    std::string PrinterName();

    // Portrait unless set; a landscape page is the paper turned, its width and height
    // swapped. Raises "Printing in progress" during a job.
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TPrinterOrientation value);
    // The selected printer's default paper (for the PDF printer and CUPS queues that name
    // none: the locale's, see LocaleDefaultPaper) until set; selecting a printer goes back
    // to its default. Raises "Printing in progress" during a job.
    TPrinterPaper Paper();
    void SetPaper(TPrinterPaper value);
    // Device dots per inch of Canvas, the same horizontally and vertically.
    Integer PixelsPerInch() const { return kPixelsPerInch; }
    // The page in device dots: the paper at PixelsPerInch, rounded, swapped in landscape.
    // The whole page is printable.
    Integer PageWidth();
    Integer PageHeight();

    // The job's name: the PDF file's name and title, the CUPS job name. BeginDoc takes it;
    // changing it during a job names the next one.
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    // Copies a CUPS printer makes of the job (1 unless set). The PDF printer writes one
    // file whatever it says. Raises "Printing in progress" during a job and
    // "Copies must be at least 1" below 1.
    Integer Copies() const { return FCopies; }
    void SetCopies(Integer value);
    // Stamps PDF files with a fixed date (2000-01-01) instead of the time of printing, so
    // that the same job gives the same bytes (for tests and comparisons).
    bool ReproducibleOutput() const { return FReproducible; }
    void SetReproducibleOutput(bool value) { FReproducible = value; }

    // Starts a job on the selected printer at page 1. Raises "Printing in progress" when
    // one runs, and names the folder and the reason when the output cannot be created.
    void BeginDoc();
    // Ends the current page and starts the next one, of the same size.
    void NewPage();
    // Finishes the job: the PDF printer moves the file into place (LastJobFile), a CUPS
    // printer submits it (LastJobId); a refused job raises with the server's reason
    // ("the job was refused: ..."), as does a server that no longer answers ("the print
    // server cannot be reached: ...").
    // BeginDoc's page and each NewPage give one page, drawn on or not.
    void EndDoc();
    // Ends the job without output; Aborted is true until the next BeginDoc.
    void Abort();
    // NewPage, EndDoc and Abort raise "Printing not in progress" outside a job.

    bool Printing() const { return FJob != nullptr; }
    bool Aborted() const { return FAborted; }
    // The page being drawn: 1 after BeginDoc, one more after each NewPage.
    Integer PageNumber() const { return FPageNumber; }

    // The drawing surface of the job's pages, in device dots from the top-left corner of
    // the page. Font sizes are in points at PixelsPerInch (Font.PixelsPerInch is set), so
    // Size 12 prints 12 pt text; fonts assigned from the screen keep their point size.
    // Drawing and measuring outside a job raise "Printing not in progress".
    TCanvas* Canvas() const;
    // The font families Canvas can print with.
    TStrings* Fonts();

    // The file the last job on the PDF printer was written to; "" before one finished.
    const std::string& LastJobFile() const { return FLastJobFile; }
    // The CUPS job id of the last job sent to a CUPS printer; 0 before one was accepted.
    Integer LastJobId() const { return FLastJobId; }

private:
    static constexpr Integer kPixelsPerInch = 600;

    void LoadDestinations();
    Integer DefaultIndex();
    const detail::TCupsDestination* Destination(Integer index);
    TPrinterPaper DefaultPaper(Integer index);
    void PageSizePoints(double& width, double& height);
    [[noreturn]] void Error(const std::string& cause);
    void CheckPrinting(bool printing);
    void FinishPdfFile(const std::string& tempFile);
    void SubmitToCups(const detail::TCupsDestination& destination, const std::string& tempFile);
    void DropJob();

    std::unique_ptr<TStringList> FPrinters;
    std::vector<detail::TCupsDestination> FDestinations;
    bool FLoaded = false;
    std::string FSelected;  // "" for the default printer
    std::optional<TPrinterPaper> FPaper;
    TPrinterOrientation FOrientation = poPortrait;
    std::string FTitle;
    Integer FCopies = 1;
    bool FReproducible = false;
    std::unique_ptr<TCanvas> FCanvas;
    std::unique_ptr<TStringList> FFonts;

    // The job in progress.
    std::unique_ptr<detail::TPdfJob> FJob;
    std::string FJobFile;  // where the job's PDF is being written
    std::string FJobPrinter;
    std::string FJobTitle;  // Title as BeginDoc found it
    std::unique_ptr<detail::TCupsDestination> FJobDestination;  // null for the PDF printer
    Integer FPageNumber = 0;
    bool FAborted = false;
    std::string FLastJobFile;
    Integer FLastJobId = 0;
};

// The program's printer, created on first use.
TPrinter& Printer();

} // namespace vcl
