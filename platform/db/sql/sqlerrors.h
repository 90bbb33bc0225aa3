#pragma once
// Errors of the SQL layer: what the database engine or server said, and the statement.

#include <string>

#include "db/core/dberrors.h"

namespace vcl {

// A statement or connection the engine refused. Message() reads
//   <engine message>
//   Statement: <SQL text>
// (the second line only when a statement was involved). Parameter values never appear:
// they travel apart from the text.
class ESQLError : public EDatabaseError {
public:
    ESQLError(const std::string& engineMessage, const std::string& statement, std::string errorCode = {});
    const char* ClassName() const override { return "ESQLError"; }
    // What the engine said, without the statement.
    const std::string& EngineMessage() const { return FEngineMessage; }
    // The SQL text that failed (empty for connection errors).
    const std::string& Statement() const { return FStatement; }
    // SQLite's extended result code as decimal text, or PostgreSQL's SQLSTATE ("42P01").
    const std::string& ErrorCode() const { return FErrorCode; }

private:
    std::string FEngineMessage;
    std::string FStatement;
    std::string FErrorCode;
};

} // namespace vcl
