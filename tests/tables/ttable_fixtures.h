#pragma once
// What the TTable and session tests share: a scratch database folder with the session
// pointed at it, and small helpers to fill and read tables.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/tables/session.h"
#include "db/tables/table.h"
#include "rtl/formatsettings.h"

namespace tabletest {

// A fresh folder that is the session's work folder and holds its alias file; the session
// forgets passwords, aliases and callbacks afterwards.
class TScratch {
public:
    TScratch() : FSaved(vcl::FormatSettings()) {
        vcl::FormatSettings() = vcl::TFormatSettings::Default();
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-tables-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = std::filesystem::canonical(pattern).string() + "/";
        vcl::Session().SetWorkDir(FPath);
        vcl::Session().SetConfigFile(FPath + "config/dbengine.ini");
        vcl::Session().RemoveAllPasswords();
        vcl::Session().SetOnPassword({});
        vcl::DbiRegisterCallBack(nullptr, vcl::cbGENPROGRESS, 0, 0, nullptr, nullptr);
    }
    ~TScratch() {
        vcl::Session().RemoveAllPasswords();
        vcl::Session().SetOnPassword({});
        vcl::DbiRegisterCallBack(nullptr, vcl::cbGENPROGRESS, 0, 0, nullptr, nullptr);
        vcl::Session().SetWorkDir("");
        vcl::Session().SetConfigFile("");
        vcl::FormatSettings() = FSaved;
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    // The folder, with a trailing '/'.
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + name; }

private:
    std::string FPath;
    vcl::TFormatSettings FSaved;
};

// A closed table of the scratch folder.
inline std::unique_ptr<vcl::TTable> Table(const std::string& name) {
    auto t = std::make_unique<vcl::TTable>(nullptr);
    t->SetTableName(name);
    return t;
}

// The values of one field over all records, in the table's current order, as text.
inline std::vector<std::string> Column(vcl::TDataSet& ds, const std::string& field) {
    std::vector<std::string> out;
    ds.First();
    while (!ds.Eof()) {
        out.push_back(ds.FieldByName(field)->AsString());
        ds.Next();
    }
    return out;
}

// The message of the exception `body` raises ("" when it raises none), and its code when it
// is an engine error.
struct TRaised {
    std::string Message;
    vcl::DBIResult Code = 0;
    std::string ClassName;
};
inline TRaised Raised(const std::function<void()>& body) {
    TRaised r;
    try {
        body();
    } catch (const vcl::EDBEngineError& e) {
        r.Message = e.Message();
        r.Code = e.ErrorCode();
        r.ClassName = e.ClassName();
    } catch (const vcl::Exception& e) {
        r.Message = e.Message();
        r.ClassName = e.ClassName();
    }
    return r;
}

// People with indexes on NAME and on CITY;NAME, and on ID: the primary key of a Paradox
// table, an index named ID of a dBASE one.
inline void CreatePeople(const std::string& name) {
    using namespace vcl;
    auto t = Table(name);
    t->FieldDefs().Add("ID", ftInteger, 0, true);
    t->FieldDefs().Add("NAME", ftString, 20);
    t->FieldDefs().Add("CITY", ftString, 16);
    t->FieldDefs().Add("QTY", ftInteger);
    bool paradox = name.size() < 4 || name.substr(name.size() - 4) != ".dbf";
    if (paradox) t->IndexDefs().Add("", "ID", {ixPrimary, ixUnique});
    else t->IndexDefs().Add("ID", "ID", {});
    t->CreateTable();
    t->AddIndex("ByName", "NAME", {});
    t->AddIndex("ByCityName", "CITY;NAME", {});
    t->Open();
    struct Row { int id; const char* name; const char* city; int qty; };
    const Row rows[] = {{30, "Miller", "Bern", 4}, {10, "Adams", "Zurich", 7}, {50, "Brown", "Bern", 1},
                        {20, "Clark", "Aarau", 9}, {40, "Adler", "Zurich", 2}};
    for (const Row& r : rows) t->AppendRecord({r.id, r.name, r.city, r.qty});
    t->Close();
}

} // namespace tabletest
