#pragma once
// The ui's backend interface on a real X display. Linking zorva_backend_x11 registers it
// as "x11" (priority 10, above the headless backend), available when $DISPLAY opens.

#include <memory>

#include "ui/backend/backend.h"

namespace vcl::x11 {

class TX11Display;

class TX11Backend : public TBackend {
public:
    // Opens $DISPLAY (EX11Error when it cannot be opened).
    TX11Backend();
    ~TX11Backend() override;

    const char* Name() const override { return "x11"; }
    std::unique_ptr<TBackendWindow> CreateWindow(TBackendWindowId id, const TBackendWindowParams& params) override;
    TSize ScreenSize() override;
    TPoint CursorPos() override;
    void SetCursorPos(TPoint pos) override;
    Cardinal DoubleClickTime() override;
    void Beep(UINT type) override;
    std::string ClipboardText(TClipboardSelection selection) override;
    void SetClipboardText(TClipboardSelection selection, const std::string& text) override;
    void PollEvents() override;
    void WaitEvents(std::optional<std::uint64_t> deadline) override;

    // The connection, for tests and the wallpaper.
    TX11Display& Display() { return *FDisplay; }

private:
    std::unique_ptr<TX11Display> FDisplay;
};

// The priority the "x11" registration carries.
constexpr int X11BackendPriority = 10;

} // namespace vcl::x11
