#pragma once
// TCustomEdit and TEdit: the single-line edit box. Typing, the caret and the selection by
// keyboard and mouse, the clipboard (Ctrl+X/C/V, Shift+Del, Ctrl+Ins, Shift+Ins, and the
// context menu) and one-step undo (Ctrl+Z) behave as in the classic edit box; the text
// scrolls sideways when it is longer than the box.
//
// The edit handles WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO in DefaultHandler, and
// the keys send them, so a descendant can intercept every paste. Text changes arrive as
// CN_COMMAND with EN_CHANGE, which calls Change (OnChange).

#include <memory>

#include "ui/controls/graphiccontrol.h"
#include "ui/forms/form.h"
#include "ui/stdctrls/editcore.h"

namespace vcl {

class TCommandPopup;

// Edit notifications (the high word of CN_COMMAND's WParam).
constexpr Word EN_SETFOCUS = 0x0100;
constexpr Word EN_KILLFOCUS = 0x0200;
constexpr Word EN_CHANGE = 0x0300;
constexpr Word EN_UPDATE = 0x0400;
constexpr Word EN_MAXTEXT = 0x0501;

// Edit messages the box answers in DefaultHandler.
constexpr UINT EM_GETSEL = 0x00B0;        // WParam, LParam: int* start and end (either may be null); Result MAKELONG
constexpr UINT EM_SETSEL = 0x00B1;        // WParam start, LParam end (-1: the end; start -1 removes the selection)
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;     // WParam line (-1: the caret's); Result its first character or -1
constexpr UINT EM_LINELENGTH = 0x00C1;    // WParam a character; Result the length of its line
constexpr UINT EM_REPLACESEL = 0x00C2;    // LParam const char* (UTF-8); WParam non-zero: undoable
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;  // WParam a character (-1: the caret); Result its line
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;

class TCustomEdit : public TCustomControl {
    VCL_CLASS(TCustomEdit, TCustomControl)
public:
    explicit TCustomEdit(TComponent* owner);
    ~TCustomEdit() override;

    // ---- properties ----
    // Selects the whole text when the focus arrives from the keyboard.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    // Keeps the height at the font's line height plus the border (bsSingle only).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // bsSingle: the sunken client edge (a flat border without Ctl3D); bsNone: no border.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TEditCharCase CharCase() const { return FCore.CharCase(); }
    void SetCharCase(TEditCharCase value) { FCore.SetCharCase(value); }
    bool HideSelection() const { return FCore.HideSelection(); }
    void SetHideSelection(bool value) { FCore.SetHideSelection(value); }
    // In characters; 0: no limit.
    Integer MaxLength() const { return FCore.MaxLength(); }
    void SetMaxLength(Integer value) { FCore.SetMaxLength(value); }
    bool OEMConvert() const { return FCore.OEMConvert(); }
    void SetOEMConvert(bool value) { FCore.SetOEMConvert(value); }
    // Shown for each character (#0: the text); a password cannot be copied or cut.
    char PasswordChar() const { return static_cast<char>(FCore.PasswordChar()); }
    void SetPasswordChar(char value);
    bool ReadOnly() const { return FCore.ReadOnly(); }
    void SetReadOnly(bool value) { FCore.SetReadOnly(value); }
    // Set by every change the user makes; setting Text clears it.
    bool Modified() const { return FCore.Modified(); }
    void SetModified(bool value) { FCore.SetModified(value); }

    // ---- selection (characters; SelStart 0 is before the first one) ----
    Integer SelStart() const { return FCore.SelStart(); }
    void SetSelStart(Integer value) { FCore.SetSelStart(value); }
    Integer SelLength() const { return FCore.SelLength(); }
    void SetSelLength(Integer value) { FCore.SetSelLength(value); }
    std::string SelText() const { return FCore.SelText(); }
    // Replaces the selection from code (not undoable, MaxLength and ReadOnly do not apply).
    void SetSelText(const std::string& value) { FCore.SetSelText(value); }
    void SelectAll() { FCore.SelectAll(); }

    // ---- editing ----
    bool CanUndo() const { return FCore.CanUndo(); }
    void Undo() { Perform(WM_UNDO); }
    void ClearUndo() { FCore.ClearUndo(); }
    void Clear() { SetText({}); }
    void ClearSelection() { Perform(WM_CLEAR); }
    void CopyToClipboard() { Perform(WM_COPY); }
    void CutToClipboard() { Perform(WM_CUT); }
    void PasteFromClipboard() { Perform(WM_PASTE); }

    // The box's own context menu, while it shows (null otherwise).
    TCommandPopup* ContextMenu() const;

    TNotifyEvent OnChange;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    // EN_CHANGE: fires OnChange.
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;
    void Paint() override;
    void DoEnter() override;
    // Where the text goes inside the client area; the memo adds its margins.
    virtual TRect TextRect();
    // Shows the box's own menu of Undo, Cut, Copy, Paste, Delete and Select All.
    virtual void ShowContextMenu(TPoint screenPos);
    // Sets the height from the font when AutoSize asks for it.
    void AdjustHeight();
    TEditCore& Core() { return FCore; }
    const TEditCore& Core() const { return FCore; }
    // The control takes part in dialogs with these WM_GETDLGCODE bits.
    virtual LRESULT DialogCode();
    // Lays the text out in TextRect again (after the client area changed).
    void UpdateView();
    void CloseContextMenu();

private:

    TEditCore FCore{*this};
    bool FAutoSelect = true;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCreating = false;
    TCommandPopup* FMenu = nullptr;
};

class TEdit : public TCustomEdit {
    VCL_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}

    static void Publish(TPublisher<TEdit>& p);
};

} // namespace vcl
