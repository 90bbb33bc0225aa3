#pragma once
// A file of the table family, read and written at offsets. Reads that run past the end
// report damage (the file is shorter than its own header says); every failure names the
// file.

#include <cstdint>
#include <string>
#include <vector>

namespace vcl::paradox {

class TPxFile {
public:
    TPxFile() = default;
    TPxFile(const TPxFile&) = delete;
    TPxFile& operator=(const TPxFile&) = delete;
    TPxFile(TPxFile&& other) noexcept;
    TPxFile& operator=(TPxFile&& other) noexcept;
    ~TPxFile();

    // Opens an existing file; raises NotFound or Io.
    void Open(const std::string& path, bool writable);
    // Creates (or truncates) a file for writing.
    void Create(const std::string& path);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    bool Writable() const { return FWritable; }
    const std::string& Path() const { return FPath; }
    // After the file was renamed while open.
    void SetPath(const std::string& path) { FPath = path; }
    int Handle() const { return FFd; }

    std::int64_t Size() const;
    // Reads exactly `count` bytes at `offset`; a short read is damage described by `what`.
    void ReadAt(std::int64_t offset, void* buffer, std::size_t count, const char* what) const;
    std::vector<std::uint8_t> ReadAt(std::int64_t offset, std::size_t count, const char* what) const;
    void WriteAt(std::int64_t offset, const void* buffer, std::size_t count);
    void Truncate(std::int64_t size);
    // Pushes written data to the disk.
    void Sync();

private:
    int FFd = -1;
    bool FWritable = false;
    std::string FPath;
};

// Writes `data` to a temporary file beside `path` and renames it over `path`, so that `path`
// holds either the old or the new content whatever happens to the process; with `sync`
// the new content is on the disk before the rename.
void ReplaceFileAtomically(const std::string& path, const std::vector<std::uint8_t>& data, bool sync);
// The temporary name used for `path` while it is rebuilt.
std::string TempNameFor(const std::string& path);
// Renames and syncs the folder; raises Io.
void RenameFile(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);
// Removes a file if it exists; raises Io when it cannot.
void RemoveFile(const std::string& path);

} // namespace vcl::paradox
