/*
 * Stores filter criteria as table rows and lets the user pick one from a modal list. For a save,
 * the texts are measured against the layout, a file is chosen, the table is created or validated,
 * and one row is appended with the table opened and closed around it. For a load, the table stays
 * open on success, because the list form browses it live and the caller then reads the chosen
 * filter from its current row. The list's handlers find grid and form from the sender alone, so
 * they serve the grid as well as a button owned by the same form.
 */
#include "savedfilters.h"

#include "db/core/datasource.h"
#include "rtl/files.h"
#include "rtl/sysutils.h"
#include "ui/core/keys.h"
#include "ui/core/messages.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/buttons.h"

namespace zorva::savedfilters {

using namespace vcl;

namespace {

constexpr Integer kButtonGap = 10;      // between the buttons' bottom and the form's
constexpr Integer kGridSpace = 50;      // the client height the grid leaves to the buttons
constexpr const char* kDescColumn = "DESC";

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so each character
// counts once: "é" is the bytes C3 A9, of which only C3 is counted.
std::size_t CodePoints(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// The kind is set first because it brings its own caption and glyph, which the following lines
// then override. The top edge is measured from the form's bottom: with a client height of 160 and
// a button 25 high it is 160 - 25 - 10 = 125.
TBitBtn* MakeButton(TForm* form, const char* name, TBitBtnKind kind, Integer left, const std::string& caption,
                    bool useGlyphs) {
    auto* button = new TBitBtn(form);
    button->SetName(name);
    button->SetParent(form);
    button->SetKind(kind);
    if (!caption.empty()) button->SetCaption(caption);
    if (!useGlyphs) button->SetGlyph(nullptr);
    button->SetLeft(left);
    button->SetTop(form->ClientHeight() - button->Height() - kButtonGap);
    return button;
}

// Accepts the grid itself or a component owned by the list form, such as the Delete button; for
// the latter the grid is looked up by name in the owner. Null when neither way leads to a grid, so
// callers must test the result.
TTavoDBGrid* GridOf(TObject* sender) {
    auto* control = dynamic_cast<TComponent*>(sender);
    if (!control) return nullptr;
    if (auto* grid = dynamic_cast<TTavoDBGrid*>(control)) return grid;
    TComponent* form = control->Owner();
    return form ? dynamic_cast<TTavoDBGrid*>(form->FindComponent(SListGrid)) : nullptr;
}

// Climbs the parent chain, starting with the control itself, to the nearest form; null for a
// control that is not on one.
TCustomForm* FormOf(TControl* control) {
    for (TControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
    return nullptr;
}

} // namespace

std::string EncodeList(const TStrings& list) { return list.Text(); }

void DecodeList(const std::string& text, TStrings& list) { list.SetText(text); }

const TFilterColumn* TFilterLayout::Find(const std::string& name) const {
    for (const TFilterColumn& column : Columns)
        if (SameText(column.Name, name)) return &column;
    return nullptr;
}

bool LayoutMatches(const TFieldDefs& defs, const TFilterLayout& layout) {
    for (const TFilterColumn& column : layout.Columns) {
        int index = defs.IndexOf(column.Name);
        if (index < 0) return false;
        const TFieldDef* def = defs.Items(index);
        if (def->DataType() != column.DataType) return false;
        // Under NonZero a layout size of 0 accepts whatever size the table has, while 255 still
        // demands exactly 255. Under Exact a 0 is compared like any other size.
        bool checkSize = layout.SizeCheck == TFilterSizeCheck::Exact || column.Size != 0;
        if (checkSize && def->Size() != column.Size) return false;
    }
    return true;
}

std::string TooLongMessage(const TFilterLayout& layout, const TFilterRow& row) {
    for (const TFilterValue& value : row) {
        const TFilterColumn* column = layout.Find(value.Column);
        // Columns without a positive size have no limit to compare with, and neither have names
        // the layout lacks.
        if (!column || column->DataType != ftString || column->Size <= 0) continue;
        std::size_t needed = CodePoints(value.Value.AsString());
        // A text exactly as long as the column passes: 255 characters fit a size of 255, 256 are
        // refused.
        if (needed > static_cast<std::size_t>(column->Size))
            return Format("Filter not saved: the list for \"%s\" needs %d characters, the column holds %d.",
                          {column->Name, static_cast<Integer>(needed), column->Size});
    }
    return {};
}

bool CheckRowFits(const TFilterLayout& layout, const TFilterRow& row) {
    std::string message = TooLongMessage(layout, row);
    if (message.empty()) return true;
    MessageDlg(message, mtError, {mbOK}, 0);
    return false;
}

TOpenOptions LoadFileOptions() { return {ofFileMustExist}; }

TOpenOptions SaveFileOptions(bool overwritePrompt) {
    TOpenOptions options{ofPathMustExist, ofHideReadOnly};
    if (overwritePrompt) options.Include(ofOverwritePrompt);
    return options;
}

bool ChooseFilterFile(std::string& fileName, const TFileChoice& choice) {
    std::unique_ptr<TOpenDialog, TFreeObject> dialog(choice.Save ? new TSaveDialog(nullptr)
                                                                 : new TOpenDialog(nullptr));
    dialog->SetFileName(fileName);
    dialog->SetFilter(choice.Filter);
    dialog->SetDefaultExt(choice.DefaultExt);
    dialog->SetTitle(choice.Title);
    dialog->SetOptions(choice.Options);
    if (!dialog->Execute()) return false;
    fileName = dialog->FileName();
    return true;
}

// Only names the table and opens nothing. A path of C:\Data\Filters.db gives the database C:\Data
// and the table name Filters.db; the extension is kept because ttDefault derives the table type
// from it.
TSavedFilterTable::TSavedFilterTable(const std::string& path, TFilterLayout layout)
    : FLayout(std::move(layout)), FTable(new TTable(nullptr)) {
    FTable->SetDatabaseName(ExtractFileDir(path));
    FTable->SetTableName(ExtractFileName(path));
    FTable->SetTableType(FLayout.TableType == TFilterTableType::AlwaysParadox ? ttParadox : ttDefault);
}

TSavedFilterTable::~TSavedFilterTable() = default;

bool TSavedFilterTable::Exists() const {
    try {
        return FTable->Exists();
    } catch (const Exception&) {
        return false;  // a name of no table type names no table
    }
}

void TSavedFilterTable::Create() {
    FTable->Close();
    // Definitions left from an earlier open would otherwise be created beside the layout's
    // columns.
    FTable->FieldDefs().Clear();
    for (const TFilterColumn& column : FLayout.Columns)
        FTable->FieldDefs().Add(column.Name, column.DataType, column.Size, false);
    FTable->CreateTable();
}

TOpenResult TSavedFilterTable::OpenForLoad() {
    if (!Exists()) return orMissing;
    try {
        FTable->Open();
        // Tested before the layout, so a table without rows reports orEmpty whatever its columns
        // are.
        if (FTable->IsEmpty()) {
            FTable->Close();
            return orEmpty;
        }
        if (!LayoutMatches(FTable->FieldDefs(), FLayout)) {
            FTable->Close();
            return orInvalid;
        }
        FTable->First();
        return orReady;
    } catch (const Exception&) {
        // Open may have succeeded before a later call raised, so the table is closed here as well;
        // a result other than orReady must not leave it open.
        FTable->Close();
        return orInvalid;
    }
}

// Unlike OpenForLoad, this accepts a table without rows, since a new filter can be appended to it.
bool TSavedFilterTable::LayoutValid() {
    try {
        FTable->Open();
        bool valid = LayoutMatches(FTable->FieldDefs(), FLayout);
        FTable->Close();
        return valid;
    } catch (const Exception&) {
        FTable->Close();
        return false;
    }
}

void TSavedFilterTable::AppendRow(const TFilterRow& row) {
    try {
        FTable->Open();
        FTable->Append();
        for (const TFilterValue& value : row) {
            TField* field = FTable->FieldByName(value.Column);
            // The type of the table's own field decides, not that of the variant; strings and
            // memos both take the text path.
            if (field->DataType() == ftBoolean) field->SetAsBoolean(value.Value.AsBoolean());
            else field->SetAsString(value.Value.AsString());
        }
        FTable->Post();
        FTable->FlushBuffers();
        FTable->Close();
    } catch (...) {
        // A failure while filling or posting leaves the table in dsInsert, and the unfinished
        // record is dropped before closing. When Open itself fails there is no record to cancel.
        if (FTable->State() == dsInsert) FTable->Cancel();
        FTable->Close();
        throw;
    }
}

bool ShowFilterList(TTable& table, const TFilterListLook& look) {
    std::unique_ptr<TForm, TFreeObject> form(new TForm(nullptr));
    form->SetCaption(look.Caption);
    form->SetPosition(poScreenCenter);
    form->SetBorderIcons({biSystemMenu});
    form->SetBorderStyle(bsSingle);
    form->SetBounds(form->Left(), form->Top(), look.Width, look.Height);

    auto* source = new TDataSource(form.get());
    source->SetDataSet(&table);

    auto* grid = new TTavoDBGrid(form.get());
    grid->SetName(SListGrid);
    grid->SetParent(form.get());
    grid->SetOptions({dgRowLines, dgRowSelect});
    grid->SetAlign(alTop);
    grid->SetHeight(form->ClientHeight() - kGridSpace);
    grid->SetScrollBars(ssVertical);
    // Adding a column of its own replaces the grid's default of one column for each field, so the
    // stored criteria are not shown.
    grid->Columns()->Add()->SetFieldName(kDescColumn);
    grid->SetDataSource(source);
    grid->SetReadOnly(true);
    grid->OnDblClick = look.OnGridDblClick ? look.OnGridDblClick : TNotifyEvent([](TObject* s) { ListGridDblClick(s); });
    if (look.OnGridKeyDown) grid->OnKeyDown = look.OnGridKeyDown;
    else
        grid->OnKeyDown = TKeyEvent([confirm = look.ConfirmDelete](TObject* s, Word& key, TShiftState) {
            ListGridKeyDown(s, key, confirm);
        });

    MakeButton(form.get(), SListOK, bkOK, look.OKLeft, look.OKCaption, look.UseGlyphs);
    MakeButton(form.get(), SListCancel, bkCancel, look.CancelLeft, look.CancelCaption, look.UseGlyphs);
    if (look.HasDeleteButton) {
        TBitBtn* del = MakeButton(form.get(), SListDelete, bkNo, look.DeleteLeft, look.DeleteCaption, look.UseGlyphs);
        // The kind brings a modal result that would close the list on the first click; with mrNone
        // the list stays open for further deletions.
        del->SetModalResult(mrNone);
        // Escape stays with Cancel: it must not start a deletion.
        del->SetCancel(false);
        del->OnClick = look.OnDeleteButtonClick ? look.OnDeleteButtonClick
                                                : TNotifyEvent([](TObject* s) { ListDeleteButtonClick(s); });
    }
    form->SetActiveControl(grid);
    bool chosen = form->ShowModal() == mrOk;
    // The grid lets go of the table before the form goes.
    grid->SetDataSource(nullptr);
    // OK on an empty list is no choice, as the caller would have no current row to read.
    return chosen && !table.IsEmpty();
}

void ListGridDblClick(TObject* grid) {
    TTavoDBGrid* g = GridOf(grid);
    // Setting the modal result ends the form's ShowModal, which then returns mrOk.
    if (TCustomForm* form = g ? FormOf(g) : nullptr) form->SetModalResult(mrOk);
}

void ListGridKeyDown(TObject* grid, Word& key, const std::string& confirmDelete) {
    if (key != VK_DELETE) return;
    // Cleared before any of the early returns, so the key is consumed even when the list is empty
    // or the user declines.
    key = 0;
    TTavoDBGrid* g = GridOf(grid);
    if (!g || !g->DataSource() || !g->DataSource()->DataSet()) return;
    TDataSet* table = g->DataSource()->DataSet();
    if (table->IsEmpty()) return;
    std::string description = table->FieldByName(kDescColumn)->AsString();
    if (MessageDlg(confirmDelete + " " + description + "?", mtConfirmation, mbOKCancel, 0) != mrOk) return;
    table->Delete();
    if (table->IsEmpty())
        if (TCustomForm* form = FormOf(g)) form->SetModalResult(mrCancel);
}

void ListDeleteButtonClick(TObject* button) {
    TTavoDBGrid* grid = GridOf(button);
    if (!grid) return;
    // Sending the key instead of calling ListGridKeyDown runs whichever key handler is bound to
    // the grid, so button and keyboard delete in the same way, with the same prompt.
    grid->Perform(WM_KEYDOWN, VK_DELETE, 0);
    if (grid->CanFocus()) grid->SetFocus();
}

} // namespace zorva::savedfilters
