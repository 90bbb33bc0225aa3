#pragma once
// What the server-table tests share: one set of parts rows with a value of every field type
// the local tables and the servers have in common, the same rows in a local Paradox table,
// and records written out as text so that datasets of different kinds compare.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tables/ttable_fixtures.h"
#include "db/core/fields.h"
#include "db/sql/query.h"
#include "db/sql/sqlvalues.h"
#include "db/tables/table.h"
#include "rtl/datetime.h"

namespace sqltest {

// Field names of the parts rows, in table order.
inline const std::vector<std::string> kPartFields = {"id",   "name", "city",  "qty",  "price", "weight",
                                                      "born", "seen", "alarm", "vip", "note",  "photo"};

// No NULLs in the indexed fields, and text the engines order alike (ASCII, one case each).
struct TPart {
    int Id;
    const char* Name;
    const char* City;
    int Qty;
    const char* Price;  // NULL when null
    double Weight;
    int BornYear;       // 0 for NULL
    int SeenMinute;
    bool Vip;
    const char* Note;   // NULL when null
    bool Photo;
};

inline const std::vector<TPart> kParts = {
    {30, "Miller", "Bern", 4, "12.50", 1.25, 1970, 5, true, "first line\nsecond line", true},
    {10, "Adams", "Zurich", 7, "0.99", -3.5, 1985, 61, false, nullptr, false},
    {50, "Brown", "Bern", 1, nullptr, 1e-3, 0, 0, true, "O'Brien; DROP TABLE parts; --", true},
    {20, "Clark", "Aarau", 9, "99999.99", 72.125, 2000, 1439, false, "\xC3\x98" "deg\xC3\xA5rd", false},
    {40, "Adler", "Zurich", 2, "-7.00", 0, 1999, 720, true, "", true},
    {60, "Baker", "Bern", 3, "310.00", 2.5, 1969, 30, false, "x", false},
    {70, "Zeller", "Aarau", 5, "1.01", 1e10, 1988, 90, true, nullptr, true},
};

inline std::string PhotoOf(int id) { return std::string("\x00\x01\xfe\xff png ", 9) + std::to_string(id); }

// Appends the parts rows to an open dataset whose fields have the kPartFields names.
inline void AppendParts(vcl::TDataSet& ds) {
    using namespace vcl;
    for (const TPart& p : kParts) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(p.Id);
        ds.FieldByName("name")->SetAsString(p.Name);
        ds.FieldByName("city")->SetAsString(p.City);
        ds.FieldByName("qty")->SetAsInteger(p.Qty);
        if (p.Price) ds.FieldByName("price")->SetAsString(p.Price);
        ds.FieldByName("weight")->SetAsFloat(p.Weight);
        if (p.BornYear) ds.FieldByName("born")->SetAsDateTime(EncodeDate(static_cast<Word>(p.BornYear), 6, 30));
        ds.FieldByName("seen")->SetAsDateTime(EncodeDate(2024, 2, 29) + p.SeenMinute / 1440.0);
        ds.FieldByName("alarm")->SetAsDateTime(EncodeTime(static_cast<Word>(p.SeenMinute / 60), static_cast<Word>(p.SeenMinute % 60), 15, 0));
        ds.FieldByName("vip")->SetAsBoolean(p.Vip);
        if (p.Note) ds.FieldByName("note")->SetAsString(p.Note);
        if (p.Photo) ds.FieldByName("photo")->SetAsString(PhotoOf(p.Id));
        ds.Post();
    }
}

// A Paradox table `name` in the session's work folder with the parts rows, keyed by ID,
// with the indexes ByName (NAME) and ByCityName (CITY;NAME).
inline void MakeLocalParts(const std::string& name) {
    using namespace vcl;
    auto t = tabletest::Table(name);
    t->FieldDefs().Add("ID", ftInteger, 0, true);
    t->FieldDefs().Add("NAME", ftString, 20, true);
    t->FieldDefs().Add("CITY", ftString, 16);
    t->FieldDefs().Add("QTY", ftSmallint);
    t->FieldDefs().Add("PRICE", ftBCD, 2)->SetPrecision(10);
    t->FieldDefs().Add("WEIGHT", ftFloat);
    t->FieldDefs().Add("BORN", ftDate);
    t->FieldDefs().Add("SEEN", ftDateTime);
    t->FieldDefs().Add("ALARM", ftTime);
    t->FieldDefs().Add("VIP", ftBoolean);
    t->FieldDefs().Add("NOTE", ftMemo);
    t->FieldDefs().Add("PHOTO", ftBlob);
    t->IndexDefs().Add("", "ID", {ixPrimary, ixUnique});
    t->CreateTable();
    t->AddIndex("ByName", "NAME", {});
    t->AddIndex("ByCityName", "CITY;NAME", {});
    t->Open();
    AppendParts(*t);
    t->Close();
}

// One field's value as text, by its kind, so that fields of different classes compare.
inline std::string ValueText(const vcl::TField* f) {
    using namespace vcl;
    if (f->IsNull()) return "NULL";
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return std::to_string(f->AsLargeInt());
    case ftFloat:
    case ftCurrency:
    case ftBCD: return sqlvalues::FormatDouble(f->AsFloat());
    case ftBoolean: return f->AsBoolean() ? "true" : "false";
    case ftDate: return sqlvalues::FormatDate(f->AsDateTime());
    case ftTime: return sqlvalues::FormatTime(f->AsDateTime());
    case ftDateTime: return sqlvalues::FormatDateTime(f->AsDateTime());
    default: return f->AsString();
    }
}

// The current record's `fields` as one line.
inline std::string RecordText(vcl::TDataSet& ds, const std::vector<std::string>& fields = kPartFields) {
    std::string line;
    for (const std::string& name : fields) line += name + "=" + ValueText(ds.FieldByName(name)) + "|";
    return line;
}

// Every record from the first, in the dataset's order.
inline std::vector<std::string> Records(vcl::TDataSet& ds, const std::vector<std::string>& fields = kPartFields) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(RecordText(ds, fields));
    return out;
}

// Every record from the last, in reverse order, turned round.
inline std::vector<std::string> RecordsBackwards(vcl::TDataSet& ds, const std::vector<std::string>& fields = kPartFields) {
    std::vector<std::string> out;
    for (ds.Last(); !ds.Bof(); ds.Prior()) out.insert(out.begin(), RecordText(ds, fields));
    return out;
}

// The field definitions both kinds of table give the parts rows.
inline void ExpectPartTypes(vcl::TTable& server, vcl::TTable& local) {
    using namespace vcl;
    struct TExpected {
        const char* Name;
        TFieldType Type;
        Integer Size;
    };
    const TExpected expected[] = {{"id", ftInteger, 0},   {"name", ftString, 20}, {"city", ftString, 16},
                                  {"qty", ftSmallint, 0}, {"price", ftBCD, 2},    {"weight", ftFloat, 0},
                                  {"born", ftDate, 0},    {"seen", ftDateTime, 0}, {"alarm", ftTime, 0},
                                  {"vip", ftBoolean, 0},  {"note", ftMemo, 0},    {"photo", ftBlob, 0}};
    ASSERT_EQ(server.FieldDefs().Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < server.FieldDefs().Count(); ++i) {
        const TFieldDef* def = server.FieldDefs().Items(i);
        const TExpected& e = expected[i];
        EXPECT_EQ(def->Name(), e.Name);
        EXPECT_EQ(def->DataType(), e.Type) << e.Name;
        EXPECT_EQ(def->DataType(), local.FieldDefs().Find(e.Name)->DataType()) << e.Name;
        if (e.Size) {
            EXPECT_EQ(def->Size(), e.Size) << e.Name;
        }
    }
    EXPECT_EQ(server.FieldDefs().Find("price")->Precision(), 10);
    EXPECT_TRUE(server.FieldDefs().Find("name")->Required());
    EXPECT_EQ(server.FieldByName("name")->DisplayWidth(), 20);
}

// The server table (open, holding the parts rows) and the local table `localName` (made
// by MakeLocalParts) give the same records in each order, forwards and backwards, and
// find the same keys and ranges; `query(orderBy)` gives the server's rows by SQL.
inline void ExpectSameAsLocal(vcl::TTable& server, const std::string& localName,
                              const std::function<std::unique_ptr<vcl::TQuery>(const std::string&)>& query) {
    using namespace vcl;
    auto local = tabletest::Table(localName);
    local->Open();
    ExpectPartTypes(server, *local);

    struct TOrder {
        const char* IndexName;
        const char* OrderBy;
    };
    for (TOrder order : {TOrder{"", "id"}, TOrder{"ByName", "name"}, TOrder{"ByCityName", "city, name"}}) {
        SCOPED_TRACE(std::string("order ") + order.OrderBy);
        server.SetIndexName(order.IndexName);
        local->SetIndexName(order.IndexName);
        std::vector<std::string> expected = Records(*local);
        ASSERT_EQ(expected.size(), kParts.size());
        EXPECT_EQ(Records(server), expected);
        EXPECT_EQ(RecordsBackwards(server), expected);
        auto q = query(order.OrderBy);
        q->Open();
        EXPECT_EQ(Records(*q), expected);
    }

    // Keys of each index: found, not found (the record stays), nearest.
    struct TKeyCase {
        const char* IndexName;
        std::vector<Variant> Key;
        bool Nearest;
        const char* Found;  // the name of the record it lands on; "" at the end
    };
    const TKeyCase keys[] = {
        {"", {40}, false, "Adler"},
        {"", {45}, false, nullptr},
        {"", {45}, true, "Brown"},
        {"ByName", {"Brown"}, false, "Brown"},
        {"ByName", {"Ba"}, true, "Baker"},
        {"ByName", {"Zz"}, true, ""},
        {"ByCityName", {"Bern", "Brown"}, false, "Brown"},
        {"ByCityName", {"Bern"}, false, "Baker"},
        {"ByCityName", {"Bern", "Bz"}, false, nullptr},
        {"ByCityName", {"Bern", "Bz"}, true, "Miller"},
    };
    for (const TKeyCase& k : keys) {
        SCOPED_TRACE(std::string("key in ") + k.IndexName + " at " + (k.Found ? k.Found : "(none)"));
        for (TTable* t : {&server, local.get()}) {
            t->SetIndexName(k.IndexName);
            t->Last();
            std::string before = t->FieldByName("name")->AsString();
            if (k.Nearest) {
                t->FindNearest(k.Key);
            } else {
                EXPECT_EQ(t->FindKey(k.Key), k.Found != nullptr);
            }
            if (!k.Found) {
                EXPECT_EQ(t->FieldByName("name")->AsString(), before);
            } else if (!*k.Found) {
                EXPECT_TRUE(t->Eof());
            } else {
                EXPECT_EQ(t->FieldByName("name")->AsString(), k.Found);
            }
        }
        if (k.Found && *k.Found) {
            EXPECT_EQ(server.RecNo(), local->RecNo());
        }
    }

    // Keys and range bounds that leave out the values they are given.
    for (TTable* t : {&server, local.get()}) {
        SCOPED_TRACE(t == &server ? "server" : "local");
        t->SetIndexName("ByName");
        t->SetKey();
        t->FieldByName("name")->SetAsString("Brown");
        t->SetKeyExclusive(true);
        t->GotoNearest();
        EXPECT_EQ(t->FieldByName("name")->AsString(), "Clark");
        t->EditKey();
        EXPECT_TRUE(t->KeyExclusive());
        t->SetKeyExclusive(false);
        t->GotoNearest();
        EXPECT_EQ(t->FieldByName("name")->AsString(), "Brown");
        t->SetIndexName("");
        t->SetRangeStart();
        t->FieldByName("id")->SetAsInteger(20);
        t->SetKeyExclusive(true);
        t->SetRangeEnd();
        t->FieldByName("id")->SetAsInteger(50);
        t->SetKeyExclusive(true);
        t->ApplyRange();
        std::vector<std::string> ids;
        for (t->First(); !t->Eof(); t->Next()) ids.push_back(t->FieldByName("id")->AsString());
        EXPECT_EQ(ids, (std::vector<std::string>{"30", "40"}));
        t->EditRangeEnd();
        t->SetKeyExclusive(false);
        t->ApplyRange();
        EXPECT_EQ(t->RecordCount(), 3);
        t->Last();
        EXPECT_EQ(t->FieldByName("id")->AsInteger(), 50);
        t->CancelRange();
    }

    // Ranges of the current index, and the records, counts and numbers inside them.
    struct TRangeCase {
        const char* IndexName;
        std::vector<Variant> Start, End;
        std::vector<std::string> Names;
    };
    const TRangeCase ranges[] = {
        {"ByCityName", {"Bern"}, {"Bern"}, {"Baker", "Brown", "Miller"}},
        {"ByCityName", {"Bern", "Bo"}, {"Zurich", "Adler"}, {"Brown", "Miller", "Adams", "Adler"}},
        {"", {20}, {45}, {"Clark", "Miller", "Adler"}},
        {"ByName", {"B"}, {"C"}, {"Baker", "Brown"}},
    };
    for (const TRangeCase& r : ranges) {
        SCOPED_TRACE(std::string("range in ") + r.IndexName);
        for (TTable* t : {&server, local.get()}) {
            t->SetIndexName(r.IndexName);
            t->SetRange(r.Start, r.End);
            EXPECT_EQ(t->RecordCount(), static_cast<Integer>(r.Names.size()));
            std::vector<std::string> names;
            for (t->First(); !t->Eof(); t->Next()) {
                names.push_back(t->FieldByName("name")->AsString());
                EXPECT_EQ(t->RecNo(), static_cast<Integer>(names.size()));
            }
            EXPECT_EQ(names, r.Names);
        }
        EXPECT_EQ(RecordsBackwards(server), Records(*local));
        for (TTable* t : {&server, local.get()}) {
            t->CancelRange();
            EXPECT_EQ(t->RecordCount(), static_cast<Integer>(kParts.size()));
        }
    }
}

} // namespace sqltest
