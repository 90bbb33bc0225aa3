/*
 * Wraps one POSIX file descriptor for the table engines and reports failures as engine errors that
 * carry the path. Open and Create drop the previous descriptor first and store the new one only
 * once it is accepted, so a failed open leaves the object closed. Reads and writes take explicit
 * offsets and share no file position. Locks belong to the open descriptor and end when it is
 * closed. The free functions at the end help to write a new file beside an old one and rename it
 * into place.
 */
#include "db/engine/enginefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace vcl {

namespace {

// "data/a.db" gives "data", "/a.db" gives "/" and a bare "a.db" gives ".", so the result can be
// opened as a directory.
std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

TEngineFile::~TEngineFile() { Close(); }

TEngineFile::TEngineFile(TEngineFile&& other) noexcept
    : FHandle(other.FHandle), FWritable(other.FWritable), FPath(std::move(other.FPath)) {
    // Ownership moves with the handle; otherwise both destructors would close the same descriptor
    // number.
    other.FHandle = -1;
}

TEngineFile& TEngineFile::operator=(TEngineFile&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = other.FHandle;
        FWritable = other.FWritable;
        FPath = std::move(other.FPath);
        other.FHandle = -1;
    }
    return *this;
}

// The system error comes in as an argument because building the message could change errno; 0
// means there is no system text to add.
void TEngineFile::Fail(DBIResult code, const std::string& what, int error) const {
    std::string msg = what + " '" + FPath + "'";
    if (error) msg += ": " + std::string(std::strerror(error));
    DBIError(code, msg);
}

void TEngineFile::Open(const std::string& path, bool writable, DBIResult missingCode) {
    Close();
    FPath = path;
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        Fail(e == ENOENT || e == ENOTDIR ? missingCode : DBIERR_FILENOACCESS, "Cannot open file", e);
    }
    struct stat st {};
    // A read-only open also succeeds on a directory, so the type is tested here. The descriptor is
    // closed by hand because FHandle does not own it yet.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(DBIERR_FILENOACCESS, "Not a regular file:", 0);
    }
    FHandle = fd;
    FWritable = writable;
}

void TEngineFile::Create(const std::string& path) {
    Close();
    FPath = path;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(DBIERR_FILENOACCESS, "Cannot create file", errno);
    FHandle = fd;
    FWritable = true;
}

void TEngineFile::Close() {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
}

std::int64_t TEngineFile::Size() const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) Fail(DBIERR_READERR, "Cannot read the size of", errno);
    return st.st_size;
}

std::size_t TEngineFile::ReadSome(std::int64_t offset, void* data, std::size_t n) const {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    // pread may return less than asked or be interrupted by a signal, so the loop continues after
    // the bytes already read. Zero means end of file and leaves a short count.
    while (done < n) {
        ssize_t r = ::pread(FHandle, p + done, n - done, offset + static_cast<std::int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(DBIERR_READERR, "Cannot read", errno);
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

// Treats a short count from ReadSome as an error: 10 bytes asked at offset 95 of a 100-byte file
// yield 5, and shortCode is raised with the buffer partly filled.
void TEngineFile::ReadAt(std::int64_t offset, void* data, std::size_t n, DBIResult shortCode, const char* what) const {
    if (offset < 0) Fail(shortCode, "Negative offset reading", 0);
    if (ReadSome(offset, data, n) != n) {
        std::string msg = "File '" + FPath + "' ends before ";
        msg += what ? std::string(what) : "the " + std::to_string(n) + " bytes at offset " + std::to_string(offset);
        DBIError(shortCode, msg);
    }
}

void TEngineFile::WriteAt(std::int64_t offset, const void* data, std::size_t n) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(FHandle, p + done, n - done, offset + static_cast<std::int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail(DBIERR_WRITEERR, "Cannot write", errno);
        }
        done += static_cast<std::size_t>(r);
    }
}

void TEngineFile::Truncate(std::int64_t size) {
    if (::ftruncate(FHandle, size) != 0) Fail(DBIERR_WRITEERR, "Cannot truncate", errno);
}

void TEngineFile::Sync() {
    if (::fsync(FHandle) != 0) Fail(DBIERR_WRITEERR, "Cannot sync", errno);
}

bool TEngineFile::TryLockFile(bool exclusive) {
    while (::flock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        Fail(DBIERR_FILENOACCESS, "Cannot lock", errno);
    }
    return true;
}

bool TEngineFile::RangeLock(std::int64_t offset, std::int64_t length, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    // Open file description locks require l_pid to be 0; fcntl refuses the call otherwise.
    fl.l_pid = 0;
    while (::fcntl(FHandle, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return false;
        Fail(type == F_UNLCK ? DBIERR_UNLOCKFAILED : DBIERR_FILENOACCESS, "Cannot lock a range of", errno);
    }
    return true;
}

bool TEngineFile::TryLockRange(std::int64_t offset, std::int64_t length, bool exclusive) {
    return RangeLock(offset, length, exclusive ? F_WRLCK : F_RDLCK, false);
}

void TEngineFile::LockRange(std::int64_t offset, std::int64_t length, bool exclusive) {
    RangeLock(offset, length, exclusive ? F_WRLCK : F_RDLCK, true);
}

void TEngineFile::UnlockRange(std::int64_t offset, std::int64_t length) { RangeLock(offset, length, F_UNLCK, false); }

std::string TemporarySibling(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes and the atomic counter separates calls and threads within
    // one. Staying in the target's folder keeps the later rename on one file system.
    return target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

void ReplaceFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        DBIError(DBIERR_WRITEERR, "Cannot replace '" + to + "': " + std::strerror(errno));
    // The rename is atomic, but the new folder entry may not survive a power loss until the folder
    // is synced. The replacement has already happened by now, so a folder that cannot be opened
    // raises nothing.
    int dir = ::open(Folder(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void RemoveFileIfExists(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        DBIError(DBIERR_WRITEERR, "Cannot remove '" + path + "': " + std::strerror(errno));
}

} // namespace vcl
