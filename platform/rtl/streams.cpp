/*
 * Implements byte streams over descriptors, files, memory and strings. The base class builds exact
 * transfers, copying and sizing from the virtual Read, Write and Seek, turning a short count into
 * an exception. Descriptor streams leave the position to the kernel, while the memory and string
 * streams keep their own and let it lie past the end. The growable memory stream owns a vector
 * whose length is its capacity; its base class sees only a raw pointer and a size, so both must be
 * set again whenever the vector is replaced.
 */
#include "rtl/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr Int64 CopyChunk = 64 * 1024;
// Floor for growth, so that many tiny writes to a new stream share one allocation.
constexpr Int64 MinCapacity = 256;

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in `buffer`.
    return strerror_r(error, buffer, sizeof buffer);
}

[[noreturn]] void RaiseSeekError() { throw EStreamError("Invalid stream position"); }

// The new position for a seek within a stream of `size` bytes now at `position`.
Int64 SeekTarget(Int64 offset, TSeekOrigin origin, Int64 position, Int64 size) {
    // With size 100, soEnd and offset -30 give 70, and soEnd with +20 gives 120, which is
    // accepted: only a target below 0 is refused.
    Int64 base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
    Int64 target = base + offset;
    if (target < 0) RaiseSeekError();
    return target;
}

} // namespace

// --- TStream ---

Int64 TStream::Size() {
    Int64 pos = Seek(0, soCurrent);
    Int64 size = Seek(0, soEnd);
    // Puts the caller's position back, which the seek to the end has moved.
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(Int64) { throw EStreamError(ClassName() + " cannot change its size"); }

void TStream::ReadBuffer(void* buffer, Int64 count) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        Int64 n = Read(p, count);
        // An early end counts as failure too. The bytes read so far stay in the buffer and the
        // position has advanced over them.
        if (n <= 0) throw EReadError("Stream read error");
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void* buffer, Int64 count) {
    auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        Int64 n = Write(p, count);
        // A write that moves nothing must raise here, or the loop would never finish.
        if (n <= 0) throw EWriteError("Stream write error");
        p += n;
        count -= n;
    }
}

Int64 TStream::CopyFrom(TStream& source, Int64 count) {
    // Here 0 means everything, so the source is rewound and its earlier position is lost. A
    // negative count copies nothing.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count <= 0) return 0;
    // The buffer is no larger than the copy needs. 150000 bytes go as 65536, 65536 and 18928.
    std::vector<char> chunk(static_cast<std::size_t>(std::min(count, CopyChunk)));
    for (Int64 left = count; left > 0;) {
        Int64 n = std::min(left, CopyChunk);
        // If the source ends early this raises, and the chunks already written stay in the
        // destination.
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

std::string TStream::ReadAll() {
    // Reads to the end rather than trusting Size(), so pipes and other unseekable
    // streams work too.
    std::string result;
    char chunk[16 * 1024];
    for (;;) {
        Int64 n = Read(chunk, sizeof chunk);
        if (n <= 0) break;
        result.append(chunk, static_cast<std::size_t>(n));
    }
    return result;
}

// --- THandleStream ---

Int64 THandleStream::Read(void* buffer, Int64 count) {
    auto* p = static_cast<char*>(buffer);
    Int64 done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<std::size_t>(count - done));
        // A signal arrived before any byte was moved, so the same request is repeated.
        if (n < 0 && errno == EINTR) continue;
        // End of file and an error both stop the loop, and the caller sees a count smaller than it
        // asked for.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

Int64 THandleStream::Write(const void* buffer, Int64 count) {
    auto* p = static_cast<const char*>(buffer);
    Int64 done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

Int64 THandleStream::Seek(Int64 offset, TSeekOrigin origin) {
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t pos = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    // Pipes and sockets end up here, as lseek refuses them.
    if (pos < 0) throw EStreamError("Stream seek error. " + ErrorText(errno));
    return pos;
}

void THandleStream::SetSize(Int64 size) {
    if (size < 0) throw EStreamError("Invalid stream size");
    int rc;
    do {
        rc = ::ftruncate(FHandle, static_cast<off_t>(size));
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) throw EWriteError("Stream write error. " + ErrorText(errno));
    // ftruncate leaves the file offset alone. After shrinking to 50 with the position at 80, the
    // next write would otherwise leave a gap of 30 zero bytes.
    if (Position() > size) SetPosition(size);
}

// --- TFileStream ---

TFileStream::TFileStream(const std::string& fileName, Word mode) : THandleStream(-1), FFileName(fileName) {
    // Compares the whole high byte, so the low byte stays free for a share mode: 0xFF10 is create
    // with fmShareExclusive.
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        // No O_TRUNC: the file is truncated only once the share lock is ours.
        flags |= O_RDWR | O_CREAT;
    } else {
        switch (mode & 0x3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }

    // Ends every failure path by throwing, so the code after a call to it does not run. The
    // descriptor is closed here because the destructor of an object whose constructor throws is
    // not run. The error comes in as a copy, which close cannot overwrite as it could errno.
    auto fail = [&](int error) {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = -1;
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(error));
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrorText(error));
    };

    do {
        FHandle = ::open(fileName.c_str(), flags, 0666);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) fail(errno);

    struct stat st {};
    if (::fstat(FHandle, &st) < 0) fail(errno);
    // Opening a directory for reading succeeds on POSIX, so it has to be refused explicitly.
    if (S_ISDIR(st.st_mode)) fail(EISDIR);

    int lock = 0;
    // fmShareCompat reaches the default and leaves lock at 0, which skips flock altogether.
    switch (mode & 0xF0) {
    case fmShareExclusive:
    case fmShareDenyRead: lock = LOCK_EX; break;  // flock has no "deny read" of its own
    case fmShareDenyWrite:
    case fmShareDenyNone: lock = LOCK_SH; break;
    default: break;
    }
    if (lock) {
        int rc;
        do {
            // LOCK_NB makes a conflicting lock fail at once instead of waiting for its holder.
            rc = ::flock(FHandle, lock | LOCK_NB);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) fail(errno);
    }

    // Only regular files are truncated, since ftruncate fails on things such as terminals and
    // pipes, which may still be opened with fmCreate.
    if (create && S_ISREG(st.st_mode) && ::ftruncate(FHandle, 0) < 0) fail(errno);
}

TFileStream::~TFileStream() {
    // Closing drops the share lock with the descriptor.
    if (FHandle >= 0) ::close(FHandle);
}

// --- TCustomMemoryStream ---

Int64 TCustomMemoryStream::Read(void* buffer, Int64 count) {
    // The position may lie past the end after a Seek, and this test keeps the length below from
    // going negative.
    if (count <= 0 || FPosition >= FSize) return 0;
    Int64 n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FData + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

Int64 TCustomMemoryStream::Seek(Int64 offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition, FSize);
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    if (FSize > 0) stream.WriteBuffer(FData, FSize);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

// Neither copies nor takes ownership of the block, which must outlive its use here.
void TCustomMemoryStream::SetPointer(const void* data, Int64 size) {
    FData = static_cast<const char*>(data);
    FSize = size;
}

// --- TMemoryStream ---

Int64 TMemoryStream::Write(const void* buffer, Int64 count) {
    if (count <= 0) return 0;
    Int64 end = FPosition + count;
    if (end > FSize) {
        Int64 oldSize = FSize;
        // Grows by half unless the write needs more: with capacity 256 and an end of 300, the
        // choice is among 300, 384 and 256, giving 384.
        if (end > Capacity()) Reallocate(std::max({end, Capacity() + Capacity() / 2, MinCapacity}));
        // A write past the end leaves a gap that must read as zeros, not as old bytes.
        if (FPosition > oldSize) std::fill(FBuffer.begin() + oldSize, FBuffer.begin() + FPosition, 0);
        // The vector may have moved, so the pointer is set again together with the new size.
        SetPointer(FBuffer.data(), end);
    }
    std::memcpy(FBuffer.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

void TMemoryStream::SetSize(Int64 size) {
    if (size < 0) throw EStreamError("Invalid stream size");
    Int64 oldSize = FSize;
    if (size > Capacity()) Reallocate(size);
    // Capacity beyond the size can hold old bytes. Shrinking from 100 to 40 and then growing to 60
    // must show zeros at 40 to 59.
    if (size > oldSize) std::fill(FBuffer.begin() + oldSize, FBuffer.begin() + size, 0);
    SetPointer(FBuffer.data(), size);
    if (FPosition > size) FPosition = size;
}

// A request below the size is raised to it, so SetCapacity(0) trims the spare room.
void TMemoryStream::SetCapacity(Int64 capacity) { Reallocate(std::max(capacity, FSize)); }

void TMemoryStream::Reallocate(Int64 capacity) {
    // A fresh block of exactly `capacity` bytes: vector::resize would pick its own growth
    // and copy the whole old capacity rather than the bytes in use.
    std::vector<char> block(static_cast<std::size_t>(capacity));
    std::copy_n(FBuffer.begin(), std::min(FSize, capacity), block.begin());
    FBuffer.swap(block);
    SetPointer(FBuffer.data(), FSize);
}

void TMemoryStream::Clear() {
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<char>().swap(FBuffer);
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    Int64 size = stream.Size();
    SetSize(size);
    // Reads straight into the block, which can be longer than `size` because SetSize keeps a
    // larger capacity.
    if (size > 0) stream.ReadBuffer(FBuffer.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

// --- TStringStream ---

Int64 TStringStream::Read(void* buffer, Int64 count) {
    Int64 size = static_cast<Int64>(FData.size());
    if (count <= 0 || FPosition >= size) return 0;
    Int64 n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

Int64 TStringStream::Write(const void* buffer, Int64 count) {
    if (count <= 0) return 0;
    auto end = static_cast<std::size_t>(FPosition + count);
    // Also fills the gap when the position is past the end: writing "x" at 4 into "ab" gives five
    // bytes, with zeros at 2 and 3.
    if (end > FData.size()) FData.resize(end, '\0');
    std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

Int64 TStringStream::Seek(Int64 offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition, static_cast<Int64>(FData.size()));
    return FPosition;
}

void TStringStream::SetSize(Int64 size) {
    if (size < 0) throw EStreamError("Invalid stream size");
    FData.resize(static_cast<std::size_t>(size), '\0');
    if (FPosition > size) FPosition = size;
}

std::string TStringStream::ReadString(Int64 count) {
    Int64 size = static_cast<Int64>(FData.size());
    // Returning early for a position past the end also keeps substr from throwing out_of_range.
    if (count <= 0 || FPosition >= size) return {};
    Int64 n = std::min(count, size - FPosition);
    std::string result = FData.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
    FPosition += n;
    return result;
}

} // namespace vcl
