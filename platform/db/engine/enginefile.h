#pragma once
// A table file as the engines use it: positioned reads and writes that either do all
// they were asked or raise EDBEngineError naming the file, whole-file share locks (flock)
// and byte-range locks owned by this open (open file description locks, so two opens in
// one process exclude each other as two processes do).

#include <cstddef>
#include <cstdint>
#include <string>

#include "rtl/files.h"
#include "db/engine/engine.h"

namespace vcl {

class TEngineFile {
public:
    TEngineFile() = default;
    ~TEngineFile();
    TEngineFile(const TEngineFile&) = delete;
    TEngineFile& operator=(const TEngineFile&) = delete;
    TEngineFile(TEngineFile&& other) noexcept;
    TEngineFile& operator=(TEngineFile&& other) noexcept;

    // Opens an existing file; a missing one raises `missingCode`, refused access
    // DBIERR_FILENOACCESS.
    void Open(const std::string& path, bool writable, DBIResult missingCode = DBIERR_NOSUCHTABLE);
    // Creates (or truncates) a file for reading and writing.
    void Create(const std::string& path);
    void Close();
    bool IsOpen() const { return FHandle >= 0; }
    const std::string& Path() const { return FPath; }
    bool Writable() const { return FWritable; }

    std::int64_t Size() const;
    // Reads exactly `n` bytes; a file that ends sooner raises `shortCode` with `what` (e.g.
    // "record 12") in the message.
    void ReadAt(std::int64_t offset, void* data, std::size_t n, DBIResult shortCode = DBIERR_FILECORRUPT,
                const char* what = nullptr) const;
    // Reads up to `n` bytes; returns how many there were.
    std::size_t ReadSome(std::int64_t offset, void* data, std::size_t n) const;
    void WriteAt(std::int64_t offset, const void* data, std::size_t n);
    void Truncate(std::int64_t size);
    // fsync.
    void Sync();

    // Whole-file share lock without waiting: false when another open holds a conflicting one.
    bool TryLockFile(bool exclusive);
    // Byte-range locks of this open (ranges may lie past the end of the file).
    bool TryLockRange(std::int64_t offset, std::int64_t length, bool exclusive);
    // Waits for the range.
    void LockRange(std::int64_t offset, std::int64_t length, bool exclusive);
    void UnlockRange(std::int64_t offset, std::int64_t length);

private:
    [[noreturn]] void Fail(DBIResult code, const std::string& what, int error) const;
    bool RangeLock(std::int64_t offset, std::int64_t length, short type, bool wait);

    int FHandle = -1;
    bool FWritable = false;
    std::string FPath;
};

// A path in the same folder as `target` for a file that will replace it.
std::string TemporarySibling(const std::string& target);
// Renames `from` over `to` and makes the folder entry durable.
void ReplaceFile(const std::string& from, const std::string& to);
// Removes a file if it exists.
void RemoveFileIfExists(const std::string& path);

} // namespace vcl
