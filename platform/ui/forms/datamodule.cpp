/*
 * Lists a data module with Screen while it lives, loads its stored description once, and fires
 * OnCreate after loading and OnDestroy before the base class tears down.
 */
#include "ui/forms/datamodule.h"

#include "ui/core/application.h"
#include "ui/core/screen.h"
#include "ui/forms/form.h"

namespace vcl {

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) { Screen().AddDataModule(this); }

TDataModule::~TDataModule() {
    if (ScreenExists()) Screen().RemoveDataModule(this);
}

void TDataModule::BeforeDestruction() {
    if (!IsDestroying()) {
        if (FCreated) DoDestroy();
        if (ScreenExists()) Screen().RemoveDataModule(this);
    }
    TComponent::BeforeDestruction();
}

void TDataModule::EnsureCreated() {
    if (FCreated) return;
    // Set before loading, so a nested call returns at once and OnCreate does not fire twice.
    FCreated = true;
    InitInheritedComponent(this, TDataModule::StaticClass());
    DoCreate();
}

void TDataModule::DoCreate() {
    try {
        OnCreate(this);
    } catch (const Exception&) {
        Application().HandleException(this);
    }
}

void TDataModule::DoDestroy() {
    try {
        OnDestroy(this);
    } catch (const Exception&) {
        Application().HandleException(this);
    }
}

} // namespace vcl
