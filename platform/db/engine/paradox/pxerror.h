#pragma once
// Errors of the Paradox engine. Every failure names the file it concerns; file damage
// also names the place (block, offset, field) and what was wrong there.

#include <string>

#include "db/engine/engine.h"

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

// The engine error the Paradox classes raise: an EDBEngineError whose code follows from the
// kind (and, for damage, from the file: header, index or blob file), which also keeps the
// kind and the file for the engine's own handling.
class EPxError : public EDBEngineError {
public:
    EPxError(TPxError kind, std::string fileName, const std::string& message)
        : EDBEngineError(PxErrorCode(kind, fileName), message), FKind(kind), FFileName(std::move(fileName)) {}
    const char* ClassName() const override { return "EDBEngineError"; }
    static DBIResult PxErrorCode(TPxError kind, const std::string& fileName);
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
