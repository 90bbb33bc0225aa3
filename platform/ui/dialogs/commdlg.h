#pragma once
// TCommonDialog: what the file, font, colour and printer dialog components share. A
// dialog component sits on a form at design time; Execute shows its box modally.

#include <string>

#include "rtl/component.h"
#include "rtl/events.h"
#include "ui/forms/form.h"

namespace vcl {

class TCommonDialog : public TComponent {
    VCL_CLASS(TCommonDialog, TComponent)
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}

    // Shows the box modally; true when the user closed it with OK (the properties then
    // hold the choice), false when cancelled (they are left alone).
    virtual bool Execute() = 0;

    // The caption of the box; empty: the box's own ("Open", "Font" ...).
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }
    // The help topic of the box's Help button (Application().HelpContext).
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer value) { FHelpContext = value; }
    // The caption the box shows: Title, or `fallback` when it is empty.
    std::string CaptionOr(const std::string& fallback) const { return FTitle.empty() ? fallback : FTitle; }

    // Fired when the box has shown, and when it has closed (either way).
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
    const TNotifyEvent& GetOnShow() const { return OnShow; }
    void SetOnShow(const TNotifyEvent& e) { OnShow = e; }
    const TNotifyEvent& GetOnClose() const { return OnClose; }
    void SetOnClose(const TNotifyEvent& e) { OnClose = e; }

    static void Publish(TPublisher<TCommonDialog>& p);

protected:
    virtual void DoShow() { OnShow(this); }
    virtual void DoClose() { OnClose(this); }
    // Shows `form` modally with the dialog's OnShow and OnClose around it; returns the
    // modal result. The form keeps its owner (the caller frees it).
    int ShowBox(TForm& form);

private:
    std::string FTitle;
    Integer FHelpContext = 0;
};

} // namespace vcl
