/*
 * Wraps one file descriptor and does positioned reads and writes on it with pread and pwrite, so
 * no call depends on a shared file position. A failed read, write or truncate goes to PxIoError
 * with the path and errno, while a read past the end is treated as damage. The free functions
 * rebuild a file beside the old one and rename it into place, so whoever opens the path finds a
 * complete file.
 */
#include "db/engine/paradox/pxio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/engine/paradox/pxerror.h"

namespace vcl::paradox {

TPxFile::TPxFile(TPxFile&& other) noexcept
    : FFd(other.FFd), FWritable(other.FWritable), FPath(std::move(other.FPath)) {
    // The descriptor has one owner: without this the moved-from object's destructor would close it
    // under the new one.
    other.FFd = -1;
}

TPxFile& TPxFile::operator=(TPxFile&& other) noexcept {
    if (this != &other) {
        Close();
        FFd = other.FFd;
        FWritable = other.FWritable;
        FPath = std::move(other.FPath);
        other.FFd = -1;
    }
    return *this;
}

TPxFile::~TPxFile() { Close(); }

void TPxFile::Open(const std::string& path, bool writable) {
    Close();
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) PxIoError(path, "open the file", errno);
    struct stat st {};
    // Opening a folder read-only succeeds, so the type is checked here before the object takes the
    // descriptor.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        PxRaise(TPxError::Io, path, "Not a regular file");
    }
    FFd = fd;
    FWritable = writable;
    FPath = path;
}

void TPxFile::Create(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) PxIoError(path, "create the file", errno);
    FFd = fd;
    FWritable = true;
    FPath = path;
}

// May be called again on a closed file. FPath stays, so Path still names the file afterwards.
void TPxFile::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

std::int64_t TPxFile::Size() const {
    struct stat st {};
    if (::fstat(FFd, &st) != 0) PxIoError(FPath, "read the file size", errno);
    return st.st_size;
}

void TPxFile::ReadAt(std::int64_t offset, void* buffer, std::size_t count, const char* what) const {
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on at offset + done: after 3000 of
    // 4096 bytes it asks for the remaining 1096. Interrupted calls are repeated.
    while (done < count) {
        ssize_t n = ::pread(FFd, p + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            PxIoError(FPath, "read the file", errno);
        }
        if (n == 0)
            PxCorrupt(FPath, std::string("the file ends inside ") + what + " (offset " + std::to_string(offset) +
                                 ", " + std::to_string(count) + " bytes)");
        done += static_cast<std::size_t>(n);
    }
}

std::vector<std::uint8_t> TPxFile::ReadAt(std::int64_t offset, std::size_t count, const char* what) const {
    std::vector<std::uint8_t> out(count);
    ReadAt(offset, out.data(), count, what);
    return out;
}

void TPxFile::WriteAt(std::int64_t offset, const void* buffer, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(FFd, p + done, count - done, offset + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            PxIoError(FPath, "write the file", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TPxFile::Truncate(std::int64_t size) {
    if (::ftruncate(FFd, size) != 0) PxIoError(FPath, "truncate the file", errno);
}

void TPxFile::Sync() {
    if (::fdatasync(FFd) != 0) PxIoError(FPath, "flush the file", errno);
}

// In process 4242 "T.PX" becomes "T.PX.tmp4242": the same folder, as rename cannot cross file
// systems, and another process gets another name.
std::string TempNameFor(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

// Flushes the folder entry, since syncing a file alone does not make its new name durable. Failure
// to open or sync the folder is not reported.
static void SyncFolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) PxIoError(to, "replace the file", errno);
    SyncFolderOf(to);
}

void ReplaceFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data, bool sync) {
    std::string temp = TempNameFor(path);
    {
        TPxFile f;
        f.Create(temp);
        try {
            f.WriteAt(0, data.data(), data.size());
            if (sync) f.Sync();
        } catch (...) {
            f.Close();
            ::unlink(temp.c_str());
            throw;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first because unlink may overwrite errno.
        int error = errno;
        ::unlink(temp.c_str());
        PxIoError(path, "replace the file", error);
    }
    if (sync) SyncFolderOf(path);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void RemoveFile(const std::string& path) {
    // A missing file counts as success.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) PxIoError(path, "delete the file", errno);
}

} // namespace vcl::paradox
