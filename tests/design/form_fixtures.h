/*
 * Provides a container panel and a form with countable handlers, so that tests can nest real
 * controls, bind their events by name from a description and see whether a handler has run.
 */
#pragma once
// A designable panel and a form class for designing real forms.

#include "ui/controls/graphiccontrol.h"
#include "ui/controls/publish.h"
#include "ui/forms/form.h"

namespace designtest {

using namespace vcl;

class TDesignPanel : public TCustomControl {
    VCL_CLASS(TDesignPanel, TCustomControl)
public:
    explicit TDesignPanel(TComponent* owner) : TCustomControl(owner) {
        FControlStyle.Include(csAcceptsControls);
        // The size a panel has when none is asked for: created with a height of 0, it stays 41
        // high.
        SetBounds(0, 0, 185, 41);
    }
    static void Publish(TPublisher<TDesignPanel>& p) {
        PublishControlProperties(p, {"Align", "Caption", "Color", "Font", "ParentColor", "ParentFont", "Visible", "OnClick"});
    }
};

class TDesignForm : public TForm {
    VCL_CLASS(TDesignForm, TForm)
public:
    using TForm::TForm;
    void PanelClick(TObject*) { ++Clicks; }
    // Counts runs, so 0 after loading proves that OnCreate was bound but not fired.
    void FormCreate(TObject*) { ++Creates; }
    static void Publish(TPublisher<TDesignForm>& p) {
        p.Method("PanelClick", &TDesignForm::PanelClick);
        p.Method("FormCreate", &TDesignForm::FormCreate);
    }
    int Clicks = 0;
    int Creates = 0;
};

inline void RegisterFormFixtureClasses() {
    static bool done = [] {
        RegisterClasses({TDesignPanel::StaticClass(), TDesignForm::StaticClass()});
        return true;
    }();
    (void)done;
}

} // namespace designtest
