// TDbfTable: creating tables and the operations that write new files (pack, empty, index
// changes). Each writes complete new files beside the old ones and renames them over,
// the .dbf last when a new table is made; the .dbf first, marked with the incomplete
// transaction flag until its index follows, when records are rewritten.

#include <algorithm>
#include <cstring>

#include "db/engine/dbase/dbftable.h"
#include "db/engine/enginefile.h"
#include "rtl/datetime.h"

namespace vcl::dbase {

std::string CompanionPath(const std::string& dbf, const std::string& ext);
std::string ResolveTablePath(const std::string& path);
std::string TableBaseName(const std::string& path);

namespace {

constexpr int kMaxFields3 = 128;
constexpr int kMaxFields4 = 255;
constexpr int kMaxRecordLength = 4000;

// Changes ASCII letters only. The bytes of multi-byte UTF-8 characters fall outside a to z and
// stay as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Accepts upper-case letters only, so callers pass the name through Upper and Trim first. A digit
// or underscore is allowed after the first character but not as the first.
bool IsName(const std::string& n, size_t max) {
    if (n.empty() || n.size() > max || !(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// Removes a temporary file unless it was put in place.
class TTempFile {
public:
    explicit TTempFile(std::string path) : FPath(std::move(path)) {}
    ~TTempFile() {
        // The path is empty after Release, and also when the object was made with "" because no
        // such companion file is needed; in both cases there is nothing to remove.
        if (!FPath.empty()) ::unlink(FPath.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return FPath; }
    // Call this after ReplaceFile has succeeded, not before: if the replacement raises, the
    // destructor still has to remove the temporary file.
    void Release() { FPath.clear(); }

private:
    std::string FPath;
};

void Today(TDbfStructure& s) {
    Word y, m, d;
    DecodeDate(vcl::Date(), y, m, d);
    // The header holds the year in one byte, counted from 1900: 2024 is stored as 124. Years
    // before 1900 become 0 and years after 2155 stay at 255.
    s.Year = static_cast<std::uint8_t>(y >= 1900 ? std::min(y - 1900, 255) : 0);
    s.Month = static_cast<std::uint8_t>(m);
    s.Day = static_cast<std::uint8_t>(d);
}

// The native field a description asks for.
TDbfField NativeField(const TEngineFieldDesc& d, int level, const std::string& path) {
    TDbfField f;
    f.Name = Upper(Trim(d.Name));
    if (!IsName(f.Name, 10))
        DBIError(DBIERR_INVALIDPARAM, "Cannot create table '" + path + "': '" + d.Name +
                                          "' is not a dBASE field name (a letter, then up to 9 letters, digits or _)");
    auto fail = [&](const std::string& why) {
        DBIError(DBIERR_INVALIDFLDTYPE, "Cannot create table '" + path + "': field " + f.Name + " " + why);
    };
    // A native type in the description wins over DataType. The default widths below belong to the
    // DataType route only, so a description with native type N and width 0 is refused by the
    // checks further down.
    char type = d.NativeType;
    std::int32_t width = d.Width, decimals = d.Decimals;
    if (!type) {
        switch (d.DataType) {
        case ftString: case ftFixedChar: case ftWideString: type = 'C'; if (!width) width = d.Size; break;
        // The default integer widths hold the longest value as text, sign included: -32768 takes 6
        // characters, 65535 takes 5 and -2147483648 takes 11.
        case ftSmallint: type = 'N'; if (!width) width = 6; break;
        case ftWord: type = 'N'; if (!width) width = 5; break;
        case ftInteger: case ftAutoInc: type = 'N'; if (!width) width = 11; break;
        case ftLargeint: type = 'N'; if (!width) width = 20; break;
        case ftFloat: type = 'N'; if (!width) { width = 20; decimals = 4; } break;
        case ftCurrency: type = 'N'; if (!width) { width = 20; decimals = 2; } break;
        case ftBCD: type = 'N'; if (!width) { width = 20; decimals = 4; } break;
        case ftBoolean: type = 'L'; break;
        case ftDate: type = 'D'; break;
        case ftMemo: case ftFmtMemo: type = 'M'; break;
        case ftBlob: case ftGraphic: case ftDBaseOle: case ftTypedBinary:
            if (level == 3) fail("is binary; dBASE III memos hold text only");
            type = 'M';
            break;
        default:
            fail("has type " + TypeInfo<TFieldType>()->EnumName(d.DataType) + ", which dBASE III and IV tables cannot hold");
        }
    }
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 32);
    f.Type = type;
    switch (type) {
    case 'C':
        if (width < 1 || width > 254) fail("needs a width of 1 to 254 characters, not " + std::to_string(width));
        decimals = 0;
        break;
    case 'N': case 'F': {
        std::int32_t max = level == 3 ? 19 : 20;
        if (width < 1 || width > max) fail("needs a width of 1 to " + std::to_string(max) + ", not " + std::to_string(width));
        // Decimals need room for the point and at least one digit before it, hence width - 2: a
        // width of 6 allows 4 decimals. Zero decimals need no point, so a width of 1 is still
        // valid. The level sets a further limit of 15 or 18 whatever the width.
        if (decimals < 0 || (decimals > 0 && decimals > width - 2) || decimals > (level == 3 ? 15 : 18))
            fail("cannot have " + std::to_string(decimals) + " decimals in a width of " + std::to_string(width));
        if (type == 'F' && level == 3) fail("is of type F, which dBASE III does not have");
        break;
    }
    case 'L': width = 1; decimals = 0; break;
    case 'D': width = 8; decimals = 0; break;
    case 'M': width = 10; decimals = 0; break;
    default: fail("has type '" + std::string(1, type) + "', which this engine does not write");
    }
    f.Length = width;
    f.Decimals = decimals;
    return f;
}

} // namespace

// ---- index specifications ----

TMdxTagSpec TDbfTable::SpecFor(const TEngineIndexDesc& desc, const std::vector<TXBaseField>& fields,
                               const std::vector<TEngineFieldDesc>& descs, const std::string& fileName) {
    // Turns a description into a tag specification without entries. A field list is first
    // rewritten as an expression; then the expression and the condition are compiled against the
    // fields, so that a bad index is refused before a file is touched.
    TMdxTagSpec spec;
    spec.Name = Upper(Trim(desc.Name));
    if (!IsName(spec.Name, 10))
        DBIError(DBIERR_INVALIDPARAM, "Index name '" + desc.Name + "' for '" + fileName +
                                          "' is not valid (a letter, then up to 9 letters, digits or _)");
    std::string expr = Trim(desc.Expression);
    // The field list is used unless the description is marked as an expression. With an empty list
    // the Expression text is taken even without that mark.
    if (!desc.IsExpression && !Trim(desc.Fields).empty()) {
        std::vector<std::string> parts;
        std::string names = desc.Fields;
        size_t start = 0;
        // Using <= lets the loop end on an empty last part, which is skipped like other empty
        // parts: "A;;B;" gives A and B.
        while (start <= names.size()) {
            size_t semi = names.find(';', start);
            std::string n = Trim(names.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
            if (!n.empty()) parts.push_back(Upper(n));
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        expr.clear();
        for (const std::string& n : parts) {
            const TEngineFieldDesc* d = nullptr;
            for (const TEngineFieldDesc& x : descs)
                if (Upper(x.Name) == n) d = &x;
            if (!d) DBIError(DBIERR_INVALIDINDEXEXPR, "Index " + spec.Name + " of '" + fileName + "': field '" + n + "' not found");
            std::string part = n;
            // A single field stands alone and keeps its own key type. In a longer list each part
            // is turned into text so that + joins them: NAME;QTY, with QTY numeric of width 8 and
            // 2 decimals, becomes NAME+STR(QTY,8,2). The fixed width keeps numbers aligned in the
            // key.
            if (parts.size() > 1) {
                switch (d->NativeType) {
                case 'C': break;
                case 'N': case 'F':
                    part = "STR(" + n + "," + std::to_string(d->Width) + "," + std::to_string(d->Decimals) + ")";
                    break;
                case 'D': part = "DTOS(" + n + ")"; break;
                case 'L': part = "IIF(" + n + ",'T','F')"; break;
                default:
                    DBIError(DBIERR_INVALIDINDEXEXPR, "Index " + spec.Name + " of '" + fileName + "': field " + n +
                                                          " cannot be part of a key");
                }
            }
            if (!expr.empty()) expr += "+";
            expr += part;
        }
        // Applies to field lists only; an expression given by the caller is not wrapped in UPPER.
        if (desc.CaseInsensitive) expr = "UPPER(" + expr + ")";
    }
    if (expr.empty()) DBIError(DBIERR_INVALIDINDEXEXPR, "Index " + spec.Name + " of '" + fileName + "' has no fields or expression");
    try {
        // Compiling the text is the check that its fields exist and its syntax is right. KeyShape
        // then fills in the key type and length, which FillEntries and Pack later use to build
        // keys.
        TXBaseExpression e(expr, fields, {}, "Index");
        TMdxFile::KeyShape(e, fileName, spec.KeyType, spec.KeyLength);
        if (!Trim(desc.Condition).empty()) {
            TXBaseExpression c(Trim(desc.Condition), fields, {}, "Index condition");
            if (c.ResultType() != xtLogical)
                DBIError(DBIERR_INVALIDINDEXEXPR, "Index condition '" + desc.Condition + "' for '" + fileName + "' is not logical");
        }
    } catch (const EDBEngineError&) {
        // Errors that already carry an engine code pass through unchanged. Other database errors
        // from the expression keep their text but are reported as DBIERR_INVALIDINDEXEXPR.
        throw;
    } catch (const EDatabaseError& e) {
        DBIError(DBIERR_INVALIDINDEXEXPR, e.Message());
    }
    spec.Expression = expr;
    spec.Condition = Trim(desc.Condition);
    spec.Descending = desc.Descending;
    spec.Primary = desc.Primary;
    // Primary takes precedence: a description with both flags set gives a primary tag that is not
    // also marked unique.
    spec.Unique = desc.Unique && !desc.Primary;
    return spec;
}

// Describes the open index in tag order, or returns an empty list when there is none. Callers rely
// on that order: DeleteIndex erases by the position FindTag returns, and Pack pairs specification
// i with tag i. Entries stay empty, so whoever writes the file again must collect the keys first,
// unless the table has no records.
std::vector<TMdxTagSpec> TDbfTable::TagSpecs() const {
    std::vector<TMdxTagSpec> specs;
    if (!FMdx) return specs;
    for (int i = 0; i < FMdx->TagCount(); ++i) {
        const TMdxTag& t = FMdx->Tag(i);
        TMdxTagSpec s;
        s.Name = t.Name;
        s.Expression = t.Expression;
        s.Condition = t.Condition;
        s.Descending = t.Descending;
        s.Unique = t.Unique;
        s.Primary = t.Primary;
        s.KeyType = t.KeyType;
        s.KeyLength = t.KeyLength;
        specs.push_back(std::move(s));
    }
    return specs;
}

bool TDbfTable::FillEntries(std::vector<TMdxTagSpec>& specs, const TEngineProgress& progress, int basePercent,
                            int spanPercent) {
    // Fills the entries of every specification in one pass over the records. Deleted records are
    // indexed too, since the deletion mark is not looked at here. A false result means the
    // progress callback aborted and the entries are incomplete, so they must not be written.
    std::vector<std::unique_ptr<TXBaseExpression>> keys, conds;
    for (TMdxTagSpec& s : specs) {
        keys.push_back(std::make_unique<TXBaseExpression>(s.Expression, FExprFields, TXBaseOptions{}, "Index"));
        conds.push_back(s.Condition.empty() ? nullptr
                                            : std::make_unique<TXBaseExpression>(s.Condition, FExprFields, TXBaseOptions{},
                                                                                 "Index condition"));
        s.Entries.clear();
    }
    std::int32_t count = static_cast<std::int32_t>(FStructure.RecordCount);
    // Reports about a hundred times for a large table and once per record for a small one: 1000
    // records give a step of 10, 50 records a step of 1. The minimum of 1 also keeps the modulo
    // below from dividing by zero.
    std::int32_t step = std::max<std::int32_t>(1, count / 100);
    std::vector<std::uint8_t> rec;
    for (std::int32_t r = 1; r <= count; ++r) {
        if (progress && (r - 1) % step == 0) {
            CBPROGRESSDesc p;
            // The product is formed in 64 bits because a span of 95 times some 23 million records
            // no longer fits in 32. With base 0, span 95 and 1000 records, record 501 reports 47
            // percent.
            p.iPercentDone = basePercent + static_cast<int>(static_cast<std::int64_t>(spanPercent) * (r - 1) / count);
            p.szMsg = "Indexing record " + std::to_string(r) + " of " + std::to_string(count);
            if (progress(p) == cbrABORT) return false;
        }
        ReadNative(r, rec);
        TXBaseContext c = KeyContext(rec, r, 0);
        for (size_t i = 0; i < specs.size(); ++i) {
            // A record that fails the tag's condition gets no entry in that tag, but may still get
            // one in others.
            if (conds[i] && !conds[i]->EvaluateLogical(c)) continue;
            specs[i].Entries.push_back(
                {TMdxFile::KeyOf(specs[i].KeyType, specs[i].KeyLength, *keys[i], FCodePage, c), static_cast<std::uint32_t>(r)});
        }
    }
    return true;
}

void TDbfTable::SetFieldIndexFlags(TDbfStructure& s, const std::vector<TMdxTagSpec>& specs) const {
    // Must run before BuildDbfHeader, so that the header written carries these flags. A field
    // counts as indexed only when some tag's expression is exactly its name: a tag on NAME+CITY or
    // UPPER(NAME) marks neither field.
    s.MdxFlag = specs.empty() ? 0 : 1;
    for (TDbfField& f : s.Fields) {
        f.Indexed = false;
        for (const TMdxTagSpec& t : specs) f.Indexed = f.Indexed || Upper(Trim(t.Expression)) == Upper(f.Name);
    }
}

void TDbfTable::ReplaceIndex(std::vector<TMdxTagSpec>& specs) {
    // Expects specifications whose entries are complete. Without an open index the path is derived
    // from the table's name, which is the case when the first index is added.
    if (FMdxPath.empty() || !FMdx) FMdxPath = CompanionPath(FPath, ".mdx");
    TTempFile temp(TemporarySibling(FMdxPath));
    TMdxFile::Write(temp.Path(), TableBaseName(FPath), specs);
    // The old index is closed only after the new file has been written in full, so an error in
    // Write leaves the old one open and in place.
    FMdx.reset();
    ReplaceFile(temp.Path(), FMdxPath);
    temp.Release();
    FMdx = std::make_unique<TMdxFile>(FMdxPath, !FReadOnly, FExprFields, FCodePage, FStats);
}

void TDbfTable::ReopenAfterReplace() {
    // Expects FFile to be the new file already. The structure is read first because the codec is
    // built from it; the cached state below belongs to the old records, which Pack renumbers and
    // Empty removes. FMdx is not reopened here, so callers do that afterwards.
    FStructure = ReadDbfStructure(FFile);
    FIndexDirty = false;
    FIndexSuspect = false;
    FCodec = std::make_unique<TDbfCodec>(FStructure, FCodePage, FPath);
    FCheckedSlots.clear();
    FDecodePlan.clear();
    FFieldSteps.clear();
    FCacheCount = 0;
    FLocks.clear();
    FDateTouched = true;
}

// ---- create and delete ----

void TDbfTable::Create(const std::string& path, const std::vector<TEngineFieldDesc>& fields,
                       const std::vector<TEngineIndexDesc>& indexes, const TEngineCreateOptions& options) {
    if (FActive) DBIError(DBIERR_INVALIDPARAM, "Close table '" + FPath + "' before creating one");
    std::string dbf = ResolveTablePath(path);
    int level = options.TableLevel ? options.TableLevel : 4;
    if (level != 3 && level != 4)
        DBIError(DBIERR_NOTSUPPORTED, "Cannot create table '" + dbf + "': dBASE level " + std::to_string(level) +
                                          " tables are not written (levels 3 and 4 are)");
    // Here 0 means the default, 1252, and not the "none" page that TCodePage uses 0 for.
    int codePage = options.CodePage ? options.CodePage : 1252;
    if (codePage < 0 || !TCodePage::Supported(codePage))
        DBIError(DBIERR_NOTSUPPORTED, "Cannot create table '" + dbf + "': code page " + std::to_string(codePage) +
                                          " is not supported");
    if (fields.empty()) DBIError(DBIERR_INVALIDPARAM, "Cannot create table '" + dbf + "' without fields");
    if (static_cast<int>(fields.size()) > (level == 3 ? kMaxFields3 : kMaxFields4))
        DBIError(DBIERR_TOOMANYFIELDS, "Cannot create table '" + dbf + "': " + std::to_string(fields.size()) +
                                           " fields are more than dBASE allows");
    if (!indexes.empty() && level == 3)
        DBIError(DBIERR_NOTSUPPORTED, "Cannot create table '" + dbf + "': dBASE III tables have no production index");

    TDbfStructure s;
    bool memo = false;
    // Field data starts at offset 1 because byte 0 of a record is its deletion mark. A C field of
    // width 20 and an N field of width 8 get offsets 1 and 21, and the record is 29 bytes long.
    // The limit of 4000 therefore leaves 3999 bytes for fields.
    std::int32_t running = 1;
    for (const TEngineFieldDesc& d : fields) {
        TDbfField f = NativeField(d, level, dbf);
        // Names are already in upper case here, so "Name" and "NAME" count as the same field.
        for (const TDbfField& g : s.Fields)
            if (g.Name == f.Name) DBIError(DBIERR_INVALIDPARAM, "Cannot create table '" + dbf + "': field " + f.Name + " appears twice");
        f.Offset = running;
        running += f.Length;
        memo = memo || f.Type == 'M';
        s.Fields.push_back(f);
    }
    if (running > kMaxRecordLength)
        DBIError(DBIERR_RECTOOBIG, "Cannot create table '" + dbf + "': records of " + std::to_string(running) +
                                       " bytes are longer than 4000");
    s.Version = memo ? (level == 3 ? 0x83 : 0x8B) : 0x03;
    s.Flavor = level == 3 ? TDbfFlavor::DBase3 : TDbfFlavor::DBase4;
    s.Memo = memo ? (level == 3 ? TMemoKind::Dbt3 : TMemoKind::Dbt4) : TMemoKind::None;
    s.Level = level;
    s.LanguageDriver = DriverOfCodePage(codePage);
    // The fixed header, one descriptor per field and one terminator byte. Records start right
    // after it.
    s.HeaderLength = static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * static_cast<int>(s.Fields.size()) + 1);
    s.RecordLength = static_cast<std::uint16_t>(running);
    Today(s);

    // Index specifications are checked against the new fields before anything is written.
    std::vector<TMdxTagSpec> specs;
    if (!indexes.empty()) {
        TCodePage cp(codePage);
        // There is no table to open yet, so a codec over the planned structure supplies the
        // descriptions and slots that expressions are compiled against.
        TDbfCodec codec(s, cp, dbf);
        std::vector<TFieldSlot> slots;
        LayoutEngineRecord(codec.Descs(), slots);
        std::vector<TXBaseField> exprFields;
        for (size_t i = 0; i < slots.size(); ++i)
            exprFields.push_back({codec.Descs()[i].Name, slots[i], codec.Descs()[i].DataType == ftString ? codec.Descs()[i].Width : 0});
        for (const TEngineIndexDesc& d : indexes) {
            specs.push_back(SpecFor(d, exprFields, codec.Descs(), dbf));
            // The bound k + 1 leaves out the specification just added, which would otherwise match
            // itself.
            for (size_t k = 0; k + 1 < specs.size(); ++k)
                if (specs[k].Name == specs.back().Name)
                    DBIError(DBIERR_INDEXEXISTS, "Cannot create table '" + dbf + "': index " + specs.back().Name + " appears twice");
        }
        if (specs.size() > static_cast<size_t>(kMdxMaxTags))
            DBIError(DBIERR_INVALIDPARAM, "Cannot create table '" + dbf + "': more than 47 indexes");
    }
    SetFieldIndexFlags(s, specs);

    // An existing table is replaced only when nobody has it open.
    TEngineFile existing;
    if (FileExists(dbf)) {
        if (!options.Overwrite) DBIError(DBIERR_TABLEEXISTS, "Table '" + dbf + "' already exists");
        existing.Open(dbf, false);
        if (!existing.TryLockFile(true)) DBIError(DBIERR_FILEBUSY, "Table '" + dbf + "' is busy: it cannot be replaced while open");
    }

    std::string memoPath = CompanionPath(dbf, ".dbt");
    std::string mdxPath = CompanionPath(dbf, ".mdx");
    // New files are written in full under temporary names before the first rename. If one of those
    // writes fails, an existing table and its companions are unchanged and the destructors remove
    // what was written.
    TTempFile tempDbf(TemporarySibling(dbf));
    TTempFile tempMemo(memo ? TemporarySibling(memoPath) : "");
    TTempFile tempMdx(!specs.empty() ? TemporarySibling(mdxPath) : "");
    {
        // The inner scope closes the file before it is renamed. Sync comes first, so that the name
        // does not pass to a file whose contents have not reached the disk.
        TEngineFile out;
        out.Create(tempDbf.Path());
        std::string header = BuildDbfHeader(s);
        header += static_cast<char>(kFileEnd);
        out.WriteAt(0, header.data(), header.size());
        out.Sync();
    }
    if (memo) TMemoFile::Create(tempMemo.Path(), s.Memo, Upper(TableBaseName(dbf)));
    if (!specs.empty()) TMdxFile::Write(tempMdx.Path(), TableBaseName(dbf), specs);
    // Memo and index take their places first, so that a table whose header refers to them does not
    // appear before they exist.
    if (memo) {
        ReplaceFile(tempMemo.Path(), memoPath);
        tempMemo.Release();
    }
    if (!specs.empty()) {
        ReplaceFile(tempMdx.Path(), mdxPath);
        tempMdx.Release();
    }
    ReplaceFile(tempDbf.Path(), dbf);
    tempDbf.Release();
    // Companions of the table this one replaced.
    if (!memo) {
        RemoveFileIfExists(memoPath);
        RemoveFileIfExists(CompanionPath(dbf, ".fpt"));
    }
    if (specs.empty()) RemoveFileIfExists(mdxPath);
}

void TDbfTable::DeleteTable(const std::string& path) {
    std::string dbf = ResolveTablePath(path);
    // Catches the table this object itself has open; the exclusive lock below is what detects
    // other users.
    if (FActive && dbf == FPath) DBIError(DBIERR_FILEBUSY, "Table '" + dbf + "' is busy: close it before deleting it");
    TEngineFile f;
    f.Open(dbf, false, DBIERR_NOSUCHTABLE);
    if (!f.TryLockFile(true)) DBIError(DBIERR_FILEBUSY, "Table '" + dbf + "' is busy: it cannot be deleted while open");
    // The companions go first. If removing one of them raises, the .dbf is still there and the
    // deletion can be repeated.
    for (const char* ext : {".dbt", ".fpt", ".mdx"}) {
        std::string companion = CompanionPath(dbf, ext);
        if (FileExists(companion)) RemoveFileIfExists(companion);
    }
    RemoveFileIfExists(dbf);
}

// ---- pack, empty, indexes ----

bool TDbfTable::Pack(const TEngineProgress& progress) {
    // Copies the records that are not deleted into a new file, numbers them again from 1 and
    // collects their index keys in the same pass. The current table stays unchanged until the
    // first ReplaceFile, so an abort before that returns false with nothing altered. The memo file
    // is not rewritten, so memo references are copied as they stand.
    CheckExclusive("Pack");
    std::int32_t count = static_cast<std::int32_t>(FStructure.RecordCount);
    bool indexed = FMdx != nullptr;
    std::vector<TMdxTagSpec> specs = TagSpecs();
    std::vector<std::shared_ptr<TXBaseExpression>> keys, conds;
    for (int i = 0; indexed && i < FMdx->TagCount(); ++i) {
        keys.push_back(FMdx->Tag(i).Key);
        conds.push_back(FMdx->Tag(i).For);
    }

    TDbfStructure s = FStructure;
    s.Transaction = indexed ? 1 : 0;
    Today(s);
    TTempFile temp(TemporarySibling(FPath));
    TEngineFile out;
    out.Create(temp.Path());
    // The lock is taken on the new file before it gets the table's name. FFile later takes over
    // this handle, so the table is already locked when it appears under its own name.
    if (!out.TryLockFile(true)) DBIError(DBIERR_FILEBUSY, "Cannot lock '" + temp.Path() + "'");

    const size_t len = FStructure.RecordLength;
    std::vector<std::uint8_t> rec, batch;
    // Records are written from the end of the header onwards and the header itself comes last,
    // because the number of kept records is known only after the loop.
    std::int64_t offset = FStructure.HeaderLength;
    std::uint32_t kept = 0;
    std::int32_t step = std::max<std::int32_t>(1, count / 100);
    int span = indexed ? 80 : 100;
    for (std::int32_t r = 1; r <= count; ++r) {
        if (progress && (r - 1) % step == 0) {
            CBPROGRESSDesc p;
            p.iPercentDone = static_cast<int>(static_cast<std::int64_t>(span) * (r - 1) / count);
            p.szMsg = "Packing record " + std::to_string(r) + " of " + std::to_string(count);
            if (progress(p) == cbrABORT) return false;
        }
        ReadNative(r, rec);
        if (rec[0] == kRecordDeleted) continue;
        ++kept;
        batch.insert(batch.end(), rec.begin(), rec.end());
        if (indexed) {
            // Keys are computed with the new record number, not the old one: when record 2 of 3 is
            // deleted, old record 3 is indexed as record 2.
            TXBaseContext c = KeyContext(rec, static_cast<std::int32_t>(kept), 0);
            for (size_t i = 0; i < specs.size(); ++i) {
                if (conds[i] && !conds[i]->EvaluateLogical(c)) continue;
                specs[i].Entries.push_back({TMdxFile::KeyOf(specs[i].KeyType, specs[i].KeyLength, *keys[i], FCodePage, c), kept});
            }
        }
        // Collects records into writes of at least 256 KiB. With 100-byte records a write happens
        // after 2622 of them, at 262200 bytes, and offset advances by exactly what was written.
        if (batch.size() >= 256 * 1024) {
            out.WriteAt(offset, batch.data(), batch.size());
            offset += static_cast<std::int64_t>(batch.size());
            batch.clear();
        }
    }
    // The end marker follows the last kept record. It is written even when no record was kept or
    // the last batch has just been flushed.
    batch.push_back(kFileEnd);
    out.WriteAt(offset, batch.data(), batch.size());
    s.RecordCount = kept;
    std::string header = BuildDbfHeader(s);
    out.WriteAt(0, header.data(), header.size());
    if (progress) {
        CBPROGRESSDesc p;
        p.iPercentDone = span;
        p.szMsg = indexed ? "Rebuilding the index" : "Replacing the table";
        // The last point at which the caller can abort.
        if (progress(p) == cbrABORT) return false;
    }
    TTempFile tempMdx(indexed ? TemporarySibling(FMdxPath) : "");
    if (indexed) TMdxFile::Write(tempMdx.Path(), TableBaseName(FPath), specs);
    out.Sync();
    (void)len;

    // From here on the table is the new one; until its index follows it carries the
    // transaction mark, and an exclusive open rebuilds the index.
    ReplaceFile(temp.Path(), FPath);
    temp.Release();
    FFile = std::move(out);
    if (indexed) {
        FMdx.reset();
        ReplaceFile(tempMdx.Path(), FMdxPath);
        tempMdx.Release();
        std::uint8_t zero = 0;
        // Clears the one mark byte in place, and only once the new index has its name. Done
        // earlier, a failure in between would leave packed records beside an index with the old
        // numbers and nothing to show it.
        FFile.WriteAt(kOffTransaction, &zero, 1);
        FFile.Sync();
    }
    // Runs after the mark is cleared, so the structure read back from the file has no transaction
    // flag.
    ReopenAfterReplace();
    if (indexed) FMdx = std::make_unique<TMdxFile>(FMdxPath, true, FExprFields, FCodePage, FStats);
    if (progress) {
        CBPROGRESSDesc p;
        p.iPercentDone = 100;
        p.szMsg = "Packed";
        // The result is ignored, since the table has already been replaced.
        progress(p);
    }
    return true;
}

void TDbfTable::Empty() {
    CheckExclusive("Empty");
    bool indexed = FMdx != nullptr;
    // These specifications are written without entries, so the tags survive with their definitions
    // but hold no keys.
    std::vector<TMdxTagSpec> specs = TagSpecs();
    TDbfStructure s = FStructure;
    s.RecordCount = 0;
    s.Transaction = indexed ? 1 : 0;
    Today(s);
    TTempFile temp(TemporarySibling(FPath));
    TEngineFile out;
    out.Create(temp.Path());
    if (!out.TryLockFile(true)) DBIError(DBIERR_FILEBUSY, "Cannot lock '" + temp.Path() + "'");
    std::string header = BuildDbfHeader(s);
    header += static_cast<char>(kFileEnd);
    out.WriteAt(0, header.data(), header.size());
    out.Sync();
    TTempFile tempMemo(FMemo ? TemporarySibling(FMemoPath) : "");
    // The new memo file keeps the kind and block size of the old one, which must still be open
    // here to supply them.
    if (FMemo) TMemoFile::Create(tempMemo.Path(), FMemo->Kind(), Upper(TableBaseName(FPath)), FMemo->BlockSize());
    TTempFile tempMdx(indexed ? TemporarySibling(FMdxPath) : "");
    if (indexed) TMdxFile::Write(tempMdx.Path(), TableBaseName(FPath), specs);

    ReplaceFile(temp.Path(), FPath);
    temp.Release();
    FFile = std::move(out);
    // The memo is replaced after the .dbf: by then no record is left that could refer to a block
    // of the old memo file.
    if (FMemo) {
        FMemo.reset();
        ReplaceFile(tempMemo.Path(), FMemoPath);
        tempMemo.Release();
        FMemo = std::make_unique<TMemoFile>(FMemoPath, FStructure.Memo, true);
    }
    if (indexed) {
        FMdx.reset();
        ReplaceFile(tempMdx.Path(), FMdxPath);
        tempMdx.Release();
        std::uint8_t zero = 0;
        FFile.WriteAt(kOffTransaction, &zero, 1);
        FFile.Sync();
    }
    ReopenAfterReplace();
    if (indexed) FMdx = std::make_unique<TMdxFile>(FMdxPath, true, FExprFields, FCodePage, FStats);
}

// Adds the tag by rebuilding the whole index file. TagSpecs returns the existing tags without
// keys, so FillEntries collects theirs again along with the new one's. An abort returns false
// before anything on disk has changed.
bool TDbfTable::AddIndex(const TEngineIndexDesc& index, const TEngineProgress& progress) {
    CheckExclusive("Adding an index");
    TMdxTagSpec spec = SpecFor(index, FExprFields, FCodec->Descs(), FPath);
    std::vector<TMdxTagSpec> specs = TagSpecs();
    for (const TMdxTagSpec& t : specs)
        if (Upper(t.Name) == spec.Name) DBIError(DBIERR_INDEXEXISTS, "Table '" + FPath + "' already has an index " + spec.Name);
    // Tested before the new tag is added, hence >=, while Create tests with > after adding; both
    // allow the same number of tags.
    if (specs.size() >= static_cast<size_t>(kMdxMaxTags))
        DBIError(DBIERR_INVALIDPARAM, "Table '" + FPath + "' has 47 indexes, as many as dBASE allows");
    specs.push_back(std::move(spec));
    if (!FillEntries(specs, progress, 0, 95)) return false;
    // The index comes before the header, so the header does not announce an index file that is not
    // there yet. FStructure takes over the new flags only after the header has been written.
    ReplaceIndex(specs);
    TDbfStructure s = FStructure;
    SetFieldIndexFlags(s, specs);
    std::string header = BuildDbfHeader(s);
    FFile.WriteAt(0, header.data(), header.size());
    FStructure.MdxFlag = s.MdxFlag;
    FStructure.Fields = s.Fields;
    if (progress) {
        CBPROGRESSDesc p;
        p.iPercentDone = 100;
        p.szMsg = "Indexed";
        progress(p);
    }
    return true;
}

void TDbfTable::DeleteIndex(const std::string& name) {
    CheckExclusive("Deleting an index");
    int tag = FMdx ? FMdx->FindTag(name) : -1;
    if (tag < 0) DBIError(DBIERR_NOSUCHINDEX, "Table '" + FPath + "' has no index named '" + name + "'");
    std::vector<TMdxTagSpec> specs = TagSpecs();
    // The position from FindTag is valid here because TagSpecs keeps tag order.
    specs.erase(specs.begin() + tag);
    TDbfStructure s = FStructure;
    SetFieldIndexFlags(s, specs);
    if (specs.empty()) {
        // With the last tag gone, the header drops its index flag before the file is removed, so
        // it does not point to a missing index.
        std::string header = BuildDbfHeader(s);
        FFile.WriteAt(0, header.data(), header.size());
        FMdx.reset();
        RemoveFileIfExists(FMdxPath);
    } else {
        // The result can be ignored: with an empty progress callback FillEntries cannot be
        // aborted. The remaining tags need their keys collected again because the file is written
        // anew.
        FillEntries(specs, {}, 0, 100);
        ReplaceIndex(specs);
        std::string header = BuildDbfHeader(s);
        FFile.WriteAt(0, header.data(), header.size());
    }
    FStructure.MdxFlag = s.MdxFlag;
    FStructure.Fields = s.Fields;
}

} // namespace vcl::dbase
