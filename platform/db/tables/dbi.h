#pragma once
// The engine API under its classic names, for components that work on tables below the
// dataset level: cursor properties, packing, restructuring and progress callbacks.
//
// Functions return a DBIResult (DBIERR_NONE on success) and never raise; Check() turns a
// result into EDBEngineError carrying the engine's message of that failure. Handles are
// opaque: a database handle (hDBIDb) stands for an open database folder (TDBDataSet::
// DBHandle), a cursor handle (hDBICur) for an open table (TTable::Handle). A handle that is
// not live gives DBIERR_INVALIDHNDL instead of undefined behaviour.
//
// Progress: DbiRegisterCallBack registers a cbGENPROGRESS callback for one cursor or, with a
// null cursor, for every operation of the session. Index builds, packs and restructures
// fill the client's CBPROGRESSDesc and call it repeatedly; a cbrABORT answer stops the
// operation, leaves the table as it was and makes the call return DBIERR_ABORTED.

#include <cstdint>
#include <string>

#include "db/engine/engine.h"

namespace vcl {

struct DBIDatabase;
struct DBICursor;
using hDBIDb = DBIDatabase*;
using hDBICur = DBICursor*;
using hDBIObj = void*;

inline constexpr int DBIMAXNAMELEN = 31;
inline constexpr int DBIMAXPATHLEN = 260;
inline constexpr int DBIMAXTBLNAMELEN = 260;
inline constexpr int DBIMAXMSGLEN = 127;

// Results this API adds to the engine's.
inline constexpr DBIResult ERRBASE_OTHER = 0x3300;
inline constexpr DBIResult DBIERR_INVALIDHNDL = ERRBASE_INVALIDREQ + 0x06;  // not a live handle
inline constexpr DBIResult DBIERR_ABORTED = ERRBASE_OTHER + 0x01;           // a callback answered cbrABORT

enum DBIOBJType { objSYSTEM = 1, objSESSION = 2, objDRIVER = 3, objDATABASE = 4, objCURSOR = 5 };

// What DbiInit sets up (empty texts keep the defaults).
struct DBIEnv {
    char szWorkDir[DBIMAXPATHLEN + 1];  // the folder an empty DatabaseName means (default: current folder)
    char szIniFile[DBIMAXPATHLEN + 1];  // the alias file (default: UserConfigDir()/zorva/dbengine.ini)
};

// Properties of an open table (DbiGetCursorProps).
struct CURProps {
    char szName[DBIMAXTBLNAMELEN + 1];   // table name as the dataset gives it (cut to fit)
    std::uint16_t iFNameSize;            // bytes szName needs, NUL included
    char szTableType[DBIMAXNAMELEN + 1]; // "PARADOX" or "DBASE"
    std::uint16_t iFields;               // fields of the table
    std::uint16_t iRecSize;              // bytes of a record in the data file
    std::uint16_t iRecBufSize;           // bytes of a record buffer of the dataset
    std::uint16_t iKeySize;              // key bytes of the current index, 0 in natural order
    std::uint16_t iIndexes;              // indexes of the table
    std::uint16_t iBookMarkSize;         // bytes of a bookmark
    bool bBookMarkStable;                // bookmarks survive other records' changes
    DBIOpenMode eOpenMode;
    DBIShareMode eShareMode;
    bool bIndexed;                       // an index orders the cursor
    std::int16_t iSeqNums;               // 1: RecNo counts positions in the current order
    bool bSoftDeletes;                   // deleted records stay in the file until packed (dBASE)
    bool bDeletedOn;                     // deleted records are shown (never: they are hidden)
    std::uint16_t iTblLevel;             // the engine's format level
    bool bProtected;                     // the table needed a password to open
};

// Logical field types and subtypes of FLDDesc.
enum : std::uint16_t {
    fldUNKNOWN = 0, fldZSTRING = 1, fldDATE = 2, fldBLOB = 3, fldBOOL = 4, fldINT16 = 5, fldINT32 = 6,
    fldFLOAT = 7, fldBCD = 8, fldBYTES = 9, fldTIME = 10, fldTIMESTAMP = 11, fldUINT16 = 12, fldVARBYTES = 15,
    fldINT64 = 18,
};
enum : std::uint16_t {
    fldstNONE = 0, fldstMONEY = 21, fldstMEMO = 22, fldstBINARY = 23, fldstFMTMEMO = 24, fldstOLEOBJ = 25,
    fldstGRAPHIC = 26, fldstDBSOLEOBJ = 27, fldstTYPEDBINARY = 28, fldstAUTOINC = 29,
};

// A field of a restructured table.
struct FLDDesc {
    std::uint16_t iFldNum;               // the old table's field (1-based) whose values it takes; 0 for a new field
    char szName[DBIMAXNAMELEN + 1];
    std::uint16_t iFldType;              // fld* logical type
    std::uint16_t iSubType;              // fldst* subtype
    std::int16_t iUnits1;                // characters, digits or bytes (0: the driver's default)
    std::int16_t iUnits2;                // decimals
    bool bRequired;
};

// An index of a restructured table.
struct IDXDesc {
    char szName[DBIMAXTBLNAMELEN + 1];   // index or tag name; empty for a Paradox primary index
    bool bPrimary;
    bool bUnique;
    bool bDescending;
    bool bCaseInsensitive;
    bool bExpIdx;                        // szKeyExp holds an xBase key expression
    char szKeyFields[DBIMAXPATHLEN + 1]; // "A;B" for field indexes
    char szKeyExp[DBIMAXPATHLEN + 1];
    char szKeyCond[DBIMAXPATHLEN + 1];   // dBASE: keep only records for which this is true
};

// One table of DbiDoRestructure. Zero it first; set what changes.
struct CRTblDesc {
    char szTblName[DBIMAXTBLNAMELEN + 1]; // the table, in the database's folder
    char szTblType[DBIMAXNAMELEN + 1];    // "PARADOX", "DBASE" or empty (by the extension)
    char szPassword[DBIMAXNAMELEN + 1];   // with bProtected: the new master password
    bool bProtected;                      // Paradox: protect with szPassword; false removes protection
    bool bPack;                           // remove deleted records and compact the files
    std::uint16_t iFldCount;              // > 0: pfldDesc is the whole new field list
    FLDDesc* pfldDesc;
    std::uint16_t iIdxCount;              // > 0: pidxDesc is the whole new index list
    IDXDesc* pidxDesc;
};

enum CBType { cbGENPROGRESS = 4 };

// A progress callback: `pCbInfo` is the client's buffer (a CBPROGRESSDesc), freshly filled.
using pfDBICallBack = CBRType (*)(CBType ecbType, std::uintptr_t iClientData, void* pCbInfo);

// Applies `pEnv` (null keeps the defaults) to the session.
DBIResult DbiInit(const DBIEnv* pEnv);
// The folder of `hDb`, or with bDefault the folder an empty database name means; both with
// a trailing '/'.
DBIResult DbiGetDirectory(hDBIDb hDb, bool bDefault, std::string& dir);
DBIResult DbiGetCursorProps(hDBICur hCursor, CURProps& props);
// The object of type `eObjType` that `hObj` belongs to: objDATABASE of a cursor or of a
// database (itself), objCURSOR of a cursor (itself). Other combinations give
// DBIERR_INVALIDPARAM.
DBIResult DbiGetObjFromObj(hDBIObj hObj, DBIOBJType eObjType, hDBIObj& phObj);
DBIResult DbiGetObjFromObj(hDBIObj hObj, DBIOBJType eObjType, hDBIDb& phDb);
// Rebuilds one table (iTblDescCount must be 1) of `hDb`'s folder, which must not be open:
// packs it (bPack), changes its master password (bProtected, szPassword; Paradox only),
// gives it new fields (iFldCount) and indexes (iIdxCount). A password or structure change
// copies the records into new files that replace the old ones only once complete.
// szSaveAs keeps the original and writes the result under that name. Key violation and
// problem tables and bAnalyzeOnly are not offered: they give DBIERR_NOTSUPPORTED.
DBIResult DbiDoRestructure(hDBIDb hDb, std::uint16_t iTblDescCount, CRTblDesc* pTblDesc, const char* szSaveAs,
                           const char* szKeyviolName, const char* szProblemsName, bool bAnalyzeOnly);
// Packs the table of `hCursor` (opened exclusively) or, without a cursor, the table
// `szTableName` of `hDb`. `szDriverType` ("DBASE", "PARADOX" or null) must agree with the
// table. Indexes are always rebuilt, so bRegenIdxs only documents the caller's intent.
// The cursor's dataset is positioned on its first record afterwards.
DBIResult DbiPackTable(hDBIDb hDb, hDBICur hCursor, const char* szTableName, const char* szDriverType,
                       bool bRegenIdxs);
// Registers `pfCb` for `hCursor` (null: the whole session), replacing an earlier one of the
// same cursor and type; a null `pfCb` removes it (nothing to remove is not an error).
// `iCbBufLen` is the size of the classic record behind `pCbBuf`: messages are cut to
// iCbBufLen - 3 characters. Registrations of a cursor end when it closes.
DBIResult DbiRegisterCallBack(hDBICur hCursor, CBType ecbType, std::uintptr_t iClientData, std::uint16_t iCbBufLen,
                              CBPROGRESSDesc* pCbBuf, pfDBICallBack pfCb);
// Makes everything written through `hCursor` durable.
DBIResult DbiSaveChanges(hDBICur hCursor);
// The message of the last failure of this thread when it had this result, else a general
// text for the result.
DBIResult DbiGetErrorString(DBIResult rslt, std::string& message);

// Raises EDBEngineError for any result but DBIERR_NONE.
void Check(DBIResult status);

} // namespace vcl
