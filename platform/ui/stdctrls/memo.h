#pragma once
// TCustomMemo and TMemo: the multi-line edit box. Lines is a TStrings over the text (one
// string per line between line breaks, whatever word wrap shows); the caret moves in two
// dimensions (Up, Down, PgUp, PgDn, Ctrl+Home, Ctrl+End), the text wraps at the box's
// width with WordWrap and can be aligned to the right or centred; scroll bars are frame
// scroll bars that follow the view.

#include <memory>

#include "rtl/strings.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/scrollparts.h"

namespace vcl {

namespace detail {
class TMemoStrings;
}

VCL_ENUM(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)

class TCustomMemo : public TCustomEdit {
    VCL_CLASS(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    // The lines of the text; changing them changes the text (and fires OnChange).
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* value);
    // Lines break at the box's width (and no horizontal scroll bar shows).
    bool WordWrap() const { return Core().WordWrap(); }
    void SetWordWrap(bool value);
    // Enter types a line break (otherwise it goes to the dialog; Ctrl+Enter still types one).
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    // Tab types a tab (otherwise it moves the focus; Ctrl+Tab still types one).
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value) { FWantTabs = value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    TAlignment Alignment() const { return Core().Alignment(); }
    void SetAlignment(TAlignment value) { Core().SetAlignment(value); }
    // The caret as column (X) and line (Y) of the display lines.
    TPoint CaretPos();
    void SetCaretPos(TPoint value);
    // The first line showing at the top.
    int TopLine() const { return Core().TopLine(); }
    void SetTopLine(int value) { Core().SetTopLine(value); }
    // The frame's scroll bars (for tests and descendants that read their state).
    const TWindowScrollBars& ScrollBarsState() const { return FBars; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void KeyPress(char32_t& key) override;
    TRect TextRect() override;
    LRESULT DialogCode() override;
    void UpdateScrollBars();
    void WMScroll(TMessage& message, bool vertical);

private:
    friend class detail::TMemoStrings;
    std::unique_ptr<TStrings> FLines;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TScrollStyle FScrollBars = ssNone;
    TWindowScrollBars FBars{*this};
    bool FUpdatingBars = false;
};

class TMemo : public TCustomMemo {
    VCL_CLASS(TMemo, TCustomMemo)
public:
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}

    static void Publish(TPublisher<TMemo>& p);
};

} // namespace vcl
