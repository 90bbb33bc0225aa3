#pragma once
// Helpers the Paradox tests share: a scratch folder and a sample table.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "db/engine/paradox/pxerror.h"
#include "db/engine/paradox/pxtable.h"

namespace pxtest {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pxtest-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        FPath = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// Field values of a record, read back in field order.
inline std::vector<vcl::paradox::TPxValue> Values(vcl::paradox::TPxTable& t, const vcl::paradox::TPxRecord& r) {
    std::vector<vcl::paradox::TPxValue> out;
    for (int i = 0; i < static_cast<int>(t.Fields().size()); ++i) out.push_back(t.Get(r, i));
    return out;
}

// Inserts a record built from `values` (in field order; monostate leaves a field blank).
inline std::int64_t Insert(vcl::paradox::TPxTable& t, const std::vector<vcl::paradox::TPxValue>& values) {
    vcl::paradox::TPxRecord r = t.NewRecord();
    for (std::size_t i = 0; i < values.size(); ++i) t.Set(r, static_cast<int>(i), values[i]);
    return t.Insert(r);
}

inline std::string Text(const vcl::paradox::TPxValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return "<not text>";
}

inline std::int32_t Int(const vcl::paradox::TPxValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return *i;
    return -999999;
}

} // namespace pxtest

namespace pxtest {

inline vcl::paradox::TPxOpenOptions ReadOnly() {
    vcl::paradox::TPxOpenOptions o;
    o.ReadOnly = true;
    return o;
}

inline vcl::paradox::TPxOpenOptions Exclusive() {
    vcl::paradox::TPxOpenOptions o;
    o.Exclusive = true;
    return o;
}

} // namespace pxtest

namespace pxtest {

// The message and code of the engine error `f` raises; "<no error>" when it raises none.
struct TRaised {
    std::string Message = "<no error>";
    vcl::DBIResult Code = 0;
};
template <typename F>
TRaised Raised(F&& f) {
    TRaised r;
    try {
        f();
    } catch (const vcl::EDBEngineError& e) {
        r.Message = e.Message();
        r.Code = e.ErrorCode();
    }
    return r;
}

} // namespace pxtest
