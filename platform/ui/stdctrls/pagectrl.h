#pragma once
// TPageControl and TTabSheet: pages on top of each other with a row of tabs above them.
// A click on a tab, the arrow keys on the focused control, Ctrl+Tab and Ctrl+Shift+Tab
// anywhere inside, and the accelerators of the tab captions turn the pages: OnChanging may
// refuse, OnChange follows. Setting ActivePage from code fires neither.

#include <vector>

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/imglist.h"

namespace vcl {

class TPageControl;

using TTabChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TTabSheet : public TCustomControl {
    VCL_CLASS(TTabSheet, TCustomControl)
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    void BeforeDestruction() override;

    // The page control the sheet is a page of: its parent when that is a page control,
    // which takes the sheet as its last page.
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* value);
    // The position among the pages.
    Integer PageIndex() const;
    void SetPageIndex(Integer value);
    // The position among the visible tabs, or -1 for a hidden tab.
    Integer TabIndex() const;
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    Integer ImageIndex() const { return FImageIndex; }
    void SetImageIndex(Integer value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    const TNotifyEvent& GetOnShow() const { return OnShow; }
    void SetOnShow(const TNotifyEvent& e) { OnShow = e; }
    const TNotifyEvent& GetOnHide() const { return OnHide; }
    void SetOnHide(const TNotifyEvent& e) { OnHide = e; }

    void Dispatch(TMessage& message) override;

    static void Publish(TPublisher<TTabSheet>& p);

protected:
    virtual void DoShow();
    virtual void DoHide();
    void Paint() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    Integer FImageIndex = -1;
};

class TPageControl : public TCustomControl {
    VCL_CLASS(TPageControl, TCustomControl)
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    // Raises EListError "List index out of bounds (n)".
    TTabSheet* Pages(int index) const;
    // The page shown (null without pages); setting shows it without firing the events.
    TTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TTabSheet* page);
    Integer ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
    void SetActivePageIndex(Integer value);
    // The active page's position among the visible tabs (-1: none).
    Integer TabIndex() const { return FActivePage ? FActivePage->TabIndex() : -1; }
    void SetTabIndex(Integer value);
    // The next (or previous) page with a visible tab after `page`, wrapping around.
    TTabSheet* FindNextPage(TTabSheet* page, bool goForward, bool checkTabVisible) const;
    // Turns to the next page as Ctrl+Tab does: asks OnChanging, fires OnChange.
    void SelectNextPage(bool goForward);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    // Fixed tab sizes (0: from the captions).
    Integer TabHeight() const { return FTabHeight; }
    void SetTabHeight(Integer value);
    Integer TabWidth() const { return FTabWidth; }
    void SetTabWidth(Integer value);
    // The tab of a client point (its position among visible tabs), or -1.
    Integer IndexOfTabAt(Integer x, Integer y) const;
    // A visible tab's rectangle (the full one of a selected tab).
    TRect TabRect(Integer tabIndex) const;
    // The area the pages fill.
    TRect DisplayRect() const;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }
    const TTabChangingEvent& GetOnChanging() const { return OnChanging; }
    void SetOnChanging(const TTabChangingEvent& e) { OnChanging = e; }

    // Writes the pages in page order, then the other children.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    static void Publish(TPublisher<TPageControl>& p);

protected:
    // OnChanging: whether the user may leave the active page.
    virtual bool CanChange();
    // After the user turned the page: fires OnChange.
    virtual void Change();
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    // Turns to the page, as a click on its tab does: events, then the page.
    void UserSelect(TTabSheet* page);

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void MovePage(TTabSheet* page, int index);
    void ShowActive(TTabSheet* previous);
    std::vector<TTabSheet*> VisibleTabs() const;
    Integer TabRowHeight() const;
    Integer TabExtent(const TTabSheet* page) const;

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    TCustomImageList* FImages = nullptr;
    TChangeLink FImageLink;
    Integer FTabHeight = 0;
    Integer FTabWidth = 0;
};

} // namespace vcl
