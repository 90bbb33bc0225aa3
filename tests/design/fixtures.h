/*
 * Declares the classes that the designer tests create, inspect, save and load. Each class lists
 * its properties in Publish, and that list is what connects the text of a description to the
 * getters and setters. Controls carry values, a font they own, a reference to another control and
 * three events. The form publishes methods, and the events of its components are bound to them by
 * name. RegisterFixtureClasses has to run before a description is loaded, so that class names in
 * the text can be found.
 */
#pragma once
// Small designable classes for the design tests: a font-like sub-object, controls with a
// property of every kind, and a form whose published methods events bind to.

#include <string>

#include "rtl/classes.h"
#include "rtl/component.h"

namespace designtest {

using namespace vcl;

VCL_ENUM(TTestAlign, taNone, taLeft, taRight, taClient)
VCL_ENUM(TTestOption, toEdit, toSort, toMulti)
using TTestOptions = TSet<TTestOption>;
VCL_ENUM(TTestFontStyle, tfsBold, tfsItalic)
using TTestFontStyles = TSet<TTestFontStyle>;

// An integer type with names for some values, as TColor is: tcRed = 1, tcGreen = 2, tcBlue = 3.
const TTypeInfo* TestColorType();
// Calls proc once for each colour name, in table order: tcRed, tcGreen, tcBlue.
void GetTestColorValues(const std::function<void(const std::string&)>& proc);

using TValidateEvent = TEvent<void(TObject* Sender, bool& Accept)>;

// Lives inside a control as the value of its Font property. It is persistent but no component, so
// it has no owner and the designer cannot create one by itself.
class TTestFont : public TPersistent {
    VCL_CLASS(TTestFont, TPersistent)
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    Integer Size() const { return FSize; }
    void SetSize(Integer size) { FSize = size; }
    TTestFontStyles Style() const { return FStyle; }
    void SetStyle(TTestFontStyles style) { FStyle = style; }
    void Assign(TPersistent* source) override;

    static void Publish(TPublisher<TTestFont>& p) {
        p.Property("Name", &TTestFont::Name, &TTestFont::SetName);
        // The default must equal the initial value of FSize. A size of 8 is left out when saving,
        // and an object loaded without a Size line keeps the value it was constructed with.
        p.Property("Size", &TTestFont::Size, &TTestFont::SetSize).Default(8);
        p.Property("Style", &TTestFont::Style, &TTestFont::SetStyle);
    }

private:
    std::string FName;
    Integer FSize = 8;
    TTestFontStyles FStyle;
};

class TTestControl : public TComponent {
    VCL_CLASS(TTestControl, TComponent)
public:
    explicit TTestControl(TComponent* owner);
    ~TTestControl() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption) { FCaption = caption; }
    Integer Width() const { return FWidth; }
    void SetWidth(Integer width) { FWidth = width; }
    Byte Count() const { return FCount; }
    void SetCount(Byte count) { FCount = count; }
    Cardinal Mask() const { return FMask; }
    void SetMask(Cardinal mask) { FMask = mask; }
    double Ratio() const { return FRatio; }
    void SetRatio(double ratio) { FRatio = ratio; }
    float Scale() const { return FScale; }
    void SetScale(float scale) { FScale = scale; }
    char Letter() const { return FLetter; }
    void SetLetter(char letter) { FLetter = letter; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    TTestAlign Align() const { return FAlign; }
    void SetAlign(TTestAlign align) { FAlign = align; }
    TTestOptions Options() const { return FOptions; }
    void SetOptions(TTestOptions options) { FOptions = options; }
    Integer Color() const { return FColor; }
    void SetColor(Integer color) { FColor = color; }
    TTestFont* Font() const { return FFont; }
    // Copies the values into the control's own font and keeps no hold on the argument. The Font
    // pointer therefore stays the same for the control's whole life, and two controls do not come
    // to share a font.
    void SetFont(TTestFont* font) { FFont->Assign(font); }
    TTestControl* Buddy() const { return FBuddy; }
    // Refers to the other control without owning it. A free notification is requested, so that
    // Notification can set the reference to null when the buddy goes away.
    void SetBuddy(TTestControl* buddy);
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& e) { FOnClick = e; }
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(const TNotifyEvent& e) { FOnChange = e; }
    const TValidateEvent& OnValidate() const { return FOnValidate; }
    void SetOnValidate(const TValidateEvent& e) { FOnValidate = e; }

    // The component of the enclosing object block, as a control's parent.
    TComponent* GetParentComponent() const override { return FParent; }
    // Only records the parent. There is no child list to keep up to date, since GetChildren works
    // the children out from the root's components.
    void SetParentComponent(TComponent* parent) override { FParent = parent; }
    // Written inside this one: the root's components whose parent it is.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

    // The order here is the order in which properties are written, so moving a line changes the
    // saved text the tests compare with.
    static void Publish(TPublisher<TTestControl>& p) {
        p.Property("Caption", &TTestControl::Caption, &TTestControl::SetCaption);
        p.Property("Width", &TTestControl::Width, &TTestControl::SetWidth);
        p.Property("Count", &TTestControl::Count, &TTestControl::SetCount);
        p.Property("Mask", &TTestControl::Mask, &TTestControl::SetMask);
        p.Property("Ratio", &TTestControl::Ratio, &TTestControl::SetRatio);
        p.Property("Scale", &TTestControl::Scale, &TTestControl::SetScale);
        // The declared defaults for Letter and Visible repeat the initial values of FLetter and
        // FVisible, which are not zero. The two places must be changed together.
        p.Property("Letter", &TTestControl::Letter, &TTestControl::SetLetter).Default('A');
        p.Property("Visible", &TTestControl::Visible, &TTestControl::SetVisible).Default(true);
        p.Property("Align", &TTestControl::Align, &TTestControl::SetAlign);
        p.Property("Options", &TTestControl::Options, &TTestControl::SetOptions);
        // The C++ type is a plain Integer, so the type information has to be given explicitly;
        // with it, a value of 2 is written as tcGreen.
        p.Property("Color", &TTestControl::Color, &TTestControl::SetColor).Type(TestColorType());
        p.Property("Font", &TTestControl::Font, &TTestControl::SetFont);
        p.Property("Buddy", &TTestControl::Buddy, &TTestControl::SetBuddy);
        p.Property("OnClick", &TTestControl::OnClick, &TTestControl::SetOnClick);
        p.Property("OnChange", &TTestControl::OnChange, &TTestControl::SetOnChange);
        p.Property("OnValidate", &TTestControl::OnValidate, &TTestControl::SetOnValidate);
    }

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::string FCaption;
    Integer FWidth = 0;
    Byte FCount = 0;
    Cardinal FMask = 0;
    double FRatio = 0;
    float FScale = 0;
    char FLetter = 'A';
    bool FVisible = true;
    TTestAlign FAlign = taNone;
    TTestOptions FOptions;
    Integer FColor = 0;
    // Owned: created in the constructor and freed in the destructor.
    TTestFont* FFont = nullptr;
    TTestControl* FBuddy = nullptr;
    TComponent* FParent = nullptr;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnChange;
    TValidateEvent FOnValidate;
};

// Adds no members. A class of its own is enough to get its own generated names, such as
// TestButton1, and to have editors registered for it alone.
class TTestButton : public TTestControl {
    VCL_CLASS(TTestButton, TTestControl)
public:
    using TTestControl::TTestControl;
};

// Sits one level below TTestButton, for cases where something set for a class meets its
// descendant.
class TTestDefaultButton : public TTestButton {
    VCL_CLASS(TTestDefaultButton, TTestButton)
public:
    using TTestButton::TTestButton;
};

class TTestLabel : public TTestControl {
    VCL_CLASS(TTestLabel, TTestControl)
public:
    using TTestControl::TTestControl;
};

// A component that only references others.
class TTestLink : public TComponent {
    VCL_CLASS(TTestLink, TComponent)
public:
    using TComponent::TComponent;
    TTestButton* Button() const { return FButton; }
    void SetButton(TTestButton* button) { FButton = button; }
    // The only property this class adds is a reference, and it adds no event, so the default
    // editor finds nothing to create a handler for.
    static void Publish(TPublisher<TTestLink>& p) { p.Property("Button", &TTestLink::Button, &TTestLink::SetButton); }

private:
    TTestButton* FButton = nullptr;
};

// The designed root: its published methods are the handlers events bind to.
class TTestForm : public TComponent {
    VCL_CLASS(TTestForm, TComponent)
public:
    using TComponent::TComponent;
    void ButtonClick(TObject*) { ++Clicks; }
    void ButtonChange(TObject*) { ++Changes; }
    // Refuses whatever the argument was before, so a caller that passes true can see that the
    // handler ran.
    void ValidateInput(TObject*, bool& accept) { accept = false; }
    // Does nothing, but has to exist and be published so that OnCreate = FormCreate can be
    // resolved.
    void FormCreate(TObject*) {}
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& e) { FOnCreate = e; }
    // Written inside the root: its components without another parent.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override;

    static void Publish(TPublisher<TTestForm>& p) {
        p.Property("OnCreate", &TTestForm::OnCreate, &TTestForm::SetOnCreate);
        // Only methods listed here can be found by name. Loading an event line with another name
        // fails with an EReadError that says the method was not found.
        p.Method("ButtonClick", &TTestForm::ButtonClick);
        p.Method("ButtonChange", &TTestForm::ButtonChange);
        p.Method("ValidateInput", &TTestForm::ValidateInput);
        p.Method("FormCreate", &TTestForm::FormCreate);
    }

    // Raised only by the handlers above. Zero after loading shows that binding an event did not
    // fire it.
    int Clicks = 0;
    int Changes = 0;

private:
    TNotifyEvent FOnCreate;
};

// Registers the fixture classes for streaming once.
void RegisterFixtureClasses();

} // namespace designtest
