/*
 * Answers the general calls of the engine API on top of the session and the engine's table
 * objects. A call checks its handle against a process-wide registry before it follows the pointer,
 * and signals a failure by raising inside dbi::Guard. The same registry holds the progress
 * callbacks, which ProgressFor turns into a function that long operations call. The text of the
 * last failure is kept per thread, so DbiGetErrorString and Check must run on the thread that made
 * the failing call. OpenTable is the shared way to open a table that may need a password.
 */
#include "db/tables/dbi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "db/tables/detail/dbiobjects.h"
#include "db/tables/session.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// Lock guards both lists. It is not recursive, so code that holds it must not call HandleKind,
// IsLive or ProgressFor.
struct TRegistry {
    std::mutex Lock;
    std::vector<std::pair<const void*, int>> Handles;
    struct TCallback {
        const void* Cursor = nullptr;
        CBType Type = cbGENPROGRESS;
        std::uintptr_t ClientData = 0;
        std::uint16_t BufLen = 0;
        CBPROGRESSDesc* Buffer = nullptr;
        pfDBICallBack Function = nullptr;
    };
    std::vector<TCallback> Callbacks;
};

TRegistry& Registry() {
    // Built on first use, so it exists even when another static object's constructor asks for it.
    static TRegistry r;
    return r;
}

struct TLastError {
    DBIResult Code = DBIERR_NONE;
    std::string Message;
};
thread_local TLastError LastError;

// Copies at most `n` bytes of `s`, not ending inside a UTF-8 character, and a NUL.
void CopyText(char* out, std::size_t capacity, const std::string& s) {
    std::size_t n = std::min(s.size(), capacity - 1);
    // The byte at the cut tells whether a character is split: with capacity 4, "abécd" gives n =
    // 3, s[3] is the second byte of é, n drops to 2 and "ab" is copied.
    if (n < s.size())
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

std::string GeneralMessage(DBIResult code) {
    switch (code) {
    case DBIERR_NONE: return "";
    case DBIERR_BOF: return "At beginning of table";
    case DBIERR_EOF: return "At end of table";
    case DBIERR_RECNOTFOUND: return "Record not found";
    case DBIERR_BLOBFILEMISSING: return "Memo file missing";
    case DBIERR_HEADERCORRUPT: return "Corrupt table header";
    case DBIERR_FILECORRUPT: return "Corrupt file";
    case DBIERR_MEMOCORRUPT: return "Corrupt memo file";
    case DBIERR_INDEXCORRUPT: return "Corrupt index";
    case DBIERR_READERR: return "Read failure";
    case DBIERR_WRITEERR: return "Write failure";
    case DBIERR_FILENOACCESS: return "Permission denied";
    case DBIERR_RECTOOBIG: return "Record size too big for table";
    case DBIERR_TOOMANYFIELDS: return "Too many fields in table";
    case DBIERR_KEYVIOL: return "Key violation";
    case DBIERR_MAXVALERR: return "Value does not fit the field";
    case DBIERR_INVALIDPARAM: return "Invalid parameter";
    case DBIERR_INVALIDHNDL: return "Invalid handle to the function";
    case DBIERR_INVALIDFLDTYPE: return "Invalid field type";
    case DBIERR_NOSUCHINDEX: return "Index does not exist";
    case DBIERR_INDEXEXISTS: return "Index already exists";
    case DBIERR_INVALIDINDEXEXPR: return "Invalid index expression";
    case DBIERR_NOSUCHTABLE: return "Table does not exist";
    case DBIERR_TABLEEXISTS: return "Table already exists";
    case DBIERR_TABLEREADONLY: return "Table is read only";
    case DBIERR_NOTOPEN: return "Table is not open";
    case DBIERR_LOCKED: return "Record locked by another user";
    case DBIERR_UNLOCKFAILED: return "Unlock failed";
    case DBIERR_FILEBUSY: return "Table is busy";
    case DBIERR_NEEDEXCLACCESS: return "Table cannot be opened for exclusive use";
    case DBIERR_INVALIDPASSWORD: return "Invalid password";
    case DBIERR_NOTSUPPORTED: return "Capability not supported";
    case DBIERR_ABORTED: return "Operation aborted";
    default: return Format("Engine error $%.4x", {static_cast<Integer>(code)});
    }
}

const void* AsHandle(hDBIObj h) { return h; }

// Compares the address only and never reads through it, so a stale pointer may be passed.
bool IsLive(const void* handle, int kind) { return handle && dbi::HandleKind(handle) == kind; }

// Bytes of a record in the data file, from the drivers' field sizes.
std::uint16_t FileRecordSize(const DBICursor& c) {
    const auto& fields = c.Table->Fields();
    if (c.Location.Driver == szDBASE) {
        int size = 1;  // the deletion flag
        for (const TEngineFieldDesc& f : fields) size += f.Width;
        return static_cast<std::uint16_t>(size);
    }
    // Paradox sizes go by the type letter: an 'S', an 'I' and a text of Width 20 make 2 + 4 + 20 =
    // 26 bytes.
    int size = 0;
    for (const TEngineFieldDesc& f : fields) {
        switch (f.NativeType) {
        case 'D': case 'I': case 'T': case '+': size += 4; break;
        case 'S': size += 2; break;
        case '$': case 'N': case '@': size += 8; break;
        case 'L': size += 1; break;
        case '#': size += 17; break;
        default: size += f.Width; break;  // text, bytes and the in-record part of blobs
        }
    }
    return static_cast<std::uint16_t>(size);
}

} // namespace

// ---- handles, callbacks, errors ----

void dbi::RegisterHandle(const void* handle, DBIOBJType kind) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Handles.emplace_back(handle, static_cast<int>(kind));
}

void dbi::UnregisterHandle(const void* handle) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    std::erase_if(r.Handles, [&](const auto& h) { return h.first == handle; });
    // A cursor created later at the same address must not inherit these callbacks.
    std::erase_if(r.Callbacks, [&](const auto& c) { return c.Cursor == handle; });
}

int dbi::HandleKind(const void* handle) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (const auto& [h, kind] : r.Handles)
        if (h == handle) return kind;
    // No DBIOBJType is 0, so 0 can stand for a handle that is not live.
    return 0;
}

TEngineProgress dbi::ProgressFor(hDBICur cursor) {
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    const TRegistry::TCallback *own = nullptr, *session = nullptr;
    for (const auto& c : r.Callbacks) {
        if (c.Type != cbGENPROGRESS) continue;
        // The cursor's own callback wins over the session-wide one; a null cursor can match only
        // the latter.
        if (cursor && c.Cursor == cursor) own = &c;
        else if (!c.Cursor) session = &c;
    }
    const TRegistry::TCallback* found = own ? own : session;
    if (!found) return {};
    // Copied because the returned function runs after the lock is released, when the list may have
    // changed. Running it unlocked also lets the callback call this API.
    TRegistry::TCallback cb = *found;
    return [cb](const CBPROGRESSDesc& progress) {
        if (cb.Buffer) {
            cb.Buffer->iPercentDone = progress.iPercentDone;
            // DbiRegisterCallBack refuses a buffer with BufLen below 3, so the subtraction cannot
            // wrap. BufLen 43 leaves room for 40 bytes; BufLen 200 is capped at DBIMAXMSGLEN, 127.
            std::size_t room = std::min<std::size_t>(DBIMAXMSGLEN, cb.BufLen - 3u);
            std::string msg = progress.szMsg.substr(0, room);
            // Drops the bytes of a character split by the cut: with room 3, "abé" is first cut
            // after the first byte of é, then shortened to "ab".
            while (msg.size() < progress.szMsg.size() && !msg.empty() &&
                   (static_cast<unsigned char>(progress.szMsg[msg.size()]) & 0xC0) == 0x80)
                msg.pop_back();
            cb.Buffer->szMsg = std::move(msg);
        }
        return cb.Function(cbGENPROGRESS, cb.ClientData, cb.Buffer);
    };
}

// Returns the code so that a caller can record a failure and return it in one statement.
DBIResult dbi::Fail(DBIResult code, const std::string& message) {
    LastError.Code = code;
    LastError.Message = message;
    return code;
}

// Tries without a password first, so an unprotected table never triggers the password event;
// wasProtected reports whether the engine asked for one.
std::unique_ptr<TEngineTable> dbi::OpenTable(const TTableLocation& location, DBIOpenMode mode, DBIShareMode share,
                                             bool& wasProtected) {
    TEngineOpenOptions options;
    options.OpenMode = mode;
    options.ShareMode = share;
    wasProtected = false;
    auto table = NewEngineTable(location.Driver);
    try {
        table->Open(location.Path, options);
        return table;
    } catch (const EDBEngineError& e) {
        if (e.ErrorCode() != DBIERR_INVALIDPASSWORD) throw;
        wasProtected = true;
    }
    for (;;) {
        // Read anew in each round, since the password event may have added some.
        options.Passwords = SessionPasswords();
        if (!options.Passwords.empty()) {
            // A table object whose Open failed is not used again; each attempt gets a new one.
            table = NewEngineTable(location.Driver);
            try {
                table->Open(location.Path, options);
                WipePasswords(options.Passwords);
                return table;
            } catch (const EDBEngineError& e) {
                WipePasswords(options.Passwords);
                if (e.ErrorCode() != DBIERR_INVALIDPASSWORD) throw;
            }
        }
        // Stays false when no handler is set, which ends the loop with the error below.
        bool retry = false;
        std::vector<std::string> before = SessionPasswords();
        if (TPasswordEvent ask = Session().OnPassword()) ask(&Session(), retry);
        std::vector<std::string> after = SessionPasswords();
        // Trying again makes sense only with a password that was not tried yet.
        if (retry && after == before) retry = false;
        WipePasswords(before);
        WipePasswords(after);
        if (!retry)
            DBIError(DBIERR_INVALIDPASSWORD, "Invalid password for table '" + location.Path + "'");
    }
}

// ---- the API ----

DBIResult DbiInit(const DBIEnv* pEnv) {
    return dbi::Guard([&] {
        if (!pEnv) return;
        std::string work(pEnv->szWorkDir, strnlen(pEnv->szWorkDir, sizeof pEnv->szWorkDir));
        std::string ini(pEnv->szIniFile, strnlen(pEnv->szIniFile, sizeof pEnv->szIniFile));
        if (!work.empty()) Session().SetWorkDir(work);
        if (!ini.empty()) Session().SetConfigFile(ini);
    });
}

DBIResult DbiGetDirectory(hDBIDb hDb, bool bDefault, std::string& dir) {
    return dbi::Guard([&] {
        // Answered before the handle check, so hDb may be null here.
        if (bDefault) {
            dir = Session().WorkDir();
            return;
        }
        if (!IsLive(hDb, objDATABASE)) DBIError(DBIERR_INVALIDHNDL, "DbiGetDirectory: not a database handle");
        dir = hDb->Directory;
    });
}

DBIResult DbiGetCursorProps(hDBICur hCursor, CURProps& props) {
    return dbi::Guard([&] {
        if (!IsLive(hCursor, objCURSOR)) DBIError(DBIERR_INVALIDHNDL, "DbiGetCursorProps: not a cursor handle");
        const DBICursor& c = *hCursor;
        // Properties not set below, such as iKeySize and bIndexed, stay 0 unless the owner fills
        // them in at the end.
        std::memset(&props, 0, sizeof props);
        CopyText(props.szName, sizeof props.szName, c.TableName);
        // Taken from the uncut name: a name of 300 bytes gives 301 although szName holds only 260
        // of them, which shows the caller that it was cut.
        props.iFNameSize = static_cast<std::uint16_t>(c.TableName.size() + 1);
        CopyText(props.szTableType, sizeof props.szTableType, c.Location.Driver);
        props.iFields = static_cast<std::uint16_t>(c.Table->Fields().size());
        props.iRecSize = FileRecordSize(c);
        props.iIndexes = static_cast<std::uint16_t>(c.Table->Indexes().size());
        props.iBookMarkSize = sizeof(Int64);
        props.bBookMarkStable = true;
        props.eOpenMode = c.Table->ReadOnly() ? dbiREADONLY : dbiREADWRITE;
        props.eShareMode = c.Table->Exclusive() ? dbiOPENEXCL : dbiOPENSHARED;
        props.iSeqNums = 1;
        props.bSoftDeletes = c.Location.Driver == szDBASE;
        props.iTblLevel = static_cast<std::uint16_t>(c.Table->TableLevel());
        props.bProtected = c.Protected;
        if (c.Owner) c.Owner->FillCursorProps(props);
    });
}

DBIResult DbiGetObjFromObj(hDBIObj hObj, DBIOBJType eObjType, hDBIObj& phObj) {
    return dbi::Guard([&] {
        int kind = dbi::HandleKind(AsHandle(hObj));
        // A dead handle is reported before the type is looked at, and phObj keeps its value on
        // either failure.
        if (kind == 0) DBIError(DBIERR_INVALIDHNDL, "DbiGetObjFromObj: not a live handle");
        if (eObjType == objDATABASE && kind == objCURSOR) phObj = static_cast<hDBICur>(hObj)->Database;
        else if (eObjType == kind) phObj = hObj;
        else DBIError(DBIERR_INVALIDPARAM, "DbiGetObjFromObj: the handle belongs to no object of that type");
    });
}

DBIResult DbiGetObjFromObj(hDBIObj hObj, DBIOBJType eObjType, hDBIDb& phDb) {
    // Other types would pass back a pointer that is not a DBIDatabase, so they are refused before
    // the cast below.
    if (eObjType != objDATABASE)
        return dbi::Fail(DBIERR_INVALIDPARAM, "DbiGetObjFromObj: a database handle receives objDATABASE only");
    hDBIObj out = nullptr;
    DBIResult r = DbiGetObjFromObj(hObj, eObjType, out);
    if (r == DBIERR_NONE) phDb = static_cast<hDBIDb>(out);
    return r;
}

DBIResult DbiRegisterCallBack(hDBICur hCursor, CBType ecbType, std::uintptr_t iClientData, std::uint16_t iCbBufLen,
                              CBPROGRESSDesc* pCbBuf, pfDBICallBack pfCb) {
    return dbi::Guard([&] {
        if (hCursor && !IsLive(hCursor, objCURSOR))
            DBIError(DBIERR_INVALIDHNDL, "DbiRegisterCallBack: not a cursor handle");
        if (ecbType != cbGENPROGRESS)
            DBIError(DBIERR_NOTSUPPORTED, "DbiRegisterCallBack: only general progress callbacks are offered");
        if (pfCb && pCbBuf && iCbBufLen < 3)
            DBIError(DBIERR_INVALIDPARAM, "DbiRegisterCallBack: the buffer is too small for a progress record");
        // The lock is taken only after the checks above, because IsLive locks the same mutex.
        TRegistry& r = Registry();
        std::lock_guard guard(r.Lock);
        // Removing first keeps at most one entry per cursor and type; with a null pfCb nothing is
        // added afterwards.
        std::erase_if(r.Callbacks, [&](const auto& c) { return c.Cursor == hCursor && c.Type == ecbType; });
        if (pfCb) r.Callbacks.push_back({hCursor, ecbType, iClientData, iCbBufLen, pCbBuf, pfCb});
    });
}

DBIResult DbiSaveChanges(hDBICur hCursor) {
    return dbi::Guard([&] {
        if (!IsLive(hCursor, objCURSOR)) DBIError(DBIERR_INVALIDHNDL, "DbiSaveChanges: not a cursor handle");
        hCursor->Table->Flush();
    });
}

DBIResult DbiGetErrorString(DBIResult rslt, std::string& message) {
    // The code must match, as LastError may belong to a different failure than the one asked
    // about.
    message = rslt != DBIERR_NONE && rslt == LastError.Code ? LastError.Message : GeneralMessage(rslt);
    return DBIERR_NONE;
}

void Check(DBIResult status) {
    if (status == DBIERR_NONE) return;
    std::string message;
    // Fetched before anything else can fail on this thread and replace the stored text.
    DbiGetErrorString(status, message);
    throw EDBEngineError(status, message);
}

} // namespace vcl
