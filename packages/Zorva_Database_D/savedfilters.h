#pragma once
// Saved filters: what the query dialogs share to keep their criteria as rows of a table
// (one row per saved filter, described in its "DESC" column) and to let the end user
// pick one again from a list.
//
// How a dialog uses it. It describes its table once as a TFilterLayout (the columns in
// order, Paradox always or by the file's extension, exact sizes or sizes only where not
// 0) and keeps its own texts and looks; everything else is here:
//
//   Saving:
//     TFilterRow row = {{"FIELDS", EncodeList(fields)}, {"VALUES", EncodeList(values)}, ...};
//     if (!CheckRowFits(layout, row)) return;            // refused with a message
//     if ((canSelect || fileName.empty()) &&
//         !ChooseFilterFile(fileName, {title, SaveFileOptions(overwrite), true})) ...;
//     TSavedFilterTable table(fileName, layout);
//     if (!table.Exists()) table.Create();                // or check table.LayoutValid()
//     ... InputQuery for the description ...
//     row.push_back({"DESC", description}); row.push_back({"CASESENSE", true}); ...
//     table.AppendRow(row);
//   Loading:
//     ChooseFilterFile(fileName, {title, LoadFileOptions()}) when it must ask;
//     TSavedFilterTable table(fileName, layout);
//     switch (table.OpenForLoad()) { orMissing, orEmpty, orInvalid: the dialog's message }
//     if (ShowFilterList(table.Table(), look))            // look: caption, sizes, buttons
//         DecodeList(table.Table().FieldByName("FIELDS")->AsString(), fields); ...
//   The list's handlers: the dialog's GridDblClick, GridKeyDown and
//   DeleteFilterButtonClick are bound in TFilterListLook and call ListGridDblClick,
//   ListGridKeyDown and ListDeleteButtonClick (empty ones do that by themselves).
//
// TTavoDBGrid, the grid of the list, is declared here once for the whole package (one
// class of that name per library); the dialog units include this header.

#include <memory>
#include <string>
#include <vector>

#include "db/controls/dbgrid.h"
#include "db/tables/table.h"
#include "ui/dialogs/filedlg.h"

namespace zorva {

// A TDBGrid that lets the query dialogs set the protected ScrollBars.
class TTavoDBGrid : public vcl::TDBGrid {
    VCL_CLASS(TTavoDBGrid, vcl::TDBGrid)
public:
    explicit TTavoDBGrid(vcl::TComponent* owner) : vcl::TDBGrid(owner) {}
    using vcl::TCustomDBGrid::ScrollBars;
    using vcl::TCustomDBGrid::SetScrollBars;
};

namespace savedfilters {

// The deleter of owning pointers to components: Free, so that a component is notified
// about and leaves its owner and parent while its whole class is still alive.
struct TFreeObject {
    void operator()(vcl::TObject* object) const { object->Free(); }
};

// ---- lists as text ----
// Every entry followed by CR LF (n entries are n lines, empty ones included; an empty list
// is the empty string).
std::string EncodeList(const vcl::TStrings& list);
// Replaces the contents of `list` with the lines of `text`, split at CR LF, CR or LF; a
// final line break adds no entry.
void DecodeList(const std::string& text, vcl::TStrings& list);

// ---- the table's layout ----
struct TFilterColumn {
    std::string Name;
    vcl::TFieldType DataType = vcl::ftString;  // ftString, ftBoolean or ftMemo
    vcl::Integer Size = 0;                     // characters of a string; 0 otherwise
};

// AlwaysParadox: created and opened as a Paradox table whatever the extension; ByExtension:
// ".db" Paradox, ".dbf" dBASE.
enum class TFilterTableType { AlwaysParadox, ByExtension };
// Exact: every column's size must be the layout's (booleans report 0); NonZero: sizes are
// compared only where the layout gives one that is not 0.
enum class TFilterSizeCheck { Exact, NonZero };

struct TFilterLayout {
    std::vector<TFilterColumn> Columns;
    TFilterTableType TableType = TFilterTableType::ByExtension;
    TFilterSizeCheck SizeCheck = TFilterSizeCheck::Exact;

    // The column named `name` (case ignored), or null.
    const TFilterColumn* Find(const std::string& name) const;
};

// Whether `defs` has every column of `layout` with its type and (by SizeCheck) its size;
// extra columns do not matter.
bool LayoutMatches(const vcl::TFieldDefs& defs, const TFilterLayout& layout);

// ---- one saved filter ----
struct TFilterValue {
    std::string Column;
    vcl::Variant Value;  // text for strings and memos, bool for booleans
};
using TFilterRow = std::vector<TFilterValue>;

// The refusal for the first text of `row` that does not fit its string column of
// `layout` (characters counted as code points): Filter not saved: the list for "VALUES"
// needs 300 characters, the column holds 255.  Empty when everything fits; memo columns
// and columns the layout does not name hold any length.
std::string TooLongMessage(const TFilterLayout& layout, const TFilterRow& row);
// Shows TooLongMessage (error icon, OK) and returns false when something does not fit.
// Dialogs call it with their lists before anything is asked or written, so a refused
// save creates no file and no row.
bool CheckRowFits(const TFilterLayout& layout, const TFilterRow& row);

// ---- choosing the file ----
inline constexpr const char* SFilterFileFilter = "Database files (*.db;*.dbf)|*.db;*.dbf";
inline constexpr const char* SFilterFileExt = "db";

struct TFileChoice {
    std::string Title;
    vcl::TOpenOptions Options;
    bool Save = false;  // the save box (else the open box)
    std::string Filter = SFilterFileFilter;
    std::string DefaultExt = SFilterFileExt;
};
// Loading: the file must exist.
vcl::TOpenOptions LoadFileOptions();
// Saving: the folder must exist, no read-only box; with `overwritePrompt` the box asks
// before an existing file is chosen.
vcl::TOpenOptions SaveFileOptions(bool overwritePrompt);
// Shows the box starting at `fileName`. On OK the chosen file goes to `fileName` and the
// result is true; on Cancel `fileName` is left alone and the result is false.
bool ChooseFilterFile(std::string& fileName, const TFileChoice& choice);

// ---- the table ----
enum TOpenResult { orReady, orMissing, orEmpty, orInvalid };

// A TTable (no owner) on `path`: database = its folder, table name = the file name with
// its extension, type as the layout says. Lives for one load or save.
class TSavedFilterTable {
public:
    TSavedFilterTable(const std::string& path, TFilterLayout layout);
    ~TSavedFilterTable();
    TSavedFilterTable(const TSavedFilterTable&) = delete;
    TSavedFilterTable& operator=(const TSavedFilterTable&) = delete;

    vcl::TTable& Table() { return *FTable; }
    const TFilterLayout& Layout() const { return FLayout; }
    // Whether the table's file exists.
    bool Exists() const;
    // Creates the table with the layout's columns in order, none required (the table
    // must be closed). Engine errors propagate.
    void Create();
    // Opens for loading: orMissing when the file does not exist; orInvalid when it cannot
    // be opened or (with rows) does not match the layout; orEmpty when it has no rows. The
    // table stays open (at its first row) only for orReady.
    TOpenResult OpenForLoad();
    // Opens the table and checks its layout (false also when it cannot be opened); the
    // table is closed afterwards.
    bool LayoutValid();
    // Opens the table, appends a row with the values given (other columns stay empty),
    // posts it, flushes it to disk and closes the table. Errors propagate (the table is
    // closed first).
    void AppendRow(const TFilterRow& row);

private:
    TFilterLayout FLayout;
    std::unique_ptr<vcl::TTable, TFreeObject> FTable;
};

// ---- the list of saved filters ----
struct TFilterListLook {
    std::string Caption = "Load Filter";
    vcl::Integer Width = 200;
    vcl::Integer Height = 200;
    vcl::Integer OKLeft = 15;
    std::string OKCaption;      // "" keeps the kind's caption
    vcl::Integer CancelLeft = 100;
    std::string CancelCaption;  // "" keeps the kind's caption
    bool HasDeleteButton = false;
    vcl::Integer DeleteLeft = 165;
    std::string DeleteCaption;
    bool UseGlyphs = true;      // false removes the glyphs of every button
    // The dialog's handlers; an empty one does what its List... function below does (the
    // key handler then asks with ConfirmDelete).
    vcl::TNotifyEvent OnGridDblClick;
    vcl::TKeyEvent OnGridKeyDown;
    vcl::TNotifyEvent OnDeleteButtonClick;
    std::string ConfirmDelete = "Are you sure you want to delete";
};

// Names of the list form's controls.
inline constexpr const char* SListGrid = "LoadGrid";
inline constexpr const char* SListOK = "OKButton";
inline constexpr const char* SListCancel = "CancelButton";
inline constexpr const char* SListDelete = "DeleteButton";

// Shows the rows of the open `table` (its "DESC" column) in a form built for this call:
// centred, system menu only, single fixed border, Width x Height; a TTavoDBGrid at the top
// (row lines and row select only, vertical bar only, client height - 50 high) over a data
// source; OK, Cancel and, with HasDeleteButton, a "No"-kind Delete button without modal
// result, their tops at client height - button height - 10. True when closed with OK: the
// table's current row is the chosen filter. The form is freed before returning.
bool ShowFilterList(vcl::TTable& table, const TFilterListLook& look);

// The grid's double click: closes the list with OK.
void ListGridDblClick(vcl::TObject* grid);
// The grid's Delete key: asks `confirmDelete` + " " + the row's "DESC" + "?" (OK, Cancel);
// on OK deletes the row and, when none is left, closes the list with Cancel. The key is
// consumed. Other keys pass.
void ListGridKeyDown(vcl::TObject* grid, vcl::Word& key, const std::string& confirmDelete);
// The Delete button: sends the Delete key to the list's grid, then focuses it.
void ListDeleteButtonClick(vcl::TObject* button);

} // namespace savedfilters
} // namespace zorva
