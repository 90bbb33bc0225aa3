/*
 * Turns the single-line edit box into a multi-line one and offers its text as a list of strings.
 * The text has one home, the edit core: the string list keeps no copy, works out where lines start
 * on each call and writes through the memo's selection. The core reports view changes through
 * OnViewChange, which refreshes the frame scroll bars; scroll messages go the other way and move
 * the core's view. The list counts lines between line breaks, while caret and scrolling code
 * counts display lines, which word wrap can make more numerous.
 */
#include "ui/stdctrls/memo.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

namespace detail {

// The lines of a memo: the text between line breaks. An empty text has no lines, and a
// final line break starts no line of its own.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo& memo) : FMemo(memo) {}

    void Insert(int index, const std::string& s) override {
        // With a final line break the text has one more start than lines, so adding at the end
        // takes the first branch: "a\r\n" has starts 0 and 3, and Insert(1, "b") gives
        // "a\r\nb\r\n". Plain "a" has one start, so the same call takes the second branch and
        // gives "a\r\nb".
        std::vector<int> starts = Starts();
        if (index < 0 || index > GetCount()) ListIndexError(index);
        const std::u32string& chars = Chars();
        if (index < static_cast<int>(starts.size())) {
            Replace(starts[static_cast<size_t>(index)], starts[static_cast<size_t>(index)], s + "\r\n");
        } else {
            // After a last line without a line break: the break goes first.
            int end = static_cast<int>(chars.size());
            Replace(end, end, "\r\n" + s);
        }
    }
    void Delete(int index) override {
        std::vector<int> starts = Starts();
        if (index < 0 || index >= GetCount()) ListIndexError(index);
        int start = starts[static_cast<size_t>(index)];
        int end = index + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(index + 1)]
                                                              : static_cast<int>(Chars().size());
        Replace(start, end, "");
    }
    void Clear() override { FMemo.Clear(); }

protected:
    std::string Get(int index) const override {
        if (index < 0 || index >= GetCount()) ListIndexError(index);
        auto [start, end] = LineRange(index);
        return CharsToUtf8(std::u32string_view(Chars()).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    int GetCount() const override {
        const std::u32string& chars = Chars();
        if (chars.empty()) return 0;
        // "a\r\n" has two starts, but the empty piece after the break is not a line, so the count
        // is 1.
        int count = static_cast<int>(Starts().size());
        if (chars.size() >= 2 && chars[chars.size() - 1] == U'\n') --count;
        return count;
    }
    void Put(int index, const std::string& s) override {
        if (index < 0 || index >= GetCount()) ListIndexError(index);
        auto [start, end] = LineRange(index);
        Replace(start, end, s);
    }
    void SetTextStr(const std::string& text) override { FMemo.SetText(text); }

private:
    const std::u32string& Chars() const { return FMemo.Core().Chars(); }
    // Offsets count characters of the core's text, and a line starts two after its "\r\n":
    // "ab\r\nc" gives 0 and 4. The result holds at least the 0, even for empty text.
    std::vector<int> Starts() const {
        const std::u32string& chars = Chars();
        std::vector<int> starts{0};
        for (size_t i = 0; i + 1 < chars.size(); ++i)
            if (chars[i] == U'\r' && chars[i + 1] == U'\n') starts.push_back(static_cast<int>(i + 2));
        return starts;
    }
    std::pair<int, int> LineRange(int index) const {
        std::vector<int> starts = Starts();
        int start = starts[static_cast<size_t>(index)];
        // The end leaves out the two break characters, so Put replaces a line's text and keeps its
        // break. The index is not checked here; callers do that first.
        int end = index + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(index + 1)] - 2
                                                              : static_cast<int>(Chars().size());
        return {start, end};
    }
    // Edits by selecting the range and replacing it, so the selection the user had is lost when
    // the list changes a line.
    void Replace(int start, int end, const std::string& text) {
        FMemo.SetSelStart(start);
        FMemo.SetSelLength(end - start);
        FMemo.SetSelText(text);
    }

    TCustomMemo& FMemo;
};

} // namespace detail

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), FLines(std::make_unique<detail::TMemoStrings>(*this)) {
    SetAutoSize(false);
    SetBounds(Left(), Top(), 185, 89);
    Core().SetMultiLine(true);
    Core().SetWordWrap(true);
    // The callback holds a bare `this`, so the destructor has to take it back.
    Core().OnViewChange = [this] { UpdateScrollBars(); };
    FControlStyle.Exclude(csFixedHeight);
}

// The core comes from the base class and outlives FBars; without this reset a late view change
// would reach scroll bars that are already gone.
TCustomMemo::~TCustomMemo() { Core().OnViewChange = nullptr; }

void TCustomMemo::SetLines(TStrings* value) { FLines->Assign(value); }

void TCustomMemo::SetWordWrap(bool value) {
    if (WordWrap() == value) return;
    Core().SetWordWrap(value);
    // In FBars calls the first argument picks the bar: true is the vertical one, false the
    // horizontal. The horizontal bar needs both the style and word wrap off; SetScrollBars and
    // CreateParams repeat this test and must stay in step with it.
    FBars.SetVisible(false, (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !value);
    UpdateView();
    UpdateScrollBars();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (FScrollBars == value) return;
    FScrollBars = value;
    FBars.SetVisible(true, value == ssVertical || value == ssBoth);
    FBars.SetVisible(false, (value == ssHorizontal || value == ssBoth) && !WordWrap());
    UpdateView();
    UpdateScrollBars();
}

TPoint TCustomMemo::CaretPos() {
    int pos = Core().CaretPos();
    int line = Core().LineOfChar(pos);
    // With the caret at character 14 in a display line that starts at 10, X is 4.
    return {pos - Core().LineStart(line), line};
}

void TCustomMemo::SetCaretPos(TPoint value) {
    // Positions outside the text move to the nearest valid one: X 50 on a 7-character line
    // starting at 20 puts the caret at 27. std::clamp needs LineCount() to be at least 1.
    int line = std::clamp(value.Y, 0, Core().LineCount() - 1);
    int start = Core().LineStart(line);
    int length = static_cast<int>(Core().LineChars(line).size());
    Core().SetSelStart(start + std::clamp(value.X, 0, length));
}

void TCustomMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    FBars.SetVisible(true, FScrollBars == ssVertical || FScrollBars == ssBoth);
    FBars.SetVisible(false, (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !WordWrap());
    // The visibility is brought up to date first because the window style is taken from FBars
    // here.
    params.Style |= FBars.Styles();
}

TRect TCustomMemo::TextRect() {
    TRect r = ClientRect();
    // The max calls keep a tiny box from giving an inverted rectangle: a client width of 3 gives
    // left 2 and right 2.
    return {r.Left + 2, r.Top + 1, std::max(r.Left + 2, r.Right - 2), std::max(r.Top + 1, r.Bottom - 1)};
}

LRESULT TCustomMemo::DialogCode() {
    // Bits are only added, so whatever keys the base asks for stay claimed.
    LRESULT code = TCustomEdit::DialogCode();
    if (FWantTabs) code |= DLGC_WANTTAB;
    if (FWantReturns) code |= DLGC_WANTALLKEYS;
    return code;
}

void TCustomMemo::KeyPress(char32_t& key) {
    TCustomEdit::KeyPress(key);
    // The base sees Enter first; a key of 0 then means there is no character left to type.
    if (key == U'\r' && !FWantReturns) key = 0;
}

void TCustomMemo::UpdateScrollBars() {
    // Setting the bars can change the view, which calls back here through OnViewChange; the flag
    // ends that loop.
    if (FUpdatingBars) return;
    FUpdatingBars = true;
    TEditCore& core = Core();
    int lines = core.LineCount(), visible = core.VisibleLines();
    // The values are minimum, maximum, page and position. By the Win32 rule the thumb stops at
    // maximum - page + 1: 100 lines with 10 visible give a range of 0 to 99 and a last position of
    // 90.
    FBars.SetValues(true, {0, std::max(0, lines - 1), visible, core.TopLine()});
    FBars.SetEnabled(true, lines > visible);
    Integer width = core.MaxLineWidth() + 2, view = std::max<Integer>(1, core.ViewRect().Width());
    FBars.SetValues(false, {0, std::max<Integer>(0, width - 1), view, core.ScrollX()});
    FBars.SetEnabled(false, width > view);
    FUpdatingBars = false;
}

void TCustomMemo::WMScroll(TMessage& m, bool vertical) {
    TEditCore& core = Core();
    TWMScroll scroll(m);
    if (vertical) {
        // Targets are not limited here: a line up from 0 asks for -1, and SB_BOTTOM asks for one
        // past the last line. SetTopLine has to bring them into range, as SetScrollX does for the
        // horizontal part.
        int top = core.TopLine(), page = core.VisibleLines();
        switch (scroll.ScrollCode()) {
        case SB_LINEUP: top -= 1; break;
        case SB_LINEDOWN: top += 1; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        // The thumb position is read from FBars, since a Win32 scroll message carries just 16 bits
        // of it.
        case SB_THUMBPOSITION: top = FBars.TrackPos(true); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = core.LineCount(); break;
        default: return;
        }
        core.SetTopLine(top);
        return;
    }
    Integer x = core.ScrollX(), step = std::max<Integer>(1, GetTextMetrics(*Font()).tmAveCharWidth);
    Integer page = std::max<Integer>(1, core.ViewRect().Width());
    switch (scroll.ScrollCode()) {
    case SB_LINELEFT: x -= step; break;
    case SB_LINERIGHT: x += step; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = FBars.TrackPos(false); break;
    case SB_LEFT: x = 0; break;
    case SB_RIGHT: x = core.MaxLineWidth(); break;
    default: return;
    }
    core.SetScrollX(x);
}

void TCustomMemo::Dispatch(TMessage& m) {
    // A message the scroll bars take goes no further, not even to the base class.
    if (FBars.HandleMessage(m)) return;
    switch (m.Msg) {
    case WM_VSCROLL: WMScroll(m, true); return;
    case WM_HSCROLL: WMScroll(m, false); return;
    default: break;
    }
    TCustomEdit::Dispatch(m);
}

void TCustomMemo::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    case WM_MOUSEWHEEL: {
        TWMMouseWheel wheel(m);
        // Multiplying before dividing keeps part notches: with WHEEL_DELTA at 120, a delta of 120
        // moves 3 lines and one of 40 moves 1. A positive delta moves towards the top.
        Core().SetTopLine(Core().TopLine() - wheel.WheelDelta() * 3 / WHEEL_DELTA);
        m.Result = 1;
        return;
    }
    case WM_KEYDOWN: {
        TShiftState shift = KeyDataToShiftState(static_cast<Integer>(m.LParam));
        // The set must be exactly Ctrl; with Shift or Alt held as well the key goes on to the base
        // class.
        if (!ContextMenu() && shift == TShiftState{ssCtrl}) {
            // Ctrl types the line break or tab that Enter and Tab give to the dialog.
            if (m.WParam == VK_RETURN && !FWantReturns) {
                Core().ReplaceSelection(U"\r\n");
                return;
            }
            if (m.WParam == VK_TAB && !FWantTabs) {
                Core().ReplaceSelection(U"\t");
                return;
            }
        }
        break;
    }
    default: break;
    }
    TCustomEdit::DefaultHandler(m);
}

// ---- TMemo ----

void TMemo::Publish(TPublisher<TMemo>& p) {
    // The calls keep the properties in alphabetical order, with the events after them. Each
    // Default must match what a new memo starts with, because a property at its default is left
    // out when a form is saved.
    PublishControlProperties(p, {"Align"});
    p.Property("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment).Default(taLeftJustify);
    PublishControlProperties(p, {"Anchors", "BiDiMode"});
    p.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
    p.Property("Lines", &TCustomMemo::Lines, &TCustomMemo::SetLines);
    p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    p.Property("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert).Default(false);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint",
                                 "PopupMenu"});
    p.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
    p.Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("WantReturns", &TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns).Default(true);
    p.Property("WantTabs", &TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs).Default(false);
    p.Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true);
    p.Property("OnChange", &TCustomEdit::GetOnChange, &TCustomEdit::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                                 "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
