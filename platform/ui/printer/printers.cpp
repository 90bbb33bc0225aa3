/*
 * Runs print jobs as PDF files that either stay in the output folder or go to a CUPS queue. The
 * destination list is read on first need, and index 0, the PDF printer, decides which way BeginDoc
 * goes. BeginDoc opens a temporary file, builds the PDF job on it and lends its drawing context to
 * the canvas; NewPage adds pages; EndDoc detaches the canvas, finishes the PDF and renames or
 * submits it. A non-null FJob is the sole sign that a job runs, and printer, paper, orientation
 * and copies are locked while it does.
 */
#include "ui/printer/printers.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "graphics/fonts.h"
#include "ui/printer/detail/cupsqueues.h"
#include "ui/printer/detail/pdfjob.h"

namespace vcl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUntitled = "Document";

// Jobs are drawn only between BeginDoc and EndDoc: outside them the canvas has no context
// and asking for one raises.
class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TPrinter& printer) : FPrinter(printer) {}

protected:
    void CreateHandle() override {
        throw EPrinter("Printer \"" + FPrinter.PrinterName() + "\": Printing not in progress");
    }

private:
    TPrinter& FPrinter;
};

// Creates a new file "<folder>/<prefix>XXXXXX<suffix>" that no one else has, with `mode`
// (less the umask); returns the descriptor and sets `name`, or -1 with errno.
int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix, mode_t mode,
                     std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string stem;
        for (int i = 0; i < 8; ++i) stem += kLetters[random() % (sizeof kLetters - 1)];
        name = (fs::path(folder) / (prefix + stem + suffix)).string();
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name already taken is worth another try; success and other errors go straight
        // back to the caller.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// "Report.pdf", then "Report (2).pdf", "Report (3).pdf" ...
std::string NumberedName(const std::string& fileName, int number) {
    if (number < 2) return fileName;
    // "Report.pdf" has 10 characters, so dot is 6 and number 2 gives "Report", " (2)" and ".pdf".
    size_t dot = fileName.size() - 4;  // PrintJobFileName always ends in ".pdf"
    return fileName.substr(0, dot) + " (" + std::to_string(number) + ")" + fileName.substr(dot);
}

// Moves `from` to `to` unless `to` exists. A hard link where the file system has no
// exclusive rename.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two codes are taken to mean that the flag or the call is not supported. Any other
    // error, EEXIST among them, is the answer and is returned as a positive errno value. link also
    // fails with EEXIST when the target exists, so callers see the same result either way.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()), FCanvas(std::make_unique<TPrinterCanvas>(*this)) {
    // The default font keeps its point size, now counted in device dots.
    TFont* font = FCanvas->Font();
    // Read before the resolution changes, so that the same point value can be set again after it.
    Integer size = font->Size();
    font->SetPixelsPerInch(kPixelsPerInch);
    font->SetSize(size);
}

TPrinter::~TPrinter() { DropJob(); }

// ---- Printers ---------------------------------------------------------------------

void TPrinter::LoadDestinations() {
    if (FLoaded) return;
    FDestinations = detail::CupsDestinations();
    FPrinters->BeginUpdate();
    FPrinters->Clear();
    // The PDF printer takes index 0, so destination i sits at index i + 1; DefaultIndex and
    // Destination rely on this shift.
    FPrinters->Add(PdfPrinterName);
    for (const detail::TCupsDestination& d : FDestinations) FPrinters->Add(d.Name);
    FPrinters->EndUpdate();
    FLoaded = true;
}

TStrings* TPrinter::Printers() {
    LoadDestinations();
    return FPrinters.get();
}

void TPrinter::Refresh() {
    CheckPrinting(false);
    // Taken from the old list, to tell below whether the effective printer changed. Even with
    // nothing selected it can, when the server names another default, and then the paper goes back
    // to the new printer's own.
    std::string before = PrinterName();
    FLoaded = false;
    LoadDestinations();
    if (!FSelected.empty() && FPrinters->IndexOf(FSelected) < 0) FSelected.clear();
    if (PrinterName() != before) FPaper.reset();
}

Integer TPrinter::DefaultIndex() {
    LoadDestinations();
    for (size_t i = 0; i < FDestinations.size(); ++i)
        if (FDestinations[i].IsDefault) return static_cast<Integer>(i + 1);
    return 0;
}

Integer TPrinter::PrinterIndex() {
    LoadDestinations();
    if (!FSelected.empty())
        // Printer names are case-sensitive, unlike the list's IndexOf.
        for (Integer i = 0; i < FPrinters->Count(); ++i)
            if (FPrinters->Strings(i) == FSelected) return i;
    return DefaultIndex();
}

void TPrinter::SetPrinterIndex(Integer value) {
    CheckPrinting(false);
    LoadDestinations();
    if (value < -1 || value >= FPrinters->Count())
        throw EPrinter("Printer index out of range (" + std::to_string(value) + ")");
    // The name is kept, not the index, so the selection survives a reload that reorders the list.
    FSelected = value == -1 ? std::string() : FPrinters->Strings(value);
    FPaper.reset();
}

std::string TPrinter::PrinterName() {
    // During a job the name BeginDoc stored is used, so messages name the printer the job was
    // started on.
    if (Printing()) return FJobPrinter;
    return Printers()->Strings(PrinterIndex());
}

const detail::TCupsDestination* TPrinter::Destination(Integer index) {
    LoadDestinations();
    // Index 0 is the PDF printer, which has no destination. The pointer leads into FDestinations
    // and holds only until the list is loaded again.
    if (index < 1 || static_cast<size_t>(index) > FDestinations.size()) return nullptr;
    return &FDestinations[static_cast<size_t>(index - 1)];
}

// ---- Page settings ----------------------------------------------------------------

void TPrinter::SetOrientation(TPrinterOrientation value) {
    CheckPrinting(false);
    FOrientation = value;
}

TPrinterPaper TPrinter::DefaultPaper(Integer index) {
    // A default medium outside the paper table ends at the locale's paper, just as the PDF printer
    // does.
    if (const detail::TCupsDestination* d = Destination(index))
        if (auto paper = PaperFromMediaName(detail::CupsDefaultMedia(*d))) return *paper;
    return LocaleDefaultPaper();
}

TPrinterPaper TPrinter::Paper() {
    // Looked up once and kept, so the destination is not asked again until FPaper is reset.
    if (!FPaper) FPaper = DefaultPaper(PrinterIndex());
    return *FPaper;
}

void TPrinter::SetPaper(TPrinterPaper value) {
    CheckPrinting(false);
    FPaper = value;
}

void TPrinter::PageSizePoints(double& width, double& height) {
    const TPaperInfo& info = PaperInfo(Paper());
    width = info.WidthPoints();
    height = info.HeightPoints();
    if (FOrientation == poLandscape) std::swap(width, height);
}

Integer TPrinter::PageWidth() {
    double w, h;
    PageSizePoints(w, h);
    // A4 in portrait: 210 mm is 595.28 points, and at 600 dots per inch that is 4960.6, rounded to
    // 4961.
    return static_cast<Integer>(std::lround(w * kPixelsPerInch / 72.0));
}

Integer TPrinter::PageHeight() {
    double w, h;
    PageSizePoints(w, h);
    return static_cast<Integer>(std::lround(h * kPixelsPerInch / 72.0));
}

void TPrinter::SetCopies(Integer value) {
    CheckPrinting(false);
    if (value < 1) Error("Copies must be at least 1");
    FCopies = value;
}

TCanvas* TPrinter::Canvas() const { return FCanvas.get(); }

TStrings* TPrinter::Fonts() {
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        for (const std::string& family : ScreenFonts()) FFonts->Add(family);
    }
    return FFonts.get();
}

// ---- Jobs -------------------------------------------------------------------------

void TPrinter::Error(const std::string& cause) { throw EPrinter("Printer \"" + PrinterName() + "\": " + cause); }

void TPrinter::CheckPrinting(bool printing) {
    if (Printing() == printing) return;
    Error(printing ? "Printing not in progress" : "Printing in progress");
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    Integer index = PrinterIndex();
    double width, height;
    PageSizePoints(width, height);
    std::string file;
    int fd;
    if (index == 0) {
        // The job is written in the output folder itself, so that EndDoc's rename stays within one
        // file system; neither rename nor link can cross to another.
        std::string folder = PrinterOutputFolder();
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) Error("cannot create the folder \"" + folder + "\": " + ec.message());
        // Hidden while it is written; EndDoc gives it its name.
        fd = CreateUniqueFile(folder, ".zorva-print-", ".part", 0666, file);
        if (fd < 0) Error("cannot write to the folder \"" + folder + "\": " + std::strerror(errno));
    } else {
        std::error_code ec;
        std::string temp = fs::temp_directory_path(ec).string();
        if (ec) temp = "/tmp";
        // Mode 0600 keeps the job readable by its user alone, since the temporary folder is
        // commonly shared.
        fd = CreateUniqueFile(temp, "zorva-print-", ".pdf", 0600, file);
        if (fd < 0) Error("cannot create the job file in \"" + temp + "\": " + std::strerror(errno));
    }
    FJobPrinter = Printers()->Strings(index);
    // Copied because Destination points into FDestinations. FJobDestination stays null for the PDF
    // printer, which is how EndDoc tells the two apart.
    if (const detail::TCupsDestination* destination = Destination(index))
        FJobDestination = std::make_unique<detail::TCupsDestination>(*destination);
    FJobFile = file;
    FJobTitle = FTitle;
    FJob = std::make_unique<detail::TPdfJob>(fd, width, height, kPixelsPerInch,
                                             FJobTitle.empty() ? kUntitled : FJobTitle, FReproducible);
    FAborted = false;
    FPageNumber = 1;
    FCanvas->SetHandle(FJob->Context());
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    double width, height;
    PageSizePoints(width, height);
    FJob->NewPage(width, height);
    ++FPageNumber;
}

void TPrinter::DropJob() {
    if (!FJob) return;
    // The context comes from the job, so the canvas lets go of it before the job is destroyed.
    FCanvas->SetHandle(nullptr);
    FJob.reset();
    FJobDestination.reset();
    ::unlink(FJobFile.c_str());
    FJobFile.clear();
}

void TPrinter::EndDoc() {
    CheckPrinting(true);
    FCanvas->SetHandle(nullptr);
    std::string error = FJob->Finish();
    std::string file = FJobFile;
    // Whatever happens next, the job is over and its temporary file goes.
    struct TCleanup {
        TPrinter& Printer;
        std::string File;
        ~TCleanup() {
            Printer.FJob.reset();
            Printer.FJobDestination.reset();
            Printer.FJobFile.clear();
            if (!File.empty()) ::unlink(File.c_str());
        }
    } cleanup{*this, file};
    // Error runs before the cleanup, while FJob is still set, so the message names the job's own
    // printer.
    if (!error.empty()) {
        if (FJobDestination) Error("cannot write the job file \"" + file + "\": " + error);
        Error("cannot write \"" + (fs::path(file).parent_path() / PrintJobFileName(FJobTitle)).string() + "\": " + error);
    }
    if (FJobDestination) {
        SubmitToCups(*FJobDestination, file);
    } else {
        FinishPdfFile(file);
        // The file now bears its final name, so the cleanup has nothing to delete. If
        // FinishPdfFile raises, this is skipped and the temporary file goes.
        cleanup.File.clear();
    }
}

void TPrinter::FinishPdfFile(const std::string& tempFile) {
    std::string folder = fs::path(tempFile).parent_path().string();
    std::string name = PrintJobFileName(FJobTitle);
    constexpr int kMaxNumber = 10000;
    for (int number = 1; number <= kMaxNumber; ++number) {
        std::string target = (fs::path(folder) / NumberedName(name, number)).string();
        // The move itself tests for the name, leaving no gap between check and move. With
        // Report.pdf and Report (2).pdf present, two tries give EEXIST and the third makes Report
        // (3).pdf.
        int rc = RenameNoReplace(tempFile, target);
        if (rc == 0) {
            FLastJobFile = target;
            return;
        }
        if (rc != EEXIST) Error("cannot create \"" + target + "\": " + std::strerror(rc));
    }
    Error("no free file name for \"" + name + "\" in \"" + folder + "\"");
}

void TPrinter::SubmitToCups(const detail::TCupsDestination& destination, const std::string& tempFile) {
    // Paper, orientation and copies cannot be set during a job, so these still match the pages
    // drawn.
    const TPaperInfo& paper = PaperInfo(Paper());
    std::vector<std::pair<std::string, std::string>> options = {
        {"copies", std::to_string(FCopies)},
        {"media", paper.Name},
        // The pages are already turned; this tells the queue so, and it does not turn them twice.
        {"orientation-requested", FOrientation == poLandscape ? "4" : "3"},
    };
    detail::TCupsSubmission result =
        detail::CupsSubmit(destination, tempFile, FJobTitle.empty() ? kUntitled : FJobTitle, options);
    // Job id 0 means failure; raising here leaves FLastJobId at the last accepted job.
    if (result.JobId == 0)
        Error((result.Unreachable ? "the print server cannot be reached: " : "the job was refused: ") + result.Error);
    FLastJobId = result.JobId;
}

void TPrinter::Abort() {
    CheckPrinting(true);
    DropJob();
    FAborted = true;
}

TPrinter& Printer() {
    // Never destroyed: a job still open at exit must not be finished after the font
    // system it draws with has gone.
    static TPrinter* printer = new TPrinter;
    return *printer;
}

} // namespace vcl
