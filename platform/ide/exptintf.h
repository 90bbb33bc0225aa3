#pragma once
// Plug-ins (experts): objects a package hands to the host with RegisterLibraryExpert.
//
//   class TMyExpert : public vcl::TIExpert { ... };
//   void Register() { vcl::RegisterLibraryExpert(new TMyExpert); }
//
// The host owns a registered expert and releases it (which destroys it) when it shuts down,
// or when the package that registered it is unloaded. A standard expert (esStandard) gets a menu item
// from the host (its GetMenuText in the Help menu) whose choice calls Execute; an add-in
// expert (esAddIn) builds what it needs itself through ToolServices.

#include <string>

#include "ide/toolintf.h"

namespace vcl {

VCL_ENUM(TExpertStyle, esStandard, esForm, esProject, esAddIn)
VCL_ENUM(TExpertStateItem, esEnabled, esChecked)
using TExpertState = TSet<TExpertStateItem>;

// Icon handle of an expert's glyph; 0 for none.
using HICON = std::uintptr_t;

class TIExpert : public TInterface {
public:
    virtual std::string GetName() = 0;
    virtual std::string GetAuthor() = 0;
    virtual std::string GetComment() = 0;
    // The gallery page of form and project experts.
    virtual std::string GetPage() = 0;
    virtual HICON GetGlyph() = 0;
    virtual TExpertStyle GetStyle() = 0;
    virtual TExpertState GetState() = 0;
    // Unique among the host's experts ("Vendor.ExpertName").
    virtual std::string GetIDString() = 0;
    // The caption of a standard expert's menu item.
    virtual std::string GetMenuText() = 0;
    virtual void Execute() = 0;
};

// Hands `expert` to the running host, which owns it from now on. Raises EInvalidOperation,
// having released the expert, when no host runs ("Cannot register expert X: no host is
// running") or when an expert with the same GetIDString is registered already ("An expert
// with ID X is already registered").
void RegisterLibraryExpert(TIExpert* expert);

} // namespace vcl
