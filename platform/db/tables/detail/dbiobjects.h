#pragma once
// Internal: what the engine API's handles stand for, and what the API, the session and
// the tables share about them.

#include <memory>
#include <string>
#include <vector>

#include "db/engine/engine.h"
#include "db/tables/dbi.h"
#include "db/tables/tablefiles.h"

namespace vcl {

struct DBIDatabase {
    std::string Name;          // as the dataset named it
    std::string Directory;     // with a trailing '/'
    std::string DefaultDriver; // the alias's DEFAULT DRIVER, "" when none
    int RefCount = 0;          // datasets that use it
};

// What the owner of a cursor (a TTable) adds to it.
class TDbiCursorOwner {
public:
    virtual void FillCursorProps(CURProps& props) const = 0;
    // The records were renumbered (a pack): the owner repositions.
    virtual void TableRebuilt() = 0;

protected:
    ~TDbiCursorOwner() = default;
};

struct DBICursor {
    hDBIDb Database = nullptr;
    std::string TableName;
    TTableLocation Location;
    std::unique_ptr<TEngineTable> Table;
    bool Protected = false;  // the open needed a password
    TDbiCursorOwner* Owner = nullptr;
};

namespace dbi {

// Live handles: the API checks every handle it is given against these.
void RegisterHandle(const void* handle, DBIOBJType kind);
// Forgets a handle and the callbacks registered for it.
void UnregisterHandle(const void* handle);
// The kind of a live handle, 0 when the handle is not live.
int HandleKind(const void* handle);

// The progress callback that applies to operations on `cursor` (its own, else the
// session's), as an engine progress function; empty when none is registered.
TEngineProgress ProgressFor(hDBICur cursor);

// Opens the table at `location`, first without passwords and, when it is protected, with
// the session's (asking OnPassword when they do not fit). `wasProtected` tells which.
std::unique_ptr<TEngineTable> OpenTable(const TTableLocation& location, DBIOpenMode mode, DBIShareMode share,
                                        bool& wasProtected);

// The passwords the session holds, for one open (wiped by the caller after use).
std::vector<std::string> SessionPasswords();
// Overwrites the characters of every string before the memory is released.
void WipePasswords(std::vector<std::string>& passwords);
void WipePassword(std::string& password);

// Records a failure for DbiGetErrorString and Check.
DBIResult Fail(DBIResult code, const std::string& message);

// Runs `body`, turning whatever it raises into a result with its message.
template <typename Body>
DBIResult Guard(Body&& body) {
    try {
        body();
        return DBIERR_NONE;
    } catch (const EDBEngineError& e) {
        return Fail(e.ErrorCode(), e.Message());
    } catch (const Exception& e) {
        return Fail(DBIERR_INVALIDPARAM, e.Message());
    } catch (const std::exception& e) {
        return Fail(DBIERR_INVALIDPARAM, e.what());
    }
}

} // namespace dbi
} // namespace vcl
