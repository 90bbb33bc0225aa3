#pragma once
// Small datasets the database tests share.

#include <memory>

#include "db/memory/memdataset.h"
#include "rtl/datetime.h"
#include "rtl/formatsettings.h"

namespace dbtest {

// US formats for the duration of a test, whatever the machine's locale.
struct UsFormats {
    UsFormats() : Saved(vcl::FormatSettings()) { vcl::FormatSettings() = vcl::TFormatSettings::Default(); }
    ~UsFormats() { vcl::FormatSettings() = Saved; }
    vcl::TFormatSettings Saved;
};

// ID, NAME, QTY, PRICE, ACTIVE, BORN over six people; Active is null for Kim.
inline std::unique_ptr<vcl::TMemoryDataSet> People() {
    using namespace vcl;
    auto ds = std::make_unique<TMemoryDataSet>(nullptr);
    ds->FieldDefs().Add("ID", ftInteger, 0, true);
    ds->FieldDefs().Add("NAME", ftString, 20);
    ds->FieldDefs().Add("QTY", ftInteger);
    ds->FieldDefs().Add("PRICE", ftFloat);
    ds->FieldDefs().Add("ACTIVE", ftBoolean);
    ds->FieldDefs().Add("BORN", ftDate);
    ds->CreateDataSet();
    struct Row { int id; const char* name; int qty; double price; int active; int y, m, d; };
    const Row rows[] = {
        {1, "Smith", 10, 2.5, 1, 1970, 1, 2},   {2, "Goldsmith", 3, 10.0, 0, 1985, 6, 30},
        {3, "Adams", 7, 1.25, 1, 1990, 12, 24}, {4, "Miller", 0, 99.99, 0, 2000, 2, 29},
        {5, "smithers", 6, 5.0, 1, 1969, 7, 20}, {6, "Kim", 5, 0.5, -1, 2001, 9, 11},
    };
    for (const Row& r : rows) {
        ds->Append();
        ds->FieldByName("ID")->SetAsInteger(r.id);
        ds->FieldByName("NAME")->SetAsString(r.name);
        ds->FieldByName("QTY")->SetAsInteger(r.qty);
        ds->FieldByName("PRICE")->SetAsFloat(r.price);
        if (r.active >= 0) ds->FieldByName("ACTIVE")->SetAsBoolean(r.active == 1);
        ds->FieldByName("BORN")->SetAsDateTime(EncodeDate(static_cast<vcl::Word>(r.y), static_cast<vcl::Word>(r.m), static_cast<vcl::Word>(r.d)));
        ds->Post();
    }
    ds->First();
    return ds;
}

// The IDs of the records the dataset shows, in order.
inline std::vector<int> Ids(vcl::TDataSet& ds) {
    std::vector<int> ids;
    ds.First();
    while (!ds.Eof()) {
        ids.push_back(ds.FieldByName("ID")->AsInteger());
        ds.Next();
    }
    return ids;
}

} // namespace dbtest
