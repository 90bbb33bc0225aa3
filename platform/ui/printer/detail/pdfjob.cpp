/*
 * Streams a cairo PDF document into a file descriptor and remembers the first failed write as an
 * errno value. Callers draw on the context, end pages with NewPage and complete the document with
 * Finish. Finish releases context, surface and descriptor, so neither NewPage nor a second Finish
 * may follow it.
 */
#include "ui/printer/detail/pdfjob.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cairo-pdf.h>
#include <cairo.h>

namespace vcl::detail {

namespace {

// The closure is the job itself, so the object must stay at its address while the surface exists.
cairo_status_t WriteToJob(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<TPdfJob*>(closure)->WriteBytes(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

TPdfJob::TPdfJob(int fd, double widthPoints, double heightPoints, int dpi, const std::string& title, bool fixedDates)
    : FFd(fd) {
    FSurface = cairo_pdf_surface_create_for_stream(&WriteToJob, this, widthPoints, heightPoints);
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_CREATOR, "Zorva");
    if (fixedDates) {
        cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00Z");
        cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_MOD_DATE, "2000-01-01T00:00:00Z");
    }
    FContext = cairo_create(FSurface);
    // At 600 dpi the factor is 0.12, so 600 units make 72 points, one inch.
    cairo_scale(FContext, 72.0 / dpi, 72.0 / dpi);
}

TPdfJob::~TPdfJob() {
    if (FContext) cairo_destroy(FContext);
    if (FSurface) {
        // Finishing writes the rest of the document; an abandoned job must not.
        FWriteError = ECANCELED;
        cairo_surface_destroy(FSurface);
    }
    Close();
}

bool TPdfJob::WriteBytes(const unsigned char* data, unsigned int length) {
    // After a failure nothing more is written, so the first error is the one kept.
    if (FWriteError) return false;
    while (length > 0) {
        ssize_t n = ::write(FFd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            FWriteError = errno;
            return false;
        }
        // write may take only part of the data: if 600 of 1000 bytes went out, the loop goes on
        // with the other 400.
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return true;
}

void TPdfJob::NewPage(double widthPoints, double heightPoints) {
    cairo_show_page(FContext);
    // The size of a page has to be set before anything is drawn on it.
    cairo_pdf_surface_set_size(FSurface, widthPoints, heightPoints);
}

std::string TPdfJob::Finish() {
    // An explicit last page, so that a blank one still counts.
    cairo_show_page(FContext);
    cairo_destroy(FContext);
    FContext = nullptr;
    cairo_surface_finish(FSurface);
    cairo_status_t status = cairo_surface_status(FSurface);
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    std::string error;
    // The saved errno comes first because cairo's status would only say that writing failed. fsync
    // brings out errors the system delayed; EINVAL just means that the descriptor, a pipe for
    // example, cannot be synced.
    if (FWriteError) error = std::strerror(FWriteError);
    else if (status != CAIRO_STATUS_SUCCESS) error = cairo_status_to_string(status);
    else if (::fsync(FFd) != 0 && errno != EINVAL) error = std::strerror(errno);
    int fd = FFd;
    // Cleared before closing, so that the destructor does not close the same number again.
    FFd = -1;
    if (::close(fd) != 0 && error.empty() && errno != EINTR) error = std::strerror(errno);
    return error;
}

void TPdfJob::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

} // namespace vcl::detail
