#pragma once
// TStatusBar with its TStatusPanels: a bar at the bottom of a form showing texts in
// panels side by side (the last one reaching the right end), or one simple text, and a
// grip for sizing the form at its right end.

#include "rtl/alignment.h"
#include "rtl/collection.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

class TStatusBar;

VCL_ENUM(TStatusPanelStyle, psText, psOwnerDraw)
VCL_ENUM(TStatusPanelBevel, pbNone, pbLowered, pbRaised)

class TStatusPanel : public TCollectionItem {
    VCL_CLASS(TStatusPanel, TCollectionItem)
public:
    explicit TStatusPanel(TCollection* collection);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel Bevel() const { return FBevel; }
    void SetBevel(TStatusPanelBevel value);
    // psOwnerDraw panels are drawn by the bar's DrawPanel (OnDrawPanel).
    TStatusPanelStyle Style() const { return FStyle; }
    void SetStyle(TStatusPanelStyle value);
    const std::string& Text() const { return FText; }
    void SetText(const std::string& value);
    Integer Width() const { return FWidth; }
    void SetWidth(Integer value);

    void Assign(TPersistent* source) override;

    static void Publish(TPublisher<TStatusPanel>& p);

protected:
    std::string GetDisplayName() const override;

private:
    TAlignment FAlignment = taLeftJustify;
    TStatusPanelBevel FBevel = pbLowered;
    TStatusPanelStyle FStyle = psText;
    std::string FText;
    Integer FWidth = 50;
};

class TStatusPanels : public TCollection {
    VCL_CLASS(TStatusPanels, TCollection)
public:
    explicit TStatusPanels(TStatusBar* statusBar);

    TStatusPanel* Add() { return As<TStatusPanel>(TCollection::Add()); }
    TStatusPanel* Items(int index) const { return As<TStatusPanel>(TCollection::Items(index)); }
    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;

private:
    TStatusBar* FStatusBar;
};

using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TCustomControl {
    VCL_CLASS(TStatusBar, TCustomControl)
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;

    TStatusPanels* Panels() const { return FPanels.get(); }
    void SetPanels(TStatusPanels* value) { FPanels->Assign(value); }
    // One text over the whole bar instead of the panels.
    bool SimplePanel() const { return FSimplePanel; }
    void SetSimplePanel(bool value);
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& value);
    // The grip shows (and sizes the form) when the form can be sized.
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool value);
    // Whether the grip shows now.
    bool GripShown() const;
    // A panel's rectangle in client coordinates.
    TRect PanelRect(int index) const;
    TCanvas* Canvas() const { return TCustomControl::Canvas(); }

    TDrawPanelEvent OnDrawPanel;
    const TDrawPanelEvent& GetOnDrawPanel() const { return OnDrawPanel; }
    void SetOnDrawPanel(const TDrawPanelEvent& e) { OnDrawPanel = e; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    static void Publish(TPublisher<TStatusBar>& p);

protected:
    // Draws a psOwnerDraw panel on Canvas: fires OnDrawPanel.
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);
    void Paint() override;

private:
    friend class TStatusPanels;
    TRect GripRect() const;

    std::unique_ptr<TStatusPanels> FPanels;
    bool FSimplePanel = false;
    std::string FSimpleText;
    bool FSizeGrip = true;
};

} // namespace vcl
