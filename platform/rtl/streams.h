#pragma once
// Streams: the byte containers that files, memory, strings and resources are read through.

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
    VCL_CLASS(TStream, TObject)
public:
    // Reads at most `count` bytes and returns how many were read.
    // Reads at most `count` bytes and returns how many were read (0 at the end).
    virtual Int64 Read(void* buffer, Int64 count) = 0;
    // Writes at most `count` bytes and returns how many were written.
    virtual Int64 Write(const void* buffer, Int64 count) = 0;
    // Moves the position and returns the new one. A position past the end is allowed (a
    // write there extends the stream); one before the start, or a stream that cannot seek,
    // raises EStreamError.
    virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

    Int64 Position() { return Seek(0, soCurrent); }
    void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
    // The size in bytes; the base class finds it by seeking to the end and back.
    virtual Int64 Size();
    // Truncates or extends the stream. The base class raises EStreamError: a stream
    // that can change its size overrides this.
    virtual void SetSize(Int64 size);

    // Read or write exactly `count` bytes, or raise EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, Int64 count);
    void WriteBuffer(const void* buffer, Int64 count);
    // Copies `count` bytes from the current position of `source` (all of it, from its
    // start, when count is 0) and returns how many were copied. A source that ends early
    // raises EReadError.
    Int64 CopyFrom(TStream& source, Int64 count);

    // The rest of the stream from the current position, as bytes.
    std::string ReadAll();
    void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<Int64>(s.size())); }
};

// File open modes: one access mode, optionally or-ed with one share mode.
constexpr Word fmCreate = 0xFF00;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

// A stream over a POSIX file descriptor, which it does not own. Read and Write retry after
// signals and short transfers until `count` bytes are moved, the end is reached or the
// descriptor fails.
class THandleStream : public TStream {
    VCL_CLASS(THandleStream, TStream)
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    Int64 Read(void* buffer, Int64 count) override;
    Int64 Write(const void* buffer, Int64 count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    void SetSize(Int64 size) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle = -1;
};

// A file opened with the classic modes. Failing to open raises EFOpenError (or EFCreateError
// for fmCreate) naming the file and the system's reason.
//
// fmCreate creates the file or truncates it (after the lock below is held, so a refused
// open leaves another holder's file intact); it may be or-ed with a share mode. Share modes
// are whole-file locks (flock) that other processes and other opens in this process see:
// fmShareExclusive and fmShareDenyRead take an exclusive lock, fmShareDenyWrite and
// fmShareDenyNone a shared one, fmShareCompat none. A lock that is held elsewhere refuses
// the open at once. The descriptor is close-on-exec; directories are refused.
class TFileStream : public THandleStream {
    VCL_CLASS(TFileStream, THandleStream)
public:
    TFileStream(const std::string& fileName, Word mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

// A stream over a block of memory that it reads from; descendants decide where the block
// lives and whether it can be written.
class TCustomMemoryStream : public TStream {
    VCL_CLASS(TCustomMemoryStream, TStream)
public:
    Int64 Read(void* buffer, Int64 count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    const void* Memory() const { return FData; }
    Int64 Size() override { return FSize; }
    // Writes the whole block (whatever the position) to `stream` or to a new file.
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

protected:
    // Points the stream at another block; the position is kept.
    void SetPointer(const void* data, Int64 size);
    const char* FData = nullptr;
    Int64 FSize = 0;
    Int64 FPosition = 0;
};

// A growable block of memory. Writing past the end grows it, and bytes between the old end
// and a write (or a SetSize) beyond it read as zero.
class TMemoryStream : public TCustomMemoryStream {
    VCL_CLASS(TMemoryStream, TCustomMemoryStream)
public:
    TMemoryStream() = default;
    Int64 Write(const void* buffer, Int64 count) override;
    // Changes the size; the position moves back to the new end when it was past it.
    void SetSize(Int64 size) override;
    // Bytes reserved; grows geometrically, so appending n bytes costs O(n) in total.
    Int64 Capacity() const { return static_cast<Int64>(FBuffer.size()); }
    // Reserves at least `capacity` bytes (never less than Size()).
    void SetCapacity(Int64 capacity);
    // Empties the stream and frees its memory.
    void Clear();
    // Replaces the contents with the whole of `stream` (from its start) or of a file;
    // the position is 0 afterwards.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void* Memory() { return FBuffer.data(); }

private:
    void Reallocate(Int64 capacity);
    std::vector<char> FBuffer;
};

// A stream over a string: DataString() is the bytes written so far. Writes overwrite from
// the position and extend the string as needed.
class TStringStream : public TStream {
    VCL_CLASS(TStringStream, TStream)
public:
    explicit TStringStream(std::string data = {}) : FData(std::move(data)) {}
    Int64 Read(void* buffer, Int64 count) override;
    Int64 Write(const void* buffer, Int64 count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    void SetSize(Int64 size) override;
    const std::string& DataString() const { return FData; }
    // Reads at most `count` bytes from the position.
    std::string ReadString(Int64 count);

private:
    std::string FData;
    Int64 FPosition = 0;
};

} // namespace vcl
