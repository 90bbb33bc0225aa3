/*
 * Edits an ordered list of field names in a modal form, and offers further fields of a dataset
 * through a second instance of the same form. The stored description is loaded first, and
 * FormCreate then looks up its controls and adds the list box. Changes made by key or by dragging
 * end in Click, whose handler brings the buttons in line with the list; the other handlers refresh
 * them directly or go through the same Click. The dataset is only referenced, so a free
 * notification clears the pointer when it goes away.
 */
#include "fd_form.h"

#include "rtl/resources.h"
#include "ui/core/keys.h"
#include "ui/dialogs/msgdlg.h"

namespace zorva {

using namespace vcl;

// ---- TZVDragDropListBox ----

void TZVDragDropListBox::KeyDown(Word& key, TShiftState) {
    if (key != VK_DELETE) return;
    int index = ItemIndex();
    if (index < 0) return;
    Items()->Delete(index);
    // After the deletion the same index already names the next item. With three names, deleting
    // index 2 leaves a count of 2, so index 1 is selected; deleting the only name gives -1, no
    // selection.
    if (index == Items()->Count()) SetItemIndex(Items()->Count() - 1);
    else SetItemIndex(index);
    // In the dialog this reaches ListBoxClick, which enables or disables the buttons for the
    // shorter list.
    Click();
}

void TZVDragDropListBox::MouseDown(TMouseButton button, TShiftState, Integer, Integer) {
    if (button == mbLeft) BeginDrag(false);
}

void TZVDragDropListBox::DragOver(TObject* source, Integer, Integer, TDragState, bool& accept) {
    accept = source == this;
}

void TZVDragDropListBox::DragDrop(TObject* source, Integer x, Integer y) {
    if (source != this) return;
    int from = ItemIndex();
    if (from < 0) return;
    // Flag, text and object are read before the deletion, as the index names another item
    // afterwards.
    bool wasSelected = Selected(from);
    std::string name = Items()->Strings(from);
    TObject* object = Items()->Objects(from);
    Items()->Delete(from);
    // The position is looked up in the shortened list. Dragging A to the third row of A, B, C, D
    // leaves B, C, D, where that row is D, so the result is B, C, A, D.
    int to = ItemAtPos({x, y}, true);
    if (to < 0) to = Items()->Count();
    Items()->InsertObject(to, name, object);
    SetItemIndex(to);
    // With multi-selection the current item and the selected items are separate, so the flag read
    // above has to be put back as well.
    if (MultiSelect()) SetSelected(to, wasSelected);
    Click();
}

// ---- TZVFieldSelectionDialog ----

TZVFieldSelectionDialog::TZVFieldSelectionDialog(TComponent* owner) : TForm(owner) {
    // Checked before loading, so that missing resources end in a clear error and not in a form
    // without its controls.
    if (!FindResourceAnyModule(ClassName(), RT_FORM)) throw EResNotFound("Resource " + ClassName() + " not found");
    InitInheritedComponent(this, TForm::StaticClass());
}

// The stored description binds its events by these names, so a renamed handler needs the same
// change there.
void TZVFieldSelectionDialog::Publish(TPublisher<TZVFieldSelectionDialog>& p) {
    p.Method("FormCreate", &TZVFieldSelectionDialog::FormCreate);
    p.Method("FormKeyDown", &TZVFieldSelectionDialog::FormKeyDown);
    p.Method("ListBoxClick", &TZVFieldSelectionDialog::ListBoxClick);
    p.Method("UpButtonClick", &TZVFieldSelectionDialog::UpButtonClick);
    p.Method("DownButtonClick", &TZVFieldSelectionDialog::DownButtonClick);
    p.Method("DeleteButtonClick", &TZVFieldSelectionDialog::DeleteButtonClick);
    p.Method("InsertFields1Click", &TZVFieldSelectionDialog::InsertFields1Click);
}

namespace {
// Finds a control by name and type. A missing name and a control of another class both raise, so
// FormCreate never goes on with a null pointer.
template <typename T>
T* Part(TComponent& root, const char* name) {
    auto* part = dynamic_cast<T*>(root.FindComponent(name));
    if (!part) throw EResNotFound(std::string("The form ") + root.ClassName() + " has no " + name);
    return part;
}

void LoadGlyph(TBitBtn* button, const char* resource) {
    TBitmap picture;
    picture.LoadFromResourceName(HInstance(), resource);
    // Setting a glyph can change the number of pictures it is split into, so the button's own
    // number is kept and put back.
    Integer numGlyphs = button->NumGlyphs();
    button->SetGlyph(&picture);
    button->SetNumGlyphs(numGlyphs);
}
} // namespace

void TZVFieldSelectionDialog::FormCreate(TObject*) {
    BitBtn1 = Part<TBitBtn>(*this, "BitBtn1");
    BitBtn2 = Part<TBitBtn>(*this, "BitBtn2");
    UpButton = Part<TBitBtn>(*this, "UpButton");
    DownButton = Part<TBitBtn>(*this, "DownButton");
    InsertButton = Part<TBitBtn>(*this, "InsertButton");
    DeleteButton = Part<TBitBtn>(*this, "DeleteButton");
    PopupMenu1 = Part<TPopupMenu>(*this, "PopupMenu1");
    InsertFields1 = Part<TMenuItem>(*this, "InsertFields1");
    LoadGlyph(UpButton, fd_form::UpGlyph);
    LoadGlyph(DownButton, fd_form::DownGlyph);
    LoadGlyph(InsertButton, fd_form::InsertGlyph);
    LoadGlyph(DeleteButton, fd_form::DeleteGlyph);

    // The form is the owner, which frees the list, and also the parent, which shows it.
    ListBox = new TZVDragDropListBox(this);
    ListBox->SetParent(this);
    ListBox->SetHeight(160);
    ListBox->SetAlign(alTop);
    ListBox->OnClick = TNotifyEvent(this, &TZVFieldSelectionDialog::ListBoxClick);
    ListBox->SetPopupMenu(PopupMenu1);
    SetDataSet(nullptr);
    AllowedFieldTypes = {};
    SetActiveControl(ListBox);
}

void TZVFieldSelectionDialog::SetDataSet(TDataSet* value) {
    if (value == FFieldSource) return;
    // The old dataset's notification is withdrawn before the pointer is replaced; after that its
    // address is no longer known here.
    if (FFieldSource) FFieldSource->RemoveFreeNotification(this);
    FFieldSource = value;
    if (!FFieldSource) return;
    FFieldSource->FreeNotification(this);
    // RefreshButtons compares the list with the number of field definitions, so they must be up to
    // date.
    FFieldSource->FieldDefs().Update();
}

void TZVFieldSelectionDialog::Notification(TComponent* component, TOperation operation) {
    TForm::Notification(component, operation);
    if (operation == opRemove && component == FFieldSource) FFieldSource = nullptr;
}

void TZVFieldSelectionDialog::DoShow() {
    RefreshButtons();
    TForm::DoShow();
}

void TZVFieldSelectionDialog::RefreshButtons() {
    int index = ListBox->ItemIndex();
    int count = ListBox->Items()->Count();
    UpButton->SetEnabled(index > 0);
    DownButton->SetEnabled(index < count - 1);
    InsertButton->SetEnabled(FFieldSource && count < FFieldSource->FieldDefs().Count());
    DeleteButton->SetEnabled(count > 0);
}

void TZVFieldSelectionDialog::ListBoxClick(TObject*) { RefreshButtons(); }

void TZVFieldSelectionDialog::UpButtonClick(TObject*) {
    int index = ListBox->ItemIndex();
    if (index <= 0) return;
    ListBox->Items()->Move(index, index - 1);
    ListBox->SetItemIndex(index - 1);
    RefreshButtons();
}

void TZVFieldSelectionDialog::DownButtonClick(TObject*) {
    int index = ListBox->ItemIndex();
    if (index < 0 || index >= ListBox->Items()->Count() - 1) return;
    ListBox->Items()->Move(index, index + 1);
    ListBox->SetItemIndex(index + 1);
    ListBox->Click();
}

void TZVFieldSelectionDialog::DeleteButtonClick(TObject*) {
    // KeyDown takes the key by reference and needs a variable.
    Word key = VK_DELETE;
    ListBox->KeyDown(key, {});
}

void TZVFieldSelectionDialog::FormKeyDown(TObject*, Word& key, TShiftState) {
    if (key != VK_INSERT) return;
    key = 0;
    InsertFields();
}

void TZVFieldSelectionDialog::InsertFields1Click(TObject*) { InsertFields(); }

// Turns a fresh instance into the picker. Its OnKeyDown is cleared because the Insert key would
// otherwise open a further copy from within the copy.
void TZVFieldSelectionDialog::MakeInsertCopy(TZVFieldSelectionDialog& copy) const {
    for (TBitBtn* button : {copy.UpButton, copy.DownButton, copy.InsertButton, copy.DeleteButton})
        button->SetVisible(false);
    copy.SetDataSet(FFieldSource);
    copy.OnKeyDown = {};
    // Without the designed position the form could be placed anew when shown, and the bounds set
    // next would be lost.
    copy.SetPosition(poDesigned);
    copy.SetBounds(Left() + 50, Top() + 50, copy.Width(), copy.Height() - 56);
    copy.SetCaption("Insert Fields");
    // Must come before InsertFields fills the list, since it marks several names as selected.
    copy.ListBox->SetMultiSelect(true);
}

std::vector<std::string> TZVFieldSelectionDialog::InsertableNames() const {
    TDataSet& data = *FFieldSource;
    // Closed datasets have no fields until they open.
    bool opened = false;
    if (data.FieldCount() == 0 && !data.Active()) {
        data.Open();
        opened = true;
    }
    // Closes the dataset in its destructor, so that an exception while the names are gathered does
    // not leave it open. A dataset that was open before stays open.
    struct TCloseAgain {
        TDataSet& Data;
        bool Opened;
        ~TCloseAgain() {
            if (Opened) Data.Close();
        }
    } closeAgain{data, opened};
    std::vector<std::string> names;
    for (TField* field : data.Fields()) {
        if (!AllowedFieldTypes.Empty() && !AllowedFieldTypes.Contains(field->DataType())) continue;
        if (ListBox->Items()->IndexOf(field->FieldName()) >= 0) continue;
        names.push_back(field->FieldName());
    }
    return names;
}

void TZVFieldSelectionDialog::InsertFields() {
    if (!FFieldSource) return;
    auto* copy = new TZVFieldSelectionDialog(nullptr);
    // Releases the copy on each way out, including the early returns and exceptions.
    struct TReleaseCopy {
        TZVFieldSelectionDialog* Form;
        ~TReleaseCopy() { Form->Release(); }
    } release{copy};
    MakeInsertCopy(*copy);
    for (const std::string& name : InsertableNames()) {
        int index = copy->ListBox->Items()->Add(name);
        copy->ListBox->SetSelected(index, true);
    }
    if (copy->ListBox->Items()->Count() == 0) {
        MessageDlg("No fields available for insertion", mtError, {mbOK}, 0);
        return;
    }
    if (copy->ShowModal() != mrOk || copy->ListBox->SelCount() == 0) return;
    // With nothing selected the index is -1 and insertion starts at 0, the top. With index 1
    // selected, two chosen names go to 2 and 3, as the position advances with each.
    int at = ListBox->ItemIndex() + 1;
    TStrings* offered = copy->ListBox->Items();
    for (int i = 0; i < offered->Count(); ++i)
        if (copy->ListBox->Selected(i)) ListBox->Items()->Insert(at++, offered->Strings(i));
    RefreshButtons();
}

} // namespace zorva
