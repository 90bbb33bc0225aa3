#pragma once
// TCustomListBox and TListBox: a scrolling list of strings, drawn by the list or by its
// owner (lbOwnerDrawFixed, lbOwnerDrawVariable), with one item selected or, with
// MultiSelect, many (ExtendedSelect: Ctrl+click toggles, Shift+click selects a range).
//
// Items are drawn through CN_DRAWITEM and measured through CN_MEASUREITEM, which call
// DrawItem and MeasureItem; a selection change by the user arrives as CN_COMMAND with
// LBN_SELCHANGE (OnClick), a double click as LBN_DBLCLK (OnDblClick).

#include <memory>
#include <string>
#include <vector>

#include "rtl/strings.h"
#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/ownerdraw.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

VCL_ENUM(TListBoxStyle, lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable)

// List box notifications (the high word of CN_COMMAND's WParam).
constexpr Word LBN_SELCHANGE = 1;
constexpr Word LBN_DBLCLK = 2;
constexpr Word LBN_SELCANCEL = 3;
constexpr Word LBN_SETFOCUS = 4;
constexpr Word LBN_KILLFOCUS = 5;

// Typing the first letters of an item finds it: letters typed within a second of each
// other make one prefix; the same letter again moves on to the next item with it.
class TTypeAhead {
public:
    static constexpr std::uint64_t Timeout = 1000;
    // The item to go to after `current` for the typed character, or -1.
    int Find(const TStrings& items, int current, char32_t ch);

private:
    std::u32string FPrefix;
    std::uint64_t FLast = 0;
};

class TCustomListBox : public TCustomControl {
    VCL_CLASS(TCustomListBox, TCustomControl)
public:
    explicit TCustomListBox(TComponent* owner);
    ~TCustomListBox() override;

    // ---- items ----
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* value) { FItems->Assign(value); }
    // Added items go in order (case ignored); switching on sorts the list.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    void Clear() { FItems->Clear(); }

    // ---- selection ----
    // The selected item (-1: none); with MultiSelect the item with the focus rectangle.
    Integer ItemIndex() const;
    void SetItemIndex(Integer value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    // With MultiSelect: a click selects one item, Ctrl toggles, Shift selects a range.
    // Without it, each click toggles an item.
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value) { FExtendedSelect = value; }
    // Raises EListError "List index out of bounds (n)" for an index outside the items.
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    // The number of selected items; -1 without MultiSelect, as the classic list answers.
    Integer SelCount() const;
    void ClearSelection();
    void SelectAll();
    void DeleteSelected();

    // ---- look and layout ----
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle value);
    // The height of an item: the font's line height for lbStandard; for the owner-drawn
    // styles the value set (16 unless changed).
    Integer ItemHeight() const;
    void SetItemHeight(Integer value);
    // The first item shown.
    Integer TopIndex() const { return FTopIndex; }
    void SetTopIndex(Integer value);
    // Columns > 0 shows the items in that many columns side by side, scrolling sideways.
    Integer Columns() const { return FColumns; }
    void SetColumns(Integer value);
    // The height snaps to whole items.
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value);
    // Tab stops every TabWidth dialog units (a quarter of the average character width);
    // 0: every 32.
    Integer TabWidth() const { return FTabWidth; }
    void SetTabWidth(Integer value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // The canvas owner-drawing handlers draw on (valid inside DrawItem).
    TCanvas* Canvas() const { return TCustomControl::Canvas(); }

    // The item at a client point; without `existing`, a point below the last item gives
    // Count. -1 where there is no item.
    Integer ItemAtPos(TPoint pos, bool existing) const;
    // An item's rectangle in client coordinates (empty when it is not in view).
    TRect ItemRect(Integer index) const;
    // Rows that fit the client area completely (at least 1).
    int VisibleRows() const;
    // The height of one item (measured for lbOwnerDrawVariable).
    Integer RowHeight(int index) const;
    // The frame's scroll bars.
    const TWindowScrollBars& ScrollBars() const { return FBars; }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    const TDrawItemEvent& GetOnDrawItem() const { return OnDrawItem; }
    void SetOnDrawItem(const TDrawItemEvent& e) { OnDrawItem = e; }
    const TMeasureItemEvent& GetOnMeasureItem() const { return OnMeasureItem; }
    void SetOnMeasureItem(const TMeasureItemEvent& e) { OnMeasureItem = e; }

    void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    // Draws an item on Canvas: OnDrawItem when set, else the text (the canvas has the
    // font and the item's background and text colours set).
    virtual void DrawItem(Integer index, TRect rect, TOwnerDrawState state);
    // The height of an item of lbOwnerDrawVariable: OnMeasureItem may change it.
    virtual void MeasureItem(Integer index, Integer& height);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void Loaded() override;
    // After every change of the items (added, deleted, replaced, cleared).
    virtual void ItemsChanged();
    // Sends LBN_ notifications to the list itself.
    void Notify(Word code);
    // The user moved the selection to `index` (keyboard, mouse): selects as the options
    // say and notifies. `shift` holds the modifiers of the action.
    virtual void UserSelect(int index, TShiftState shift, bool toggle);
    // Scrolls so that the item is in view.
    void MakeVisible(int index);
    // Measures every item again (lbOwnerDrawVariable).
    void RemeasureItems();
    // Whether items can be measured now (the classic list measures once it has a window).
    virtual bool CanMeasure() const { return HandleAllocated(); }
    void UpdateScrollBar();
    int CaretIndex() const { return FCaret; }
    void SetCaretIndex(int index);
    // Whether a mouse press is being followed.
    bool Tracking() const { return FTracking; }
    TWindowScrollBars& Bars() { return FBars; }

private:
    friend class TListBoxStrings;
    struct TItem {
        std::string Text;
        TObject* Object = nullptr;
        bool Selected = false;
        Integer Height = 0;
    };
    int InsertItem(int index, const std::string& text, TObject* object);
    void DeleteItem(int index);
    void ClearItems();
    int SortedPosition(const std::string& text) const;
    int RowsPerColumn() const;
    void SelectRange(int from, int to, bool keepOthers);
    void KeyMove(Word key, TShiftState shift);
    void DrawTabbedText(TCanvas& canvas, const std::string& text, Integer x, Integer y);
    void WMScroll(TMessage& m, bool vertical);

    std::unique_ptr<TStrings> FItems;
    std::vector<TItem> FList;
    bool FSorted = false;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    TListBoxStyle FStyle = lbStandard;
    Integer FItemHeight = 16;
    int FTopIndex = 0;
    int FCaret = -1;         // the focused item (the selected one without MultiSelect)
    int FAnchor = -1;        // where Shift ranges start
    Integer FColumns = 0;
    bool FIntegralHeight = false;
    Integer FTabWidth = 0;
    TBorderStyle FBorderStyle = bsSingle;
    bool FTracking = false;
    bool FTrackToggle = false;   // the press toggled the item (Ctrl with ExtendedSelect)
    TTypeAhead FTypeAhead;
    TWindowScrollBars FBars{*this};
    bool FUpdatingBars = false;
};

class TListBox : public TCustomListBox {
    VCL_CLASS(TListBox, TCustomListBox)
public:
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
    static void Publish(TPublisher<TListBox>& p);
};

} // namespace vcl
