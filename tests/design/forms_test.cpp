// Designing real forms: controls placed on the form and in containers, form descriptions
// with nested controls, the colour and font editors on controls' properties, and editors
// that show modal forms.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "design/classprops.h"
#include "design/packages.h"
#include "design/registration.h"
#include "design/testdesigner.h"
#include "form_fixtures.h"
#include "graphics/bitmap.h"
#include "graphics/canvas.h"

namespace designtest {
namespace {

// Every test makes its designer as a local variable, so the designer and its form are destroyed
// while Session still exists.
class FormDesign : public ::testing::Test {
protected:
    FormDesign() { RegisterFormFixtureClasses(); }
    testkit::TTestSession Session;
};

TEST_F(FormDesign, ControlsGoOnTheFormOrIntoTheirContainerWhereTheyArePut) {
    TTestDesigner d(TDesignForm::StaticClass());
    auto* form = static_cast<TDesignForm*>(d.Root());
    // Position and size follow the parent. The width of 200 is taken as given, while the height of
    // 0 asks for the panel's own height.
    auto* outer = static_cast<TDesignPanel*>(d.CreateComponent(TDesignPanel::StaticClass(), nullptr, 8, 16, 200, 0));
    auto* inner = static_cast<TDesignPanel*>(d.CreateComponent(TDesignPanel::StaticClass(), outer, 4, 4, 50, 20));
    EXPECT_EQ(outer->Parent(), form);
    EXPECT_EQ(inner->Parent(), outer);
    // Being placed in outer changes only the parent; the form remains the owner, as it is for a
    // panel placed directly on it.
    EXPECT_EQ(inner->Owner(), form);
    EXPECT_EQ(outer->BoundsRect(), Bounds(8, 16, 200, 41)) << "a size of 0 keeps the control's own";
    EXPECT_EQ(inner->BoundsRect(), Bounds(4, 4, 50, 20));
    EXPECT_TRUE(inner->IsDesigning());
    EXPECT_EQ(form->Creates, 0);
}

// One panel lies inside another, and both bind OnClick to the same method of the form. OnCreate is
// bound as well, so the test can tell a bound event from one that has run.
const char* const FormText = R"(object DesignForm1: TDesignForm
  Left = 0
  Top = 0
  Caption = 'Orders'
  ClientHeight = 200
  ClientWidth = 300
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  OnCreate = FormCreate
  object DesignPanel1: TDesignPanel
    Left = 8
    Top = 8
    Width = 185
    Height = 41
    Caption = 'Top'
    Color = clInfoBk
    ParentColor = False
    OnClick = PanelClick
    object DesignPanel2: TDesignPanel
      Left = 4
      Top = 4
      Width = 50
      Height = 20
      Caption = 'Inner'
      OnClick = PanelClick
    end
  end
end
)";

TEST_F(FormDesign, AFormDescriptionLoadsIntoTheDesignerWithItsControlsDesignedAndEventsBoundNotRun) {
    TTestDesigner d(TDesignForm::StaticClass());
    d.LoadFromString(FormText);
    auto* form = static_cast<TDesignForm*>(d.Root());
    auto* top = static_cast<TDesignPanel*>(form->FindComponent("DesignPanel1"));
    auto* inner = static_cast<TDesignPanel*>(form->FindComponent("DesignPanel2"));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Parent(), top);
    EXPECT_TRUE(form->IsDesigning());
    EXPECT_TRUE(inner->IsDesigning());
    EXPECT_EQ(form->Creates, 0) << "OnCreate does not run at design time";
    EXPECT_EQ(form->GetOnCreate().MethodName(), "FormCreate");
    // Fired by hand: the counter on the form shows that the name was resolved to this very root
    // object, and not merely stored as text.
    inner->GetOnClick()(inner);
    EXPECT_EQ(form->Clicks, 1);

    // Saved and loaded again, the description stays the same.
    std::string saved = d.SaveToString();
    // The indentation is part of each searched text: two spaces for the form's own properties,
    // four for the outer panel's and six for the inner one's. A match therefore also shows that
    // the nesting was kept.
    for (const char* line : {"  OnCreate = FormCreate\n", "    Color = clInfoBk\n", "      OnClick = PanelClick\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    d.LoadFromString(saved);
    // Compared with the first save and not with FormText, so the writer may add or leave out lines
    // as long as a second round changes nothing.
    EXPECT_EQ(d.SaveToString(), saved);
    // The root is fetched again because the second load replaced the form that the variable above
    // points to.
    EXPECT_EQ(static_cast<TDesignForm*>(d.Root())->Creates, 0);
}

TEST_F(FormDesign, ColoursAndFontsOfControlsHaveTheirEditors) {
    TTestDesigner d(TDesignForm::StaticClass());
    d.LoadFromString(FormText);
    d.SelectComponent(d.Root()->FindComponent("DesignPanel1"));
    // The editor is chosen by the property's type, so a colour gets TColorProperty although its
    // value is a number.
    EXPECT_EQ(d.PropertyEditor("Color")->ClassType(), TColorProperty::StaticClass());
    EXPECT_EQ(d.GetPropertyValue("Color"), "clInfoBk");
    std::vector<std::string> colours = d.GetPropertyValues("Color");
    EXPECT_EQ(colours.front(), "clBlack");
    EXPECT_NE(std::find(colours.begin(), colours.end(), "clBtnFace"), colours.end());
    d.SetPropertyValue("Color", "clRed");
    EXPECT_EQ(static_cast<TControl*>(d.Root()->FindComponent("DesignPanel1"))->Color(), clRed);
    // This value has no colour name, so it is read and shown in hexadecimal, where clInfoBk above
    // came back as a name.
    d.SetPropertyValue("Color", "$00123456");
    EXPECT_EQ(d.GetPropertyValue("Color"), "$00123456");

    EXPECT_EQ(d.PropertyEditor("Font")->ClassType(), TFontProperty::StaticClass());
    // The dotted path reaches into the font object and changes its name alone.
    d.SetPropertyValue("Font.Name", "Arial");
    // Stands in for the font dialog: it changes the size of the font it is given and returns true,
    // as if the user had accepted. Because it leaves the name alone, finding Arial afterwards
    // shows that editing began from the current font.
    d.OnFontDialog = [](TPersistent* font) {
        static_cast<TFont*>(font)->SetSize(14);
        return true;
    };
    d.EditProperty("Font");
    auto* panel = static_cast<TControl*>(d.Root()->FindComponent("DesignPanel1"));
    EXPECT_EQ(panel->Font()->Size(), 14);
    EXPECT_EQ(panel->Font()->Name(), "Arial");
}

TEST_F(FormDesign, AColourEntryIsDrawnWithASwatchBeforeItsName) {
    TTestDesigner d(TDesignForm::StaticClass());
    d.SelectComponent(d.CreateComponent(TDesignPanel::StaticClass(), nullptr));
    // The test owns this editor. Declared after d, it is destroyed before the designer it came
    // from.
    std::unique_ptr<TPropertyEditor> editor = d.PropertyEditor("Color");
    TBitmap bitmap;
    bitmap.SetSize(80, 16);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Brush()->SetColor(clWhite);
    // The white ground lets the checks below tell untouched pixels from drawn ones.
    canvas->FillRect(Rect(0, 0, 80, 16));
    // Goes in as the width measured so far and comes back larger by the height of a text line,
    // which makes room for the square swatch.
    Integer width = 40;
    editor->ListMeasureWidth("clRed", canvas, width);
    EXPECT_EQ(width, 40 + canvas->TextHeight("M"));

    editor->ListDrawValue("clRed", canvas, Rect(0, 0, 80, 16), false);
    // The row is 16 high, so the swatch takes the first 16 columns. Read along the middle at y =
    // 8, column 0 is background, 1 is the left frame, 8 the fill and 14 the right frame.
    EXPECT_EQ(canvas->Pixels(0, 8), clWhite) << "the square's edge keeps the background";
    EXPECT_EQ(canvas->Pixels(1, 8), clBlack) << "the frame";
    EXPECT_EQ(canvas->Pixels(8, 8), clRed) << "the colour";
    EXPECT_EQ(canvas->Pixels(14, 8), clBlack);
    bool textDrawn = false;
    // Starts to the right of the swatch and stops at the first pixel that is not white. Only the
    // presence of text is tested, since its exact shape depends on the font.
    for (int x = 17; x < 80 && !textDrawn; ++x)
        for (int y = 0; y < 16 && !textDrawn; ++y) textDrawn = canvas->Pixels(x, y) != clWhite;
    EXPECT_TRUE(textDrawn) << "the name follows the swatch";

    // A dark colour of a selected entry is framed in white.
    editor->ListDrawValue("clNavy", canvas, Rect(0, 0, 80, 16), true);
    // The same pixel was black for the unselected clRed entry, so only the frame's colour has
    // changed its rule.
    EXPECT_EQ(canvas->Pixels(1, 8), clWhite);
    EXPECT_EQ(canvas->Pixels(8, 8), clNavy);
}

TEST_F(FormDesign, AComponentEditorCanAskThroughAModalForm) {
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(ZORVA_TEST_PACKAGE);
    {
        // The inner block ends the life of the designer and its widget before the package is
        // unloaded; their code lives in that module and must still be there when they are
        // destroyed.
        TTestDesigner d(TDesignForm::StaticClass());
        // The class comes from the package, so the test has no C++ type for it and looks it up by
        // name once the package is loaded.
        TComponent* widget = d.CreateComponent(GetClass("TPkgWidget"), nullptr);
        // Each run of verb 0 adds one to Count, so the two runs give the 2 that the cancelled
        // reset must leave alone.
        d.ExecuteVerb(widget, 0);
        d.ExecuteVerb(widget, 0);
        ASSERT_EQ(d.GetVerbs(widget).at(2), "Confirm &Reset...");

        std::string caption;
        // The hook has to be set before the verb runs, because ExecuteVerb does not return until
        // the modal form has been given a result.
        testkit::WhenModal([&](TForm& f) {
            caption = f.Caption();
            f.SetModalResult(mrCancel);
        });
        d.ExecuteVerb(widget, 2);
        EXPECT_EQ(caption, "Reset PkgWidget1");
        EXPECT_EQ(d.GetPropertyValue("Count"), "2");

        // Each hook serves one modal form, so the second dialog needs its own.
        testkit::WhenModal([](TForm& f) { f.SetModalResult(mrOk); });
        int modified = d.ModifiedCount();
        d.ExecuteVerb(widget, 2);
        EXPECT_EQ(d.GetPropertyValue("Count"), "0");
        // The count was read just before the verb, so an accepted reset is recorded as exactly one
        // change.
        EXPECT_EQ(d.ModifiedCount(), modified + 1);
        // Nothing is left waiting, which shows that both dialogs really opened.
        EXPECT_EQ(testkit::PendingModalHooks(), 0);
    }
    loader.UnloadPackage(module);
}

} // namespace
} // namespace designtest
