/*
 * Keeps one process-wide list of table drivers and makes closed tables from it, next to helpers
 * that engines share: raising errors, reading a single field and laying out a record buffer. A
 * driver must be registered before a table can be requested by its name or extension. Both are
 * stored in upper case, and the list is touched only under its lock.
 */
#include "db/engine/engine.h"

#include <map>
#include <mutex>

namespace vcl {

void DBIError(DBIResult code, const std::string& message) { throw EDBEngineError(code, message); }

namespace {

struct Driver {
    std::string Name;
    std::string Extension;
    std::function<std::unique_ptr<TEngineTable>()> Factory;
};

// Changes ASCII letters only, so the result does not depend on the locale and other bytes stay as
// they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

struct Registry {
    std::mutex Lock;
    std::vector<Driver> Drivers;
};

Registry& Drivers() {
    // Built on first use, so drivers can register from static initialisers in any source file,
    // whatever order those run in.
    static Registry r;
    return r;
}

std::int32_t SlotBytes(TFieldType type, std::int32_t size) {
    switch (type) {
    // The extra byte holds the terminating NUL.
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: return size + 1;
    case ftSmallint: case ftWord: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: return 8;
    case ftBoolean: return 1;
    case ftBytes: return size;
    case ftVarBytes: return 2 + size;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: return 8;
    default: return 0;
    }
}

} // namespace

void RegisterEngineDriver(const std::string& name, const std::string& extension,
                          std::function<std::unique_ptr<TEngineTable>()> factory) {
    Registry& r = Drivers();
    std::lock_guard guard(r.Lock);
    // Registering a name again replaces its extension and factory in place, so names stay unique.
    for (Driver& d : r.Drivers)
        if (d.Name == Upper(name)) {
            d.Extension = Upper(extension);
            d.Factory = std::move(factory);
            return;
        }
    r.Drivers.push_back({Upper(name), Upper(extension), std::move(factory)});
}

std::unique_ptr<TEngineTable> NewEngineTable(const std::string& nameOrExtension) {
    std::string key = Upper(nameOrExtension);
    // The factory is copied under the lock but called after its release, so a factory may itself
    // use the registry without deadlocking on the non-recursive mutex.
    std::function<std::unique_ptr<TEngineTable>()> factory;
    {
        Registry& r = Drivers();
        std::lock_guard guard(r.Lock);
        // The search runs to the end, so the last match wins when several drivers share an
        // extension.
        for (const Driver& d : r.Drivers)
            if (d.Name == key || d.Extension == key) factory = d.Factory;
    }
    if (!factory) DBIError(DBIERR_NOTSUPPORTED, "No table driver is registered for '" + nameOrExtension + "'");
    return factory();
}

std::vector<std::string> EngineDriverNames() {
    Registry& r = Drivers();
    std::lock_guard guard(r.Lock);
    std::vector<std::string> names;
    for (const Driver& d : r.Drivers) names.push_back(d.Name);
    return names;
}

bool TEngineTable::ReadField(std::int32_t recNo, int field, std::uint8_t* buffer, const TFieldSlot& slot) {
    if (field < 0 || field >= static_cast<int>(Fields().size()))
        DBIError(DBIERR_INVALIDPARAM, "Table '" + FileName() + "' has no field " + std::to_string(field));
    // The slots end at the wanted field: field 2 passes three, the first two left at their
    // defaults. A ReadRecord used through this must accept fewer slots than there are fields.
    std::vector<TFieldSlot> slots(static_cast<size_t>(field) + 1);
    slots.back() = slot;
    return ReadRecord(recNo, buffer, slots);
}

std::int32_t LayoutEngineRecord(const std::vector<TEngineFieldDesc>& fields, std::vector<TFieldSlot>& slots) {
    slots.clear();
    std::int32_t offset = 0;
    for (const TEngineFieldDesc& f : fields) {
        TFieldSlot s;
        s.DataType = f.DataType;
        s.Size = f.Size;
        s.DataSize = SlotBytes(f.DataType, f.Size);
        s.Offset = offset;
        offset += s.DataSize;
        slots.push_back(s);
    }
    // The flags start after the last value, so they need the final offset. An ftInteger and an
    // ftString of size 10 sit at 0 and 4, their flags at 15 and 16, and the record takes 17 bytes.
    // Values are packed without alignment padding.
    for (size_t i = 0; i < slots.size(); ++i) slots[i].NullOffset = offset + static_cast<std::int32_t>(i);
    return offset + static_cast<std::int32_t>(slots.size());
}

} // namespace vcl
