/*
 * Puts flock and open-file-description locks on the caller's descriptor behind a few calls. The
 * OFD locks cover single bytes past the data, so they exclude other opens without touching file
 * content. Waiting differs: the family lock blocks until it is granted, while the open lock and
 * record locks answer at once.
 */
#include "db/engine/paradox/pxlock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "db/engine/paradox/pxerror.h"

namespace vcl::paradox {

namespace {

// Far beyond any block (65535 blocks of 32 KB end below 2^31), never written.
constexpr off_t familyLockByte = off_t{1} << 46;
constexpr off_t recordLockBase = off_t{1} << 47;
// Identities are reduced to their low 40 bits, so the lock bytes run from 2^47 to 2^47 + 2^40 - 1,
// clear of the family byte at 2^46.
constexpr std::uint64_t recordLockSpan = std::uint64_t{1} << 40;

bool OfdLock(int fd, short type, off_t start, bool wait) {
    // Zeroing matters: the kernel rejects an OFD request whose l_pid is not 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        return false;
    }
}

} // namespace

void PxLockOpen(int fd, const std::string& path, bool exclusive) {
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) PxRaise(TPxError::Busy, path, "Table is busy");
        PxIoError(path, "lock the table", errno);
    }
}

TPxFamilyLock::TPxFamilyLock(int fd, const std::string& path, bool write) : FFd(fd) {
    if (!OfdLock(fd, write ? F_WRLCK : F_RDLCK, familyLockByte, true)) PxIoError(path, "lock the table", errno);
}

TPxFamilyLock::~TPxFamilyLock() { OfdLock(FFd, F_UNLCK, familyLockByte, false); }

bool PxTryLockRecord(int fd, std::uint64_t identity) {
    return OfdLock(fd, F_WRLCK, recordLockBase + static_cast<off_t>(identity % recordLockSpan), false);
}

void PxUnlockRecord(int fd, std::uint64_t identity) {
    OfdLock(fd, F_UNLCK, recordLockBase + static_cast<off_t>(identity % recordLockSpan), false);
}

std::uint64_t PxRecordIdentity(const std::uint8_t* data, std::size_t length) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace vcl::paradox
