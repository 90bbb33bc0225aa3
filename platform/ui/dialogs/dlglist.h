#pragma once
// The list controls the dialog boxes are built from: TDialogListBox, a list of text lines
// with one or several chosen, and TDialogComboBox, a drop-down list that shows its chosen
// line. Both are meant for the boxes of this folder, not for forms.

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

class TDialogListBox : public TCustomControl {
    VCL_CLASS(TDialogListBox, TCustomControl)
public:
    explicit TDialogListBox(TComponent* owner);

    // Replaces the lines; nothing is chosen afterwards and the list shows its top.
    void SetItems(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The line with the focus rectangle (the chosen one in a single-choice list); -1 none.
    int ItemIndex() const { return FItemIndex; }
    // Chooses the line (only it, in a list with MultiSelect) and scrolls it into view;
    // fires no OnChange.
    void SetItemIndex(int index);
    // Several lines can be chosen: Ctrl+click adds or removes one, Shift+click and
    // Shift+arrows choose the range from the anchor.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    // The first line shown.
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int index);
    Integer ItemHeight() const;
    // The line at a client point, or -1.
    int ItemAtPos(TPoint p) const;
    TRect ItemRect(int index) const;

    // Fired when the user changes the choice (mouse or keys).
    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void Resize() override;

private:
    int VisibleCount() const;
    void UserChoose(int index, TShiftState shift);
    void ScrollIntoView(int index);
    void UpdateScrollBar();

    std::vector<std::string> FItems;
    std::vector<bool> FSelected;
    int FItemIndex = -1;
    int FAnchor = -1;
    int FTopIndex = 0;
    bool FMultiSelect = false;
    TWindowScrollBars FBars{*this};
};

class TDialogComboPopup;

class TDialogComboBox : public TCustomControl {
    VCL_CLASS(TDialogComboBox, TCustomControl)
public:
    explicit TDialogComboBox(TComponent* owner);
    ~TDialogComboBox() override;

    void SetItems(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return FItems; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The chosen line (-1: none); setting it fires no OnChange.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    std::string Text() const;

    // Opens or closes the list below the box (a click on the box, F4, Alt+Down).
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    // The open list (null while closed), for picking a line with the mouse.
    TDialogListBox* DropList() const;

    // Fired when the user chooses another line.
    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

private:
    friend class TDialogComboPopup;
    void UserChoose(int index);

    std::vector<std::string> FItems;
    int FItemIndex = -1;
    TDialogComboPopup* FPopup = nullptr;
};

} // namespace vcl
