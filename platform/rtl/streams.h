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
    virtual Int64 Read(void* buffer, Int64 count) = 0;
    // Writes at most `count` bytes and returns how many were written.
    virtual Int64 Write(const void* buffer, Int64 count) = 0;
    virtual Int64 Seek(Int64 offset, TSeekOrigin origin) = 0;

    Int64 Position() { return Seek(0, soCurrent); }
    void SetPosition(Int64 pos) { Seek(pos, soBeginning); }
    virtual Int64 Size();
    virtual void SetSize(Int64 size);

    // Read or write exactly `count` bytes, or raise EReadError "Stream read error" /
    // EWriteError "Stream write error".
    void ReadBuffer(void* buffer, Int64 count);
    void WriteBuffer(const void* buffer, Int64 count);
    // Copies `count` bytes from `source` (all of it from its start when count is 0).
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
class TFileStream : public THandleStream {
    VCL_CLASS(TFileStream, THandleStream)
public:
    TFileStream(const std::string& fileName, Word mode);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
};

class TCustomMemoryStream : public TStream {
    VCL_CLASS(TCustomMemoryStream, TStream)
public:
    Int64 Read(void* buffer, Int64 count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    const void* Memory() const { return FData; }
    Int64 Size() override { return FSize; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const std::string& fileName);

protected:
    void SetPointer(const void* data, Int64 size);
    const char* FData = nullptr;
    Int64 FSize = 0;
    Int64 FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
    VCL_CLASS(TMemoryStream, TCustomMemoryStream)
public:
    TMemoryStream() = default;
    Int64 Write(const void* buffer, Int64 count) override;
    void SetSize(Int64 size) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void* Memory() { return FBuffer.data(); }

private:
    std::vector<char> FBuffer;
};

// A stream over a string: DataString() is the bytes written so far.
class TStringStream : public TStream {
    VCL_CLASS(TStringStream, TStream)
public:
    explicit TStringStream(std::string data = {}) : FData(std::move(data)) {}
    Int64 Read(void* buffer, Int64 count) override;
    Int64 Write(const void* buffer, Int64 count) override;
    Int64 Seek(Int64 offset, TSeekOrigin origin) override;
    void SetSize(Int64 size) override;
    const std::string& DataString() const { return FData; }
    std::string ReadString(Int64 count);

private:
    std::string FData;
    Int64 FPosition = 0;
};

} // namespace vcl
