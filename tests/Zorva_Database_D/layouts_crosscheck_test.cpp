// The three query dialogs keep saved filters in tables of their own layouts: a table
// written by one is accepted or refused by the others exactly as their layouts say.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "flt_dlg.h"
#include "flt_dlg_fixture.h"
#include "savedfilters.h"
#include "zvqbe.h"
#include "zvqbe2.h"

namespace {

using namespace zorva::savedfilters;
using fltdlgtest::TScratchDir;

enum TDialog { dlgFilter, dlgQBE, dlgQBE2 };

TFilterLayout LayoutOf(TDialog dialog) {
    switch (dialog) {
    case dlgFilter: return zorva::TZVFilterDialog::SavedFilterLayout();
    case dlgQBE: return zorva::zvqbe::FilterLayout();
    case dlgQBE2: return zorva::zvqbe2::FilterLayout();
    }
    return {};
}

const char* NameOf(TDialog dialog) {
    switch (dialog) {
    case dlgFilter: return "TZVFilterDialog";
    case dlgQBE: return "TZVQBE";
    case dlgQBE2: return "TZVQBE2";
    }
    return "";
}

std::string EncodeListOf(std::initializer_list<const char*> entries) {
    vcl::TStringList list;
    for (const char* e : entries) list.Add(e);
    return EncodeList(list);
}

// Writes one saved filter the way `writer` does, into `file` of the scratch folder.
std::string WriteOne(const TScratchDir& dir, TDialog writer, const std::string& file) {
    std::string path = dir.File(file);
    TSavedFilterTable table(path, LayoutOf(writer));
    table.Create();
    table.AppendRow({{"DESC", vcl::Variant(std::string("Smiths"))},
                     {"FIELDS", vcl::Variant(EncodeListOf({"Name", "Qty"}))},
                     {"VALUES", vcl::Variant(EncodeListOf({"Smith", "5"}))},
                     {"OPERATORS", vcl::Variant(EncodeListOf({"=", ">"}))},
                     {"CASESENSE", vcl::Variant(true)}});
    return path;
}

TEST(SavedFilterCrossCheck, EachDialogAcceptsOnlyTheTablesItsLayoutDescribes) {
    struct TCase {
        TDialog Writer;
        const char* File;
        TDialog Reader;
        TOpenResult Expected;
    };
    const TCase cases[] = {
        // The filter dialog's .db has every column of TZVQBE's layout with its sizes, plus one.
        {dlgFilter, "filter.db", dlgFilter, orReady},
        {dlgFilter, "filter.db", dlgQBE, orReady},
        {dlgFilter, "filter.db", dlgQBE2, orInvalid},
        // TZVQBE's table has no PARTIALVAL, and 255 where TZVQBE2 wants 254.
        {dlgQBE, "qbe.db", dlgQBE, orReady},
        {dlgQBE, "qbe.db", dlgFilter, orInvalid},
        {dlgQBE, "qbe.db", dlgQBE2, orInvalid},
        // TZVQBE2's sizes and its joiner and hand-edit columns fit neither other layout.
        {dlgQBE2, "qbe2.db", dlgQBE2, orReady},
        {dlgQBE2, "qbe2.db", dlgFilter, orInvalid},
        {dlgQBE2, "qbe2.db", dlgQBE, orInvalid},
        // A dBASE file, by its extension: the filter dialog always reads Paradox.
        {dlgQBE2, "qbe2.dbf", dlgQBE2, orReady},
        {dlgQBE2, "qbe2.dbf", dlgFilter, orInvalid},
        {dlgQBE2, "qbe2.dbf", dlgQBE, orInvalid},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.Writer)) + " wrote " + c.File + ", " + NameOf(c.Reader) + " reads it");
        TScratchDir dir;
        std::string path = WriteOne(dir, c.Writer, c.File);
        TSavedFilterTable reader(path, LayoutOf(c.Reader));
        EXPECT_EQ(reader.OpenForLoad(), c.Expected);
    }
}

} // namespace
