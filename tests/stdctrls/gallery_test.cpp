// The gallery: a dialog holding one of each standard control, compared with its golden
// screenshot. ZORVA_UPDATE_GOLDENS=1 writes a new golden after a deliberate change.

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "graphics/fonts.h"
#include "graphics/imagecompare.h"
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
#include "ui/stdctrls/scrollbar.h"
#include "ui/stdctrls/scrollbox.h"
#include "ui/stdctrls/spin.h"
#include "ui/stdctrls/statusbar.h"
#include "ui/stdctrls/toolbar.h"
#include "ui/stdctrls/updown.h"

using namespace stdtest;

namespace {

// Builds one form in code, with fixed names, places and states, and puts it through two checks:
// its painted look against a stored PNG, and its text form through a write, a read and a second
// write. Both tests get the form from BuildGallery, which makes the child controls through Put, so
// a changed caption or bound reaches both. Each test opens its session before building and frees
// the form at its end.
template <typename T>
T* Put(TForm* form, TWinControl* parent, const char* name, TRect bounds) {
    // The form owns the control whatever its parent is, so freeing the form also frees what sits
    // on pages and panels.
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    // An empty rectangle means "leave place and size alone". Callers pass {} for the tool bar,
    // status bar and tab sheets, and for labels that get SetBounds once their caption is known.
    if (!bounds.IsEmpty()) c->SetBoundsRect(bounds);
    return c;
}

// Three 16 x 16 tool pictures: a page, an open folder, a disk.
void DrawToolImages(TImageList& images) {
    // Picture n starts at x = 16 * n: page at 0, folder at 16, disk at 32. These are image indexes
    // 0, 1 and 2 in BuildGallery, so the order in the strip matters.
    TBitmap strip;
    strip.SetSize(48, 16);
    TCanvas& c = *strip.Canvas();
    // Fuchsia is the mask colour given to AddMasked below. What stays fuchsia becomes transparent,
    // so no picture may use that colour itself.
    c.FillSolidRect({0, 0, 48, 16}, clFuchsia);
    // A page with a folded corner.
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(clWhite);
    c.Polygon({{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}});
    // The two lines close the fold against the slanted edge from (10, 1) to (13, 4) that the
    // polygon has drawn.
    c.MoveTo(10, 1);
    c.LineTo(10, 4);
    c.LineTo(13, 4);
    // An open folder.
    c.Brush()->SetColor(clYellow);
    c.Polygon({{17, 4}, {21, 4}, {22, 5}, {29, 5}, {29, 13}, {17, 13}});
    c.Brush()->SetColor(clOlive);
    // The front flap shares its bottom edge with the folder's back and must be drawn after it to
    // cover it.
    c.Polygon({{19, 8}, {31, 8}, {29, 13}, {17, 13}});
    // A disk.
    c.Brush()->SetColor(clNavy);
    c.Rectangle(34, 2, 46, 14);
    c.FillSolidRect({36, 2, 44, 7}, clWhite);
    c.FillSolidRect({37, 10, 43, 14}, clSilver);
    images.AddMasked(&strip, clFuchsia);
}

// The form has no owner, so the caller must free it. It is returned unshown; the screenshot test
// shows it, the round trip does not.
TForm* BuildGallery() {
    auto* f = new TForm(nullptr);
    f->SetName("Gallery");
    f->SetCaption("Customer Properties");
    f->SetPosition(poDesigned);
    f->SetBounds(20, 20, 100, 100);
    // The client size replaces the 100 x 100 set above. The inner area is 620 x 440 however thick
    // the caption and borders are, and the coordinates below count on that.
    f->SetClientWidth(620);
    f->SetClientHeight(440);

    auto* images = new TImageList(f);
    images->SetName("ToolImages");
    DrawToolImages(*images);
    auto* toolbar = Put<TToolBar>(f, f, "ToolBar", {});
    toolbar->SetFlat(true);
    toolbar->SetImages(images);
    // The temporary string lives until the end of the whole statement, so its c_str() is still
    // valid inside Put.
    for (int i = 0; i < 3; ++i) Put<TToolButton>(f, toolbar, ("Tool" + std::to_string(i)).c_str(), {})->SetImageIndex(i);
    Put<TToolButton>(f, toolbar, "ToolSep", {})->SetStyle(tbsSeparator);
    // Reuses the disk picture and stays pressed, so the golden holds a tool button in its down
    // state too.
    auto* check = Put<TToolButton>(f, toolbar, "ToolCheck", {});
    check->SetStyle(tbsCheck);
    check->SetImageIndex(2);
    check->SetDown(true);

    auto* status = Put<TStatusBar>(f, f, "StatusBar", {});
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetText("Ready");
    panel->SetWidth(200);
    status->Panels()->Add()->SetText("Record 3 of 12");

    // The notebook with the form's fields.
    auto* pages = Put<TPageControl>(f, f, "Pages", Bounds(8, 36, 330, 300));
    auto* general = Put<TTabSheet>(f, pages, "General", {});
    general->SetCaption("&General");
    Put<TTabSheet>(f, pages, "Address", {})->SetCaption("&Address");
    Put<TTabSheet>(f, pages, "Notes", {})->SetCaption("&Notes");
    pages->SetActivePage(general);

    auto label = [&](const char* name, const char* caption, Integer top, TWinControl* focus) {
        // The caption goes in first so that the label has its own size; SetBounds then just moves
        // it. The 3 pixels bring the text down to the text of a 21 pixel high field: a field at 36
        // gets its label at 39. The field must exist already, as the label's accelerator leads to
        // it.
        auto* l = Put<TLabel>(f, general, name, {});
        l->SetCaption(caption);
        l->SetBounds(8, top + 3, l->Width(), l->Height());
        l->SetFocusControl(focus);
    };
    auto* name = Put<TEdit>(f, general, "NameEdit", Bounds(80, 8, 230, 21));
    name->SetText("Johann Sebastian");
    label("NameLabel", "&Name:", 8, name);
    auto* city = Put<TComboBox>(f, general, "CityCombo", Bounds(80, 36, 150, 21));
    city->Items()->SetCommaText("Leipzig,Weimar,Eisenach,Arnstadt");
    // An index needs its items, so the list is filled first; 0 picks Leipzig.
    city->SetItemIndex(0);
    label("CityLabel", "&City:", 36, city);
    auto* age = Put<TSpinEdit>(f, general, "AgeSpin", Bounds(80, 64, 60, 21));
    age->SetMaxValue(150);
    age->SetValue(42);
    label("AgeLabel", "A&ge:", 64, age);
    auto* kind = Put<TComboBox>(f, general, "KindCombo", Bounds(160, 64, 150, 21));
    kind->SetStyle(csDropDownList);
    kind->Items()->SetCommaText("Customer,Supplier");
    kind->SetItemIndex(1);

    auto* group = Put<TGroupBox>(f, general, "Contact", Bounds(8, 96, 150, 78));
    group->SetCaption("Contact by");
    Put<TRadioButton>(f, group, "ByMail", Bounds(10, 18, 120, 17))->SetCaption("&Mail");
    auto* phone = Put<TRadioButton>(f, group, "ByPhone", Bounds(10, 36, 120, 17));
    phone->SetCaption("&Phone");
    phone->SetChecked(true);
    auto* mailing = Put<TCheckBox>(f, group, "Mailing", Bounds(10, 54, 130, 17));
    mailing->SetCaption("Ne&wsletter");
    mailing->SetChecked(true);

    auto* rating = Put<TRadioGroup>(f, general, "Rating", Bounds(166, 96, 145, 78));
    rating->SetCaption("Rating");
    rating->Items()->SetCommaText("A,B,C,D");
    rating->SetColumns(2);
    // Four items in two columns fill downwards, so index 2, "C", is at the top of the second
    // column.
    rating->SetItemIndex(2);

    auto* vip = Put<TCheckBox>(f, general, "Vip", Bounds(8, 182, 140, 17));
    vip->SetCaption("&Preferred customer");
    vip->SetAllowGrayed(true);
    // The third state, next to the plain checked boxes elsewhere on the form.
    vip->SetState(cbGrayed);
    auto* memo = Put<TMemo>(f, general, "Remarks", Bounds(8, 204, 303, 60));
    memo->SetScrollBars(ssVertical);
    memo->Lines()->SetText("Pays on time.\nPrefers calls before noon.\nSpeaks German and Latin.\nOld customer.");

    // The right column: lists and gauges.
    auto* list = Put<TListBox>(f, f, "Orders", Bounds(348, 40, 150, 110));
    for (const char* s : {"Order 1001\tpaid", "Order 1002\tpaid", "Order 1003\topen", "Order 1004\topen",
                          "Order 1005\tsent", "Order 1006\tsent", "Order 1007\topen", "Order 1008\tpaid",
                          "Order 1009\tsent"})
        list->Items()->Add(s);
    // Selects "Order 1003", the third of nine. The tab inside each item lets the golden cover tab
    // drawing in a list.
    list->SetItemIndex(2);
    auto* scroll = Put<TScrollBar>(f, f, "Zoom", Bounds(348, 158, 150, 16));
    scroll->SetPosition(30);
    scroll->SetPageSize(20);
    auto* progress = Put<TProgressBar>(f, f, "Progress", Bounds(348, 182, 150, 16));
    progress->SetPosition(60);
    auto* count = Put<TEdit>(f, f, "Copies", Bounds(348, 206, 60, 21));
    auto* updown = Put<TUpDown>(f, f, "CopiesUpDown", {});
    updown->SetPosition(2);
    // The up-down got no bounds of its own because it is tied to the Copies edit here.
    updown->SetAssociate(count);
    auto* stat = Put<TStaticText>(f, f, "Info", {});
    stat->SetCaption("Static text");
    stat->SetBorderStyle(sbsSunken);
    stat->SetBounds(420, 209, stat->Width(), stat->Height());
    Put<TBevel>(f, f, "Line", Bounds(348, 236, 150, 2))->SetShape(bsTopLine);

    auto* photo = Put<TImage>(f, f, "Photo", Bounds(348, 246, 48, 48));
    TBitmap face;
    face.SetSize(48, 48);
    face.Canvas()->FillSolidRect({0, 0, 48, 48}, clTeal);
    face.Canvas()->Brush()->SetColor(clYellow);
    face.Canvas()->Pen()->SetColor(clBlack);
    // The face is centred on x = 24: the eyes at 16 to 20 and 28 to 32 mirror each other, and the
    // mouth runs from 18 to 30.
    face.Canvas()->Ellipse(8, 6, 40, 42);
    face.Canvas()->FillSolidRect({16, 16, 20, 20}, clBlack);
    face.Canvas()->FillSolidRect({28, 16, 32, 20}, clBlack);
    face.Canvas()->FillSolidRect({18, 30, 30, 32}, clBlack);
    photo->Picture()->SetGraphic(&face);

    auto* box = Put<TScrollBox>(f, f, "Attachments", Bounds(404, 246, 94, 48));
    // The panel ends at x = 152 in a box 94 wide, so the box has something to scroll sideways.
    auto* inner = Put<TPanel>(f, box, "AttachmentPanel", Bounds(2, 2, 150, 30));
    inner->SetCaption("Wide panel");

    auto* pane = Put<TPanel>(f, f, "Side", Bounds(506, 40, 106, 254));
    pane->SetBevelOuter(bvLowered);
    pane->SetCaption("");
    for (int i = 0; i < 3; ++i) {
        // The buttons start at x = 8, 38 and 68, with 3 pixels between them. They share group 1,
        // so just the middle one is set down.
        auto* speed = Put<TSpeedButton>(f, pane, ("Align" + std::to_string(i)).c_str(), Bounds(8 + 30 * i, 8, 27, 25));
        speed->SetGroupIndex(1);
        speed->SetCaption(i == 0 ? "L" : i == 1 ? "C" : "R");
        if (i == 1) speed->SetDown(true);
    }
    auto* title = Put<TPanel>(f, pane, "Title", Bounds(8, 42, 90, 30));
    title->SetCaption("Raised");
    title->SetBevelInner(bvLowered);
    Put<TButton>(f, pane, "Apply", Bounds(8, 82, 90, 25))->SetCaption("&Apply");
    // From here on, controls appear a second time in their disabled look.
    auto* disabled = Put<TButton>(f, pane, "Later", Bounds(8, 112, 90, 25));
    disabled->SetCaption("Later");
    disabled->SetEnabled(false);
    auto* labelOff = Put<TLabel>(f, pane, "Off", {});
    labelOff->SetCaption("Disabled label");
    labelOff->SetEnabled(false);
    labelOff->SetBounds(8, 146, labelOff->Width(), labelOff->Height());
    auto* off = Put<TCheckBox>(f, pane, "OffCheck", Bounds(8, 164, 90, 17));
    off->SetCaption("Disabled");
    off->SetChecked(true);
    off->SetEnabled(false);
    auto* offEdit = Put<TEdit>(f, pane, "OffEdit", Bounds(8, 186, 90, 21));
    offEdit->SetText("Read only");
    offEdit->SetEnabled(false);
    auto* simple = Put<TComboBox>(f, pane, "Simple", {});
    simple->SetStyle(csSimple);
    // The bounds follow the style because a simple combo shows its list as part of itself, and the
    // height of 40 has to cover both.
    simple->SetBounds(8, 212, 90, 40);
    simple->Items()->Add("Simple");

    // The dialog's buttons.
    auto* ok = Put<TBitBtn>(f, f, "OK", Bounds(290, 344, 100, 27));
    ok->SetKind(bkOK);
    auto* cancel = Put<TBitBtn>(f, f, "Cancel", Bounds(400, 344, 100, 27));
    cancel->SetKind(bkCancel);
    auto* help = Put<TBitBtn>(f, f, "Help", Bounds(510, 344, 100, 27));
    help->SetKind(bkHelp);
    auto* more = Put<TButton>(f, f, "More", Bounds(8, 344, 100, 27));
    more->SetCaption("&More...");
    // Fixes where the focus is drawn, on a button and not in an edit with a caret.
    f->SetActiveControl(more);
    return f;
}

// Makes just the path; the file is written by the capture and removed by the test.
std::string TempPng(const std::string& name) {
    // The process id keeps parallel runs of the suite (other build folders) apart.
    return (std::filesystem::temp_directory_path() / ("zorva_stdctrls_" + std::to_string(getpid()) + "_" + name)).string();
}

} // namespace

TEST(Gallery, OneOfEachControlLooksLikeTheGolden) {
    tk::TTestSession session;
    TForm* gallery = BuildGallery();
    gallery->Show();
    // Lets pending layout and painting finish before the capture.
    tk::ProcessMessages();
    const std::string golden = ZORVA_FIXTURES_DIR "/stdctrls/gallery.png";
    const std::string drawn = TempPng("gallery.png");
    tk::CaptureForm(gallery, drawn);
    // Any value counts, even 0, since just the variable's presence is tested. The copy comes
    // before the comparison, so an updating run compares the new golden with its own source.
    if (std::getenv("ZORVA_UPDATE_GOLDENS"))
        std::filesystem::copy_file(drawn, golden, std::filesystem::copy_options::overwrite_existing);
    TImageDifference diff = ComparePNGFiles(golden, drawn);
    // EXPECT and not ASSERT, so the form is still freed after a mismatch. The library versions are
    // printed because text rendering can change with them.
    EXPECT_TRUE(diff.Equal()) << diff.DifferentPixels << " pixels differ, first at " << diff.FirstDifference.X << ","
                              << diff.FirstDifference.Y << " (" << drawn << "); " << GraphicsLibraryVersions();
    // After a mismatch the drawn picture stays on disk, under the path given in the message.
    if (diff.Equal()) std::filesystem::remove(drawn);
    gallery->Free();
}

TEST(Gallery, TheGalleryFormRoundTripsWhole) {
    tk::TTestSession session;
    TForm* gallery = BuildGallery();
    std::string text = ComponentToString(gallery);
    auto* copy = new TForm(nullptr);
    ReadComponentFromString(text, copy);
    // Comparing texts covers each property that was written: one that is lost or altered in
    // reading shows here. A property left out of the first text is not noticed.
    EXPECT_EQ(ComponentToString(copy), text);
    copy->Free();
    gallery->Free();
}
