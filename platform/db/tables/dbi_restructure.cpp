// The engine API: packing and restructuring tables.
//
// A restructure that changes a table's fields, indexes or password writes a complete new
// table in a private folder beside the old one, copying every record, and only then swaps
// the files: the old family moves aside, the new one takes its name, the old one goes. A
// failure or an abort before the swap leaves the old table as it was; a failure during the
// swap moves the old files back.

#include <algorithm>
#include <cstring>

#include "db/tables/detail/dbiobjects.h"
#include "db/tables/detail/fieldmap.h"
#include "db/tables/detail/tablework.h"
#include "db/tables/tableconsts.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {

// Reads a descriptor's char array; strnlen stops at the array's end, so a text that fills it
// without a NUL is still bounded.
std::string Text(const char* s, std::size_t capacity) { return std::string(s, strnlen(s, capacity)); }

// Ignores case and outer blanks, so " dbase " gives szDBASE. An empty result means that the caller
// named no type.
std::string DriverOfType(const std::string& type) {
    std::string t = UpperCase(Trim(type));
    if (t.empty()) return "";
    if (t == szPARADOX || t == szDBASE) return t;
    DBIError(DBIERR_NOTSUPPORTED, "Unknown table type '" + type + "'");
}

TTableType TypeOfDriver(const std::string& driver) {
    if (driver == szPARADOX) return ttParadox;
    if (driver == szDBASE) return ttDBase;
    return ttDefault;
}

TEngineFieldDesc FieldOf(const FLDDesc& d) {
    std::string name = Text(d.szName, sizeof d.szName);
    TFieldType type = dbi::FieldTypeOf(d.iFldType, d.iSubType);
    if (type == ftUnknown)
        DBIError(DBIERR_INVALIDFLDTYPE, "Field '" + name + "' has an invalid type " + std::to_string(d.iFldType));
    Integer size = d.iUnits1, precision = 0;
    // For these two types iUnits1 counts digits and iUnits2 decimals: 10 and 2 give precision 10,
    // size 2. For other types iUnits1 is the size, so a string with 30 has size 30.
    if (type == ftFloat || type == ftBCD) {
        precision = d.iUnits1;
        size = d.iUnits2;
    }
    return dbi::EngineField(name, type, size, precision, d.bRequired);
}

TEngineIndexDesc IndexOf(const IDXDesc& d) {
    TIndexOptions options;
    if (d.bPrimary) options.Include(ixPrimary);
    if (d.bUnique) options.Include(ixUnique);
    if (d.bDescending) options.Include(ixDescending);
    if (d.bCaseInsensitive) options.Include(ixCaseInsensitive);
    if (d.bExpIdx) options.Include(ixExpression);
    // Only one of the two key texts is read; bExpIdx decides which, and the other is ignored.
    std::string key = d.bExpIdx ? Text(d.szKeyExp, sizeof d.szKeyExp) : Text(d.szKeyFields, sizeof d.szKeyFields);
    TEngineIndexDesc ix = dbi::EngineIndex(Text(d.szName, sizeof d.szName), key, options);
    ix.Condition = Text(d.szKeyCond, sizeof d.szKeyCond);
    return ix;
}

// The ways a value can be carried over: raw bytes, through a string, through a double, between day
// types, or not at all.
enum class TValueKind { Same, Text, Number, Day, Unconvertible };

bool IsDayType(TFieldType t) { return t == ftDate || t == ftDateTime; }

// How values of `from` become values of `to`.
TValueKind Conversion(TFieldType from, TFieldType to) {
    // Equal types are caught first, so the Day case below always means one ftDate and one
    // ftDateTime.
    if (from == to) return TValueKind::Same;
    if (IsStringType(from) && IsStringType(to)) return TValueKind::Text;
    if (IsNumericType(from) && IsNumericType(to)) return TValueKind::Number;
    if (IsDayType(from) && IsDayType(to)) return TValueKind::Day;
    // Rewrite copies the contents of blob targets itself, so for blobs this answer only permits
    // the change of type.
    if (IsBlobType(from) && IsBlobType(to)) return TValueKind::Same;
    return TValueKind::Unconvertible;
}

double NumberAt(const std::uint8_t* rec, const TFieldSlot& s) {
    switch (s.DataType) {
    case ftSmallint: return record::Get<std::int16_t>(rec, s);
    case ftWord: return record::Get<std::uint16_t>(rec, s);
    case ftInteger: case ftAutoInc: return record::Get<std::int32_t>(rec, s);
    case ftLargeint: return static_cast<double>(record::Get<std::int64_t>(rec, s));
    // A BCD value is held as an integer scaled by 10000: 125000 stands for 12.5. PutNumber applies
    // the same scale the other way.
    case ftBCD: return static_cast<double>(record::Get<std::int64_t>(rec, s)) / 10000.0;
    // Types not named above are read as a double. A numeric type with another layout needs its own
    // case here and in PutNumber.
    default: return record::Get<double>(rec, s);
    }
}

// The counterpart of NumberAt. The integer casts drop the fraction, so 7.9 goes into an ftInteger
// field as 7.
void PutNumber(std::uint8_t* rec, const TFieldSlot& s, double v) {
    switch (s.DataType) {
    case ftSmallint: record::Put<std::int16_t>(rec, s, static_cast<std::int16_t>(v)); break;
    case ftWord: record::Put<std::uint16_t>(rec, s, static_cast<std::uint16_t>(v)); break;
    case ftInteger: case ftAutoInc: record::Put<std::int32_t>(rec, s, static_cast<std::int32_t>(v)); break;
    case ftLargeint: record::Put<std::int64_t>(rec, s, static_cast<std::int64_t>(v)); break;
    case ftBCD: record::Put<std::int64_t>(rec, s, static_cast<std::int64_t>(v * 10000.0)); break;
    default: record::Put<double>(rec, s, v); break;
    }
}

void CopyValue(const std::uint8_t* src, const TFieldSlot& s, std::uint8_t* dst, const TFieldSlot& d) {
    bool null = record::IsNull(src, s);
    // The null state is written in both cases; for a null source the value bytes stay as the
    // caller prepared them.
    record::SetNull(dst, d, null);
    if (null) return;
    switch (Conversion(s.DataType, d.DataType)) {
    case TValueKind::Same:
        // The smaller size limits the copy, so neither record is read or written past its field.
        std::memcpy(dst + d.Offset, src + s.Offset, static_cast<std::size_t>(std::min(s.DataSize, d.DataSize)));
        // A string cut from 21 to 11 bytes has lost its NUL, so the last byte of the new field
        // becomes one.
        if (IsStringType(d.DataType)) dst[d.Offset + d.DataSize - 1] = 0;
        break;
    case TValueKind::Text: record::PutText(dst, d, record::Text(src, s)); break;
    case TValueKind::Number: PutNumber(dst, d, NumberAt(src, s)); break;
    case TValueKind::Day:
        // ftDate holds whole days as an integer, ftDateTime days with a fraction: 45000.75 becomes
        // 45000 and loses its time, while 45000 becomes 45000.0, midnight.
        if (d.DataType == ftDate) record::Put<std::int32_t>(dst, d, static_cast<std::int32_t>(record::Get<double>(src, s)));
        else record::Put<double>(dst, d, record::Get<std::int32_t>(src, s));
        break;
    // Rewrite refuses such pairs before it copies anything; a null is the answer should one still
    // get here.
    case TValueKind::Unconvertible: record::SetNull(dst, d, true); break;
    }
}

// Whether an index names only fields that `fields` has.
bool IndexFits(const TEngineIndexDesc& ix, const std::vector<TEngineFieldDesc>& fields) {
    // The expression is not taken apart here, so such an index is kept whatever fields remain.
    if (ix.IsExpression) return true;
    // One missing field is enough to reject the index: "A;B" does not fit a table that has lost B.
    // Names are compared without regard to case.
    for (const std::string& name : SplitFieldNames(ix.Fields))
        if (std::none_of(fields.begin(), fields.end(), [&](const auto& f) { return SameText(f.Name, name); }))
            return false;
    return true;
}

// Everything Rewrite needs besides the open source table. Fields and FieldMap run in parallel and
// must have the same length.
struct TRewrite {
    TTableLocation Source;
    std::string Directory;
    std::vector<TEngineFieldDesc> Fields;
    std::vector<int> FieldMap;  // per new field: the old field it takes, -1 for none
    std::vector<TEngineIndexDesc> Indexes;
    TEngineCreateOptions Options;
    std::string SaveAs;         // the data file to write instead of replacing the source
    TEngineProgress Progress;
};

// The password that opens a protected table, tried one at a time; "" when none does.
std::string OpeningPassword(const TTableLocation& location) {
    std::vector<std::string> passwords = dbi::SessionPasswords();
    std::string found;
    for (const std::string& p : passwords) {
        TEngineOpenOptions options;
        options.OpenMode = dbiREADONLY;
        options.Passwords = {p};
        auto table = NewEngineTable(location.Driver);
        try {
            table->Open(location.Path, options);
            table->Close();
            found = p;
            dbi::WipePasswords(options.Passwords);
            break;
        } catch (const EDBEngineError& e) {
            // A wrong password only moves on to the next one; any other failure is passed to the
            // caller.
            dbi::WipePasswords(options.Passwords);
            if (e.ErrorCode() != DBIERR_INVALIDPASSWORD) throw;
        }
    }
    dbi::WipePasswords(passwords);
    return found;
}

// Copies the live records of `source` into a new table; false when the progress callback
// aborted (nothing is changed then).
bool Rewrite(TEngineTable& source, const TRewrite& job) {
    const auto& oldFields = source.Fields();
    // The whole field map is checked before any file is created. With 5 old fields, iFldNum 7
    // arrives as 6, is refused here and is reported as field 7 again.
    for (std::size_t i = 0; i < job.Fields.size(); ++i) {
        int from = job.FieldMap[i];
        if (from < 0) continue;
        if (static_cast<std::size_t>(from) >= oldFields.size())
            DBIError(DBIERR_INVALIDPARAM, "Field '" + job.Fields[i].Name + "' takes the values of field " +
                                              std::to_string(from + 1) + ", which the table does not have");
        if (Conversion(oldFields[static_cast<std::size_t>(from)].DataType, job.Fields[i].DataType) ==
            TValueKind::Unconvertible)
            DBIError(DBIERR_INVALIDFLDTYPE, "Field '" + oldFields[static_cast<std::size_t>(from)].Name + "' cannot change from " +
                                                TypeInfo<TFieldType>()->EnumName(oldFields[static_cast<std::size_t>(from)].DataType) +
                                                " to " + TypeInfo<TFieldType>()->EnumName(job.Fields[i].DataType));
    }

    // All new files are written under this folder, so a return or exception before the swap leaves
    // the source's files alone.
    dbi::TWorkFolder work(job.Directory, "restructure");
    std::string target = job.SaveAs.empty() ? job.Source.Path : job.SaveAs;
    std::string newPath = work.File(target);
    auto created = NewEngineTable(job.Source.Driver);
    created->Create(newPath, job.Fields, job.Indexes, job.Options);
    TEngineOpenOptions openNew;
    openNew.ShareMode = dbiOPENEXCL;
    // The new table is already protected once created, so opening it again takes the password it
    // was given.
    if (!job.Options.Password.empty()) openNew.Passwords = {job.Options.Password};
    created->Open(newPath, openNew);
    dbi::WipePasswords(openNew.Passwords);

    std::vector<TFieldSlot> oldSlots, newSlots;
    std::vector<std::uint8_t> oldRec(static_cast<std::size_t>(LayoutEngineRecord(oldFields, oldSlots)));
    // Laid out from the fields the new table reports. They must come in the order of job.Fields,
    // since FieldMap is indexed by slot below.
    std::vector<std::uint8_t> newRec(static_cast<std::size_t>(LayoutEngineRecord(created->Fields(), newSlots)));
    // blobData owns the contents and blobs points into it. Neither vector is resized later, so the
    // pointers stay valid for every record.
    std::vector<std::string> blobData(newSlots.size());
    std::vector<const std::string*> blobs(newSlots.size(), nullptr);

    const std::int32_t total = source.PhysicalRecordCount();
    // Limits the reports to about a hundred: 25000 records give a step of 250. Small or empty
    // tables get 1, which also keeps the modulo below from dividing by zero.
    const std::int32_t step = std::max(1, total / 100);
    std::int32_t done = 0;
    auto report = [&](int percent) {
        // Without a callback the copy goes on; false means that the user's callback asked to
        // abort.
        if (!job.Progress) return true;
        CBPROGRESSDesc p;
        p.iPercentDone = percent;
        p.szMsg = "Records copied: " + std::to_string(done);
        return job.Progress(p) != cbrABORT;
    };
    if (!report(0)) return false;
    auto cursor = source.OpenCursor();
    while (cursor->Next()) {
        std::int32_t recNo = cursor->RecNo();
        source.ReadRecord(recNo, oldRec.data(), oldSlots);
        // Clears what the previous record left, because CopyValue writes no value bytes for a
        // null.
        std::fill(newRec.begin(), newRec.end(), 0);
        for (std::size_t i = 0; i < newSlots.size(); ++i) {
            // Reset for each record, or the previous record's blob would be appended again.
            blobs[i] = nullptr;
            int from = job.FieldMap[i];
            if (from < 0) {
                record::SetNull(newRec.data(), newSlots[i], true);
                continue;
            }
            const TFieldSlot& s = oldSlots[static_cast<std::size_t>(from)];
            if (IsBlobType(newSlots[i].DataType)) {
                // Null until contents are found, so the early continue below leaves a null blob
                // null.
                record::SetNull(newRec.data(), newSlots[i], true);
                if (record::IsNull(oldRec.data(), s)) continue;
                // Blob contents are fetched by record number and old field index; the record
                // buffer only tells whether the field is null.
                blobData[i] = source.ReadBlob(recNo, from);
                blobs[i] = &blobData[i];
                // A blob that turns out empty is stored as null.
                record::SetNull(newRec.data(), newSlots[i], blobData[i].empty());
                continue;
            }
            CopyValue(oldRec.data(), s, newRec.data(), newSlots[i]);
        }
        created->AppendRecord(newRec.data(), newSlots, blobs);
        ++done;
        // The product is taken in 64 bits because 30,000,000 records times 100 would overflow 32.
        // The report of 100 percent is left for after the new table is closed.
        if (done % step == 0 && done < total && !report(static_cast<int>(static_cast<std::int64_t>(done) * 100 / total)))
            return false;
    }
    created->Flush();
    created->Close();
    // The last chance to abort: the new table is complete, but no file of the old one has been
    // touched.
    if (!report(100)) return false;
    // The source stays open exclusively until its records are copied, and is closed before its
    // files are moved.
    source.Close();

    if (!job.SaveAs.empty()) {
        // The original keeps its name and files; the finished table only moves out of the work
        // folder.
        RenameTableFamily(newPath, job.SaveAs, job.Source.Driver);
        return true;
    }
    dbi::ReplaceTable(newPath, job.Source.Path, job.Source.Driver, job.Directory);
    return true;
}

// Works out what the descriptor asks for, then either packs the table in place or fills a TRewrite
// and hands it to Rewrite. The checks of the descriptor come before the table is opened.
void Restructure(DBIDatabase& db, const CRTblDesc& d, const std::string& saveAs) {
    std::string name = Text(d.szTblName, sizeof d.szTblName);
    std::string driver = DriverOfType(Text(d.szTblType, sizeof d.szTblType));
    TTableLocation location = LocateTable(db.Directory, name, TypeOfDriver(driver), true, db.DefaultDriver);
    if (!driver.empty() && driver != location.Driver)
        DBIError(DBIERR_INVALIDPARAM, "Table '" + name + "' is a " + location.Driver + " table, not " + driver);
    if (d.iFldCount > 0 && !d.pfldDesc) DBIError(DBIERR_INVALIDPARAM, "iFldCount is set but pfldDesc is null");
    if (d.iIdxCount > 0 && !d.pidxDesc) DBIError(DBIERR_INVALIDPARAM, "iIdxCount is set but pidxDesc is null");
    bool fields = d.iFldCount > 0, indexes = d.iIdxCount > 0;
    // A descriptor that asks for nothing but an unprotected table removes the password.
    bool passwordChange = d.bProtected || (!d.bPack && !fields && !indexes && saveAs.empty());
    std::string newPassword = d.bProtected ? Text(d.szPassword, sizeof d.szPassword) : "";
    // Only a request to protect is an error for dBASE. An all-zero descriptor sets passwordChange
    // above, is cleared here, and so ends as a successful call that changes nothing.
    if (passwordChange && location.Driver != szPARADOX) {
        if (d.bProtected) DBIError(DBIERR_NOTSUPPORTED, "Only Paradox tables can be protected by a password");
        passwordChange = false;
    }
    if (d.bProtected && newPassword.empty())
        DBIError(DBIERR_INVALIDPARAM, "A protected table needs a password (szPassword is empty)");
    // A restructure has no cursor, so only a session-wide callback can follow it.
    TEngineProgress progress = dbi::ProgressFor(nullptr);

    // With no change of structure, password or name, no copy is needed: the table is packed in
    // place.
    if (!passwordChange && !fields && !indexes && saveAs.empty()) {
        if (!d.bPack) return;
        bool wasProtected = false;
        auto table = dbi::OpenTable(location, dbiREADWRITE, dbiOPENEXCL, wasProtected);
        bool packed = table->Pack(progress);
        // Closed before the abort is raised, so the table is released either way.
        table->Close();
        if (!packed) DBIError(DBIERR_ABORTED, "Packing table '" + location.Path + "' was aborted");
        return;
    }

    TRewrite job;
    job.Source = location;
    job.Directory = db.Directory;
    job.Progress = progress;
    // The result is written by the source's driver, so its name is resolved for that driver too.
    if (!saveAs.empty()) job.SaveAs = LocateTable(db.Directory, saveAs, TypeOfDriver(location.Driver), false).Path;
    bool wasProtected = false;
    {
        // Opened only to learn whether the table is protected. It may raise the password event,
        // which lets OpeningPassword find the password in the session afterwards. The block ends
        // the shared opening before the exclusive one.
        auto probe = dbi::OpenTable(location, dbiREADONLY, dbiOPENSHARED, wasProtected);
        probe->Close();
    }
    // Wipes both passwords on every way out, exceptions included. It holds references, so the
    // password assigned to job.Options below is covered although the string is still empty here.
    struct TWipe {
        std::string& Secret;
        ~TWipe() { dbi::WipePassword(Secret); }
    } wipeNew{newPassword}, wipeJob{job.Options.Password};
    // A requested change wins; otherwise a protected table keeps its present password, so changing
    // only fields does not remove the protection. An unprotected table gets "".
    job.Options.Password = passwordChange ? newPassword : (wasProtected ? OpeningPassword(location) : "");
    auto source = dbi::OpenTable(location, dbiREADWRITE, dbiOPENEXCL, wasProtected);
    // Keeps the format level of the old table instead of the driver's choice for a new one.
    job.Options.TableLevel = source->TableLevel();
    if (fields) {
        for (int i = 0; i < d.iFldCount; ++i) {
            job.Fields.push_back(FieldOf(d.pfldDesc[i]));
            // From 1-based to 0-based: iFldNum 3 becomes 2, and 0 becomes -1, the mark of a new
            // field that starts out null.
            job.FieldMap.push_back(static_cast<int>(d.pfldDesc[i].iFldNum) - 1);
        }
    } else {
        job.Fields = source->Fields();
        // Without a new field list each field takes its own old values.
        for (std::size_t i = 0; i < job.Fields.size(); ++i) job.FieldMap.push_back(static_cast<int>(i));
    }
    if (indexes) {
        for (int i = 0; i < d.iIdxCount; ++i) job.Indexes.push_back(IndexOf(d.pidxDesc[i]));
    } else {
        // Old indexes carry over, except field indexes that name a field dropped or renamed by the
        // new list.
        for (const TEngineIndexDesc& ix : source->Indexes())
            if (IndexFits(ix, job.Fields)) job.Indexes.push_back(ix);
    }
    if (!Rewrite(*source, job)) DBIError(DBIERR_ABORTED, "Restructuring table '" + location.Path + "' was aborted");
}

} // namespace

DBIResult DbiDoRestructure(hDBIDb hDb, std::uint16_t iTblDescCount, CRTblDesc* pTblDesc, const char* szSaveAs,
                           const char* szKeyviolName, const char* szProblemsName, bool bAnalyzeOnly) {
    return dbi::Guard([&] {
        // The handle is checked before Restructure follows it to the folder and default driver.
        if (!hDb || dbi::HandleKind(hDb) != objDATABASE)
            DBIError(DBIERR_INVALIDHNDL, "DbiDoRestructure: not a database handle");
        if (iTblDescCount != 1 || !pTblDesc)
            DBIError(DBIERR_INVALIDPARAM, "DbiDoRestructure works on one table descriptor");
        // Null and empty names both count as not requested, so callers may pass "" for what they
        // do not use.
        if ((szKeyviolName && *szKeyviolName) || (szProblemsName && *szProblemsName) || bAnalyzeOnly)
            DBIError(DBIERR_NOTSUPPORTED, "DbiDoRestructure: key violation and problem tables and analysis are not offered");
        Restructure(*hDb, *pTblDesc, szSaveAs ? std::string(szSaveAs) : std::string());
    });
}

DBIResult DbiPackTable(hDBIDb hDb, hDBICur hCursor, const char* szTableName, const char* szDriverType, bool) {
    return dbi::Guard([&] {
        std::string driver = DriverOfType(szDriverType ? szDriverType : "");
        // A cursor takes precedence: hDb and szTableName are then not looked at and may be null.
        if (hCursor) {
            if (dbi::HandleKind(hCursor) != objCURSOR) DBIError(DBIERR_INVALIDHNDL, "DbiPackTable: not a cursor handle");
            if (!driver.empty() && driver != hCursor->Location.Driver)
                DBIError(DBIERR_INVALIDPARAM, "Table '" + hCursor->TableName + "' is a " + hCursor->Location.Driver +
                                                  " table, not " + driver);
            bool packed = hCursor->Table->Pack(dbi::ProgressFor(hCursor));
            // The dataset is told before an abort is raised, so it is brought up to date after an
            // aborted pack as well.
            if (hCursor->Owner) hCursor->Owner->TableRebuilt();
            if (!packed) DBIError(DBIERR_ABORTED, "Packing table '" + hCursor->Location.Path + "' was aborted");
            return;
        }
        if (!hDb || dbi::HandleKind(hDb) != objDATABASE) DBIError(DBIERR_INVALIDHNDL, "DbiPackTable: not a database handle");
        if (!szTableName || !*szTableName) DBIError(DBIERR_INVALIDPARAM, "DbiPackTable needs a cursor or a table name");
        // Without a cursor the table is found by name and opened here just for the pack, asking
        // for a password if it needs one.
        TTableLocation location = LocateTable(hDb->Directory, szTableName, TypeOfDriver(driver), true, hDb->DefaultDriver);
        bool wasProtected = false;
        auto table = dbi::OpenTable(location, dbiREADWRITE, dbiOPENEXCL, wasProtected);
        bool packed = table->Pack(dbi::ProgressFor(nullptr));
        table->Close();
        if (!packed) DBIError(DBIERR_ABORTED, "Packing table '" + location.Path + "' was aborted");
    });
}

} // namespace vcl
