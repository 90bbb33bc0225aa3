#pragma once
// TEditCore: the text editing machinery inside edit boxes, memos and the edit part of
// combo boxes: the text as code points, caret and selection, typing, deleting, the
// clipboard, one-step undo, line layout with word wrap and alignment, scrolling, painting
// and the system caret. The control it serves routes its messages here.
//
// Positions count characters (code points); in multi-line text a line break is the two
// characters CR LF and the caret never stands between them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "rtl/alignment.h"
#include "ui/core/keys.h"

namespace vcl {

class TWinControl;

VCL_ENUM(TEditCharCase, ecNormal, ecUpperCase, ecLowerCase)

class TEditCore {
public:
    explicit TEditCore(TWinControl& control);

    // ---- options ----
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Characters the text may hold; 0 for no limit. Typing beyond beeps, pasting is cut off.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = value < 0 ? 0 : value; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // Shown instead of every character (0: the text itself); such text cannot be copied.
    char32_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char32_t value);
    // Converts the text at once and everything that goes in later.
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    bool OEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool value) { FOEMConvert = value; }
    // Whether the selection shows only while the control has the focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);

    // ---- text ----
    const std::u32string& Chars() const { return FChars; }
    std::string Text() const;
    // Replaces the text (converted by CharCase; line breaks become CR LF in multi-line
    // text, and a single line ends at its first break), puts the caret at the start,
    // clears the undo step and Modified. Fires OnChange when the text differs.
    void SetText(const std::string& text);
    int Length() const { return static_cast<int>(FChars.size()); }

    // ---- selection ----
    int SelStart() const;
    int SelLength() const;
    int CaretPos() const { return FCaret; }
    int Anchor() const { return FAnchor; }
    // Selects from `anchor` to `caret` (clamped, kept off the middle of line breaks).
    void Select(int anchor, int caret);
    void SetSelStart(int start) { Select(start, start); }
    void SetSelLength(int length) { Select(SelStart(), SelStart() + std::max(0, length)); }
    void SelectAll() { Select(0, Length()); }
    std::string SelText() const;
    // Replaces the selection with `text` as typed text would (read-only, CharCase,
    // OEMConvert and MaxLength apply); the caret ends after it.
    void ReplaceSelection(const std::u32string& text, bool canUndo = true);
    // Sets the selection's text from code: CharCase and line breaks apply, MaxLength and
    // ReadOnly do not.
    void SetSelText(const std::string& text);

    // ---- editing ----
    bool CanUndo() const { return FUndo.has_value(); }
    // Swaps the text with the state before the last change: undoing twice redoes.
    void Undo();
    void ClearUndo() { FUndo.reset(); }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    // Deletes the selection.
    void ClearSelection();
    // Whether Copy and Cut have something to take (a selection, not hidden by PasswordChar).
    bool CanCopy() const { return SelLength() > 0 && FPasswordChar == 0; }

    // ---- input ----
    // Navigation and deleting keys (arrows, Home, End, PgUp, PgDn, Delete, Ctrl+Backspace,
    // Shift+Delete, Shift+Insert, Ctrl+Insert); true when the key did something here.
    bool KeyDown(Word key, TShiftState shift);
    // A typed character: printable ones, Backspace, and in multi-line text CR and Tab.
    // True when used.
    bool KeyChar(char32_t ch);
    // The mouse in client coordinates: a press places the caret (Shift extends the
    // selection), a double press selects the word, moves with the button down select.
    void MouseDown(TPoint p, TShiftState shift, bool doubleClick);
    void MouseMove(TPoint p);
    void MouseUp(TPoint p);
    bool MouseSelecting() const { return FMouseSelecting; }
    // The character position nearest to a client point.
    int CharAtPoint(TPoint p);
    // The client position of a character (the top of its line).
    TPoint PointOfChar(int pos);

    // ---- the view ----
    // The client area the text lays out in; the text starts at its top-left corner.
    void SetViewRect(const TRect& rect);
    const TRect& ViewRect() const { return FView; }
    // The font or the size changed: the lines are laid out again.
    void LayoutChanged();
    int LineCount();
    // The line of a character, and the first character of a line.
    int LineOfChar(int pos);
    int LineStart(int line);
    // The text of a display line (without its line break).
    std::u32string LineChars(int line);
    Integer LineHeight();
    // Lines the view shows completely (at least 1).
    int VisibleLines();
    int TopLine() const { return FTopLine; }
    void SetTopLine(int line);
    Integer ScrollX() const { return FScrollX; }
    void SetScrollX(Integer x);
    // The width of the widest line.
    Integer MaxLineWidth();
    // Scrolls the view so that the caret is inside it.
    void ScrollCaret();

    // Paints the text into the view rectangle (the caller has filled the background).
    void Paint(TCanvas& canvas, bool focused);
    // The control got or lost the focus: the caret shows or goes.
    void FocusChanged(bool focused);
    // Places the system caret at the caret position (when the control has it).
    void UpdateCaret();

    // After every change of the text.
    std::function<void()> OnChange;
    // After the view scrolled or its lines changed.
    std::function<void()> OnViewChange;

private:
    struct TLine {
        int Start = 0;
        int End = 0;  // the end of the visible characters (before a line break)
        bool Wrapped = false;  // word wrap ended the line: the next one starts at End
    };
    struct TUndoState {
        std::u32string Chars;
        int Anchor = 0;
        int Caret = 0;
    };

    void Layout();
    void Invalidate();
    // Line breaks as CR LF (multi-line), or the text up to its first break (one line).
    std::u32string Normalize(std::u32string text) const;
    std::u32string Converted(std::u32string text) const;
    // Replaces [start, end) and notifies; `user` marks the text modified first.
    void Replace(int start, int end, const std::u32string& text, bool undo, bool typing, bool user = false);
    void Changed();
    void SetCaret(int pos, bool extend);
    int FixPos(int pos) const;
    int NextPos(int pos) const;
    int PrevPos(int pos) const;
    char32_t DisplayChar(char32_t ch) const;
    // The x offset of a character within its line (from the line's start).
    Integer XOf(const TLine& line, int pos);
    Integer LineWidth(const TLine& line) { return XOf(line, line.End); }
    Integer LineOffset(const TLine& line);
    Integer TabWidth();
    int PosInLine(const TLine& line, Integer x);
    void DrawLine(TCanvas& canvas, const TLine& line, Integer y, bool showSelection);
    void Beep();

    TWinControl& FControl;
    std::u32string FChars;
    int FAnchor = 0;
    int FCaret = 0;
    bool FMultiLine = false;
    bool FWordWrap = false;
    TAlignment FAlignment = taLeftJustify;
    int FMaxLength = 0;
    bool FReadOnly = false;
    char32_t FPasswordChar = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FOEMConvert = false;
    bool FHideSelection = true;
    bool FModified = false;
    bool FFocused = false;
    std::optional<TUndoState> FUndo;
    bool FTyping = false;          // the undo step is a run of typing that goes on
    TRect FView;
    std::vector<TLine> FLines;
    bool FLayoutValid = false;
    Integer FLineHeight = 0;
    int FTopLine = 0;
    Integer FScrollX = 0;
    Integer FPreferredX = -1;      // kept across Up and Down
    bool FMouseSelecting = false;
    bool FWordSelecting = false;
    int FWordAnchorStart = 0;
    int FWordAnchorEnd = 0;
};

} // namespace vcl
