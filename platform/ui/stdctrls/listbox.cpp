/*
 * Runs a list box in its own code: the items sit in a vector, and layout, selection, scrolling and
 * painting are worked out from it. Callers change the items through a string-list adapter that
 * checks indexes and passes the work on to the control. Mouse selection, caret keys and type-ahead
 * meet in one routine that changes the selection, scrolls to the item and reports it through a
 * command message to the control itself; setting the selection by property reports nothing.
 * Painting likewise sends the control a draw message for each row shown. The top index, caret and
 * anchor are indexes into the vector, so changes to the items have to adjust them.
 */
#include "ui/stdctrls/listbox.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "rtl/clock.h"
#include "ui/controls/publish.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/look.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

namespace {

// Compares without regard to case for a to z only; other bytes compare by unsigned value, so
// characters outside ASCII come after the ASCII ones. "abc" against "ABD" is decided at the third
// byte, 67 against 68, and gives -1. When one text begins with the other, the shorter comes first.
int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

// ---- type-ahead ----

int TTypeAhead::Find(const TStrings& items, int current, char32_t ch) {
    std::uint64_t now = GetTickCount();
    // A pause longer than Timeout starts a new prefix. Each key restarts the clock, so the limit
    // is on the gap between two keys and not on the whole word.
    if (now - FLast > Timeout) FPrefix.clear();
    FLast = now;
    char32_t lower = CharLower(ch);
    // The same letter over and over walks through the items with that letter.
    bool repeat = !FPrefix.empty() && std::all_of(FPrefix.begin(), FPrefix.end(), [&](char32_t c) { return c == lower; });
    // The letter is kept even if nothing matches, so after a wrong letter the searches go on
    // failing until the pause has cleared the prefix.
    FPrefix += lower;
    int count = items.Count();
    if (count == 0) return -1;
    // Both sides are compared as lower-case characters, not as UTF-8 bytes. A text shorter than
    // the prefix doesn't match.
    auto matches = [&](int i, const std::u32string& prefix) {
        std::u32string text = CharsLower(Utf8ToChars(items.Strings(i)));
        return text.compare(0, prefix.size(), prefix) == 0;
    };
    if (FPrefix.size() > 1 && !repeat) {
        // A longer prefix may still fit the current item.
        for (int k = 0; k < count; ++k) {
            // Starts at the current item itself and wraps round: with 5 items and current 3 the
            // order is 3, 4, 0, 1, 2. Without a current item it starts at 0.
            int i = (std::max(current, 0) + k) % count;
            if (matches(i, FPrefix)) return i;
        }
        return -1;
    }
    std::u32string one(1, lower);
    // A single or repeated letter starts after the current item and tries that one last: with 5
    // items and current 3 the order is 4, 0, 1, 2, 3. So pressing the letter again moves on, and a
    // sole match is found again.
    for (int k = 1; k <= count; ++k) {
        int i = (current + k + count) % count;
        if (current < 0) i = (k - 1) % count;
        if (matches(i, one)) return i;
    }
    return -1;
}

// ---- the strings ----

class TListBoxStrings : public TStrings {
public:
    // The adapter keeps no items itself; it works on the vector of the list that created it.
    explicit TListBoxStrings(TCustomListBox& list) : FList(list) {}

    int Add(const std::string& s) override { return AddObject(s, nullptr); }
    int AddObject(const std::string& s, TObject* object) override {
        // In a sorted list the text decides the place, so the returned index need not be the last
        // one.
        int index = FList.FSorted ? FList.SortedPosition(s) : Count();
        return FList.InsertItem(index, s, object);
    }
    void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const std::string& s, TObject* object) override {
        // Count() itself is a valid place and appends. The index is used as given, whatever
        // FSorted says.
        if (index < 0 || index > Count()) ListIndexError(index);
        FList.InsertItem(index, s, object);
    }
    void Delete(int index) override {
        // DeleteItem erases without a check of its own, so the range has to be tested here.
        if (index < 0 || index >= Count()) ListIndexError(index);
        FList.DeleteItem(index);
    }
    void Clear() override { FList.ClearItems(); }

protected:
    std::string Get(int index) const override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        return FList.FList[static_cast<size_t>(index)].Text;
    }
    int GetCount() const override { return static_cast<int>(FList.FList.size()); }
    TObject* GetObject(int index) const override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        return FList.FList[static_cast<size_t>(index)].Object;
    }
    void PutObject(int index, TObject* object) override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        FList.FList[static_cast<size_t>(index)].Object = object;
    }
    void Put(int index, const std::string& s) override {
        if (index < 0 || index >= Count()) ListIndexError(index);
        // Replacing keeps the item's place, selection and object, as the classic list does.
        FList.FList[static_cast<size_t>(index)].Text = s;
        FList.Invalidate();
        FList.ItemsChanged();
    }

private:
    TCustomListBox& FList;
};

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* owner)
    : TCustomControl(owner), FItems(std::make_unique<TListBoxStrings>(*this)) {
    // csClickEvents is not in the set: Click() is called from the LBN_SELCHANGE branch of
    // Dispatch, so it follows a selection and not the bare mouse press.
    FControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
}

TCustomListBox::~TCustomListBox() = default;

// ---- items ----

int TCustomListBox::SortedPosition(const std::string& text) const {
    // Halving search, so the items must already be in CompareText order. Equal texts go behind the
    // ones already there: "b" among A, B, C gets index 2.
    auto it = std::upper_bound(FList.begin(), FList.end(), text,
                               [](const std::string& t, const TItem& item) { return CompareText(t, item.Text) < 0; });
    return static_cast<int>(it - FList.begin());
}

// Relies on the caller for an index from 0 to the count. The item gets the common height first,
// which stands unless the owner measures it.
int TCustomListBox::InsertItem(int index, const std::string& text, TObject* object) {
    TItem item;
    item.Text = text;
    item.Object = object;
    item.Height = FItemHeight;
    FList.insert(FList.begin() + index, item);
    // Caret and anchor follow their items: with the caret at 3, an insertion at 1 makes it 4. The
    // value -1 is below any valid index and stays.
    if (FCaret >= index) ++FCaret;
    if (FAnchor >= index) ++FAnchor;
    // The item is already in the vector when the measure message goes out, so a handler can look
    // it up by index. The answer comes back in itemHeight.
    if (FStyle == lbOwnerDrawVariable && CanMeasure()) {
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, 0, static_cast<UINT>(index), static_cast<UINT>(ClientWidth()),
                              static_cast<UINT>(FItemHeight), reinterpret_cast<std::uintptr_t>(object)};
        Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        FList[static_cast<size_t>(index)].Height = static_cast<Integer>(mis.itemHeight);
    }
    UpdateScrollBar();
    Invalidate();
    ItemsChanged();
    return index;
}

void TCustomListBox::DeleteItem(int index) {
    FList.erase(FList.begin() + index);
    int count = static_cast<int>(FList.size());
    // With multiple selection the focus passes to the item that takes the deleted one's place, or
    // to the new last one: deleting 4 of 5 items' indexes 0 to 4 leaves the caret at 3. With
    // single selection the caret goes, as the selected item did.
    if (FCaret == index) FCaret = FMultiSelect && count > 0 ? std::min(index, count - 1) : -1;
    else if (FCaret > index) --FCaret;
    if (FAnchor == index) FAnchor = -1;
    else if (FAnchor > index) --FAnchor;
    // Setting the same value again clamps it to the shorter list. It returns early if the value
    // still fits, which is why the scroll bar is updated separately.
    SetTopIndex(FTopIndex);
    UpdateScrollBar();
    Invalidate();
    ItemsChanged();
}

void TCustomListBox::ClearItems() {
    FList.clear();
    FCaret = FAnchor = -1;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
    ItemsChanged();
}

// Does nothing here; it is called as the last step after items were inserted, deleted, cleared,
// replaced or sorted.
void TCustomListBox::ItemsChanged() {}

void TCustomListBox::SetSorted(bool value) {
    if (FSorted == value) return;
    FSorted = value;
    // Switching sorting off leaves the items in their present order.
    if (!value) return;
    bool hasCaret = FCaret >= 0 && FCaret < static_cast<int>(FList.size());
    // Sorts positions instead of items, so that the caret can be traced to its new place. For C,
    // A, B with the caret at 0 the order becomes 1, 2, 0 and the caret 2. The stable sort keeps
    // equal texts in their earlier order, and the selected flags travel with the items.
    std::vector<size_t> order(FList.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareText(FList[a].Text, FList[b].Text) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FList.size());
    int caret = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        if (hasCaret && static_cast<int>(order[k]) == FCaret) caret = static_cast<int>(k);
        sorted.push_back(FList[order[k]]);
    }
    FList = std::move(sorted);
    FCaret = caret;
    FAnchor = caret;
    Invalidate();
    ItemsChanged();
}

// ---- selection ----

Integer TCustomListBox::ItemIndex() const {
    // With multiple selection this is the item with the focus, selected or not. With single
    // selection the caret counts only if its item is selected.
    if (FMultiSelect) return FCaret;
    if (FCaret >= 0 && FCaret < static_cast<int>(FList.size()) && FList[static_cast<size_t>(FCaret)].Selected) return FCaret;
    return -1;
}

void TCustomListBox::SetItemIndex(Integer value) {
    int count = static_cast<int>(FList.size());
    if (FMultiSelect) {
        // Only the focus moves here; the selected flags stay as they are. An index out of range
        // clears the caret.
        SetCaretIndex(value >= 0 && value < count ? value : -1);
        return;
    }
    for (TItem& item : FList) item.Selected = false;
    if (value < 0 || value >= count) {
        FCaret = -1;
    } else {
        FCaret = FAnchor = value;
        FList[static_cast<size_t>(value)].Selected = true;
        MakeVisible(value);
    }
    Invalidate();
}

// Takes -1 or a valid index; the range is not tested here.
void TCustomListBox::SetCaretIndex(int index) {
    FCaret = index;
    if (index >= 0) MakeVisible(index);
    Invalidate();
}

// Switching it on keeps the selection as it is.
void TCustomListBox::SetMultiSelect(bool value) {
    if (FMultiSelect == value) return;
    FMultiSelect = value;
    if (!value) {
        // One selection at most: the item with the focus keeps it.
        for (size_t i = 0; i < FList.size(); ++i) FList[i].Selected = static_cast<int>(i) == FCaret && FList[i].Selected;
    }
    Invalidate();
}

bool TCustomListBox::Selected(int index) const {
    if (index < 0 || index >= static_cast<int>(FList.size()))
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FList[static_cast<size_t>(index)].Selected;
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= static_cast<int>(FList.size()))
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // With multiple selection just the flag changes, without moving the caret or scrolling. With
    // single selection the work goes through SetItemIndex, which unselects the other items;
    // unselecting an item that isn't selected has no effect.
    if (FMultiSelect) {
        FList[static_cast<size_t>(index)].Selected = value;
        Invalidate();
        return;
    }
    if (value) SetItemIndex(index);
    else if (ItemIndex() == index) SetItemIndex(-1);
}

Integer TCustomListBox::SelCount() const {
    // -1 says that counting doesn't apply to single selection, even when an item is selected.
    if (!FMultiSelect) return -1;
    return static_cast<Integer>(std::count_if(FList.begin(), FList.end(), [](const TItem& i) { return i.Selected; }));
}

void TCustomListBox::ClearSelection() {
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (TItem& item : FList) item.Selected = false;
    Invalidate();
}

void TCustomListBox::SelectAll() {
    if (!FMultiSelect) return;
    for (TItem& item : FList) item.Selected = true;
    Invalidate();
}

void TCustomListBox::DeleteSelected() {
    // Runs from the end because a deletion shifts the items behind it. With 1 and 3 selected, 3
    // goes first and 1 is still the right index.
    for (int i = static_cast<int>(FList.size()) - 1; i >= 0; --i)
        if (FList[static_cast<size_t>(i)].Selected) FItems->Delete(i);
}

void TCustomListBox::SelectRange(int from, int to, bool keepOthers) {
    if (!keepOthers)
        for (TItem& item : FList) item.Selected = false;
    // Without an anchor the range shrinks to the one item. The ends may come in either order: 5 to
    // 2 selects 2 to 5. Both must lie inside the list.
    if (from < 0) from = to;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) FList[static_cast<size_t>(i)].Selected = true;
}

// Applies one user action by the rules of the selection mode. `click` is true for a mouse press or
// the space bar and false for a mere move, which in the toggling modes shifts the focus without
// touching the selection.
void TCustomListBox::UserSelect(int index, TShiftState shift, bool click) {
    if (index < 0 || index >= static_cast<int>(FList.size())) return;
    bool shiftKey = shift.Contains(ssShift), ctrl = shift.Contains(ssCtrl);
    if (!FMultiSelect) {
        for (TItem& item : FList) item.Selected = false;
        FList[static_cast<size_t>(index)].Selected = true;
        FCaret = FAnchor = index;
    } else if (!FExtendedSelect) {
        if (click) FList[static_cast<size_t>(index)].Selected = !FList[static_cast<size_t>(index)].Selected;
        FCaret = index;
    } else if (shiftKey) {
        // The anchor stays, so further Shift actions stretch or shrink the same range: from anchor
        // 2, going to 5 selects 2 to 5, then going to 3 leaves 2 to 3. Ctrl keeps the items
        // outside the range.
        SelectRange(FAnchor, index, ctrl);
        FCaret = index;
    } else if (ctrl) {
        if (click) {
            // A Ctrl click toggles the item and makes it the start of the next Shift range.
            FList[static_cast<size_t>(index)].Selected = !FList[static_cast<size_t>(index)].Selected;
            FAnchor = index;
        }
        FCaret = index;
    } else {
        SelectRange(index, index, false);
        FCaret = FAnchor = index;
    }
    MakeVisible(index);
    Invalidate();
    // Comes last because it leads to Click(), where a handler may change or even free the list;
    // nothing here uses the object afterwards.
    Notify(LBN_SELCHANGE);
}

// ---- layout ----

Integer TCustomListBox::ItemHeight() const {
    // The standard style takes the row height from the font and ignores FItemHeight. The minimum
    // of 1 protects the divisions by this height elsewhere.
    if (FStyle == lbStandard) return std::max<Integer>(1, GetTextMetrics(*Font()).tmHeight);
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(Integer value) {
    if (value <= 0 || FItemHeight == value) return;
    FItemHeight = value;
    // With variable heights the items keep what was measured for them; the new value serves as the
    // starting height at the next measuring.
    if (FStyle != lbOwnerDrawVariable)
        for (TItem& item : FList) item.Height = value;
    // Passing the present bounds again lets SetBounds round the height to the new row height.
    SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    // Heights have to be right before the bounds and the scroll bar are worked out from them.
    RemeasureItems();
    SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::RemeasureItems() {
    for (size_t i = 0; i < FList.size(); ++i) {
        FList[i].Height = FItemHeight;
        // Items that can't be measured now keep the common height until a later measuring, such as
        // the one in CreateWnd.
        if (FStyle != lbOwnerDrawVariable || !CanMeasure()) continue;
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, 0, static_cast<UINT>(i), static_cast<UINT>(ClientWidth()),
                              static_cast<UINT>(FItemHeight), reinterpret_cast<std::uintptr_t>(FList[i].Object)};
        Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        FList[i].Height = static_cast<Integer>(mis.itemHeight);
    }
}

// Individual heights count only in the variable style, again with a minimum of 1.
Integer TCustomListBox::RowHeight(int index) const {
    if (FStyle == lbOwnerDrawVariable && index >= 0 && index < static_cast<int>(FList.size()))
        return std::max<Integer>(1, FList[static_cast<size_t>(index)].Height);
    return ItemHeight();
}

// Only whole rows count: a client height of 100 with rows of 16 gives 6. The minimum of 1 keeps
// the column arithmetic from dividing by zero.
int TCustomListBox::RowsPerColumn() const { return std::max<int>(1, ClientHeight() / ItemHeight()); }

int TCustomListBox::VisibleRows() const {
    if (FColumns > 0) return RowsPerColumn() * FColumns;
    if (FStyle != lbOwnerDrawVariable) return std::max<int>(1, ClientHeight() / ItemHeight());
    // Variable rows are added up from the top index, so the result changes with scrolling and near
    // the end covers only the items left.
    int rows = 0;
    Integer y = 0;
    for (int i = FTopIndex; i < static_cast<int>(FList.size()); ++i) {
        y += RowHeight(i);
        if (y > ClientHeight()) break;
        ++rows;
    }
    return std::max(1, rows);
}

TRect TCustomListBox::ItemRect(Integer index) const {
    // An empty rectangle stands for an item that is above the top, out of the list or beyond the
    // visible area.
    if (index < FTopIndex || index >= static_cast<Integer>(FList.size())) return {};
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        Integer width = ClientWidth() / FColumns;
        // Columns fill from top to bottom. With 6 rows and top index 6, item 14 has offset 8,
        // which is column 1, row 2.
        int offset = index - FTopIndex;
        int column = offset / rows, row = offset % rows;
        // One column beyond the last is let through, because the rounded width can leave a strip:
        // 100 pixels in 3 columns give 33 each, and column 3 starts at 99.
        if (column > FColumns) return {};
        Integer h = ItemHeight();
        return {column * width, row * h, (column + 1) * width, (row + 1) * h};
    }
    Integer y = 0;
    for (int i = FTopIndex; i < index; ++i) {
        y += RowHeight(i);
        if (y >= ClientHeight()) return {};
    }
    // A row cut off by the lower edge is returned at its full height.
    return {0, y, ClientWidth(), y + RowHeight(index)};
}

// A point outside the client area gives -1. For empty space inside it, `existing` chooses between
// -1 and the item count, the place where a new item would go.
Integer TCustomListBox::ItemAtPos(TPoint pos, bool existing) const {
    if (!ClientRect().Contains(pos)) return -1;
    int count = static_cast<int>(FList.size());
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        Integer width = std::max<Integer>(1, ClientWidth() / FColumns);
        int row = pos.Y / ItemHeight();
        // With 6 rows of height 16, columns 50 wide and top index 6, the point (60, 40) is in
        // column 1, row 2: 6 + 6 + 2 = 14.
        int index = FTopIndex + (pos.X / width) * rows + row;
        // The strip below the last whole row belongs to no item, though its computed index would
        // fall into the next column.
        if (row < rows && index < count) return index;
        return existing ? -1 : count;
    }
    Integer y = 0;
    for (int i = FTopIndex; i < count; ++i) {
        Integer h = RowHeight(i);
        if (pos.Y >= y && pos.Y < y + h) return i;
        y += h;
    }
    return existing ? -1 : count;
}

void TCustomListBox::SetTopIndex(Integer value) {
    int count = static_cast<int>(FList.size());
    int top = value;
    if (FColumns > 0) {
        int rows = RowsPerColumn();
        // Rounded up: 14 items in 6 rows need 3 columns. With 2 columns in view the first can be
        // at most column 1, so the top index is at most 6 and is always a multiple of the rows.
        int columns = (count + rows - 1) / rows;
        top = std::clamp(top / rows, 0, std::max(0, columns - FColumns)) * rows;
    } else if (FStyle == lbOwnerDrawVariable) {
        // The last item may sit at the bottom, no further.
        int last = count;
        // Adds rows from the end upwards as long as they fit. Heights 20, 30, 40 in a client
        // height of 75 take 40 and 30, so the top may go to index 1 at most.
        Integer y = 0;
        while (last > 0 && y + RowHeight(last - 1) <= ClientHeight()) y += RowHeight(--last);
        top = std::clamp(top, 0, std::max(0, last));
    } else {
        // The last page stays full: 20 items with 6 rows in view allow a top index up to 14. A
        // short list stays at 0.
        top = std::clamp(top, 0, std::max(0, count - std::max(1, ClientHeight() / ItemHeight())));
    }
    if (top == FTopIndex) return;
    FTopIndex = top;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::MakeVisible(int index) {
    if (index < 0 || index >= static_cast<int>(FList.size())) return;
    if (FColumns > 0) {
        // Scrolls by whole columns, just far enough. With 6 rows, 2 columns and top 0, item 14
        // lies in column 2, so the top becomes (2 - 2 + 1) * 6 = 6.
        int rows = RowsPerColumn();
        if (index < FTopIndex) SetTopIndex((index / rows) * rows);
        else if (index >= FTopIndex + rows * FColumns) SetTopIndex((index / rows - FColumns + 1) * rows);
        return;
    }
    if (index < FTopIndex) {
        SetTopIndex(index);
        return;
    }
    int top = FTopIndex;
    // Height from row t down to the item's lower edge. The top moves down row by row until this
    // fits, and stops at the item itself if that alone is higher than the client area.
    auto bottomOf = [&](int t) {
        Integer y = 0;
        for (int i = t; i <= index; ++i) y += RowHeight(i);
        return y;
    };
    while (top < index && bottomOf(top) > ClientHeight()) ++top;
    SetTopIndex(top);
}

void TCustomListBox::SetColumns(Integer value) {
    // 0 means one column with vertical scrolling. The top index restarts at 0, since the old one
    // need not begin a column in the new layout.
    value = std::max<Integer>(0, value);
    if (FColumns == value) return;
    FColumns = value;
    FTopIndex = 0;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::SetIntegralHeight(bool value) {
    if (FIntegralHeight == value) return;
    FIntegralHeight = value;
    SetBounds(Left(), Top(), Width(), Height());
}

void TCustomListBox::SetTabWidth(Integer value) {
    value = std::max<Integer>(0, value);
    if (FTabWidth == value) return;
    FTabWidth = value;
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border comes from style bits in CreateParams, so it takes a new window to show.
    RecreateWnd();
}

void TCustomListBox::SetBounds(Integer left, Integer top, Integer width, Integer height) {
    // Rounds the height down to whole rows, but at least one: height 97 with a frame of 4 and rows
    // of 16 gives 5 rows and 84. Passing 84 again gives 84, so callers can repeat the present
    // bounds. Variable rows, several columns and loading are left out.
    if (FIntegralHeight && FStyle != lbOwnerDrawVariable && FColumns == 0 && !IsLoading()) {
        TCreateParams params;
        CreateParams(params);
        TRect insets = FrameInsets(params.Style, params.ExStyle);
        Integer frame = insets.Top + insets.Bottom;
        Integer h = ItemHeight();
        Integer rows = std::max<Integer>(1, (height - frame) / h);
        height = rows * h + frame;
    }
    TCustomControl::SetBounds(left, top, width, height);
}

void TCustomListBox::UpdateScrollBar() {
    // Showing or hiding a bar changes the client size, and the resulting WM_SIZE calls this again;
    // the flag ends that loop.
    if (FUpdatingBars) return;
    FUpdatingBars = true;
    int count = static_cast<int>(FList.size());
    if (FColumns > 0) {
        FBars.SetVisible(true, false);
        // The bar takes height from the rows: decide with the rows it leaves.
        auto columnsNeeded = [&] {
            int rows = RowsPerColumn();
            return (count + rows - 1) / rows;
        };
        // A bar already showing is hidden first, so that the need is judged by the full height.
        // Otherwise a bar could keep itself in place by the rows it takes away.
        if (!FBars.Visible(false) && columnsNeeded() > FColumns) FBars.SetVisible(false, true);
        else if (FBars.Visible(false)) {
            FBars.SetVisible(false, false);
            if (columnsNeeded() > FColumns) FBars.SetVisible(false, true);
        }
        int rows = RowsPerColumn();
        int columns = columnsNeeded();
        // The number of rows may have changed, so the top goes back to the start of its column: 12
        // with 5 rows becomes 10.
        FTopIndex = (FTopIndex / rows) * rows;
        // This bar counts columns, not items; WMScroll multiplies by the rows to get back to an
        // index.
        FBars.SetValues(false, {0, std::max(0, columns - 1), static_cast<Integer>(FColumns), FTopIndex / rows});
    } else {
        FBars.SetVisible(false, false);
        Integer total = 0;
        for (int i = 0; i < count; ++i) total += RowHeight(i);
        // Whether the bar shows is decided in pixels over all rows, while its range and position
        // count items.
        FBars.SetVisible(true, total > ClientHeight());
        FBars.SetValues(true, {0, std::max(0, count - 1), VisibleRows(), FTopIndex});
    }
    FUpdatingBars = false;
}

// ---- drawing ----

void TCustomListBox::DrawTabbedText(TCanvas& c, const std::string& text, Integer x, Integer y) {
    Integer avg = std::max<Integer>(1, GetTextMetrics(*Font()).tmAveCharWidth);
    // Without a tab width the stops are 32 quarters of the average character width, that is 8
    // characters: with an average of 6, every 48 pixels.
    Integer stop = std::max<Integer>(1, MulDiv(FTabWidth > 0 ? FTabWidth : 32, avg, 4));
    Integer pos = 0;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        std::string run = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!run.empty()) c.TextOut(x + pos, y, run);
        if (tab == std::string::npos) break;
        pos += TextExtentOf(*c.Font(), run).cx;
        // Goes to the next stop strictly to the right: with stops of 48, both 48 and 50 lead to
        // 96, so a tab always leaves a gap.
        pos = (pos / stop + 1) * stop;
        start = tab + 1;
    }
}

void TCustomListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
    // A handler replaces the drawing here entirely; the colours were already set on the canvas by
    // the CN_DRAWITEM branch.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    TCanvas* c = Canvas();
    c->FillRect(rect);
    if (index < 0 || index >= static_cast<Integer>(FList.size())) return;
    // A selected item keeps its highlight text colour even when the list is disabled.
    if (state.Contains(odDisabled) && !state.Contains(odSelected)) c->Font()->SetColor(clGrayText);
    // A fixed sample is measured instead of the item's text, so texts with and without descenders
    // sit at the same height in their rows.
    Integer textHeight = TextExtentOf(*c->Font(), "Wg").cy;
    c->Brush()->SetStyle(bsClear);
    DrawTabbedText(*c, FList[static_cast<size_t>(index)].Text, rect.Left + 2, rect.Top + (rect.Height() - textHeight) / 2);
    c->Brush()->SetStyle(bsSolid);
}

// `height` comes in with the common item height, for the handler to change.
void TCustomListBox::MeasureItem(Integer index, Integer& height) { OnMeasureItem(this, index, height); }

void TCustomListBox::Paint() {
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->FillSolidRect(client, Color());
    int count = static_cast<int>(FList.size());
    bool focused = Focused();
    if (count == 0) {
        // An empty list with the focus shows where the first item would be.
        if (focused) theme::DrawFocusRect(*c, {0, 0, client.Right, ItemHeight()});
        return;
    }
    for (int i = FTopIndex; i < count; ++i) {
        TRect r = ItemRect(i);
        // In one column the first row below the edge ends the loop. In several columns an empty
        // rectangle ends it, while items of a column past the right edge are skipped.
        if (r.IsEmpty() || r.Top >= client.Bottom || r.Left >= client.Right) {
            if (FColumns > 0 && r.IsEmpty()) break;
            if (FColumns == 0) break;
            continue;
        }
        const TItem& item = FList[static_cast<size_t>(i)];
        UINT state = 0;
        if (item.Selected) state |= ODS_SELECTED;
        if (focused && i == FCaret) state |= ODS_FOCUS;
        // Takes in disabled parents, not just the list's own setting.
        if (!IsEnabledInTree()) state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{ODT_LISTBOX, 0, static_cast<UINT>(i), ODA_DRAWENTIRE, state, Handle(), c->Handle(), r,
                           reinterpret_cast<std::uintptr_t>(item.Object)};
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    }
}

// ---- messages ----

void TCustomListBox::Notify(Word code) { Perform(CN_COMMAND, MAKEWPARAM(0, code), 0); }

void TCustomListBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
    // The bars are part of the window's styles, so a window made anew keeps the bars it had.
    params.Style |= FBars.Styles();
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // A new window measures its items, as the classic list does when it fills its window.
    RemeasureItems();
    UpdateScrollBar();
}

void TCustomListBox::Loaded() {
    TCustomControl::Loaded();
    // SetBounds leaves the height unrounded during loading; repeating the bounds now applies
    // IntegralHeight.
    SetBounds(Left(), Top(), Width(), Height());
    UpdateScrollBar();
}

void TCustomListBox::WMScroll(TMessage& m, bool vertical) {
    TWMScroll scroll(m);
    // A page is one row less than what is in view, so that one row stays as a link between pages.
    int step = 1, page = std::max(1, VisibleRows() - 1);
    if (!vertical) {
        if (FColumns == 0) return;
        // Sideways scrolling moves by whole columns, so the step is a column's number of items.
        step = RowsPerColumn();
        page = step * std::max<Integer>(1, FColumns);
    }
    int top = FTopIndex;
    switch (scroll.ScrollCode()) {
    case SB_LINEUP: top -= step; break;
    case SB_LINEDOWN: top += step; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    // The horizontal bar reports a column, which times the rows gives the item index.
    case SB_THUMBPOSITION: top = FBars.TrackPos(vertical) * (vertical ? 1 : step); break;
    case SB_TOP: top = 0; break;
    // Beyond the last valid top on purpose; SetTopIndex clamps it.
    case SB_BOTTOM: top = static_cast<int>(FList.size()); break;
    default: return;
    }
    SetTopIndex(top);
}

void TCustomListBox::KeyMove(Word key, TShiftState shift) {
    int count = static_cast<int>(FList.size());
    if (count == 0) return;
    int caret = FCaret < 0 ? 0 : FCaret;
    int page = std::max(1, VisibleRows() - 1);
    // In a single column left and right move by one item; in several columns they move to the
    // neighbouring column.
    int rows = FColumns > 0 ? RowsPerColumn() : 1;
    int target = caret;
    switch (key) {
    // Without a caret the first arrow press goes to the first item instead of moving past it.
    case VK_UP: target = FCaret < 0 ? 0 : caret - 1; break;
    case VK_DOWN: target = FCaret < 0 ? 0 : caret + 1; break;
    case VK_LEFT: target = caret - rows; break;
    case VK_RIGHT: target = caret + rows; break;
    case VK_PRIOR: target = caret - page; break;
    case VK_NEXT: target = caret + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = count - 1; break;
    default: return;
    }
    target = std::clamp(target, 0, count - 1);
    // With single selection, a key that leads nowhere, such as Down on the last item, sends no
    // notification. With multiple selection it goes on, since the shift keys may still change what
    // is selected.
    if (target == FCaret && ItemIndex() == target && !FMultiSelect) return;
    UserSelect(target, shift, false);
}

void TCustomListBox::Dispatch(TMessage& m) {
    // The scroll bars see each message first and may use it up.
    if (FBars.HandleMessage(m)) return;
    switch (m.Msg) {
    case CN_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
        TCanvas* c = Canvas();
        // The item may be drawn on another context (a list painting through its owner).
        bool attach = !c->HandleAllocated() || c->Handle() != dis->hDC;
        if (attach) {
            // The canvas lets go of its own context before it borrows the one in the message.
            static_cast<TControlCanvas*>(c)->FreeHandle();
            c->SetHandle(dis->hDC);
        }
        TOwnerDrawState state = TOwnerDrawState::FromBits(dis->itemState & 0xFFFF);
        c->Font()->Assign(Font());
        c->Brush()->Assign(Brush());
        // This item number stands for no item: only the background and, if asked for, the focus
        // rectangle are drawn.
        bool item = dis->itemID != 0xFFFFFFFFu;
        if (item && state.Contains(odSelected)) {
            // Set before DrawItem, so that an OnDrawItem handler also starts with the highlight
            // colours.
            c->Brush()->SetColor(clHighlight);
            c->Font()->SetColor(clHighlightText);
        }
        if (item) DrawItem(static_cast<Integer>(dis->itemID), dis->rcItem, state);
        else c->FillRect(dis->rcItem);
        // Drawn after the item, which would otherwise paint over it.
        if (state.Contains(odFocused)) theme::DrawFocusRect(*c, dis->rcItem);
        // Gives up the borrowed context, so that later drawing doesn't go to it.
        if (attach) c->SetHandle(nullptr);
        m.Result = 1;
        return;
    }
    case CN_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
        Integer height = FItemHeight;
        if (FStyle == lbOwnerDrawVariable) MeasureItem(static_cast<Integer>(mis->itemID), height);
        // A handler's answer of zero or less becomes 1, so no row is without height.
        mis->itemHeight = static_cast<UINT>(std::max<Integer>(1, height));
        m.Result = 1;
        return;
    }
    case CN_COMMAND:
        switch (HIWORD(m.WParam)) {
        case LBN_SELCHANGE: Click(); break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
        }
        return;
    case WM_VSCROLL: WMScroll(m, true); return;
    case WM_HSCROLL: WMScroll(m, false); return;
    case WM_SIZE:
        TCustomControl::Dispatch(m);
        // After the base class has handled the size, the top index is clamped again: a higher
        // window has a lower last top, and without this empty space would stay at the end.
        SetTopIndex(FTopIndex);
        UpdateScrollBar();
        Invalidate();
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(m);
        // The font can change measured heights and, in the standard style, the row height, so
        // measuring comes before rounding the bounds and setting the bar.
        RemeasureItems();
        SetBounds(Left(), Top(), Width(), Height());
        UpdateScrollBar();
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

void TCustomListBox::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    // Asks for arrow keys and characters, which a dialog's keyboard handling would otherwise take
    // for itself.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (m.Msg == WM_KILLFOCUS) FTracking = false;
        // The focus rectangle has to appear or go.
        Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (CanFocus() && !Focused()) SetFocus();
        TWMMouse mouse(m);
        TShiftState shift = KeysToShiftState(mouse.Keys());
        int index = ItemAtPos({mouse.XPos(), mouse.YPos()}, true);
        FTracking = true;
        // A press that toggles an item doesn't start a selection by dragging; WM_MOUSEMOVE tests
        // this flag.
        FTrackToggle = FMultiSelect && (!FExtendedSelect || shift.Contains(ssCtrl));
        if (index >= 0) {
            // The click handler may free the list, so the double-click notification goes out only
            // if the object still exists.
            TAliveGuard alive(*this);
            UserSelect(index, shift, true);
            if (alive.Alive() && m.Msg == WM_LBUTTONDBLCLK) Notify(LBN_DBLCLK);
        }
        return;
    }
    case WM_MOUSEMOVE: {
        if (!FTracking || FList.empty() || (FMultiSelect && !FExtendedSelect) || FTrackToggle) return;
        TWMMouse mouse(m);
        TPoint p{mouse.XPos(), mouse.YPos()};
        int count = static_cast<int>(FList.size());
        int index;
        // Above or below the client area the target is the next item out of view, so each mouse
        // move there scrolls on. Beside it, x is clamped so that the row still counts, and empty
        // space leads to the last item.
        if (p.Y < 0) index = FTopIndex - 1;
        else if (p.Y >= ClientHeight()) index = FTopIndex + VisibleRows();
        else index = ItemAtPos({std::clamp<Integer>(p.X, 0, ClientWidth() - 1), p.Y}, false);
        index = std::clamp(index, 0, count - 1);
        // Moves within the same item would only repeat the notification.
        if (index == FCaret) return;
        // Dragging acts like a Shift click, so the range runs from the anchor set by the press.
        // Ctrl pressed during the drag keeps the other items.
        TShiftState shift = FMultiSelect ? TShiftState{ssShift} : TShiftState{};
        if (FMultiSelect && KeysToShiftState(mouse.Keys()).Contains(ssCtrl)) shift.Include(ssCtrl);
        UserSelect(index, shift, false);
        return;
    }
    case WM_LBUTTONUP: FTracking = false; return;
    // Someone else took the mouse (a drag the press started): the press is no longer ours.
    case WM_CAPTURECHANGED: FTracking = false; break;
    case WM_MOUSEWHEEL: {
        TWMMouseWheel wheel(m);
        int step = FColumns > 0 ? RowsPerColumn() : 3;
        // One notch moves 3 rows, or a column. A delta of -120 raises the top by 3; a half notch
        // of 60 lowers it by 60 * 3 / 120 = 1.
        SetTopIndex(FTopIndex - wheel.WheelDelta() * step / WHEEL_DELTA);
        m.Result = 1;
        return;
    }
    case WM_KEYDOWN: {
        auto key = static_cast<Word>(m.WParam);
        TShiftState shift = KeyDataToShiftState(static_cast<Integer>(m.LParam));
        switch (key) {
        case VK_UP:
        case VK_DOWN:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: KeyMove(key, shift); return;
        case VK_SPACE:
            // The space bar acts as a click on the item with the focus; with single selection it
            // does nothing.
            if (FMultiSelect && FCaret >= 0) {
                TShiftState s = shift;
                if (!FExtendedSelect) s.Include(ssCtrl);
                UserSelect(FCaret, s, true);
            }
            return;
        default: break;
        }
        break;
    }
    case WM_CHAR: {
        char32_t ch = static_cast<char32_t>(m.WParam);
        // Control characters and the space take no part in type-ahead; the space bar is dealt with
        // in WM_KEYDOWN.
        if (ch <= U' ') return;
        int index = FTypeAhead.Find(*FItems, FCaret, ch);
        // Counts as a move without shift keys: it selects the found item, except in the plain
        // toggling mode, where only the focus goes there.
        if (index >= 0) UserSelect(index, {}, false);
        return;
    }
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TListBox ----

void TListBox::Publish(TPublisher<TListBox>& p) {
    // The inherited names and the list's own properties are registered in turns, so the order of
    // these calls is the order of registration.
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode"});
    p.Property("BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color"});
    p.Property("Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0);
    PublishControlProperties(p, {"Ctl3D", "DragCursor", "DragMode", "Enabled"});
    p.Property("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true);
    PublishControlProperties(p, {"Font"});
    p.Property("IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight).Default(false);
    p.Property("ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight).Default(16);
    p.Property("Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
    p.Property("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu", "ShowHint"});
    p.Property("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
    p.Property("Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard);
    PublishControlProperties(p, {"TabOrder", "TabStop"});
    p.Property("TabWidth", &TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth).Default(0);
    PublishControlProperties(p, {"Visible", "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver"});
    p.Property("OnDrawItem", &TCustomListBox::GetOnDrawItem, &TCustomListBox::SetOnDrawItem);
    PublishControlProperties(p, {"OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
    p.Property("OnMeasureItem", &TCustomListBox::GetOnMeasureItem, &TCustomListBox::SetOnMeasureItem);
    PublishControlProperties(p, {"OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
