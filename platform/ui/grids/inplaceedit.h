#pragma once
// TInplaceEdit: the edit box a grid shows over its current cell, a borderless TCustomEdit
// (typing, selection, clipboard and undo as in any edit box). The grid reads the cell's
// text into it (GetEditText) and hands the result back (SetEditText) when the edit is
// committed by Enter, Up, Down, Tab, a page key or a move elsewhere; Escape hides it
// without committing.

#include "ui/stdctrls/edit.h"

namespace vcl {

class TCustomGrid;

class TInplaceEdit : public TCustomEdit {
    VCL_CLASS(TInplaceEdit, TCustomEdit)
public:
    explicit TInplaceEdit(TComponent* owner);

    TCustomGrid* Grid() const { return FGrid; }
    // The edit mask the grid gave for the cell (kept for descendants that enforce one).
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& value) { FEditMask = value; }

protected:
    friend class TCustomGrid;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void DoExit() override;
    LRESULT DialogCode() override;
    // Shows the editor over `rect` (grid client coordinates).
    virtual void Move(const TRect& rect);
    // Reads the current cell's text, mask and read-only state, and selects the text.
    virtual void UpdateContents();

private:
    TCustomGrid* FGrid = nullptr;
    std::string FEditMask;
};

} // namespace vcl
