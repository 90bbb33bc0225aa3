/*
 * Keeps an edit box's text as code points and turns keys, mouse points and clipboard text into
 * changes of that text and of the anchor and caret. User edits pass through Replace, which takes
 * the undo snapshot and changes the text, and then through Changed, which scrolls, moves the
 * system caret and notifies. Geometry is lazy: a change clears FLayoutValid, and the next query
 * that needs lines has Layout rebuild FLines. Positions map to pixels through LineOffset and XOf,
 * shared by painting, hit testing and the caret so that they agree. Code that changes text or font
 * must therefore invalidate the layout before it scrolls or places the caret.
 */
#include "ui/stdctrls/editcore.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "ui/controls/wincontrol.h"
#include "ui/core/caret.h"
#include "ui/core/clipbrd.h"
#include "ui/core/metrics.h"
#include "ui/stdctrls/textutil.h"

namespace vcl {

namespace {
bool IsBreak(char32_t ch) { return ch == U'\r' || ch == U'\n'; }
bool IsBlank(char32_t ch) { return ch == U' ' || ch == U'\t'; }
} // namespace

TEditCore::TEditCore(TWinControl& control) : FControl(control) {}

// ---- options ----

void TEditCore::SetMultiLine(bool value) {
    if (FMultiLine == value) return;
    FMultiLine = value;
    LayoutChanged();
}

void TEditCore::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    if (value) FScrollX = 0;
    LayoutChanged();
}

// Alignment does not affect where lines break, so the layout stays valid; LineOffset applies the
// new value at the next paint or caret placement.
void TEditCore::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
    UpdateCaret();
}

void TEditCore::SetPasswordChar(char32_t value) {
    if (FPasswordChar == value) return;
    FPasswordChar = value;
    // The mask character has its own width and also replaces tabs, so both wrapping and scrolling
    // have to be worked out again.
    LayoutChanged();
}

void TEditCore::SetCharCase(TEditCharCase value) {
    if (FCharCase == value) return;
    FCharCase = value;
    // Going back to ecNormal leaves the text as the earlier conversion made it, since the former
    // case is not kept.
    if (value == ecNormal) return;
    std::u32string converted = value == ecUpperCase ? CharsUpper(FChars) : CharsLower(FChars);
    if (converted == FChars) return;
    FChars = converted;
    FLayoutValid = false;
    Changed();
}

void TEditCore::SetHideSelection(bool value) {
    if (FHideSelection == value) return;
    FHideSelection = value;
    Invalidate();
}

// ---- text ----

std::string TEditCore::Text() const { return CharsToUtf8(FChars); }

// In multi-line text a lone CR, a lone LF and a CR LF pair each become one CR LF: "a\rb\n\nc"
// gives "a\r\nb\r\n\r\nc". In a single line "ab\ncd" gives "ab".
std::u32string TEditCore::Normalize(std::u32string text) const {
    if (!FMultiLine) {
        auto cut = std::find_if(text.begin(), text.end(), IsBreak);
        text.erase(cut, text.end());
        return text;
    }
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch == U'\r') {
            // Skips the LF of a pair, which would otherwise add a second break on the next turn of
            // the loop.
            if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            out += U"\r\n";
        } else if (ch == U'\n') {
            out += U"\r\n";
        } else {
            out += ch;
        }
    }
    return out;
}

std::u32string TEditCore::Converted(std::u32string text) const {
    if (FCharCase == ecUpperCase) text = CharsUpper(text);
    else if (FCharCase == ecLowerCase) text = CharsLower(text);
    return text;
}

void TEditCore::SetText(const std::string& text) {
    std::u32string chars = Converted(Normalize(Utf8ToChars(text)));
    // The comparison uses the normalized and case-converted text, so multi-line input that differs
    // from the old text only in its style of line breaks counts as unchanged.
    bool differs = chars != FChars;
    FChars = std::move(chars);
    // The old positions may lie beyond the end of the new text, so they are reset before anything
    // measures or paints with them.
    FAnchor = FCaret = 0;
    FUndo.reset();
    FTyping = false;
    FModified = false;
    FScrollX = 0;
    FTopLine = 0;
    FPreferredX = -1;
    FLayoutValid = false;
    Invalidate();
    UpdateCaret();
    if (differs && OnChange) OnChange();
    if (OnViewChange) OnViewChange();
}

// ---- selection ----

int TEditCore::SelStart() const { return std::min(FAnchor, FCaret); }
int TEditCore::SelLength() const { return std::abs(FCaret - FAnchor); }

// Clamps to the text and moves a position between CR and LF back before the CR. In "a\r\nb"
// position 2 becomes 1, while 1 and 3 stay.
int TEditCore::FixPos(int pos) const {
    int n = Length();
    pos = std::clamp(pos, 0, n);
    if (pos > 0 && pos < n && FChars[static_cast<size_t>(pos - 1)] == U'\r' && FChars[static_cast<size_t>(pos)] == U'\n')
        --pos;
    return pos;
}

// Steps over a CR LF pair as one character: in "a\r\nb" the position after 1 is 3. PrevPos mirrors
// this, going from 3 to 1.
int TEditCore::NextPos(int pos) const {
    int n = Length();
    if (pos >= n) return n;
    if (FChars[static_cast<size_t>(pos)] == U'\r' && pos + 1 < n && FChars[static_cast<size_t>(pos + 1)] == U'\n')
        return pos + 2;
    return pos + 1;
}

int TEditCore::PrevPos(int pos) const {
    if (pos <= 0) return 0;
    if (pos >= 2 && FChars[static_cast<size_t>(pos - 1)] == U'\n' && FChars[static_cast<size_t>(pos - 2)] == U'\r')
        return pos - 2;
    return pos - 1;
}

void TEditCore::Select(int anchor, int caret) {
    anchor = FixPos(anchor);
    caret = FixPos(caret);
    // Cleared before the early return on purpose: even a selection call that moves nothing ends
    // the typing run, so the next typed character starts a new undo step.
    FTyping = false;
    FPreferredX = -1;
    if (anchor == FAnchor && caret == FCaret) return;
    FAnchor = anchor;
    FCaret = caret;
    Invalidate();
    // Scrolling comes before UpdateCaret, because the caret's pixel position depends on FTopLine
    // and FScrollX.
    ScrollCaret();
    UpdateCaret();
}

// Select forgets the preferred column, so it is saved and put back here for Up and Down. Callers
// that move sideways must set FPreferredX to -1 after this call, not before it.
void TEditCore::SetCaret(int pos, bool extend) {
    Integer preferred = FPreferredX;
    Select(extend ? FAnchor : pos, pos);
    FPreferredX = preferred;
}

std::string TEditCore::SelText() const {
    return CharsToUtf8(std::u32string_view(FChars).substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength())));
}

// Needs 0 <= start <= end <= Length(). The caret ends after the inserted text with nothing
// selected.
void TEditCore::Replace(int start, int end, const std::u32string& text, bool undo, bool typing, bool user) {
    // While a typing run goes on, the snapshot from before its first character is kept. Typing
    // "abc" in a row stores one state, and a single Undo removes all three letters; any other
    // undoable edit stores a fresh state.
    if (undo && !(typing && FTyping && FUndo)) FUndo = TUndoState{FChars, FAnchor, FCaret};
    if (user) FModified = true;
    FChars.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    FAnchor = FCaret = start + static_cast<int>(text.size());
    FTyping = typing;
    FPreferredX = -1;
    FLayoutValid = false;
    Changed();
}

// The caller must have cleared FLayoutValid, since ScrollCaret measures at once and would
// otherwise use line ranges of the old text.
void TEditCore::Changed() {
    Invalidate();
    ScrollCaret();
    UpdateCaret();
    if (OnViewChange) OnViewChange();
    // Last: a handler may free the control this core belongs to.
    if (OnChange) OnChange();
}

void TEditCore::ReplaceSelection(const std::u32string& input, bool canUndo) {
    if (FReadOnly) {
        Beep();
        return;
    }
    // Line breaks, OEM conversion and case are settled before the length check, so the limit
    // applies to the characters that will really be stored.
    std::u32string text = Normalize(input);
    if (FOEMConvert)
        for (char32_t& ch : text) ch = OemRoundTrip(ch);
    text = Converted(std::move(text));
    if (FMaxLength > 0) {
        // The selection is about to go, so its length counts as free: with a limit of 10, 8
        // characters and 3 of them selected, 5 may go in. A line break takes two. The result is
        // negative when SetText or SetSelText stored more than the limit.
        int room = FMaxLength - (Length() - SelLength());
        if (room < static_cast<int>(text.size())) {
            if (room <= 0 && !text.empty()) {
                Beep();
                return;
            }
            // The lower bound of 0 matters when the input is empty and room is negative: a
            // negative count cast to size_t would become huge.
            text.resize(static_cast<size_t>(std::max(room, 0)));
            // Never half a line break.
            if (!text.empty() && text.back() == U'\r') text.pop_back();
        }
    }
    // Nothing goes in and nothing comes out, so the undo step stays as it was and OnChange does
    // not fire.
    if (text.empty() && SelLength() == 0) return;
    Replace(SelStart(), SelStart() + SelLength(), text, canUndo, false, true);
}

void TEditCore::SetSelText(const std::string& value) {
    std::u32string text = Converted(Normalize(Utf8ToChars(value)));
    // No snapshot is taken and FModified keeps its value, because this change comes from code and
    // not from the user.
    Replace(SelStart(), SelStart() + SelLength(), text, false, false);
}

// ---- editing ----

void TEditCore::Undo() {
    if (!FUndo) return;
    // Copied before the text is overwritten, as it becomes the new undo step that makes a second
    // Undo act as redo.
    TUndoState current{FChars, FAnchor, FCaret};
    FChars = FUndo->Chars;
    // FixPos checks against FChars, so the restored text must already be in place.
    FAnchor = FixPos(FUndo->Anchor);
    FCaret = FixPos(FUndo->Caret);
    FUndo = std::move(current);
    FTyping = false;
    FModified = true;
    FLayoutValid = false;
    Changed();
}

void TEditCore::CopyToClipboard() {
    if (!CanCopy()) return;
    // The clipboard of this system separates lines with LF alone.
    std::string text;
    // Filtering byte by byte cannot damage UTF-8, where bytes of multi-byte characters are all
    // 0x80 or above. Pasting into multi-line text brings the CR back through Normalize.
    for (char ch : SelText())
        if (ch != '\r') text += ch;
    Clipboard().SetAsText(text);
}

void TEditCore::CutToClipboard() {
    // CanCopy is tested here as well because CopyToClipboard returns silently for masked text, and
    // ClearSelection would then delete characters that were never copied.
    if (FReadOnly || !CanCopy()) return;
    CopyToClipboard();
    ClearSelection();
}

void TEditCore::PasteFromClipboard() {
    if (FReadOnly) return;
    std::string text = Clipboard().AsText();
    // Without this return, empty clipboard text would reach ReplaceSelection and delete the
    // selection.
    if (text.empty()) return;
    ReplaceSelection(Utf8ToChars(text));
}

void TEditCore::ClearSelection() {
    if (FReadOnly || SelLength() == 0) return;
    Replace(SelStart(), SelStart() + SelLength(), {}, true, false, true);
}

// ---- input ----

bool TEditCore::KeyDown(Word key, TShiftState shift) {
    bool extend = shift.Contains(ssShift), ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        bool right = key == VK_RIGHT;
        // A plain arrow only collapses the selection to the edge on its side: with characters 2 to
        // 5 selected, Left goes to 2 and Right to 5, wherever the caret stood.
        if (!extend && !ctrl && SelLength() > 0) {
            int to = right ? SelStart() + SelLength() : SelStart();
            Select(to, to);
            return true;
        }
        int to = ctrl ? (right ? NextWordStart(FChars, FCaret) : PrevWordStart(FChars, FCaret))
                      : (right ? NextPos(FCaret) : PrevPos(FCaret));
        SetCaret(to, extend);
        FPreferredX = -1;
        return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        bool down = key == VK_DOWN || key == VK_NEXT;
        if (!FMultiLine) {
            if (key == VK_PRIOR || key == VK_NEXT) return false;
            // In a single line, Up and Down step one character like Left and Right, but start from
            // the caret without first collapsing a selection to its edge.
            SetCaret(down ? NextPos(FCaret) : PrevPos(FCaret), extend);
            FPreferredX = -1;
            return true;
        }
        Layout();
        int page = (key == VK_PRIOR || key == VK_NEXT) ? VisibleLines() : 1;
        int line = LineOfChar(FCaret);
        int target = std::clamp(line + (down ? page : -page), 0, LineCount() - 1);
        const TLine& from = FLines[static_cast<size_t>(line)];
        // The column is held in pixels including the line's alignment offset, and the target's own
        // offset is taken off below. Passing from x 100 through a line only 30 wide thus returns
        // to 100 on the next long line.
        Integer x = FPreferredX >= 0 ? FPreferredX : LineOffset(from) + XOf(from, FCaret);
        if (page > 1) SetTopLine(FTopLine + (down ? page : -page));
        if (target != line) {
            const TLine& to = FLines[static_cast<size_t>(target)];
            SetCaret(PosInLine(to, x - LineOffset(to)), extend);
        } else if (page > 1) {
            SetCaret(down ? FLines[static_cast<size_t>(target)].End : FLines[static_cast<size_t>(target)].Start, extend);
        }
        // SetCaret put the former value back, which is -1 on the first vertical move, so the
        // column is stored afterwards.
        FPreferredX = x;
        return true;
    }
    case VK_HOME:
    case VK_END: {
        bool end = key == VK_END;
        if (ctrl || !FMultiLine) {
            SetCaret(end ? Length() : 0, extend);
        } else {
            Layout();
            int line = LineOfChar(FCaret);
            const TLine& l = FLines[static_cast<size_t>(line)];
            int to = end ? l.End : l.Start;
            // The end of a wrapped line is before its last space: after it is the next line.
            if (end && l.Wrapped && l.End > l.Start) to = l.End - 1;
            SetCaret(to, extend);
        }
        FPreferredX = -1;
        return true;
    }
    case VK_DELETE:
        // Tested before read-only, because the control's WM_CUT handling decides what happens;
        // CutToClipboard makes its own read-only check.
        if (extend) {
            FControl.Perform(WM_CUT);
            return true;
        }
        if (FReadOnly) return true;
        if (SelLength() > 0) ClearSelection();
        else if (FCaret < Length()) {
            Replace(FCaret, ctrl ? NextWordStart(FChars, FCaret) : NextPos(FCaret), {}, true, false, true);
        }
        return true;
    case VK_BACK:
        // Ctrl+Backspace types no character: it deletes the word before the caret here.
        if (!ctrl) return false;
        if (FReadOnly) return true;
        if (SelLength() > 0) ClearSelection();
        else if (FCaret > 0) {
            int from = PrevWordStart(FChars, FCaret);
            Replace(from, FCaret, {}, true, false, true);
        }
        return true;
    case VK_INSERT:
        if (extend) FControl.Perform(WM_PASTE);
        else if (ctrl) FControl.Perform(WM_COPY);
        // Insert without Shift or Ctrl is reported as unused, as there is no overwrite mode here.
        return extend || ctrl;
    default: return false;
    }
}

// Returns false for characters it does not take: Enter and Tab in a single line, other control
// characters and 0x7F. A refused character in read-only or full text counts as used, and beeps.
bool TEditCore::KeyChar(char32_t ch) {
    if (ch == U'\b') {
        if (FReadOnly) {
            Beep();
            return true;
        }
        if (SelLength() > 0) ClearSelection();
        else if (FCaret > 0) {
            Replace(PrevPos(FCaret), FCaret, {}, true, false, true);
        }
        return true;
    }
    if (ch == U'\r' || ch == U'\n') {
        if (!FMultiLine) return false;
        // Goes in as a replacement and not as typing, so the break counts as two characters
        // against MaxLength and closes the current typing run.
        ReplaceSelection(U"\r\n");
        return true;
    }
    if (ch == U'\t' && !FMultiLine) return false;
    if (ch < 32 && ch != U'\t') return false;
    if (ch == 0x7F) return false;
    if (FReadOnly) {
        Beep();
        return true;
    }
    char32_t typed = FOEMConvert ? OemRoundTrip(ch) : ch;
    std::u32string text = Converted(std::u32string(1, typed));
    // A selected character makes room for the new one: at a limit of 5 with 5 characters, typing
    // beeps, but with one of them selected 5 - 1 + 1 still fits.
    if (FMaxLength > 0 && Length() - SelLength() + 1 > FMaxLength) {
        Beep();
        return true;
    }
    Replace(SelStart(), SelStart() + SelLength(), text, true, true, true);
    return true;
}

void TEditCore::MouseDown(TPoint p, TShiftState shift, bool doubleClick) {
    int pos = CharAtPoint(p);
    FMouseSelecting = true;
    if (doubleClick) {
        int start = 0, end = 0;
        WordAt(FChars, pos, start, end);
        FWordSelecting = true;
        // The word's range is remembered so that MouseMove can extend by whole words and keep this
        // one selected in either direction.
        FWordAnchorStart = start;
        FWordAnchorEnd = end;
        Select(start, end);
        return;
    }
    FWordSelecting = false;
    SetCaret(pos, shift.Contains(ssShift));
    FPreferredX = -1;
}

void TEditCore::MouseMove(TPoint p) {
    if (!FMouseSelecting) return;
    int pos = CharAtPoint(p);
    if (FWordSelecting) {
        int start = 0, end = 0;
        WordAt(FChars, pos, start, end);
        // Dragging left swaps the anchor to the far end of the first word. With that word at 4 to
        // 8 and the pointer in a word at 0 to 3, the selection runs from 8 to 0; with the pointer
        // in a word at 9 to 12, it runs from 4 to 12.
        if (pos < FWordAnchorStart) Select(FWordAnchorEnd, start);
        else Select(FWordAnchorStart, std::max(end, FWordAnchorEnd));
        return;
    }
    SetCaret(pos, true);
    FPreferredX = -1;
}

void TEditCore::MouseUp(TPoint) {
    FMouseSelecting = false;
    FWordSelecting = false;
}

int TEditCore::CharAtPoint(TPoint p) {
    Layout();
    Integer lh = LineHeight();
    // Above the view the row is set to -1 explicitly, since integer division rounds toward zero
    // and would give 0 for points just above it. A drag there reaches the previous line, and
    // Select scrolls to it.
    int row = p.Y < FView.Top ? -1 : (p.Y - FView.Top) / lh;
    int line = std::clamp(FTopLine + row, 0, LineCount() - 1);
    const TLine& l = FLines[static_cast<size_t>(line)];
    // Undoes the offsets that PointOfChar adds, so the two must change together.
    return PosInLine(l, p.X - FView.Left + FScrollX - LineOffset(l));
}

TPoint TEditCore::PointOfChar(int pos) {
    Layout();
    int line = LineOfChar(pos);
    const TLine& l = FLines[static_cast<size_t>(line)];
    return {FView.Left - FScrollX + LineOffset(l) + XOf(l, pos), FView.Top + (line - FTopLine) * LineHeight()};
}

// ---- layout ----

char32_t TEditCore::DisplayChar(char32_t ch) const { return FPasswordChar ? FPasswordChar : ch; }

Integer TEditCore::TabWidth() {
    Integer avg = GetTextMetrics(*FControl.Font()).tmAveCharWidth;
    // Kept at 1 or more because XOf divides by it.
    return std::max<Integer>(1, 8 * std::max<Integer>(1, avg));
}

// Measures from the start of the line, taking the characters between tabs as one run. The cost
// grows with the position, and callers that probe many positions pay it each time.
Integer TEditCore::XOf(const TLine& line, int pos) {
    pos = std::clamp(pos, line.Start, std::max(line.Start, line.End));
    const TFont& font = *FControl.Font();
    Integer x = 0;
    std::u32string run;
    for (int i = line.Start; i < pos; ++i) {
        char32_t ch = FChars[static_cast<size_t>(i)];
        if (ch == U'\t' && !FPasswordChar) {
            if (!run.empty()) x += TextExtentOf(font, CharsToUtf8(run)).cx;
            run.clear();
            Integer tab = TabWidth();
            // A tab moves to the next stop, even from exactly on one: with stops 48 apart, x 50
            // and x 48 both go to 96.
            x = (x / tab + 1) * tab;
            continue;
        }
        run += DisplayChar(ch);
    }
    if (!run.empty()) x += TextExtentOf(font, CharsToUtf8(run)).cx;
    return x;
}

Integer TEditCore::LineOffset(const TLine& line) {
    if (FAlignment == taLeftJustify || !FMultiLine) return 0;
    // One pixel is held back for the caret, which is one pixel wide. In a view of 100 a line of 59
    // leaves 40, so it starts at 40 when right-aligned and at 20 when centered; a line too wide
    // starts at 0 so that its beginning can be reached.
    Integer room = FView.Width() - 1 - LineWidth(line);
    if (room <= 0) return 0;
    return FAlignment == taRightJustify ? room : room / 2;
}

int TEditCore::PosInLine(const TLine& line, Integer x) {
    int lo = line.Start, hi = line.End;
    if (x <= 0 || hi <= lo) return lo;
    // The last position whose x does not pass the point, then the nearer of it and the next.
    while (lo < hi) {
        // Rounds up, because with hi == lo + 1 a midpoint equal to lo would leave the range
        // unchanged and the loop would not end.
        int mid = lo + (hi - lo + 1) / 2;
        if (XOf(line, mid) <= x) lo = mid;
        else hi = mid - 1;
    }
    if (lo < line.End) {
        Integer left = XOf(line, lo), right = XOf(line, lo + 1);
        // A tie stays on the left: between 10 and 18, x 14 gives the left position and x 15 the
        // right one.
        if (x - left > right - x) ++lo;
    }
    // A click past the end of a wrapped line stays on that line.
    if (line.Wrapped && lo == line.End && lo > line.Start) --lo;
    return lo;
}

// Leaves at least one line in FLines, with Start values in ascending order. Callers index the
// vector without checking for empty, and LineOfChar searches it by Start.
void TEditCore::Layout() {
    if (FLayoutValid) return;
    FLayoutValid = true;
    FLines.clear();
    // At least 1, since CharAtPoint and VisibleLines divide by it.
    FLineHeight = std::max<Integer>(1, TextExtentOf(*FControl.Font(), "Wg").cy);
    int n = Length();
    if (!FMultiLine) {
        FLines.push_back({0, n});
        return;
    }
    // Two pixels are held back so that the caret after the last visible character of a full line
    // is still inside the view.
    Integer wrapWidth = FView.Width() - 2;
    int i = 0;
    for (;;) {
        int end = i;
        while (end < n && !IsBreak(FChars[static_cast<size_t>(end)])) ++end;
        if (!FWordWrap || wrapWidth <= 0 || end == i) {
            FLines.push_back({i, end});
        } else {
            int start = i;
            while (start < end) {
                int pos = start;
                // Takes one word and its trailing blanks at a time, but only the word has to fit,
                // so blanks may hang over the edge. If 8 equal characters fit, "hello world"
                // becomes 0 to 6, marked Wrapped, and 6 to 11.
                while (pos < end) {
                    int wordEnd = pos;
                    while (wordEnd < end && !IsBlank(FChars[static_cast<size_t>(wordEnd)])) ++wordEnd;
                    int visible = wordEnd;
                    while (wordEnd < end && IsBlank(FChars[static_cast<size_t>(wordEnd)])) ++wordEnd;
                    if (XOf({start, visible}, visible) <= wrapWidth) {
                        pos = wordEnd;
                        continue;
                    }
                    // At least one character is taken even if it does not fit, which keeps the
                    // loop moving in a very narrow view.
                    if (pos == start) {
                        // A word wider than the view breaks between characters.
                        int cut = start + 1;
                        while (cut < visible && XOf({start, cut + 1}, cut + 1) <= wrapWidth) ++cut;
                        pos = cut;
                    }
                    break;
                }
                FLines.push_back({start, pos, pos < end});
                start = pos;
            }
        }
        if (end >= n) break;
        i = end + ((FChars[static_cast<size_t>(end)] == U'\r' && end + 1 < n && FChars[static_cast<size_t>(end + 1)] == U'\n') ? 2 : 1);
        if (i >= n) {
            FLines.push_back({n, n});
            break;
        }
    }
    if (FLines.empty()) FLines.push_back({0, 0});
}

void TEditCore::LayoutChanged() {
    FLayoutValid = false;
    Invalidate();
    ScrollCaret();
    UpdateCaret();
    if (OnViewChange) OnViewChange();
}

void TEditCore::SetViewRect(const TRect& rect) {
    if (rect == FView) return;
    bool widthChanged = rect.Width() != FView.Width();
    FView = rect;
    // Only wrapping depends on the view, and only on its width; a change of height or position
    // keeps the lines.
    if (widthChanged && FMultiLine) FLayoutValid = false;
    // Clamps the top line again, since a taller view may now reach past the last line.
    SetTopLine(FTopLine);
    ScrollCaret();
    UpdateCaret();
    Invalidate();
    if (OnViewChange) OnViewChange();
}

int TEditCore::LineCount() {
    Layout();
    return static_cast<int>(FLines.size());
}

int TEditCore::LineOfChar(int pos) {
    Layout();
    auto it = std::upper_bound(FLines.begin(), FLines.end(), pos, [](int p, const TLine& l) { return p < l.Start; });
    if (it == FLines.begin()) return 0;
    return static_cast<int>(it - FLines.begin()) - 1;
}

int TEditCore::LineStart(int line) {
    Layout();
    line = std::clamp(line, 0, LineCount() - 1);
    return FLines[static_cast<size_t>(line)].Start;
}

std::u32string TEditCore::LineChars(int line) {
    Layout();
    // An index out of range gives an empty string here, whereas LineStart clamps it to an existing
    // line.
    if (line < 0 || line >= LineCount()) return {};
    const TLine& l = FLines[static_cast<size_t>(line)];
    return FChars.substr(static_cast<size_t>(l.Start), static_cast<size_t>(l.End - l.Start));
}

Integer TEditCore::LineHeight() {
    Layout();
    return FLineHeight;
}

int TEditCore::VisibleLines() { return std::max(1, FView.Height() / LineHeight()); }

void TEditCore::SetTopLine(int line) {
    // Stops when the last line reaches the bottom: 10 lines with 4 visible allow a top line of at
    // most 6. The caret stays where it is and may leave the view.
    int top = std::clamp(line, 0, std::max(0, LineCount() - VisibleLines()));
    if (top == FTopLine) return;
    FTopLine = top;
    Invalidate();
    UpdateCaret();
    if (OnViewChange) OnViewChange();
}

void TEditCore::SetScrollX(Integer x) {
    Integer limit = std::max<Integer>(0, MaxLineWidth() + 2 - FView.Width());
    x = std::clamp<Integer>(x, 0, limit);
    if (FWordWrap && FMultiLine) x = 0;
    if (x == FScrollX) return;
    FScrollX = x;
    Invalidate();
    UpdateCaret();
    if (OnViewChange) OnViewChange();
}

// Measures all lines again on each call, and ScrollCaret calls it whenever the text is not
// wrapped, so its cost shows in long texts.
Integer TEditCore::MaxLineWidth() {
    Layout();
    Integer widest = 0;
    for (const TLine& l : FLines) widest = std::max(widest, LineWidth(l));
    return widest;
}

void TEditCore::ScrollCaret() {
    Layout();
    bool changed = false;
    int line = LineOfChar(FCaret);
    if (FMultiLine) {
        int visible = VisibleLines();
        int top = FTopLine;
        if (line < top) top = line;
        else if (line >= top + visible) top = line - visible + 1;
        if (top != FTopLine) {
            FTopLine = top;
            changed = true;
        }
    }
    Integer scroll = FScrollX;
    if (FMultiLine && FWordWrap) {
        scroll = 0;
    } else {
        const TLine& l = FLines[static_cast<size_t>(line)];
        // In a view 90 wide at scroll 0, a caret at x 95 asks for 95 - 90 + 30 = 35 and then shows
        // at 60, with a third of the view free ahead of it.
        Integer x = LineOffset(l) + XOf(l, FCaret);
        Integer width = std::max<Integer>(1, FView.Width());
        // Like the classic edit box, jump by a third of the width rather than creep.
        if (x < scroll) scroll = std::max<Integer>(0, x - width / 3);
        else if (x >= scroll + width) scroll = x - width + width / 3;
        // Limits the jump to the text's extent: if the widest line ends at 95 in that view, 35 is
        // cut to 7 and the caret shows at 88.
        scroll = std::clamp<Integer>(scroll, 0, std::max<Integer>(0, MaxLineWidth() + 2 - width));
    }
    if (scroll != FScrollX) {
        FScrollX = scroll;
        changed = true;
    }
    if (changed) {
        Invalidate();
        if (OnViewChange) OnViewChange();
    }
}

// ---- painting and the caret ----

void TEditCore::DrawLine(TCanvas& c, const TLine& line, Integer y, bool showSelection) {
    Integer base = FView.Left - FScrollX + LineOffset(line);
    Integer lh = LineHeight();
    int selStart = SelStart(), selEnd = SelStart() + SelLength();
    int cuts[4] = {line.Start, std::clamp(selStart, line.Start, line.End), std::clamp(selEnd, line.Start, line.End), line.End};
    TColor normal = FControl.IsEnabledInTree() ? FControl.Font()->Color() : clGrayText;
    for (int k = 0; k < 3; ++k) {
        int a = cuts[k], b = cuts[k + 1];
        if (b <= a) continue;
        bool selected = showSelection && k == 1;
        if (selected) c.FillSolidRect({base + XOf(line, a), y, base + XOf(line, b), y + lh}, clHighlight);
        c.Font()->SetColor(selected ? clHighlightText : normal);
        // Runs between tabs, each at its own place.
        int run = a;
        // Runs to b inclusive, so that the text after the last tab is drawn too.
        for (int i = a; i <= b; ++i) {
            bool tab = i < b && FChars[static_cast<size_t>(i)] == U'\t' && !FPasswordChar;
            if (i < b && !tab) continue;
            if (i > run) {
                std::u32string shown;
                for (int j = run; j < i; ++j) shown += DisplayChar(FChars[static_cast<size_t>(j)]);
                c.TextOut(base + XOf(line, run), y, CharsToUtf8(shown));
            }
            run = i + 1;
        }
    }
}

void TEditCore::Paint(TCanvas& c, bool focused) {
    Layout();
    c.Font()->Assign(FControl.Font());
    // With a clear brush the text output does not fill its background, which would cover the
    // highlight already drawn beneath it.
    c.Brush()->SetStyle(bsClear);
    IntersectClipRect(c, FView.Left, FView.Top, FView.Right, FView.Bottom);
    bool showSelection = SelLength() > 0 && (focused || !FHideSelection);
    Integer lh = LineHeight();
    for (int l = FTopLine; l < LineCount(); ++l) {
        Integer y = FView.Top + (l - FTopLine) * lh;
        if (y >= FView.Bottom) break;
        DrawLine(c, FLines[static_cast<size_t>(l)], y, showSelection);
    }
    // Drops the clip region altogether and leaves the brush solid, so a caller that had its own
    // clip or brush style must set them again.
    SelectClipRgn(c, nullptr);
    c.Brush()->SetStyle(bsSolid);
}

void TEditCore::FocusChanged(bool focused) {
    // Recorded even without a window handle, and before UpdateCaret, which does nothing while this
    // is false.
    FFocused = focused;
    if (!FControl.HandleAllocated()) return;
    HWND h = FControl.Handle();
    if (focused) {
        // The caret is created first because UpdateCaret checks its owner, and shown last so that
        // it first appears in the right place.
        CreateCaret(h, 1, LineHeight());
        UpdateCaret();
        ShowCaret(h);
    } else {
        // Another window may have created its own caret by now, and that one must not be
        // destroyed.
        if (GetCaretInfo().Owner == h) DestroyCaret();
        FMouseSelecting = false;
    }
    if (SelLength() > 0 && FHideSelection) Invalidate();
}

void TEditCore::UpdateCaret() {
    // The system caret is shared between windows, so it is moved only while this control has the
    // focus and owns it.
    if (!FFocused || !FControl.HandleAllocated() || GetCaretInfo().Owner != FControl.Handle()) return;
    TPoint p = PointOfChar(FCaret);
    SetCaretPos(p.X, p.Y);
}

void TEditCore::Invalidate() { FControl.Invalidate(); }

void TEditCore::Beep() { MessageBeep(MB_OK); }

} // namespace vcl
