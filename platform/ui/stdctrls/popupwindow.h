#pragma once
// Popup windows of the standard controls: top-level windows of the backend's popup kind
// that never take the focus (drop-down lists, the context menu of edit boxes). While one
// is open it holds the mouse; the control that opened it keeps the keyboard and passes
// the keys on.

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/graphiccontrol.h"

namespace vcl {

class TPopupWindow : public TCustomControl {
    VCL_CLASS(TPopupWindow, TCustomControl)
public:
    explicit TPopupWindow(TComponent* owner);
    ~TPopupWindow() override;

    // Shows the window at `bounds` (screen coordinates), moved to stay on the screen, and
    // takes the mouse.
    void ShowPopup(const TRect& bounds);
    // Hides the window and lets the mouse go.
    void HidePopup();
    bool IsOpen() const { return FOpen; }

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool FOpen = false;
};

// A small menu of commands in a popup window: the context menu of edit boxes.
class TCommandPopup : public TPopupWindow {
    VCL_CLASS(TCommandPopup, TPopupWindow)
public:
    struct TItem {
        std::string Caption;   // with an "&" accelerator; empty for a separator line
        bool Enabled = true;
        std::function<void()> Action;
    };

    explicit TCommandPopup(TComponent* owner);

    // Opens the menu with its top-left corner at `screenPos`.
    void Popup(TPoint screenPos, std::vector<TItem> items);
    // Closes the menu without running a command.
    void CloseMenu();
    // Keys the opener passes on while the menu is open: Up, Down, Home, End, Enter,
    // Escape, and accelerator characters. True when the menu used the key.
    bool MenuKeyDown(Word key);
    bool MenuChar(char32_t ch);
    const std::vector<TItem>& Items() const { return FItems; }
    // The highlighted item, or -1.
    int HotIndex() const { return FHot; }

    // Fired after the menu closed (a command may follow it).
    TNotifyEvent OnClose;

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    static constexpr Integer kItemHeight = 17;
    static constexpr Integer kSeparatorHeight = 8;
    int ItemAt(TPoint p) const;
    TRect ItemRect(int index) const;
    void Choose(int index);
    void MoveHot(int step);

    std::vector<TItem> FItems;
    int FHot = -1;
};

} // namespace vcl
