#pragma once
// TInplaceEdit: the one-line editor a grid shows over its current cell. It edits its own
// text; the grid reads the cell's text into it (GetEditText) and hands the result back
// (SetEditText) when the edit is committed by Enter, an arrow, Tab or a move elsewhere.
// Escape hides it without committing.

#include "ui/controls/graphiccontrol.h"

namespace vcl {

class TCustomGrid;

class TInplaceEdit : public TCustomControl {
    VCL_CLASS(TInplaceEdit, TCustomControl)
public:
    explicit TInplaceEdit(TComponent* owner);

    TCustomGrid* Grid() const { return FGrid; }
    // The caret is at SelStart + SelLength; the selection runs from SelStart.
    Integer SelStart() const { return FSelStart; }
    Integer SelLength() const { return FSelLength; }
    void SetSel(Integer start, Integer length);
    void SelectAll();
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // The edit mask the grid gave for the cell (kept for descendants that enforce one).
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value) { FEditMask = value; }
    // Whether the text changed since the editor showed the cell.
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    void Dispatch(TMessage& message) override;

protected:
    friend class TCustomGrid;
    void Paint() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void DoEnter() override;
    void DoExit() override;
    // Shows the editor over `rect` (grid client coordinates) with the text selected.
    virtual void Move(const TRect& rect);
    virtual void UpdateContents();

private:
    void ReplaceSelection(const std::string& text);
    Integer TextX(Integer charIndex);
    void UpdateCaret();

    TCustomGrid* FGrid = nullptr;
    Integer FSelStart = 0;      // in code points
    Integer FSelLength = 0;
    bool FReadOnly = false;
    bool FModified = false;
    std::string FEditMask;
};

} // namespace vcl
