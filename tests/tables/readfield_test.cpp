// ReadField: one field of a record decoded alone, as ReadRecord decodes it among the others,
// for both drivers and every type the tables hold.

#include "support.h"

using namespace tables_test;

namespace {

// Creates comparable tables with the dBASE and the Paradox driver, fills 300 records through Fill
// and checks that ReadField yields the same bytes, null flag and deleted flag as ReadRecord for a
// sample of them. Typed describes the Paradox fields by engine type, where the dBASE ones are
// given by type letter. A second test passes a slot of the wrong type and expects a refusal that
// names the field and table.
TEngineFieldDesc Typed(const char* name, TFieldType type, int width = 0, int decimals = 0) {
    TEngineFieldDesc d;
    d.Name = name;
    d.DataType = type;
    d.Width = width;
    d.Decimals = decimals;
    return d;
}

struct TDriverCase {
    // Goes to NewEngineTable and also decides which table gets the primary index and which the
    // deleted record.
    const char* Driver;
    const char* File;
    std::vector<TEngineFieldDesc> Fields;
};

// Fills record `i` of `count` with values that differ from record to record, blank now and then.
void Fill(Rec& r, const std::vector<TEngineFieldDesc>& fields, int i) {
    r.Clear();
    for (const TEngineFieldDesc& f : fields) {
        const std::string name = f.Name;
        // Spreads nulls by record and name length: NAME has 4 letters, so it is null at i = 1, 6,
        // 11. ID is never null because it is the Paradox key.
        if ((i + static_cast<int>(name.size())) % 5 == 0 && name != "ID") {
            r.Null(name);
            continue;
        }
        switch (f.DataType) {
        case ftString: r.Str(name, i % 2 ? "caf\xC3\xA9 " + std::to_string(i) : "plain " + std::to_string(i)); break;
        case ftFloat: r.Num(name, i * 1.25 - 40); break;
        // Put writes the raw value, so the null flag has to be cleared separately. On the Paradox
        // side ID runs from -20 upwards in steps of 7 and never repeats, as its primary key needs.
        case ftInteger: record::Put<std::int32_t>(r.Data(), r.Slot(name), i * 7 - 20), record::SetNull(r.Data(), r.Slot(name), false); break;
        case ftBoolean: r.Bool(name, i % 3 == 0); break;
        // Days stop at 28, so the date exists in any month.
        case ftDate: r.Date(name, 1990 + i % 30, 1 + i % 12, 1 + i % 28); break;
        // Memo fields land here. Their text travels in the blob list given to AppendRecord, not in
        // the record buffer.
        default: r.Null(name); break;
        }
    }
}

} // namespace

TEST(ReadField, DecodesOneFieldAsReadRecordDoesAmongTheOthers) {
    const std::vector<TDriverCase> drivers = {
        {"DBASE", "fields.dbf",
         {Field("ID", 'N', 6), Field("NAME", 'C', 12), Field("AMOUNT", 'N', 9, 2), Field("RATIO", 'F', 12, 4),
          Field("OK", 'L'), Field("BORN", 'D'), Field("NOTES", 'M')}},
        {"PARADOX", "fields.db",
         {Typed("ID", ftInteger), Typed("NAME", ftString, 12), Typed("AMOUNT", ftFloat), Typed("OK", ftBoolean),
          Typed("BORN", ftDate), Typed("NOTES", ftMemo, 10)}},
    };
    for (const TDriverCase& d : drivers) {
        SCOPED_TRACE(d.Driver);
        TempDir dir;
        const std::string path = dir / d.File;
        auto t = NewEngineTable(d.Driver);
        TEngineIndexDesc primary;
        primary.Fields = "ID";
        primary.Primary = true;
        t->Create(path, d.Fields, std::string(d.Driver) == "PARADOX" ? std::vector<TEngineIndexDesc>{primary} : std::vector<TEngineIndexDesc>{}, {});
        t->Open(path, Shared());
        Rec r(t->Fields());
        for (int i = 0; i < 300; ++i) {
            Fill(r, t->Fields(), i);
            std::string notes = "note " + std::to_string(i);
            std::vector<const std::string*> blobs(t->Fields().size(), nullptr);
            // NOTES is the last field in both lists, hence back().
            if (i % 4 == 0) blobs.back() = &notes;
            t->AppendRecord(r.Data(), r.Slots(), blobs);
        }
        // Record 7 is among those read below, so the comparison of the deleted flag also meets a
        // true value.
        if (std::string(d.Driver) == "DBASE") t->DeleteRecord(7);
        Rec whole(t->Fields()), one(t->Fields());
        // Out of order, so that reads jump between blocks read ahead.
        for (int recNo : {1, 300, 2, 150, 7, 151, 299}) {
            const bool deleted = t->ReadRecord(recNo, whole.Data(), whole.Slots());
            for (size_t f = 0; f < t->Fields().size(); ++f) {
                SCOPED_TRACE("record " + std::to_string(recNo) + ", field " + t->Fields()[f].Name);
                const TFieldSlot& s = whole.Slots()[f];
                // Overwrites the buffer up to and including this field's null flag, so a ReadField
                // that wrote nothing could not pass on what an earlier read left.
                std::fill(one.Data(), one.Data() + s.NullOffset + 1, 0xEE);
                EXPECT_EQ(t->ReadField(recNo, static_cast<int>(f), one.Data(), s), deleted);
                EXPECT_EQ(record::IsNull(one.Data(), s), record::IsNull(whole.Data(), s));
                // Compares raw bytes for null fields too, so both calls must leave the same
                // contents behind a null.
                EXPECT_EQ(std::memcmp(one.Data() + s.Offset, whole.Data() + s.Offset, static_cast<size_t>(s.DataSize)), 0);
            }
        }
        DBIResult code = 0;
        // Field numbers start at 0, so the field count itself is the first one out of range.
        EXPECT_NE(EngineError([&] { t->ReadField(1, static_cast<int>(t->Fields().size()), one.Data(), one.Slots()[0]); }, &code),
                  "no error");
        EXPECT_EQ(code, DBIERR_INVALIDPARAM);
        // Cleared so that the code of the previous error cannot be mistaken for this one.
        code = 0;
        EngineError([&] { t->ReadField(301, 0, one.Data(), one.Slots()[0]); }, &code);
        EXPECT_EQ(code, DBIERR_RECNOTFOUND);
    }
}

TEST(ReadField, RefusesASlotOfAnotherTypeNamingTheFieldAndTable) {
    TempDir dir;
    const std::string path = dir / "typed.dbf";
    dbase::TDbfTable t;
    t.Create(path, {Field("NAME", 'C', 8), Field("QTY", 'N', 4)}, {}, {});
    t.Open(path, Exclusive());
    Rec r(t.Fields());
    t.AppendRecord(r.Str("NAME", "x").Num("QTY", 3).Data(), r.Slots());
    // A copy of the right slot with only its type changed. QTY has no decimals, yet the engine
    // reads it as ftFloat and refuses to convert.
    TFieldSlot wrong = r.Slot("QTY");
    wrong.DataType = ftInteger;
    DBIResult code = 0;
    EXPECT_EQ(EngineError([&] { t.ReadField(1, 1, r.Data(), wrong); }, &code),
              "Field QTY of table '" + path + "' is read as ftFloat, not as ftInteger");
    EXPECT_EQ(code, DBIERR_INVALIDPARAM);
}
