// Every standard control round-trips through a form description: written, read into a
// fresh form, written again to the same text, with its properties as they were.

#include <set>

#include "rtl/filer.h"
#include "stdctrls_fixture.h"
#include "ui/stdctrls/bevel.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/combobox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/groupbox.h"
#include "ui/stdctrls/image.h"
#include "ui/stdctrls/imglist.h"
#include "ui/stdctrls/label.h"
#include "ui/stdctrls/listbox.h"
#include "ui/stdctrls/memo.h"
#include "ui/stdctrls/pagectrl.h"
#include "ui/stdctrls/panel.h"
#include "ui/stdctrls/progressbar.h"
#include "ui/stdctrls/register.h"
#include "ui/stdctrls/scrollbar.h"
#include "ui/stdctrls/scrollbox.h"
#include "ui/stdctrls/spin.h"
#include "ui/stdctrls/statusbar.h"
#include "ui/stdctrls/toolbar.h"
#include "ui/stdctrls/updown.h"

using namespace stdtest;

namespace {

// Makes a component that `form` owns, so freeing the form frees it and Get finds it by name from
// the form, even when its parent is a nested panel or page. Without a parent argument the control
// goes straight onto the form.
template <typename T>
T* Put(TForm* form, const char* name, TRect bounds, TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetName(name);
    // Decided at compile time: for a type not derived from TControl the branch is dropped, so the
    // same helper also serves components that have no parent or bounds. Their `bounds` argument is
    // then ignored.
    if constexpr (std::is_base_of_v<TControl, T>) {
        c->SetParent(parent ? parent : form);
        // An empty rectangle, such as the {} that several cases pass, leaves the control at the
        // size and place it gives itself or gets from its parent.
        if (!bounds.IsEmpty()) c->SetBoundsRect(bounds);
    }
    return c;
}

// Looks a component up by name among those the root owns. A component of another class gives null
// just like a missing one, because of the dynamic_cast. The check is an EXPECT since an ASSERT
// needs a function that returns void, so the failure is recorded and the null is still returned.
template <typename T>
T* Get(TComponent* root, const char* name) {
    auto* c = dynamic_cast<T*>(root->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Paints a 16 x 16 square of colour `a` with an 8 x 8 square of colour `c` in its middle, covering
// pixels 4 to 11 both ways. The checks therefore sample points such as (5, 5) or (8, 8) to find
// `c`. The bitmap stays the caller's; its address comes back so that the call can stand inside a
// setter's argument.
TBitmap* SmallPicture(TBitmap& b, TColor a, TColor c) {
    b.SetSize(16, 16);
    b.Canvas()->FillSolidRect({0, 0, 16, 16}, a);
    b.Canvas()->FillSolidRect({4, 4, 12, 12}, c);
    return &b;
}

// One row of the table. Build fills an empty form; Check gets a different form, read from the text
// that the first one gave, so the two can share nothing but component names. Build should pick
// values other than the defaults: defaults are left out of the text, and a check on one would pass
// without the property being streamed at all.
struct TCase {
    const char* Class;
    std::function<void(TForm*)> Build;
    std::function<void(TForm*, const std::string& text)> Check;
};

// Builds the table anew on each call. Making it runs none of the functions, so it needs no
// session. A row gets forms of its own, so the order of the rows does not matter and names may
// repeat between them.
std::vector<TCase> Cases() {
    return {
        {"TLabel",
         [](TForm* f) {
             // The label refers to this edit. A reference can only be written as a name and has to
             // be found again in the second form.
             auto* target = Put<TEdit>(f, "Target", Bounds(100, 10, 100, 21));
             auto* l = Put<TLabel>(f, "Label1", Bounds(10, 10, 80, 30));
             // Goes before the caption: an auto-sized label would fit itself to its text and lose
             // the 80 pixels that Check looks for.
             l->SetAutoSize(false);
             l->SetCaption("&Name:");
             l->SetAlignment(taRightJustify);
             l->SetLayout(tlCenter);
             l->SetWordWrap(true);
             l->SetTransparent(true);
             l->SetShowAccelChar(false);
             l->SetFocusControl(target);
         },
         [](TForm* f, const std::string&) {
             auto* l = Get<TLabel>(f, "Label1");
             EXPECT_EQ(l->Caption(), "&Name:");
             EXPECT_EQ(l->Alignment(), taRightJustify);
             EXPECT_EQ(l->Layout(), tlCenter);
             EXPECT_TRUE(l->WordWrap() && l->Transparent() && !l->ShowAccelChar() && !l->AutoSize());
             // Compared with the edit of the form that was read, so a reference still leading to
             // the first form's edit would fail.
             EXPECT_EQ(l->FocusControl(), f->FindComponent("Target"));
             EXPECT_EQ(l->Width(), 80);
         }},
        {"TStaticText",
         [](TForm* f) {
             // With no width or height the rectangle is empty, so Put does not apply it and the
             // text keeps its own bounds.
             auto* s = Put<TStaticText>(f, "StaticText1", Bounds(10, 10, 0, 0));
             s->SetCaption("Static");
             s->SetBorderStyle(sbsSunken);
             s->SetAlignment(taCenter);
         },
         [](TForm* f, const std::string&) {
             auto* s = Get<TStaticText>(f, "StaticText1");
             EXPECT_EQ(s->BorderStyle(), sbsSunken);
             EXPECT_EQ(s->Alignment(), taCenter);
             EXPECT_EQ(s->Caption(), "Static");
         }},
        {"TEdit",
         [](TForm* f) {
             auto* e = Put<TEdit>(f, "Edit1", Bounds(10, 10, 120, 21));
             // The case is set first, so "hello" is turned into "HELLO" as it goes in, and the
             // capitals are what the second form must show.
             e->SetCharCase(ecUpperCase);
             e->SetText("hello");
             e->SetMaxLength(10);
             e->SetPasswordChar('*');
             e->SetReadOnly(true);
             e->SetAutoSelect(false);
             e->SetHideSelection(false);
             e->SetOEMConvert(true);
         },
         [](TForm* f, const std::string& text) {
             auto* e = Get<TEdit>(f, "Edit1");
             EXPECT_EQ(e->Text(), "HELLO");
             EXPECT_EQ(e->MaxLength(), 10);
             EXPECT_EQ(e->PasswordChar(), '*');
             EXPECT_TRUE(e->ReadOnly() && e->OEMConvert() && !e->AutoSelect() && !e->HideSelection());
             EXPECT_EQ(e->CharCase(), ecUpperCase);
             // Filling in the text while reading must not count as an edit by the user.
             EXPECT_FALSE(e->Modified());
             // A character property is written as a quoted character, not as its number.
             EXPECT_NE(text.find("PasswordChar = '*'"), std::string::npos);
         }},
        {"TMemo",
         [](TForm* f) {
             auto* m = Put<TMemo>(f, "Memo1", Bounds(10, 10, 150, 80));
             m->Lines()->Add("first line");
             m->Lines()->Add("second");
             // An empty last line is easily lost when lines are written and read; the count of 3
             // in Check shows that it survives.
             m->Lines()->Add("");
             m->SetScrollBars(ssBoth);
             m->SetWordWrap(false);
             m->SetWantTabs(true);
             m->SetWantReturns(false);
             m->SetAlignment(taRightJustify);
         },
         [](TForm* f, const std::string&) {
             auto* m = Get<TMemo>(f, "Memo1");
             EXPECT_EQ(m->Lines()->Count(), 3);
             EXPECT_EQ(m->Lines()->Strings(1), "second");
             EXPECT_EQ(m->ScrollBars(), ssBoth);
             EXPECT_TRUE(!m->WordWrap() && m->WantTabs() && !m->WantReturns());
             EXPECT_EQ(m->Alignment(), taRightJustify);
         }},
        {"TButton",
         [](TForm* f) {
             auto* b = Put<TButton>(f, "Button1", Bounds(10, 10, 75, 25));
             b->SetCaption("&Go");
             b->SetDefault(true);
             b->SetCancel(true);
             b->SetModalResult(mrYes);
         },
         [](TForm* f, const std::string&) {
             auto* b = Get<TButton>(f, "Button1");
             EXPECT_EQ(b->Caption(), "&Go");
             EXPECT_TRUE(b->Default() && b->Cancel());
             EXPECT_EQ(b->ModalResult(), mrYes);
         }},
        {"TBitBtn",
         [](TForm* f) {
             auto* ok = Put<TBitBtn>(f, "OkButton", Bounds(10, 10, 75, 25));
             // Nothing but the kind is set here. The caption, the modal result, the default flag
             // and the two-part glyph that Check looks for follow from it.
             ok->SetKind(bkOK);
             auto* custom = Put<TBitBtn>(f, "Custom", Bounds(10, 40, 75, 25));
             // This bitmap is gone when Build returns, which is before the form is written, so the
             // button must hold a picture of its own by then.
             TBitmap b;
             custom->SetGlyph(SmallPicture(b, clOlive, clBlue));
             custom->SetCaption("Blue");
             custom->SetLayout(blGlyphTop);
             custom->SetMargin(2);
             custom->SetSpacing(6);
         },
         [](TForm* f, const std::string& text) {
             auto* ok = Get<TBitBtn>(f, "OkButton");
             EXPECT_EQ(ok->Kind(), bkOK);
             EXPECT_EQ(ok->Caption(), "OK");
             EXPECT_EQ(ok->ModalResult(), mrOk);
             EXPECT_TRUE(ok->Default());
             EXPECT_EQ(ok->NumGlyphs(), 2);
             auto* custom = Get<TBitBtn>(f, "Custom");
             EXPECT_EQ(custom->Glyph()->Width(), 16);
             EXPECT_EQ(custom->Glyph()->Canvas()->Pixels(8, 8), clBlue);
             EXPECT_EQ(custom->Layout(), blGlyphTop);
             EXPECT_EQ(custom->Margin(), 2);
             EXPECT_EQ(custom->Spacing(), 6);
             // Only the picture of the program's own is stored.
             EXPECT_EQ(text.find("Glyph.Data"), text.rfind("Glyph.Data"));
             // The comparison before this also holds when the text has no glyph at all, since find
             // and rfind then both give npos. Together the two checks mean exactly one stored
             // glyph, that of the custom button and not the one bkOK brings.
             EXPECT_NE(text.find("Glyph.Data"), std::string::npos);
         }},
        {"TSpeedButton",
         [](TForm* f) {
             auto* s = Put<TSpeedButton>(f, "SpeedButton1", Bounds(10, 10, 25, 25));
             // Set before Down, because a speed button that belongs to no group does not stay
             // down.
             s->SetGroupIndex(3);
             s->SetAllowAllUp(true);
             s->SetDown(true);
             s->SetFlat(true);
             s->SetCaption("S");
             TBitmap b;
             s->SetGlyph(SmallPicture(b, clOlive, clRed));
         },
         [](TForm* f, const std::string&) {
             auto* s = Get<TSpeedButton>(f, "SpeedButton1");
             EXPECT_EQ(s->GroupIndex(), 3);
             EXPECT_TRUE(s->Down() && s->AllowAllUp() && s->Flat());
             // Pixel (5, 5) lies in the inner square of SmallPicture, so it shows red and not the
             // olive border.
             EXPECT_EQ(s->Glyph()->Canvas()->Pixels(5, 5), clRed);
         }},
        {"TCheckBox",
         [](TForm* f) {
             auto* c = Put<TCheckBox>(f, "CheckBox1", Bounds(10, 10, 100, 17));
             c->SetCaption("Three");
             c->SetAllowGrayed(true);
             // The third state is used because a plain checked box would not show whether more
             // than on and off is kept.
             c->SetState(cbGrayed);
             c->SetAlignment(taLeftJustify);
         },
         [](TForm* f, const std::string&) {
             auto* c = Get<TCheckBox>(f, "CheckBox1");
             EXPECT_EQ(c->State(), cbGrayed);
             EXPECT_TRUE(c->AllowGrayed());
             EXPECT_EQ(c->Alignment(), taLeftJustify);
         }},
        {"TRadioButton",
         [](TForm* f) {
             // Two buttons under one parent exclude each other, so reading them in turn must leave
             // the choice on the second.
             Put<TRadioButton>(f, "Radio1", Bounds(10, 10, 100, 17))->SetCaption("One");
             auto* r = Put<TRadioButton>(f, "Radio2", Bounds(10, 30, 100, 17));
             r->SetCaption("Two");
             r->SetChecked(true);
         },
         [](TForm* f, const std::string&) {
             EXPECT_FALSE(Get<TRadioButton>(f, "Radio1")->Checked());
             EXPECT_TRUE(Get<TRadioButton>(f, "Radio2")->Checked());
         }},
        {"TGroupBox",
         [](TForm* f) {
             auto* g = Put<TGroupBox>(f, "GroupBox1", Bounds(10, 10, 150, 80));
             g->SetCaption("Options");
             // The position is relative to the group box, while the owner is still the form. Check
             // can thus find the box from the form and then test that its parent is the group
             // again.
             Put<TCheckBox>(f, "Inside", Bounds(8, 20, 100, 17), g)->SetCaption("Inside");
         },
         [](TForm* f, const std::string&) {
             auto* g = Get<TGroupBox>(f, "GroupBox1");
             EXPECT_EQ(g->Caption(), "Options");
             EXPECT_EQ(Get<TCheckBox>(f, "Inside")->Parent(), g);
         }},
        {"TRadioGroup",
         [](TForm* f) {
             auto* r = Put<TRadioGroup>(f, "RadioGroup1", Bounds(10, 10, 150, 80));
             r->SetCaption("Size");
             // The items come before the index, which needs something to point at: index 1 is
             // "Medium".
             r->Items()->SetCommaText("Small,Medium,Large");
             r->SetItemIndex(1);
             r->SetColumns(2);
         },
         [](TForm* f, const std::string& text) {
             auto* r = Get<TRadioGroup>(f, "RadioGroup1");
             EXPECT_EQ(r->Items()->CommaText(), "Small,Medium,Large");
             EXPECT_EQ(r->ItemIndex(), 1);
             EXPECT_EQ(r->Columns(), 2);
             // ASSERT, because Buttons(1) must exist for the next check. It returns from this
             // function only; the test's loop goes on to show and free the forms.
             ASSERT_EQ(r->ButtonCount(), 3);
             EXPECT_TRUE(r->Buttons(1)->Checked());
             // The group makes its buttons from Items. Were they written as well, reading would
             // add a second set beside those.
             EXPECT_EQ(text.find("TGroupButton"), std::string::npos) << "the buttons are the group's own";
         }},
        {"TPanel",
         [](TForm* f) {
             auto* p = Put<TPanel>(f, "Panel1", Bounds(10, 10, 150, 60));
             p->SetCaption("Panel");
             p->SetBevelInner(bvLowered);
             p->SetBevelOuter(bvNone);
             p->SetBevelWidth(2);
             p->SetBorderWidth(3);
             p->SetBorderStyle(bsSingle);
             p->SetAlignment(taLeftJustify);
             Put<TButton>(f, "InPanel", Bounds(5, 5, 50, 20), p);
         },
         [](TForm* f, const std::string&) {
             auto* p = Get<TPanel>(f, "Panel1");
             EXPECT_EQ(p->BevelInner(), bvLowered);
             EXPECT_EQ(p->BevelOuter(), bvNone);
             EXPECT_EQ(p->BevelWidth(), 2);
             EXPECT_EQ(p->BorderWidth(), 3);
             EXPECT_EQ(p->BorderStyle(), bsSingle);
             EXPECT_EQ(p->Alignment(), taLeftJustify);
             EXPECT_EQ(Get<TButton>(f, "InPanel")->Parent(), p);
         }},
        {"TBevel",
         [](TForm* f) {
             auto* b = Put<TBevel>(f, "Bevel1", Bounds(10, 10, 100, 4));
             b->SetShape(bsTopLine);
             b->SetStyle(bsRaised);
         },
         [](TForm* f, const std::string&) {
             auto* b = Get<TBevel>(f, "Bevel1");
             EXPECT_EQ(b->Shape(), bsTopLine);
             EXPECT_EQ(b->Style(), bsRaised);
         }},
        {"TImage",
         [](TForm* f) {
             auto* i = Put<TImage>(f, "Image1", Bounds(10, 10, 40, 40));
             TBitmap b;
             // As with the glyphs, the local bitmap does not outlive Build, so the picture has to
             // stand on its own when the form is written.
             i->Picture()->SetGraphic(SmallPicture(b, clWhite, clGreen));
             i->SetStretch(true);
             i->SetCenter(true);
             i->SetProportional(true);
         },
         [](TForm* f, const std::string&) {
             auto* i = Get<TImage>(f, "Image1");
             // The graphic must come back as a bitmap; with another kind or none there would be no
             // canvas to sample below.
             ASSERT_NE(i->Picture()->Bitmap(), nullptr);
             EXPECT_EQ(i->Picture()->Width(), 16);
             EXPECT_EQ(i->Picture()->Bitmap()->Canvas()->Pixels(6, 6), clGreen);
             EXPECT_TRUE(i->Stretch() && i->Center() && i->Proportional());
         }},
        {"TScrollBox",
         [](TForm* f) {
             auto* s = Put<TScrollBox>(f, "ScrollBox1", Bounds(10, 10, 150, 100));
             // With automatic scrolling the box would work out its range from its contents. Turned
             // off, the range of 500 has to be the stored one, and it differs from the 400 pixels
             // that the panel inside takes.
             s->SetAutoScroll(false);
             s->HorzScrollBar()->SetRange(500);
             s->VertScrollBar()->SetIncrement(16);
             Put<TPanel>(f, "Content", Bounds(0, 0, 400, 60), s);
         },
         [](TForm* f, const std::string&) {
             auto* s = Get<TScrollBox>(f, "ScrollBox1");
             EXPECT_FALSE(s->AutoScroll());
             EXPECT_EQ(s->HorzScrollBar()->Range(), 500);
             EXPECT_EQ(s->VertScrollBar()->Increment(), 16);
             EXPECT_EQ(Get<TPanel>(f, "Content")->Parent(), s);
         }},
        {"TComboBox",
         [](TForm* f) {
             auto* c = Put<TComboBox>(f, "ComboBox1", Bounds(10, 10, 120, 21));
             c->SetStyle(csDropDownList);
             c->Items()->SetCommaText("red,green,blue");
             // Index 2 is "blue". The text is never set by itself, so Check's look at Text shows
             // that the index picked the item again.
             c->SetItemIndex(2);
             c->SetDropDownCount(5);
         },
         [](TForm* f, const std::string&) {
             auto* c = Get<TComboBox>(f, "ComboBox1");
             EXPECT_EQ(c->Style(), csDropDownList);
             EXPECT_EQ(c->Items()->Count(), 3);
             EXPECT_EQ(c->ItemIndex(), 2);
             EXPECT_EQ(c->Text(), "blue");
             EXPECT_EQ(c->DropDownCount(), 5);
         }},
        {"TListBox",
         [](TForm* f) {
             auto* l = Put<TListBox>(f, "ListBox1", Bounds(10, 10, 120, 100));
             // Added out of order and sorted by the next call, so the text and the second form
             // must both hold a,b,c.
             l->Items()->SetCommaText("b,c,a");
             l->SetSorted(true);
             l->SetStyle(lbOwnerDrawFixed);
             l->SetItemHeight(20);
             l->SetMultiSelect(true);
             l->SetExtendedSelect(false);
             l->SetColumns(2);
             l->SetTabWidth(12);
         },
         [](TForm* f, const std::string&) {
             auto* l = Get<TListBox>(f, "ListBox1");
             EXPECT_EQ(l->Items()->CommaText(), "a,b,c");
             EXPECT_TRUE(l->Sorted() && l->MultiSelect() && !l->ExtendedSelect());
             EXPECT_EQ(l->Style(), lbOwnerDrawFixed);
             EXPECT_EQ(l->ItemHeight(), 20);
             EXPECT_EQ(l->Columns(), 2);
             EXPECT_EQ(l->TabWidth(), 12);
         }},
        {"TScrollBar",
         [](TForm* f) {
             auto* s = Put<TScrollBar>(f, "ScrollBar1", Bounds(10, 10, 16, 100));
             s->SetKind(sbVertical);
             // Position, minimum and maximum go in together, in that order, so the position is
             // never held against a range that is only half set.
             s->SetParams(50, -10, 200);
             s->SetSmallChange(2);
             s->SetLargeChange(20);
             s->SetPageSize(10);
         },
         [](TForm* f, const std::string&) {
             auto* s = Get<TScrollBar>(f, "ScrollBar1");
             EXPECT_EQ(s->Kind(), sbVertical);
             EXPECT_EQ(s->Min(), -10);
             EXPECT_EQ(s->Max(), 200);
             EXPECT_EQ(s->Position(), 50);
             EXPECT_EQ(s->SmallChange(), 2);
             EXPECT_EQ(s->LargeChange(), 20);
             EXPECT_EQ(s->PageSize(), 10);
         }},
        {"TProgressBar",
         [](TForm* f) {
             auto* p = Put<TProgressBar>(f, "ProgressBar1", Bounds(10, 10, 100, 16));
             // The range is set before the position, so that 150 lies inside it when it arrives.
             // Reading must end with the same three values.
             p->SetMin(100);
             p->SetMax(200);
             p->SetPosition(150);
             p->SetStep(5);
             p->SetSmooth(true);
         },
         [](TForm* f, const std::string&) {
             auto* p = Get<TProgressBar>(f, "ProgressBar1");
             EXPECT_EQ(p->Min(), 100);
             EXPECT_EQ(p->Max(), 200);
             EXPECT_EQ(p->Position(), 150);
             EXPECT_EQ(p->Step(), 5);
             EXPECT_TRUE(p->Smooth());
         }},
        {"TSpinEdit",
         [](TForm* f) {
             auto* s = Put<TSpinEdit>(f, "SpinEdit1", Bounds(10, 10, 80, 21));
             // The limits go first here too, so that 42 is within 5 to 50 when it is set.
             s->SetMinValue(5);
             s->SetMaxValue(50);
             s->SetValue(42);
             s->SetIncrement(5);
             s->SetEditorEnabled(false);
         },
         [](TForm* f, const std::string& text) {
             auto* s = Get<TSpinEdit>(f, "SpinEdit1");
             EXPECT_EQ(s->Value(), 42);
             EXPECT_EQ(s->MinValue(), 5);
             EXPECT_EQ(s->MaxValue(), 50);
             EXPECT_EQ(s->Increment(), 5);
             EXPECT_FALSE(s->EditorEnabled());
             // The edit makes its own buttons; written out, they would be created twice on
             // reading.
             EXPECT_EQ(text.find("TSpinButton"), std::string::npos) << "the buttons are the edit's own";
         }},
        {"TSpinButton",
         [](TForm* f) {
             auto* target = Put<TEdit>(f, "SpinTarget", Bounds(10, 10, 80, 21));
             // The button refers to a sibling, which is streamed by name like the label's focus
             // control.
             Put<TSpinButton>(f, "SpinButton1", Bounds(90, 10, 15, 21))->SetFocusControl(target);
         },
         [](TForm* f, const std::string&) {
             EXPECT_EQ(Get<TSpinButton>(f, "SpinButton1")->FocusControl(), f->FindComponent("SpinTarget"));
         }},
        {"TUpDown",
         [](TForm* f) {
             auto* buddy = Put<TEdit>(f, "Buddy", Bounds(10, 10, 80, 21));
             auto* u = Put<TUpDown>(f, "UpDown1", {});
             // The maximum is raised before the position, which at 1230 needs the room.
             u->SetMax(5000);
             u->SetIncrement(10);
             u->SetPosition(1230);
             u->SetWrap(true);
             // Without this the edit would show the position with a separator in it, and Check
             // expects the plain "1230".
             u->SetThousands(false);
             // Associating comes last: it puts the up-down at the edit's right side, takes its
             // width from the edit and shows the position as the edit's text.
             u->SetAssociate(buddy);
         },
         [](TForm* f, const std::string&) {
             auto* u = Get<TUpDown>(f, "UpDown1");
             auto* buddy = Get<TEdit>(f, "Buddy");
             EXPECT_EQ(u->Associate(), buddy);
             EXPECT_EQ(u->Position(), 1230);
             EXPECT_EQ(buddy->Text(), "1230");
             // For example, beside an up-down 16 wide the edit shrinks from 80 to 64 and is
             // written as 64. If reading the associate took the room again, the edit would end at
             // 48.
             EXPECT_EQ(buddy->Width(), 80 - u->Width()) << "a stored associate gives up its room only once";
             EXPECT_EQ(u->Left(), 10 + buddy->Width());
             EXPECT_TRUE(u->Wrap() && !u->Thousands());
         }},
        {"TPageControl",
         [](TForm* f) {
             auto* pc = Put<TPageControl>(f, "PageControl1", Bounds(10, 10, 200, 150));
             // Taking the page control as parent is what makes the sheet one of its pages; the
             // empty bounds leave the size to the control.
             auto* general = Put<TTabSheet>(f, "General", {}, pc);
             general->SetCaption("&General");
             auto* more = Put<TTabSheet>(f, "More", {}, pc);
             more->SetCaption("&More");
             Put<TEdit>(f, "OnMore", Bounds(5, 5, 80, 21), more);
             // Moves General behind More, so that the page order differs from the order in which
             // the sheets were made. A reader that went by creation order would put General first.
             general->SetPageIndex(1);
             pc->SetActivePage(more);
         },
         [](TForm* f, const std::string&) {
             auto* pc = Get<TPageControl>(f, "PageControl1");
             ASSERT_EQ(pc->PageCount(), 2);
             EXPECT_EQ(pc->Pages(0)->Name(), "More") << "the page order is kept";
             EXPECT_EQ(pc->ActivePage()->Name(), "More");
             EXPECT_TRUE(pc->ActivePage()->Visible());
             // Page 1 is General, which must be hidden while More is the active page.
             EXPECT_FALSE(pc->Pages(1)->Visible());
             EXPECT_EQ(Get<TEdit>(f, "OnMore")->Parent(), pc->Pages(0));
         }},
        {"TToolBar",
         [](TForm* f) {
             auto* images = Put<TImageList>(f, "ToolImages", {});
             TBitmap b;
             // Fuchsia is the mask colour, so the outer part of the picture becomes transparent
             // and the navy square remains.
             images->AddMasked(SmallPicture(b, clFuchsia, clNavy), clFuchsia);
             auto* bar = Put<TToolBar>(f, "ToolBar1", {});
             bar->SetImages(images);
             bar->SetFlat(true);
             bar->SetButtonWidth(25);
             auto* open = Put<TToolButton>(f, "OpenButton", {}, bar);
             open->SetImageIndex(0);
             Put<TToolButton>(f, "Separator1", {}, bar)->SetStyle(tbsSeparator);
             auto* bold = Put<TToolButton>(f, "BoldButton", {}, bar);
             // The style goes before Down, since being held down belongs to a check button.
             bold->SetStyle(tbsCheck);
             bold->SetDown(true);
         },
         [](TForm* f, const std::string&) {
             auto* bar = Get<TToolBar>(f, "ToolBar1");
             // The image list is a component of the form but not a control, so this link too has
             // to be restored by name.
             EXPECT_EQ(bar->Images(), f->FindComponent("ToolImages"));
             EXPECT_TRUE(bar->Flat());
             ASSERT_EQ(bar->ButtonCount(), 3);
             EXPECT_EQ(bar->Buttons(0)->Name(), "OpenButton");
             EXPECT_EQ(bar->Buttons(1)->Style(), tbsSeparator);
             EXPECT_TRUE(bar->Buttons(2)->Down());
             // The buttons are laid out from the left edge: one button of 25, then the separator,
             // which takes 8, so the third starts at 33.
             EXPECT_EQ(bar->Buttons(2)->Left(), 25 + 8);
         }},
        {"TToolButton", [](TForm*) {}, [](TForm*, const std::string&) {}},
        {"TTabSheet", [](TForm*) {}, [](TForm*, const std::string&) {}},
        {"TStatusBar",
         [](TForm* f) {
             auto* s = Put<TStatusBar>(f, "StatusBar1", {});
             // The panels are items of a collection, not components, so they have no names and
             // their order is all that tells them apart.
             TStatusPanel* p = s->Panels()->Add();
             p->SetText("Ready");
             p->SetWidth(120);
             p = s->Panels()->Add();
             p->SetText("NUM");
             p->SetAlignment(taCenter);
             p->SetBevel(pbRaised);
             // The simple text is set beside the panels to show that both are stored, whichever of
             // them the bar displays.
             s->SetSimpleText("Simple");
             s->SetSizeGrip(false);
         },
         [](TForm* f, const std::string&) {
             auto* s = Get<TStatusBar>(f, "StatusBar1");
             ASSERT_EQ(s->Panels()->Count(), 2);
             EXPECT_EQ(s->Panels()->Items(0)->Text(), "Ready");
             EXPECT_EQ(s->Panels()->Items(0)->Width(), 120);
             EXPECT_EQ(s->Panels()->Items(1)->Alignment(), taCenter);
             EXPECT_EQ(s->Panels()->Items(1)->Bevel(), pbRaised);
             EXPECT_EQ(s->SimpleText(), "Simple");
             EXPECT_FALSE(s->SizeGrip());
         }},
        {"TImageList",
         [](TForm* f) {
             auto* images = Put<TImageList>(f, "ImageList1", {});
             // The size is set before the picture is added, because the strip is cut by it: 16 x 8
             // pixels give two images of 8 x 8.
             images->SetWidth(8);
             images->SetHeight(8);
             TBitmap strip;
             strip.SetSize(16, 8);
             strip.Canvas()->FillSolidRect({0, 0, 8, 8}, clRed);
             strip.Canvas()->FillSolidRect({8, 0, 16, 8}, clLime);
             // Pixels 10 and 11 of the strip belong to the second image, where the masked square
             // starts at (2, 2).
             strip.Canvas()->FillSolidRect({10, 2, 12, 4}, clFuchsia);
             images->AddMasked(&strip, clFuchsia);
         },
         [](TForm* f, const std::string& text) {
             auto* images = Get<TImageList>(f, "ImageList1");
             ASSERT_EQ(images->Count(), 2);
             EXPECT_EQ(images->Width(), 8);
             // White is a colour the strip does not use, so a white pixel after drawing means that
             // the image left it alone.
             TBitmap b;
             b.SetSize(8, 8);
             b.Canvas()->FillSolidRect({0, 0, 8, 8}, clWhite);
             images->Draw(*b.Canvas(), 0, 0, 1);
             EXPECT_EQ(b.Canvas()->Pixels(0, 0), clLime);
             EXPECT_EQ(b.Canvas()->Pixels(2, 2), clWhite) << "the masked pixel stays transparent";
             // The images are stored as one block of binary data, which the text form puts in
             // braces.
             EXPECT_NE(text.find("Bitmap = {"), std::string::npos);
         }},
    };
}

} // namespace

// For each row: build a form, write it to text, read the text into a second form, write that again
// and compare, then let Check look at the properties. A row that cannot be read is reported and
// the loop goes on with the next.
TEST(Streaming, EveryStandardControlRoundTripsThroughAFormDescription) {
    // Declared first, so that it exists before the forms and outlives them.
    tk::TTestSession session;
    for (const TCase& c : Cases()) {
        // The forms have no owner, so each way through the loop has to free both.
        auto* first = new TForm(nullptr);
        first->SetName("Form1");
        c.Build(first);
        std::string text = ComponentToString(first);
        // Left without a name on purpose: the name comes from the text, and the comparison below
        // would fail if it were not read.
        auto* second = new TForm(nullptr);
        try {
            ReadComponentFromString(text, second);
        } catch (const Exception& e) {
            // The text is added to the message, because the error names a line in it.
            ADD_FAILURE() << c.Class << ": " << e.Message() << "\n" << text;
            second->Free();
            first->Free();
            continue;
        }
        // Comparing the whole text also catches properties that Check does not mention, and values
        // that change a little each time they are read.
        EXPECT_EQ(ComponentToString(second), text) << c.Class;
        c.Check(second, text);
        // What was read also shows and paints.
        second->Show();
        // Painting happens when the messages are handled, so without this call the form would be
        // freed undrawn.
        tk::ProcessMessages();
        second->Free();
        first->Free();
    }
}

// The names are listed here by hand and held against both the class registry and the table. A new
// control needs its name in this list and a row in Cases.
TEST(Streaming, TheTableCoversEveryRegisteredClass) {
    std::set<std::string> tested;
    // Just the names are used, so the rows of TToolButton and TTabSheet count although their
    // functions are empty; those two classes are exercised inside the tool bar and page control
    // rows.
    for (const TCase& c : Cases()) tested.insert(c.Class);
    for (const char* name : {"TLabel", "TStaticText", "TEdit", "TMemo", "TButton", "TBitBtn", "TSpeedButton", "TCheckBox",
                             "TRadioButton", "TGroupBox", "TRadioGroup", "TPanel", "TBevel", "TImage", "TScrollBox",
                             "TComboBox", "TListBox", "TScrollBar", "TProgressBar", "TSpinButton", "TSpinEdit", "TUpDown",
                             "TPageControl", "TTabSheet", "TToolBar", "TToolButton", "TStatusBar", "TImageList"}) {
        EXPECT_NE(GetClass(name), nullptr) << name << " is registered";
        EXPECT_TRUE(tested.count(name)) << name << " is in the table";
    }
}

TEST(Streaming, AnUnknownPropertyNamesTheLineAndTheControl) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    const std::string text =
        "object Form1: TForm\n"
        "  object Edit1: TEdit\n"
        "    MaxLenght = 5\n"
        "  end\n"
        "end\n";
    try {
        ReadComponentFromString(text, form);
        // Reached only when the reading raised nothing, which is a failure here.
        FAIL();
    } catch (const EReadError& e) {
        // The place is given as the class of the root followed by the name of the component inside
        // it.
        EXPECT_EQ(e.Message(), "Line 3: property 'MaxLenght' does not exist in TForm.Edit1");
    }
    form->Free();
}
