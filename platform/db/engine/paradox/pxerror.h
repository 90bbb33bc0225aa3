#pragma once
// Errors of the Paradox engine. Every failure names the file it concerns; file damage
// also names the place (block, offset, field) and what was wrong there.

#include <string>

#include "rtl/exceptions.h"

namespace vcl::paradox {

enum class TPxError {
    Corrupt,        // the file is damaged or not a Paradox file
    Unsupported,    // a valid file using a feature this engine does not handle
    NotFound,       // the file does not exist
    Io,             // the operating system refused a read, write, lock or rename
    Busy,           // another open (this or another process) excludes the requested one
    RecordLocked,   // another open holds the record lock
    KeyViolation,   // a second record with the same primary key
    Password,       // the table is protected and no given password opens it
    InvalidRequest, // a call with arguments that cannot apply to this table
};

// Raised by the file-format classes; the engine layer above turns it into its own error.
class EPxError : public Exception {
public:
    EPxError(TPxError kind, std::string fileName, const std::string& message)
        : Exception(message), FKind(kind), FFileName(std::move(fileName)) {}
    const char* ClassName() const override { return "EPxError"; }
    TPxError Kind() const { return FKind; }
    const std::string& FileName() const { return FFileName; }

private:
    TPxError FKind;
    std::string FFileName;
};

// Raises EPxError with a message "<problem>. File: <file>".
[[noreturn]] void PxRaise(TPxError kind, const std::string& fileName, const std::string& problem);
// Damage in a file: "<file> is damaged: <problem>".
[[noreturn]] void PxCorrupt(const std::string& fileName, const std::string& problem);
// An operating-system failure with errno's text.
[[noreturn]] void PxIoError(const std::string& fileName, const std::string& action, int error);

} // namespace vcl::paradox
