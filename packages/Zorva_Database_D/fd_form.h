#pragma once
// The field selection dialog: a modal form that edits an ordered list of field names of a
// dataset. The user reorders the names by dragging them or with Up and Down, removes them,
// and inserts further fields of the dataset picked from a second, multi-select copy of the
// form. The caller fills ListBox, sets the dataset and the insertable types, shows the form
// modally and reads ListBox back after OK:
//
//   auto* dialog = new TZVFieldSelectionDialog(nullptr);
//   dialog->ListBox->Items()->Assign(names);
//   dialog->SetDataSet(table);
//   dialog->AllowedFieldTypes = {ftString};
//   if (dialog->ShowModal() == mrOk) names->Assign(dialog->ListBox->Items());
//   dialog->Release();
//
// The form is built from its stored description (the FORM resource named after the class);
// the button pictures are BITMAP resources of the package loaded by name in FormCreate.
//
// Where the behaviour is ours to choose:
// - Up, Down, Delete and a drag with no name selected do nothing.
// - Without a dataset nothing can be inserted: RefreshButtons disables Insert, and
//   InsertFields does nothing.
// - The buttons are refreshed when the form shows, so they fit the list the caller filled.
// - A dragged name stays selected at its new place; inserted names leave the selection as
//   it was. Both refresh the buttons.

#include <string>
#include <vector>

#include "db/core/dataset.h"
#include "ui/forms/form.h"
#include "ui/menus/menus.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/listbox.h"

namespace zorva {

using TFieldTypes = vcl::TSet<vcl::TFieldType>;

class TZVFieldSelectionDialog;

// The list of the dialog: Delete removes the selected name, and the names are reordered by
// dragging them inside the list.
class TZVDragDropListBox : public vcl::TListBox {
    VCL_CLASS(TZVDragDropListBox, vcl::TListBox)
public:
    explicit TZVDragDropListBox(vcl::TComponent* owner) : vcl::TListBox(owner) {}

    // Moves the selected name to the item under (x, y), found after taking the name out;
    // below the last item it goes to the end. The name stays selected; fires OnClick.
    void DragDrop(vcl::TObject* source, vcl::Integer x, vcl::Integer y) override;

protected:
    // Delete (VK_DELETE) removes the selected name and selects the one that takes its
    // place (the new last one when it was last), then fires OnClick. Other keys are not
    // handled here and go on to the list's own keyboard handling.
    void KeyDown(vcl::Word& key, vcl::TShiftState shift) override;
    // The left button starts a drag once the mouse moves beyond Mouse.DragThreshold.
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, vcl::Integer x, vcl::Integer y) override;
    // Accepts only names dragged from this list.
    void DragOver(vcl::TObject* source, vcl::Integer x, vcl::Integer y, vcl::TDragState state,
                  bool& accept) override;

private:
    // The dialog's Delete button hands its key to KeyDown.
    friend class TZVFieldSelectionDialog;
};

class TZVFieldSelectionDialog : public vcl::TForm {
    VCL_CLASS(TZVFieldSelectionDialog, vcl::TForm)
public:
    // Builds the form from its stored description; raises EResNotFound
    // "Resource TZVFieldSelectionDialog not found" when the package's resources are missing.
    explicit TZVFieldSelectionDialog(vcl::TComponent* owner);

    // The names being edited; created in FormCreate, owned by the form.
    TZVDragDropListBox* ListBox = nullptr;
    // The types of the fields Insert offers; empty offers every type.
    TFieldTypes AllowedFieldTypes;

    // The dataset whose fields may be inserted (null: none).
    vcl::TDataSet* FieldSource() const { return FFieldSource; }
    // Ignored for the current dataset; otherwise stores it and, when it is one, reads its
    // field definitions (FieldDefs.Update). A dataset freed meanwhile is forgotten.
    void SetDataSet(vcl::TDataSet* value);

    // Up while the selection is below the first name, Down while it is above the last (also
    // with nothing selected in a list that is not empty; Down then does nothing),
    // Insert while the list has fewer names than the dataset has field definitions,
    // Delete while the list is not empty.
    void RefreshButtons();
    // Offers the dataset's fields that are allowed and not yet listed, all selected, in a
    // second copy of this form; the names chosen there with OK go in after the selected
    // name, in dataset order (at the top when none is selected). When nothing is left to
    // offer, says "No fields available for insertion". A closed dataset without fields is
    // opened for the search and closed again.
    void InsertFields();

    // ---- the handlers the stored description binds by name ----
    // Creates ListBox (height 160, along the top, popup menu PopupMenu1), no dataset, every
    // type allowed, ListBox active.
    void FormCreate(vcl::TObject* sender);
    // The Insert key, anywhere on the form, runs InsertFields; the key is used up.
    void FormKeyDown(vcl::TObject* sender, vcl::Word& key, vcl::TShiftState shift);
    void ListBoxClick(vcl::TObject* sender);
    // Moves the selected name one place up, keeping it selected.
    void UpButtonClick(vcl::TObject* sender);
    // Moves the selected name one place down, keeping it selected.
    void DownButtonClick(vcl::TObject* sender);
    // As the Delete key in the list.
    void DeleteButtonClick(vcl::TObject* sender);
    // Runs InsertFields (the Insert button and the popup menu's item).
    void InsertFields1Click(vcl::TObject* sender);

    // The controls of the stored description.
    vcl::TBitBtn* BitBtn1 = nullptr;
    vcl::TBitBtn* BitBtn2 = nullptr;
    vcl::TBitBtn* UpButton = nullptr;
    vcl::TBitBtn* DownButton = nullptr;
    vcl::TBitBtn* InsertButton = nullptr;
    vcl::TBitBtn* DeleteButton = nullptr;
    vcl::TPopupMenu* PopupMenu1 = nullptr;
    vcl::TMenuItem* InsertFields1 = nullptr;

    static void Publish(vcl::TPublisher<TZVFieldSelectionDialog>& p);

protected:
    void DoShow() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // The insert copy: without the editing buttons and the Insert key.
    void MakeInsertCopy(TZVFieldSelectionDialog& copy) const;
    // The names the insert copy offers, in field order.
    std::vector<std::string> InsertableNames() const;

    vcl::TDataSet* FFieldSource = nullptr;
};

namespace fd_form {
// The names of the button pictures among the package's BITMAP resources.
inline constexpr const char* UpGlyph = "FDUPBUTTON";
inline constexpr const char* DownGlyph = "FDDOWNBUTTON";
inline constexpr const char* InsertGlyph = "FDINSERTBUTTON";
inline constexpr const char* DeleteGlyph = "FDDELETEBUTTON";
} // namespace fd_form

} // namespace zorva
