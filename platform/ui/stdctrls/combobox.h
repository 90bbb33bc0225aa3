#pragma once
// TCustomComboBox and TComboBox: an edit field (or, for csDropDownList and the owner-drawn
// styles, a field showing the selected item) with a list that drops down in a popup
// window, or that shows below the field all the time (csSimple).
//
// The list opens with a click on the button, Alt+Down or F4; while it is open the arrows
// move through it, Enter or a click chooses and Escape (or a click elsewhere) cancels.
// What happens arrives at the combo box as CN_COMMAND with the classic CBN_ codes in the
// high word of WParam, in this order:
//   opening:   CBN_DROPDOWN (OnDropDown), then the list shows;
//   choosing:  the list hides, CBN_SELENDOK, CBN_SELCHANGE (when the item changed:
//              OnClick, then OnSelect, or OnChange without OnSelect), CBN_CLOSEUP (OnCloseUp);
//   cancelling: the list hides, CBN_SELENDCANCEL, CBN_CLOSEUP;
//   typing in the field: CBN_EDITUPDATE, CBN_EDITCHANGE (OnChange);
//   the arrows on a closed box and clicks in a csSimple list: CBN_SELCHANGE.
// Items are drawn through CN_DRAWITEM (DrawItem) and measured through CN_MEASUREITEM
// (MeasureItem) at the combo box, the field with odComboBoxEdit.

#include <memory>

#include "rtl/strings.h"
#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/editcore.h"
#include "ui/stdctrls/listbox.h"
#include "ui/stdctrls/ownerdraw.h"

namespace vcl {

VCL_ENUM(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

// Combo box notifications (the high word of CN_COMMAND's WParam).
constexpr Word CBN_SELCHANGE = 1;
constexpr Word CBN_DBLCLK = 2;
constexpr Word CBN_SETFOCUS = 3;
constexpr Word CBN_KILLFOCUS = 4;
constexpr Word CBN_EDITCHANGE = 5;
constexpr Word CBN_EDITUPDATE = 6;
constexpr Word CBN_DROPDOWN = 7;
constexpr Word CBN_CLOSEUP = 8;
constexpr Word CBN_SELENDOK = 9;
constexpr Word CBN_SELENDCANCEL = 10;

class TCustomComboBox;

// The list of a combo box: a popup window for the drop-down styles, a child below the
// field for csSimple. It draws and measures its items through the combo box.
class TComboListBox : public TCustomListBox {
    VCL_CLASS(TComboListBox, TCustomListBox)
public:
    TComboListBox(TComponent* owner, TCustomComboBox* combo, bool popup);

    bool Popup() const { return FPopup; }
    bool IsOpen() const { return FOpen; }
    // Shows the popup list at `bounds` (screen) holding the mouse; `pressed` when the
    // button that opened it is still down (releasing over an item chooses it).
    void Open(const TRect& bounds, bool pressed);
    void CloseList();
    bool CanFocus() const override { return false; }
    // Measures the items again (the combo box got its window or changed its style).
    void Remeasure() { RemeasureItems(); }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void ItemsChanged() override;
    // Items are measured once the combo box has its window.
    bool CanMeasure() const override;

private:
    TCustomComboBox* FCombo;
    bool FPopup;
    bool FOpen = false;
    bool FPressedOpen = false;   // the press that opened the list is still down
};

class TCustomComboBox : public TCustomControl {
    VCL_CLASS(TCustomComboBox, TCustomControl)
public:
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    // ---- items and selection ----
    TStrings* Items() const { return FList->Items(); }
    void SetItems(TStrings* value) { FList->Items()->Assign(value); }
    // The chosen item, or -1. Setting it shows the item's text and notifies nothing.
    Integer ItemIndex() const;
    void SetItemIndex(Integer value);
    bool Sorted() const { return FList->Sorted(); }
    void SetSorted(bool value) { FList->SetSorted(value); }
    void Clear();

    // ---- look ----
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle value);
    // Rows the drop-down list shows at most.
    Integer DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(Integer value) { FDropDownCount = value < 1 ? 1 : value; }
    // The height of list items: the font's line height, or for the owner-drawn styles
    // the value set (16 unless changed), which is also the field's height.
    Integer ItemHeight() const;
    void SetItemHeight(Integer value);
    TCanvas* Canvas() const { return TCustomControl::Canvas(); }

    // ---- the list ----
    bool DroppedDown() const;
    // Opens or closes the list (closing from code cancels).
    void SetDroppedDown(bool value);
    // The list window (a popup for the drop-down styles).
    TComboListBox* ListBox() const { return FList; }

    // ---- the field's text (csDropDown and csSimple) ----
    Integer MaxLength() const { return FEdit.MaxLength(); }
    void SetMaxLength(Integer value) { FEdit.SetMaxLength(value); }
    TEditCharCase CharCase() const { return FEdit.CharCase(); }
    void SetCharCase(TEditCharCase value) { FEdit.SetCharCase(value); }
    Integer SelStart() const { return FEdit.SelStart(); }
    void SetSelStart(Integer value) { FEdit.SetSelStart(value); }
    Integer SelLength() const { return FEdit.SelLength(); }
    void SetSelLength(Integer value) { FEdit.SetSelLength(value); }
    std::string SelText() const { return FEdit.SelText(); }
    void SetSelText(const std::string& value) { FEdit.SetSelText(value); }
    void SelectAll() { FEdit.SelectAll(); }

    // ---- events ----
    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }
    const TNotifyEvent& GetOnSelect() const { return OnSelect; }
    void SetOnSelect(const TNotifyEvent& e) { OnSelect = e; }
    const TNotifyEvent& GetOnDropDown() const { return OnDropDown; }
    void SetOnDropDown(const TNotifyEvent& e) { OnDropDown = e; }
    const TNotifyEvent& GetOnCloseUp() const { return OnCloseUp; }
    void SetOnCloseUp(const TNotifyEvent& e) { OnCloseUp = e; }
    const TDrawItemEvent& GetOnDrawItem() const { return OnDrawItem; }
    void SetOnDrawItem(const TDrawItemEvent& e) { OnDrawItem = e; }
    const TMeasureItemEvent& GetOnMeasureItem() const { return OnMeasureItem; }
    void SetOnMeasureItem(const TMeasureItemEvent& e) { OnMeasureItem = e; }

    void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    // CBN_EDITCHANGE, and CBN_SELCHANGE without OnSelect: fires OnChange.
    virtual void Change();
    // CBN_SELCHANGE: fires OnSelect, or Change without it.
    virtual void Select();
    // CBN_DROPDOWN: fires OnDropDown.
    virtual void DropDown();
    // CBN_CLOSEUP: fires OnCloseUp.
    virtual void CloseUp();
    // Draws an item (or the field with odComboBoxEdit) on Canvas: OnDrawItem when set,
    // else the item's text.
    virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
    // The height of an item of csOwnerDrawVariable: OnMeasureItem may change it.
    virtual void MeasureItem(Integer index, Integer& height);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void Loaded() override;
    // Sends a CBN_ notification to the combo box itself.
    void Notify(Word code);

private:
    friend class TComboListBox;
    bool HasEdit() const { return FStyle == csDropDown || FStyle == csSimple; }
    bool OwnerDrawn() const { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
    Integer FieldHeight() const;
    TRect FieldRect() const;
    TRect ButtonRect() const;
    void MakeList();
    void LayoutParts();
    void OpenList(bool pressed);
    void CloseList(bool accept);
    void UserSelect(int index);
    void SetFieldText(const std::string& text);
    void ListItemsChanged();
    void SimpleListChanged();
    void MoveHighlight(Word key);
    bool KeyDownClosed(Word key, TShiftState shift);

    TComboBoxStyle FStyle = csDropDown;
    TComboListBox* FList = nullptr;
    TEditCore FEdit{*this};
    Integer FDropDownCount = 8;
    Integer FItemHeight = 16;
    int FSavedIndex = -1;        // the chosen item while the list is open
    bool FSettingText = false;   // the field's text changes from the program
    bool FButtonDown = false;
    TTypeAhead FTypeAhead;
};

class TComboBox : public TCustomComboBox {
    VCL_CLASS(TComboBox, TCustomComboBox)
public:
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
    static void Publish(TPublisher<TComboBox>& p);
};

} // namespace vcl
