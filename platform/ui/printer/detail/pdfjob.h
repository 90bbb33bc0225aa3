#pragma once
// One print job's PDF: a cairo PDF surface writing to a file, with a context scaled so that
// one unit is one device dot. Internal to ui/printer.

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vcl::detail {

class TPdfJob {
public:
    // Writes to `fd` (owned from now on). Page sizes are in points; `fixedDates` stamps the
    // document 2000-01-01 so that equal jobs give equal files.
    TPdfJob(int fd, double widthPoints, double heightPoints, int dpi, const std::string& title, bool fixedDates);
    TPdfJob(const TPdfJob&) = delete;
    TPdfJob& operator=(const TPdfJob&) = delete;
    // Closes the file; an unfinished document stays incomplete.
    ~TPdfJob();

    cairo_t* Context() const { return FContext; }
    // Ends the current page; the next one has the given size.
    void NewPage(double widthPoints, double heightPoints);
    // Ends the last page and completes the file. Returns the reason when a write failed
    // (the disk filled up ...), otherwise "".
    std::string Finish();

    // Where the surface's output goes; false after a failed write.
    bool WriteBytes(const unsigned char* data, unsigned int length);

private:
    void Close();

    int FFd = -1;
    int FWriteError = 0;  // errno of the first failed write
    cairo_surface_t* FSurface = nullptr;
    cairo_t* FContext = nullptr;
};

} // namespace vcl::detail
