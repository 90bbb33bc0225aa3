#pragma once
// TDataModule: a container of non-visual components (datasets, data sources, timers) with
// the same life cycle as a form: built from its stored description, OnCreate after that,
// OnDestroy before its components go.

#include "rtl/component.h"

namespace vcl {

class TDataModule : public TComponent {
    VCL_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* owner);
    ~TDataModule() override;
    void BeforeDestruction() override;

    // Reads the stored description when that has not happened, then fires OnCreate.
    void EnsureCreated();
    bool Created() const { return FCreated; }

    // The module's place in the designer (stored by the descriptions).
    Integer DesignLeft() const { return FDesignLeft; }
    void SetDesignLeft(Integer value) { FDesignLeft = value; }
    Integer DesignTop() const { return FDesignTop; }
    void SetDesignTop(Integer value) { FDesignTop = value; }
    Integer DesignWidth() const { return FDesignWidth; }
    void SetDesignWidth(Integer value) { FDesignWidth = value; }
    Integer DesignHeight() const { return FDesignHeight; }
    void SetDesignHeight(Integer value) { FDesignHeight = value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool value) { FOldCreateOrder = value; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    const TNotifyEvent& GetOnCreate() const { return OnCreate; }
    void SetOnCreate(const TNotifyEvent& e) { OnCreate = e; }
    const TNotifyEvent& GetOnDestroy() const { return OnDestroy; }
    void SetOnDestroy(const TNotifyEvent& e) { OnDestroy = e; }

    static void Publish(TPublisher<TDataModule>& p) {
        p.Property("OldCreateOrder", &TDataModule::OldCreateOrder, &TDataModule::SetOldCreateOrder).NoDefault();
        p.Property("Left", &TDataModule::DesignLeft, &TDataModule::SetDesignLeft).Default(0);
        p.Property("Top", &TDataModule::DesignTop, &TDataModule::SetDesignTop).Default(0);
        p.Property("Height", &TDataModule::DesignHeight, &TDataModule::SetDesignHeight).NoDefault();
        p.Property("Width", &TDataModule::DesignWidth, &TDataModule::SetDesignWidth).NoDefault();
        p.Property("OnCreate", &TDataModule::GetOnCreate, &TDataModule::SetOnCreate);
        p.Property("OnDestroy", &TDataModule::GetOnDestroy, &TDataModule::SetOnDestroy);
    }

protected:
    virtual void DoCreate();
    virtual void DoDestroy();

private:
    bool FCreated = false;
    bool FOldCreateOrder = false;
    Integer FDesignLeft = 0;
    Integer FDesignTop = 0;
    Integer FDesignWidth = 215;
    Integer FDesignHeight = 150;
};

} // namespace vcl
