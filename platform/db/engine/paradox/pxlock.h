#pragma once
// Locks between opens of one table, in this process or others.
//
// The open itself holds a flock on the .DB: shared for shared opens, exclusive for
// exclusive ones, so that an exclusive open fails while any other open exists. Changes and
// reads of the family take an open-file-description lock on one byte far beyond the data
// (readers shared, writers exclusive), so a reader never sees a change half made. Record
// locks are OFD locks on bytes further out, one per record identity.

#include <cstdint>
#include <string>

namespace vcl::paradox {

// Takes the open's flock; raises Busy naming `path` when another open excludes it.
void PxLockOpen(int fd, const std::string& path, bool exclusive);

// Holds the family lock for one operation (waits for writers of other opens).
class TPxFamilyLock {
public:
    TPxFamilyLock(int fd, const std::string& path, bool write);
    TPxFamilyLock(const TPxFamilyLock&) = delete;
    TPxFamilyLock& operator=(const TPxFamilyLock&) = delete;
    ~TPxFamilyLock();

private:
    int FFd;
};

// Record locks by a 64-bit identity (a hash of the primary key or of the record).
bool PxTryLockRecord(int fd, std::uint64_t identity);
void PxUnlockRecord(int fd, std::uint64_t identity);
// FNV-1a over the bytes, the identity of a record for its lock.
std::uint64_t PxRecordIdentity(const std::uint8_t* data, std::size_t length);

} // namespace vcl::paradox
