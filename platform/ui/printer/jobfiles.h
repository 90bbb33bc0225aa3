#pragma once
// Reading finished print jobs back, for tests and previews: the page sizes (pdfinfo), the
// pages as PNG images (pdftoppm) and their text (pdftotext) of a PDF file. The poppler
// tools run by argument vector, never through a shell, so no file name is ever parsed as
// a command.

#include <string>
#include <vector>

namespace vcl {

struct TToolResult {
    int ExitCode = -1;   // the program's exit status; 128 + the signal when one ended it
    std::string Output;  // everything it wrote to stdout
    std::string Errors;  // and to stderr
};

// Runs argv[0] (searched on PATH) with the other arguments, stdin reading /dev/null, and
// waits for it. Raises EPrinter "Cannot run <program>: <reason>" when it cannot start.
TToolResult RunTool(const std::vector<std::string>& argv);

// A page as pdfinfo sees it: the MediaBox in points and the /Rotate angle.
struct TJobPage {
    double Width = 0;
    double Height = 0;
    int Rotate = 0;
};

// A word of a page with its box in points from the page's top-left corner.
struct TJobWord {
    int Page = 0;  // 1-based
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// The pages of `pdfFile` in order. These functions raise EPrinter naming the tool and the
// file, with the tool's own message, when the tool fails.
std::vector<TJobPage> JobPages(const std::string& pdfFile);
// Renders every page at `dpi` into `folder` as page-1.png, page-2.png ... and returns the
// file names in page order.
std::vector<std::string> JobPagesAsPng(const std::string& pdfFile, int dpi, const std::string& folder);
// The text of each page in reading order, one string per page (UTF-8).
std::vector<std::string> JobPagesText(const std::string& pdfFile);
// Every word of every page with its box.
std::vector<TJobWord> JobWords(const std::string& pdfFile);

} // namespace vcl
