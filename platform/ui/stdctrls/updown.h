#pragma once
// TCustomUpDown and TUpDown: arrow buttons that step Position between Min and Max and show
// it in an associated control (its "buddy"), which they sit beside. With ArrowKeys the
// Up and Down keys in the associated control step it too.

#include "ui/controls/graphiccontrol.h"
#include "ui/stdctrls/spin.h"

namespace vcl {

VCL_ENUM(TUDAlignButton, udLeft, udRight)
VCL_ENUM(TUDOrientation, udHorizontal, udVertical)
VCL_ENUM(TUDBtnType, btNext, btPrev)

using TUDClickEvent = TEvent<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;

class TCustomUpDown : public TCustomControl {
    VCL_CLASS(TCustomUpDown, TCustomControl)
public:
    explicit TCustomUpDown(TComponent* owner);
    ~TCustomUpDown() override;

    // The control showing Position; the buttons move beside it and it gives up their
    // width. Cleared when it is freed.
    TWinControl* Associate() const { return FAssociate; }
    void SetAssociate(TWinControl* value);
    TUDAlignButton AlignButton() const { return FAlignButton; }
    void SetAlignButton(TUDAlignButton value);
    bool ArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    Integer Min() const { return FMin; }
    void SetMin(Integer value);
    Integer Max() const { return FMax; }
    void SetMax(Integer value);
    // Kept within Min .. Max; shown in the associated control.
    Integer Position() const { return FPosition; }
    void SetPosition(Integer value);
    Integer Increment() const { return FIncrement; }
    void SetIncrement(Integer value) { FIncrement = value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation value);
    // Past Max the position starts again at Min (and the other way).
    bool Wrap() const { return FWrap; }
    void SetWrap(bool value) { FWrap = value; }
    // Shows thousands separators in the associated control.
    bool Thousands() const { return FThousands; }
    void SetThousands(bool value);

    TUDClickEvent OnClick;
    TUDChangingEvent OnChanging;
    const TUDClickEvent& GetOnClick() const { return OnClick; }
    void SetOnClick(const TUDClickEvent& e) { OnClick = e; }
    const TUDChangingEvent& GetOnChanging() const { return OnChanging; }
    void SetOnChanging(const TUDChangingEvent& e) { OnChanging = e; }

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

protected:
    // Asks OnChanging whether the position may change.
    virtual bool CanChange();
    // After a button or an arrow key moved the position: fires OnClick.
    virtual void Click(TUDBtnType button);
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Loaded() override;

private:
    static constexpr UINT kTimerId = 1;
    void StepBy(TUDBtnType button);
    void UpdateAssociate();
    void PlaceBesideAssociate();
    void ReadAssociate();
    void AssociateWndProc(TMessage& message);
    void Unhook();

    TWinControl* FAssociate = nullptr;
    TWndMethod FOldProc;
    TWndMethod FHook;
    TUDAlignButton FAlignButton = udRight;
    bool FArrowKeys = true;
    Integer FMin = 0;
    Integer FMax = 100;
    Integer FPosition = 0;
    Integer FIncrement = 1;
    TUDOrientation FOrientation = udVertical;
    bool FWrap = false;
    bool FThousands = true;
    TSpinTracker FTracker;
};

class TUpDown : public TCustomUpDown {
    VCL_CLASS(TUpDown, TCustomUpDown)
public:
    explicit TUpDown(TComponent* owner) : TCustomUpDown(owner) {}
    static void Publish(TPublisher<TUpDown>& p);
};

} // namespace vcl
