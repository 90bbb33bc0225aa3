// Forms read from stored descriptions: nested controls get their parents, events bind to
// the form's methods, and a class with a FORM resource builds itself from it.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "test_controls.h"
#include "ui/core/timer.h"
#include "ui/core/windows.h"
#include "ui/forms/datamodule.h"

using namespace vcl;
using namespace uitest;
namespace tk = vcl::testkit;

namespace {

// Checks that a form can be built from a stored description, written to text and read back, with
// its parents, owners and event handlers intact. The classes must be registered first, because
// descriptions name them as text. TCustomerForm is filled when first needed, on Show or
// EnsureCreated, while TEagerCustomerForm reads the description in its own constructor. Handlers
// are found through the names given in Publish, and counters on the form show how often they ran.
class TCustomerForm : public TForm {
    VCL_CLASS(TCustomerForm, TForm)
public:
    explicit TCustomerForm(TComponent* owner) : TForm(owner) {}
    int CreateCount = 0;
    int OkClicks = 0;
    void FormCreate(TObject*) { ++CreateCount; }
    void OKClick(TObject*) { ++OkClicks; }
    static void Publish(TPublisher<TCustomerForm>& p) {
        // The string, not the C++ name, is what a description refers to, as in OnClick = OKClick.
        // Renaming it breaks the binding of stored forms.
        p.Method("FormCreate", &TCustomerForm::FormCreate);
        p.Method("OKClick", &TCustomerForm::OKClick);
    }
};

// Builds itself in its constructor, as a classic form does.
class TEagerCustomerForm : public TCustomerForm {
    VCL_CLASS(TEagerCustomerForm, TCustomerForm)
public:
    explicit TEagerCustomerForm(TComponent* owner) : TCustomerForm(owner) {
        // Reading covers the classes below TForm, so the description of TCustomerForm applies to
        // this subclass too.
        InitInheritedComponent(this, TForm::StaticClass());
        // Everything from the description is there already.
        NameText = static_cast<TControl*>(FindComponent("NameEdit"))->Text();
    }
    // Copied inside the constructor, so it proves that the nested edit existed before any Show.
    std::string NameText;
};

// Must run before anything is read or created from a description. Several tests call it in one
// process, so registering a class again has to be harmless.
void RegisterTestClasses() {
    RegisterClasses({TTestPanel::StaticClass(), TTestEdit::StaticClass(), TTestButton::StaticClass(),
                     TCustomerForm::StaticClass(), TEagerCustomerForm::StaticClass(), TTimer::StaticClass()});
}

} // namespace

TEST(Streaming, AFormWithAStoredDescriptionBuildsItselfBeforeItShows) {
    tk::TTestSession session;
    RegisterTestClasses();
    auto* form = new TCustomerForm(nullptr);
    EXPECT_EQ(form->FindComponent("OK"), nullptr) << "not read before it is needed";
    // Showing needs the controls, so this is the point where the description is read.
    form->Show();
    ASSERT_TRUE(form->Created());
    EXPECT_EQ(form->CreateCount, 1) << "OnCreate from the description fired once";
    EXPECT_EQ(form->Name(), "CustomerForm");
    EXPECT_EQ(form->Caption(), "Customer");
    EXPECT_EQ(form->BorderStyle(), bsDialog);
    EXPECT_EQ(form->ClientWidth(), 260);
    EXPECT_EQ(form->ClientHeight(), 110);
    EXPECT_EQ(form->Left(), 120);

    auto* header = static_cast<TTestPanel*>(form->FindComponent("Header"));
    // The edit sits inside Header but is found through the form, because lookup goes by owner and
    // the form owns every object of the description checked here.
    auto* name = static_cast<TTestEdit*>(form->FindComponent("NameEdit"));
    auto* ok = static_cast<TTestButton*>(form->FindComponent("OK"));
    // The casts above do not check for missing objects, so this must come before the first use of
    // the pointers.
    ASSERT_TRUE(header && name && ok);
    EXPECT_EQ(header->Parent(), form);
    EXPECT_EQ(name->Parent(), header) << "nested objects are children of the enclosing control";
    EXPECT_EQ(name->Owner(), form);
    EXPECT_EQ(header->BoundsRect(), Bounds(0, 0, 260, 30));
    EXPECT_EQ(name->Text(), "Smith");
    EXPECT_EQ(ok->Result, mrOk);
    EXPECT_EQ(ok->Anchors(), (TAnchors{akRight, akBottom}));
    EXPECT_EQ(header->Font()->Name(), "MS Sans Serif") << "parent font";

    // The tab order of the description holds: OK, Cancel, then the header's edit.
    EXPECT_TRUE(ok->Focused());
    tk::PressKey(VK_TAB);
    tk::PressKey(VK_TAB);
    EXPECT_TRUE(name->Focused());

    // The event bound by name calls the form's method, and anchoring follows a resize.
    tk::Click(ok);
    EXPECT_EQ(form->OkClicks, 1);
    // The client width grows by 100. A button anchored right keeps its distance to that edge and
    // moves by the same amount, from 96 to 196.
    form->SetClientWidth(360);
    EXPECT_EQ(ok->Left(), 196);
    form->Free();
}

TEST(Streaming, TheConstructorCanBuildTheFormAndShowModalUsesIt) {
    tk::TTestSession session;
    RegisterTestClasses();
    auto* form = new TEagerCustomerForm(nullptr);
    EXPECT_EQ(form->NameText, "Smith");
    // OnCreate has fired by the time the constructor returns, without any window being shown.
    EXPECT_EQ(form->CreateCount, 1);
    // ShowModal does not return until the form closes, so the input has to be queued up
    // beforehand.
    tk::WhenModal([](TForm& f) {
        tk::Click(tk::FindControl(f, "NameEdit"));
        tk::TypeText("x");
        // The focus is in the edit, so Enter reaches the default button as CM_DIALOGKEY. Its Click
        // runs OnClick first and then sets ModalResult, which is why both OkClicks and the result
        // change.
        tk::PressKey(VK_RETURN);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(form->OkClicks, 1);
    EXPECT_EQ(form->CreateCount, 1) << "showing does not read the description again";
    form->Free();
}

TEST(Streaming, AWrittenFormReadsBackWithItsTree) {
    tk::TTestSession session;
    RegisterTestClasses();
    auto* form = new TCustomerForm(nullptr);
    // Reads the description without showing the form.
    form->EnsureCreated();
    // A timer has an owner but no parent, so it is written directly under the form, two spaces in,
    // while NameEdit is four spaces in under Header.
    auto* timer = new TTimer(form);
    timer->SetName("Clock");
    timer->SetInterval(250);
    std::string text = ComponentToString(form);
    EXPECT_NE(text.find("object Header: TTestPanel"), std::string::npos);
    EXPECT_NE(text.find("    object NameEdit: TTestEdit"), std::string::npos) << "written inside its parent:\n" << text;
    EXPECT_NE(text.find("  object Clock: TTimer"), std::string::npos) << text;
    EXPECT_NE(text.find("OnClick = OKClick"), std::string::npos) << text;
    form->Free();

    auto* copy = new TCustomerForm(nullptr);
    // The constructor reads no description, so the objects found below come from the text.
    ReadComponentFromString(text, copy);
    auto* name = static_cast<TControl*>(copy->FindComponent("NameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Parent(), copy->FindComponent("Header"));
    auto* clock = dynamic_cast<TTimer*>(copy->FindComponent("Clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->Interval(), 250u);
    copy->Free();
}

TEST(Streaming, AReadErrorNamesTheLineAndTheProperty) {
    tk::TTestSession session;
    RegisterTestClasses();
    auto* form = new TForm(nullptr);
    try {
        // The misspelt property is deliberate and stands on the third line of the text, which the
        // message must report.
        ReadComponentFromString("object F: TForm\n  Caption = 'x'\n  Widht = 10\nend\n", form);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("Line 3"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Widht"), std::string::npos) << e.what();
    }
    form->Free();
}

namespace {
// Its OnCreate needs the window: creating the window creates the form, which creates it.
class TSelfForm : public TForm {
public:
    explicit TSelfForm(TComponent* owner) : TForm(owner) {
        // Asking for the handle here re-enters window creation: the outer Handle() call has
        // started it but has no window yet.
        OnCreate = [this](TObject*) { Seen = Handle(); };
    }
    HWND Seen = nullptr;
};
} // namespace

TEST(Streaming, OnCreateMayAskForTheWindowWhileTheWindowIsBeingMade) {
    tk::TTestSession session;
    auto* form = new TSelfForm(nullptr);
    HWND h = form->Handle();
    // The nested call already made the window, and the outer call must return that one.
    EXPECT_EQ(h, form->Seen);
    int windowsOfTheForm = 0;
    // Walks the top-level windows in z-order. A spare window from the outer call would still
    // belong to the form and raise the count to 2, even if the handles matched.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (FindControl(w) == form) ++windowsOfTheForm;
    EXPECT_EQ(windowsOfTheForm, 1);
    form->Free();
}
