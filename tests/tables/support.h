/*
 * Gives table tests a temporary folder that lasts as long as its object, and a raw record buffer
 * addressed by field name. A Rec takes its slots and length from LayoutEngineRecord, and a named
 * access goes through Index to the slot at the same position as the field, so the two lists must
 * stay parallel. Value setters write the bytes and then clear the null mark, while the getters
 * read those same bytes back. The free functions build engine descriptions and options, move whole
 * files as bytes, and turn an engine exception into text a test can compare.
 */
#pragma once
// Helpers for the table tests: a scratch folder, record buffers laid out for a table's
// fields, and reading whole files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/engine/dbase/dbftable.h"
#include "db/engine/engine.h"
#include "rtl/datetime.h"

namespace tables_test {

using namespace vcl;

class TempDir {
public:
    // mkdtemp writes the unique name over the six X's in place, so it needs a writable,
    // zero-terminated copy of the pattern.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zorva-tables-XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        FPath = ::mkdtemp(buf.data());
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::string operator/(const std::string& name) const { return FPath + "/" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// A record buffer for the fields of an engine table, with values set and read by name.
class Rec {
public:
    explicit Rec(const std::vector<TEngineFieldDesc>& fields) : FFields(fields) {
        FData.assign(static_cast<size_t>(LayoutEngineRecord(fields, FSlots)), 0);
    }
    std::uint8_t* Data() { return FData.data(); }
    const std::uint8_t* Data() const { return FData.data(); }
    std::span<const TFieldSlot> Slots() const { return FSlots; }
    // Names match exactly, including case. A miss records a test failure but does not stop the
    // test, which goes on with field 0.
    int Index(const std::string& name) const {
        for (size_t i = 0; i < FFields.size(); ++i)
            if (FFields[i].Name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no field " << name;
        return 0;
    }
    const TFieldSlot& Slot(const std::string& name) const { return FSlots[static_cast<size_t>(Index(name))]; }
    void Clear() { std::fill(FData.begin(), FData.end(), 0); }
    Rec& Null(const std::string& name) {
        record::SetNull(Data(), Slot(name), true);
        return *this;
    }
    // Zeroing the whole slot first removes the tail of a longer earlier value. At most Size bytes
    // are then copied, so with Size 4 "abcdef" is stored as "abcd".
    Rec& Str(const std::string& name, const std::string& v) {
        const TFieldSlot& s = Slot(name);
        std::memset(Data() + s.Offset, 0, static_cast<size_t>(s.DataSize));
        std::memcpy(Data() + s.Offset, v.data(), std::min(v.size(), static_cast<size_t>(s.Size)));
        record::SetNull(Data(), s, false);
        return *this;
    }
    // Writes the eight bytes of a double without looking at the field's type, so the slot must be
    // one that holds a double.
    Rec& Num(const std::string& name, double v) {
        record::Put<double>(Data(), Slot(name), v);
        record::SetNull(Data(), Slot(name), false);
        return *this;
    }
    Rec& Bool(const std::string& name, bool v) {
        Data()[Slot(name).Offset] = v ? 1 : 0;
        record::SetNull(Data(), Slot(name), false);
        return *this;
    }
    // Dates are kept as a whole day number in 32 bits, which GetDate formats back.
    Rec& Date(const std::string& name, int y, int m, int d) {
        record::Put<std::int32_t>(Data(), Slot(name), static_cast<std::int32_t>(EncodeDate(Word(y), Word(m), Word(d))));
        record::SetNull(Data(), Slot(name), false);
        return *this;
    }
    bool IsNull(const std::string& name) const { return record::IsNull(Data(), Slot(name)); }
    std::string GetStr(const std::string& name) const { return record::Text(Data(), Slot(name)); }
    double GetNum(const std::string& name) const { return record::Get<double>(Data(), Slot(name)); }
    bool GetBool(const std::string& name) const { return Data()[Slot(name).Offset] != 0; }
    std::string GetDate(const std::string& name) const {
        if (IsNull(name)) return "null";
        return FormatDateTime("yyyy-mm-dd", record::Get<std::int32_t>(Data(), Slot(name)));
    }
    std::int32_t GetInt(const std::string& name) const { return record::Get<std::int32_t>(Data(), Slot(name)); }

private:
    std::vector<TEngineFieldDesc> FFields;
    std::vector<TFieldSlot> FSlots;
    std::vector<std::uint8_t> FData;
};

// A file that cannot be opened gives "", the same as an empty one.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream closes on return, so the bytes can be read back at once.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline TEngineOpenOptions Exclusive() {
    TEngineOpenOptions o;
    o.ShareMode = dbiOPENEXCL;
    return o;
}

inline TEngineOpenOptions Shared() { return {}; }

inline TEngineOpenOptions ReadOnlyOpen() {
    TEngineOpenOptions o;
    o.OpenMode = dbiREADONLY;
    return o;
}

// The message of the EDBEngineError `f` raises, with its code; "no error" otherwise.
template <typename F>
std::string EngineError(F&& f, DBIResult* code = nullptr) {
    // Only EDBEngineError is caught. Another exception passes through to the test, and without an
    // engine error `code` keeps its old value.
    try {
        f();
    } catch (const EDBEngineError& e) {
        if (code) *code = e.ErrorCode();
        return e.Message();
    }
    return "no error";
}

inline TEngineFieldDesc Field(const std::string& name, char type, int width = 0, int decimals = 0) {
    TEngineFieldDesc d;
    d.Name = name;
    d.NativeType = type;
    d.Width = width;
    d.Decimals = decimals;
    return d;
}

inline TEngineIndexDesc Index(const std::string& name, const std::string& fieldsOrExpr, bool expression = false) {
    TEngineIndexDesc d;
    d.Name = name;
    if (expression) {
        d.Expression = fieldsOrExpr;
        d.IsExpression = true;
    } else {
        d.Fields = fieldsOrExpr;
    }
    return d;
}

} // namespace tables_test
