// Test helper built on the system's Paradox library, as an independent reader and writer
// of the files the engine makes. Never part of the engine.
//
//   pxinterop read TABLE.db [TABLE.mb]   prints the header, then one line per record:
//                                        NAME=value fields separated by '|'
//   pxinterop write TABLE.db TABLE.mb    writes the sample table the tests expect

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {


// Reads or writes Paradox tables through pxlib, so that the engine's files can be compared with
// those of a separate implementation. main chooses between Read and Write and returns their result
// as the exit status: 0 for success, 1 for unusable arguments, 2 when the table cannot be opened
// or created, 3 for the blob file and 4 for a record. Read prints each record with Value's text
// for its fields, while Write describes ten fields with Field and inserts three fixed rows. Record
// memory comes from the document's allocator and goes back through doc->free before PX_delete.
std::string Value(pxdoc_t* doc, const pxfield_t& f, const pxval_t* v) {
    // Tested first, because a null field has no value worth formatting.
    if (v->isnull) return "NULL";
    char buf[64];
    switch (f.px_ftype) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
    case pxfLogical:
        // Dates come out as plain day numbers and times as milliseconds, the same raw forms that
        // Write stores.
        std::snprintf(buf, sizeof buf, "%ld", v->value.lval);
        return buf;
    case pxfNumber:
    case pxfCurrency:
    case pxfTimestamp:
        // 17 significant digits are enough to restore a double exactly.
        std::snprintf(buf, sizeof buf, "%.17g", v->value.dval);
        return buf;
    default:
        (void)doc;
        // Built from the stored length, so the text needs no terminating zero.
        return std::string(v->value.str.val, static_cast<std::size_t>(v->value.str.len));
    }
}

int Read(const char* db, const char* mb) {
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, db) < 0) return 2;
    // Without a blob file argument mb is null and this step is skipped.
    if (mb && PX_set_blob_file(doc, mb) < 0) return 3;
    const int fields = PX_get_num_fields(doc);
    const int records = PX_get_num_records(doc);
    pxhead_t* h = doc->px_head;
    std::printf("records=%d fields=%d version=%d type=%d keys=%d codepage=%d\n", records, fields, h->px_fileversion,
                h->px_filetype, h->px_primarykeyfields, h->px_doscodepage);
    pxfield_t* f = PX_get_fields(doc);
    // Adding '@' turns a type number into a letter, 1 into 'A', so an alpha field of 20 prints as
    // A20/0.
    for (int i = 0; i < fields; ++i) std::printf("%s%c%d/%d", i ? "|" : "", f[i].px_ftype + '@', f[i].px_flen, f[i].px_fdc);
    std::printf("\n");
    for (int r = 0; r < records; ++r) {
        pxval_t** vals = PX_retrieve_record(doc, r);
        if (!vals) return 4;
        for (int i = 0; i < fields; ++i) {
            std::printf("%s%s=%s", i ? "|" : "", f[i].px_fname, Value(doc, f[i], vals[i]).c_str());
            // For the listed types the value points to a buffer of its own, which is released
            // before the pxval_t holding the pointer. Numbers share the same union, so the field
            // type has to be checked before anything is freed as a string.
            if (vals[i]->type != pxfShort && !vals[i]->isnull && vals[i]->value.str.val &&
                (f[i].px_ftype == pxfAlpha || f[i].px_ftype == pxfMemoBLOb || f[i].px_ftype == pxfBCD ||
                 f[i].px_ftype == pxfBLOb || f[i].px_ftype == pxfBytes))
                doc->free(doc, vals[i]->value.str.val);
            doc->free(doc, vals[i]);
        }
        doc->free(doc, vals);
        std::printf("\n");
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

pxfield_t Field(const char* name, char type, int length, int decimals = 0) {
    pxfield_t f;
    // px_fname is a writable pointer, so the literal is copied.
    f.px_fname = strdup(name);
    f.px_ftype = type;
    f.px_flen = length;
    f.px_fdc = decimals;
    return f;
}

int Write(const char* db, const char* mb) {
    pxdoc_t* doc = PX_new();
    // Must outlive PX_create_file, because the row loop below still takes the value types from it.
    pxfield_t* f = static_cast<pxfield_t*>(doc->malloc(doc, 10 * sizeof(pxfield_t), "fields"));
    f[0] = Field("Id", pxfLong, 4);
    f[1] = Field("Name", pxfAlpha, 20);
    f[2] = Field("Amount", pxfNumber, 8);
    f[3] = Field("Price", pxfCurrency, 8);
    f[4] = Field("Born", pxfDate, 4);
    f[5] = Field("Small", pxfShort, 2);
    f[6] = Field("Flag", pxfLogical, 1);
    f[7] = Field("Notes", pxfMemoBLOb, 20);
    f[8] = Field("At", pxfTime, 4);
    f[9] = Field("Stamp", pxfTimestamp, 8);
    if (PX_create_file(doc, f, 10, db, pxfFileTypIndexDB) < 0) return 2;
    // Makes the first field, Id, the primary key. The rows below are listed in ascending Id order.
    PX_set_value(doc, "numprimkeys", 1);
    if (PX_set_blob_file(doc, mb) < 0) return 3;
    struct Row { int id; const char* name; double amount; double price; int y, m, d; int small; int flag; const char* notes; long ms; };
    static const Row rows[] = {
        {1, "Smith", 2.5, 10.25, 1970, 1, 2, 7, 1, "short note", 3600000},
        {2, "Goldsmith", -1e10, -0.5, 1999, 12, 31, -12, 0, nullptr, 0},
        {7, "Adams", 0, 0, 2000, 2, 29, 32000, 1, "", 86399000},
    };
    // Far longer than the 20 bytes declared for Notes, so this memo needs the blob file.
    static std::string longNote(3000, 'q');
    for (const Row& r : rows) {
        pxval_t** v = static_cast<pxval_t**>(doc->malloc(doc, 10 * sizeof(pxval_t*), "record"));
        for (int i = 0; i < 10; ++i) {
            MAKE_PXVAL(doc, v[i]);
            v[i]->type = f[i].px_ftype;
        }
        v[0]->value.lval = r.id;
        v[1]->value.str.val = const_cast<char*>(r.name);
        v[1]->value.str.len = static_cast<int>(std::strlen(r.name));
        v[2]->value.dval = r.amount;
        v[3]->value.dval = r.price;
        // Turns the serial day number into days counted from 1 January of year 1 as day 1. For 2
        // January 1970 that is 2440589 - 1721425 = 719164.
        v[4]->value.lval = PX_GregorianToSdn(r.y, r.m, r.d) - 1721425;
        v[5]->value.lval = r.small;
        v[6]->value.lval = r.flag;
        // Three memo cases: row 1 has a short text, row 2 a null and row 7 the long text in place
        // of its empty string.
        const char* notes = r.id == 7 ? longNote.c_str() : r.notes;
        if (notes) {
            v[7]->value.str.val = const_cast<char*>(notes);
            v[7]->value.str.len = static_cast<int>(std::strlen(notes));
        } else {
            v[7]->isnull = 1;
        }
        v[8]->value.lval = r.ms;
        // Milliseconds since the same day origin, for row 1 719164 * 86400000 + 3600000 =
        // 62135773200000. The double factor keeps the product out of integer arithmetic.
        v[9]->value.dval = (PX_GregorianToSdn(r.y, r.m, r.d) - 1721425) * 86400000.0 + static_cast<double>(r.ms);
        if (PX_insert_record(doc, v) < 0) return 4;
        // Frees the value structs but not their strings, which point to literals and to longNote.
        for (int i = 0; i < 10; ++i) doc->free(doc, v[i]);
        doc->free(doc, v);
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    PX_boot();
    // Stays 1 when neither mode matches. The blob file is optional for read but required for
    // write.
    int rc = 1;
    if (argc >= 3 && std::strcmp(argv[1], "read") == 0) rc = Read(argv[2], argc > 3 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) rc = Write(argv[2], argv[3]);
    PX_shutdown();
    return rc;
}
