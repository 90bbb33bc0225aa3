// Menus driven by the mouse and the keyboard through the headless message path: pop-up
// menus, the form's menu bar, shortcuts, the window menu, and the item tree itself.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "ui/controls/publish.h"
#include "ui/core/application.h"
#include "ui/core/metrics.h"
#include "ui/core/windows.h"
#include "ui/menus/menus.h"
#include "ui/menus/winmenu.h"

using namespace vcl;
namespace tk = vcl::testkit;

namespace {

// A focusable box that records the keys that reach it.
class TKeyBox : public TCustomControl {
    VCL_CLASS(TKeyBox, TCustomControl)
public:
    explicit TKeyBox(TComponent* owner) : TCustomControl(owner) {
        // Needed for the box to take the focus by keyboard; the key tests rely on it having the
        // focus.
        SetTabStop(true);
        SetBounds(0, 0, 100, 40);
    }
    std::vector<Word> Keys;
    // Publishing PopupMenu lets the link to the menu be written and read back with the form, which
    // the streaming test checks.
    static void Publish(TPublisher<TKeyBox>& p) { PublishControlProperties(p, {"PopupMenu", "TabOrder", "TabStop"}); }

protected:
    void KeyDown(Word& key, TShiftState shift) override {
        // Modifier keys are left out, so pressing Ctrl+S does not leave a Ctrl entry behind, and
        // an empty Keys means that the main key was kept from the box.
        if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) Keys.push_back(key);
        TCustomControl::KeyDown(key, shift);
    }
};

// The owner and the parent have separate roles: the owner frees the item and finds it by name,
// while the parent gives it its place in the menu. A caption of "-" makes a separator line.
TMenuItem* AddItem(TComponent* owner, TMenuItem* parent, const std::string& name, const std::string& caption,
                   TShortCut shortCut = scNone) {
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    parent->Add(item);
    return item;
}

// A form with a box that has a pop-up menu, and a menu bar File (Open, Save, a line,
// Recent > One, Two) and Edit (Copy).
struct TMenuForm {
    TForm* Form;
    TKeyBox* Box;
    TPopupMenu* Popup;
    TMainMenu* Main;
    std::vector<std::string> Log;

    TMenuForm() {
        Form = new TForm(nullptr);
        Form->SetName("Form");
        // Keeps the form at the bounds set next instead of letting it be placed elsewhere.
        Form->SetPosition(poDesigned);
        Form->SetBounds(100, 100, 320, 240);
        Box = new TKeyBox(Form);
        Box->SetName("Box");
        Box->SetParent(Form);
        Box->SetBounds(20, 20, 120, 60);
        Popup = new TPopupMenu(Form);
        Popup->SetName("Popup");
        AddItem(Form, Popup->Items(), "Cut", "Cu&t");
        AddItem(Form, Popup->Items(), "Paste", "&Paste");
        Box->SetPopupMenu(Popup);
        Main = new TMainMenu(Form);
        Main->SetName("Main");
        TMenuItem* file = AddItem(Form, Main->Items(), "File", "&File");
        AddItem(Form, file, "Open", "&Open...", ShortCut('O', {ssCtrl}));
        AddItem(Form, file, "Save", "&Save", ShortCut('S', {ssCtrl}));
        AddItem(Form, file, "Line", "-");
        TMenuItem* recent = AddItem(Form, file, "Recent", "&Recent");
        AddItem(Form, recent, "One", "&One");
        AddItem(Form, recent, "Two", "&Two");
        TMenuItem* edit = AddItem(Form, Main->Items(), "Edit", "&Edit");
        AddItem(Form, edit, "Copy", "&Copy", ShortCut(VK_INSERT, {ssCtrl}));
        // All items, nested ones too, are owned by the form, so one flat loop reaches them. It has
        // to come after the last AddItem, as items added later get no logging. The handlers hold
        // `this`, so a TMenuForm must stay where it was built.
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (auto* item = dynamic_cast<TMenuItem*>(Form->Components(i)))
                item->OnClick = [this](TObject* s) { Log.push_back(static_cast<TComponent*>(s)->Name()); };
        Form->SetMenu(Main);
        Form->Show();
        // The focus needs a form that is already shown, hence after Show. Handling the waiting
        // messages then lets the window settle before the test sends input.
        Box->SetFocus();
        tk::ProcessMessages();
    }
    // Frees the box, the menus and the items along with the form that owns them.
    ~TMenuForm() { Form->Free(); }

    // The cast is unchecked, so the name must be that of a menu item. An unknown name gives null.
    TMenuItem* Item(const std::string& name) const { return static_cast<TMenuItem*>(Form->FindComponent(name)); }
    // The centre of an entry as it shows now.
    TPoint Centre(TMenuItem* item) const {
        TRect r;
        TMenuItem* parent = item->Parent();
        // Succeeds only while the entry is visible: an entry of the bar, or one in a menu that is
        // dropped at the moment. Tests must therefore open the parent menu before they ask for a
        // child's centre.
        bool shown = GetMenuItemRect(Form->Handle(), parent, static_cast<UINT>(item->MenuIndex()), r);
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(shown) << item->Name() << " is not on the screen";
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
};

} // namespace

TEST(MenuText, ShortCutsReadAndWriteTheirText) {
    struct TCase {
        TShortCut ShortCut;
        const char* Text;
    } cases[] = {{ShortCut('S', {ssCtrl}), "Ctrl+S"},
                 {ShortCut(VK_F5, {}), "F5"},
                 {ShortCut(VK_DELETE, {ssShift, ssCtrl}), "Shift+Ctrl+Del"},
                 {ShortCut(VK_RETURN, {ssAlt}), "Alt+Enter"}};
    for (const TCase& c : cases) {
        EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text);
        EXPECT_EQ(TextToShortCut(c.Text), c.ShortCut) << c.Text;
    }
    // A shortcut is the key code joined with the bits of its modifiers.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), scCtrl | 'S');
    EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', {ssCtrl})) << "modifier names in any case";
    EXPECT_EQ(TextToShortCut("Ctrl+Nonsense"), scNone);
}

TEST(MenuText, AcceleratorsComeFromTheAmpersand) {
    struct TCase {
        const char* Caption;
        const char* Stripped;
        char32_t Hotkey;
    } cases[] = {{"E&xit", "Exit", U'X'}, {"&&Fish && &chips", "&Fish & chips", U'C'}, {"Plain", "Plain", 0},
                 {"Trailing&", "Trailing&", 0}};
    // A doubled ampersand stands for a literal one, so "&&Fish && &chips" has its accelerator at
    // the c. The hotkey comes back in upper case, and an ampersand with nothing after it stays in
    // the text and marks no key.
    for (const TCase& c : cases) {
        EXPECT_EQ(StripHotkey(c.Caption), c.Stripped) << c.Caption;
        EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey) << c.Caption;
    }
    // The typed letter may be in either case. The e is in the caption too, but it is not the
    // marked letter.
    EXPECT_TRUE(IsAccel(U'x', "E&xit"));
    EXPECT_FALSE(IsAccel(U'e', "E&xit"));
}

TEST(MenuItems, TheTreeKeepsOrderParentsAndRadioGroups) {
    tk::TTestSession session;
    auto* form = new TForm(nullptr);
    auto* menu = new TPopupMenu(form);
    TMenuItem* a = AddItem(form, menu->Items(), "A", "&Alpha");
    TMenuItem* b = AddItem(form, menu->Items(), "B", "Beta");
    auto* c = new TMenuItem(form);
    c->SetCaption("Gamma");
    // Inserting at 1 moves what stood there: Alpha, Gamma, Beta, so b goes from index 1 to 2.
    menu->Items()->Insert(1, c);
    EXPECT_EQ(menu->Items()->Count(), 3);
    EXPECT_EQ(c->MenuIndex(), 1);
    EXPECT_EQ(b->MenuIndex(), 2);
    EXPECT_EQ(menu->Items()->Find("alpha"), a) << "found without accelerator and case";
    EXPECT_EQ(a->GetParentMenu(), menu);
    b->SetMenuIndex(0);
    EXPECT_EQ(menu->Items()->IndexOf(b), 0);

    // A radio item checked turns the others of its group off, not those of other groups.
    for (TMenuItem* i : {a, b, c}) i->SetRadioItem(true);
    // Puts c in a group of its own. Checking b last must then turn off a, which shares its group,
    // and leave c checked.
    c->SetGroupIndex(1);
    a->SetChecked(true);
    c->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked()) << "another group";

    TMenuItem* sub = AddItem(form, a, "Sub", "Sub");
    EXPECT_EQ(sub->Parent(), a);
    EXPECT_EQ(sub->GetParentMenu(), menu);
    // a already holds sub, so this would close the tree into a ring.
    EXPECT_THROW(sub->Add(a), EMenuError) << "an item cannot hold its own parent";
    try {
        // With three items, 9 lies far past the end. The rejected item is still owned by the form
        // and is freed with it.
        menu->Items()->Insert(9, new TMenuItem(form));
        FAIL();
    } catch (const EMenuError& e) {
        EXPECT_EQ(e.Message(), "Menu index out of range");
    }
    // Takes the item out of the menu without destroying it; it lives on with no parent until the
    // delete below.
    menu->Items()->Remove(c);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(menu->Items()->Count(), 2);
    delete c;
    a->Free();      // frees its submenu with it
    EXPECT_EQ(form->FindComponent("Sub"), nullptr);
    EXPECT_EQ(menu->Items()->Count(), 1);
    form->Free();
}

TEST(PopupMenus, ARightClickOpensTheMenuAndAClickChoosesAnItem) {
    tk::TTestSession session;
    TMenuForm f;
    int popups = 0;
    f.Popup->OnPopup = [&](TObject*) { ++popups; };
    tk::Click(f.Box, {30, 20}, mbRight);
    ASSERT_TRUE(MenuActive());
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(f.Popup->PopupComponent(), f.Box);
    TRect r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, f.Popup->Items(), 0, r));
    // Entries start 3 pixels to the right of the menu's corner, so the expected left edge is the
    // click's screen position plus 3.
    EXPECT_EQ(r.Left, tk::ScreenPoint(f.Box, {30, 20}).X + 3) << "the menu's corner is at the click";
    tk::Click(f.Centre(f.Item("Paste")));
    EXPECT_FALSE(MenuActive());
    EXPECT_EQ(f.Log, (std::vector<std::string>{"Paste"}));

    // A click outside closes the menu without choosing.
    tk::Click(f.Box, {30, 20}, mbRight);
    ASSERT_TRUE(MenuActive());
    // This point lies on the form but outside the open menu. The log must stay at the one entry
    // from before.
    tk::Click(f.Form, {300, 200});
    EXPECT_FALSE(MenuActive());
    EXPECT_EQ(f.Log.size(), 1u);
}

TEST(PopupMenus, ShiftF10AndTheMenuKeyOpenItFromTheKeyboard) {
    tk::TTestSession session;
    TMenuForm f;
    for (Word key : {VK_F10, VK_APPS}) {
        f.Log.clear();
        tk::PressKey(key, key == VK_F10 ? TShiftState{ssShift} : TShiftState{});
        ASSERT_TRUE(MenuActive()) << key;
        // A pop-up opened by the keyboard starts with nothing selected: the first Down goes to Cut
        // and the second to Paste.
        tk::PressKey(VK_DOWN);
        tk::PressKey(VK_DOWN);
        tk::PressKey(VK_RETURN);
        EXPECT_FALSE(MenuActive());
        EXPECT_EQ(f.Log, (std::vector<std::string>{"Paste"})) << key;
    }
    // An accelerator letter chooses at once; Escape closes, and the keys never reach the box.
    f.Log.clear();
    tk::PressKey(VK_F10, {ssShift});
    // Cleared once the menu is open, so that whatever the box received from the opening keys does
    // not count.
    f.Box->Keys.clear();
    // A plain letter is enough while the menu is open; it matches the marked t in "Cu&t".
    tk::PressKey('T');
    EXPECT_EQ(f.Log, (std::vector<std::string>{"Cut"}));
    tk::PressKey(VK_F10, {ssShift});
    f.Box->Keys.clear();
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_ESCAPE);
    EXPECT_FALSE(MenuActive());
    EXPECT_TRUE(f.Box->Keys.empty()) << "an open menu takes the keys";
}

TEST(PopupMenus, AutoPopupOffAndOnContextPopupKeepTheMenuShut) {
    tk::TTestSession session;
    TMenuForm f;
    f.Popup->SetAutoPopup(false);
    tk::Click(f.Box, mbRight);
    EXPECT_FALSE(MenuActive());
    f.Popup->SetAutoPopup(true);
    // Setting handled tells the control that the request has been dealt with, so the menu stays
    // shut although AutoPopup is on again.
    f.Box->OnContextPopup = [](TObject*, TPoint, bool& handled) { handled = true; };
    tk::Click(f.Box, mbRight);
    EXPECT_FALSE(MenuActive());
    // Popup from code opens it wherever asked.
    f.Popup->Popup(500, 400);
    TRect r;
    ASSERT_TRUE(GetMenuItemRect(nullptr, f.Popup->Items(), 1, r));
    // The requested 500 plus the same 3 pixels of border as for a menu opened by a click.
    EXPECT_EQ(r.Left, 503);
    CloseMenus();
    EXPECT_FALSE(MenuActive());
}

TEST(MainMenu, TheBarTakesItsPlaceBelowTheCaption) {
    tk::TTestSession session;
    TMenuForm f;
    // Measured with the bar in place, as the base for both comparisons below.
    Integer withBar = f.Form->ClientHeight();
    TPoint origin = f.Form->ClientOrigin();
    f.Form->SetMenu(nullptr);
    tk::ProcessMessages();
    // The bar takes its 19 pixels from the client area while the form keeps its outer size.
    // Without it the client area is 19 higher and starts 19 further up.
    EXPECT_EQ(f.Form->ClientHeight(), withBar + 19);
    EXPECT_EQ(f.Form->ClientOrigin().Y, origin.Y - 19);
    f.Form->SetMenu(f.Main);
    tk::ProcessMessages();
    EXPECT_EQ(f.Form->ClientHeight(), withBar);
    // The bar entries sit left to right just above the client area.
    TRect file, edit;
    ASSERT_TRUE(GetMenuItemRect(f.Form->Handle(), f.Main->Items(), 0, file));
    ASSERT_TRUE(GetMenuItemRect(f.Form->Handle(), f.Main->Items(), 1, edit));
    // The entries end one pixel above the client area, and Edit begins exactly where File ends.
    EXPECT_EQ(file.Bottom, origin.Y - 1);
    EXPECT_EQ(edit.Left, file.Right);
    // Freeing the menu takes the bar away.
    f.Main->Free();
    // The menu is gone, so the pointer is cleared. The form must have dropped its own link to it
    // by itself.
    f.Main = nullptr;
    EXPECT_EQ(f.Form->Menu(), nullptr);
}

TEST(MainMenu, AltAndALetterOpenAMenuAndTheArrowsMove) {
    tk::TTestSession session;
    TMenuForm f;
    // Unlike a pop-up, a menu opened from the bar by its letter has its first entry selected, so
    // the first Down below goes from Open to Save.
    tk::PressKey('F', {ssAlt});
    ASSERT_TRUE(MenuActive());
    TRect r;
    EXPECT_TRUE(GetMenuItemRect(nullptr, f.Item("File"), 0, r)) << "File dropped its menu";
    tk::PressKey(VK_DOWN);                         // Save
    tk::PressKey(VK_DOWN);                         // Recent, past the line
    tk::PressKey(VK_RIGHT);                        // opens Recent with One selected
    EXPECT_TRUE(GetMenuItemRect(nullptr, f.Item("Recent"), 0, r));
    // One is selected when Recent opens, so a single Down reaches Two.
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(f.Log, (std::vector<std::string>{"Two"}));
    EXPECT_FALSE(MenuActive());

    // Right from a plain entry moves to the next bar menu; Escape twice leaves the bar.
    tk::PressKey('F', {ssAlt});
    // Open, the selected entry, has no submenu, so Right leaves the File menu altogether.
    tk::PressKey(VK_RIGHT);
    EXPECT_TRUE(GetMenuItemRect(nullptr, f.Item("Edit"), 0, r));
    // Closes just the dropped menu. The bar keeps the selection and the menu mode until the second
    // Escape.
    tk::PressKey(VK_ESCAPE);
    EXPECT_TRUE(MenuActive()) << "the bar entry stays selected";
    tk::PressKey(VK_ESCAPE);
    EXPECT_FALSE(MenuActive());

    // F10 selects the bar; Enter drops the selected menu.
    tk::PressKey(VK_F10);
    EXPECT_TRUE(MenuActive());
    tk::PressKey(VK_RETURN);
    EXPECT_TRUE(GetMenuItemRect(nullptr, f.Item("File"), 0, r));
    tk::PressKey('O');
    // Looks at the last entry because Two is still in the log from the first part.
    EXPECT_EQ(f.Log.back(), "Open");
}

TEST(MainMenu, ShortCutsRunItemsFromAnywhereOnTheForm) {
    tk::TTestSession session;
    TMenuForm f;
    // The box has the focus, yet the key must reach the form's main menu and go no further.
    tk::PressKey('S', {ssCtrl});
    tk::PressKey(VK_INSERT, {ssCtrl});
    EXPECT_EQ(f.Log, (std::vector<std::string>{"Save", "Copy"}));
    EXPECT_TRUE(f.Box->Keys.empty()) << "the shortcut key itself never reached the box";
    // Disabled items and items under a disabled parent do not run.
    f.Item("Save")->SetEnabled(false);
    // Copy itself stays enabled; its parent alone keeps it from running.
    f.Item("Edit")->SetEnabled(false);
    tk::PressKey('S', {ssCtrl});
    tk::PressKey(VK_INSERT, {ssCtrl});
    EXPECT_EQ(f.Log.size(), 2u);
    // The form's OnShortCut comes first.
    f.Form->OnShortCut = [](TWMKey& key, bool& handled) { handled = key.CharCode() == 'O'; };
    tk::PressKey('O', {ssCtrl});
    EXPECT_EQ(f.Log.size(), 2u);
}

TEST(MainMenu, TheMouseOpensMenusFollowsTheBarAndChooses) {
    tk::TTestSession session;
    TMenuForm f;
    tk::Click(f.Centre(f.Item("File")));
    ASSERT_TRUE(MenuActive());
    tk::MouseMove(f.Centre(f.Item("Edit")));
    TRect r;
    EXPECT_TRUE(GetMenuItemRect(nullptr, f.Item("Edit"), 0, r)) << "moving along the bar switches menus";
    EXPECT_FALSE(GetMenuItemRect(nullptr, f.Item("File"), 0, r));
    // The pointer has to go back to File first, since Recent is on the screen only while File is
    // dropped. Resting on Recent then opens its submenu, which gives One a position to click.
    tk::MouseMove(f.Centre(f.Item("File")));
    tk::MouseMove(f.Centre(f.Item("Recent")));
    tk::Click(f.Centre(f.Item("One")));
    EXPECT_EQ(f.Log, (std::vector<std::string>{"One"}));
    EXPECT_FALSE(MenuActive());
    // A second click on the open entry closes its menu.
    tk::Click(f.Centre(f.Item("File")));
    tk::Click(f.Centre(f.Item("File")));
    EXPECT_FALSE(MenuActive());
}

TEST(WindowMenu, AnAppendedEntryPostsItsCommandThroughTheQueue) {
    tk::TTestSession session;
    TMenuForm f;
    HWND h = f.Form->Handle();
    HMENU menu = GetSystemMenu(h, false);
    ASSERT_NE(menu, nullptr);
    // Five commands, a separator and Close. The two entries appended next therefore land at
    // positions 7 and 8.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    ASSERT_TRUE(AppendMenu(menu, MF_SEPARATOR, 0, ""));
    ASSERT_TRUE(AppendMenu(menu, MF_STRING, 0x100, "&About..."));
    EXPECT_EQ(GetMenuItemCount(menu), 9);
    EXPECT_EQ(GetMenuItemID(menu, 8), 0x100);
    EXPECT_EQ(GetMenuItemID(menu, 7), -1) << "a separator";

    std::vector<WPARAM> commands;
    // OnMessage sees messages as they are taken from the queue, so a command that turns up here
    // was posted and not sent straight to the window.
    Application().OnMessage = [&](TMsg& msg, bool&) {
        if (msg.message == WM_SYSCOMMAND && msg.hwnd == h) commands.push_back(msg.wParam);
    };
    tk::PressKey(VK_SPACE, {ssAlt});
    ASSERT_TRUE(MenuActive());
    tk::PressKey('A');
    EXPECT_FALSE(MenuActive());
    EXPECT_EQ(commands, (std::vector<WPARAM>{0x100}));

    // Greyed entries cannot be chosen; the previous state comes back.
    EXPECT_EQ(EnableMenuItem(menu, 0x100, MF_BYCOMMAND | MF_GRAYED), static_cast<int>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(menu, 8, MF_BYPOSITION | MF_GRAYED), static_cast<int>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(menu, 0x100, MF_CHECKED), static_cast<int>(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(menu, 0x100, MF_BYCOMMAND), static_cast<int>(MF_GRAYED | MF_CHECKED));
    // An identifier the menu does not have gives -1.
    EXPECT_EQ(EnableMenuItem(menu, 0x999, MF_BYCOMMAND), -1);
    tk::PressKey(VK_SPACE, {ssAlt});
    // The greyed entry ignores its letter, so Escape is still needed to close the menu, and the
    // count stays at 1.
    tk::PressKey('A');
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(commands.size(), 1u);
    // The handler refers to local variables, and the application object outlives this test, so it
    // has to be taken off before they go.
    Application().OnMessage = {};
}

TEST(WindowMenu, RevertingRestoresTheClassicEntries) {
    tk::TTestSession session;
    TMenuForm f;
    HWND h = f.Form->Handle();
    HMENU menu = GetSystemMenu(h, false);
    AppendMenu(menu, MF_STRING, 0x200, "Extra");
    DeleteMenu(menu, static_cast<UINT>(SC_SIZE), MF_BYCOMMAND);
    // One entry added and one removed, so the count is 7 again although the content has changed.
    // That is why the identifiers are compared after the revert.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    // Reverting returns no handle. The restored menu has to be fetched again, and the old handle
    // is not used further.
    EXPECT_EQ(GetSystemMenu(h, true), nullptr);
    menu = GetSystemMenu(h, false);
    std::vector<int> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
    EXPECT_EQ(ids, (std::vector<int>{static_cast<int>(SC_RESTORE), static_cast<int>(SC_MOVE), static_cast<int>(SC_SIZE),
                                     static_cast<int>(SC_MINIMIZE), static_cast<int>(SC_MAXIMIZE), -1,
                                     static_cast<int>(SC_CLOSE)}));
    EXPECT_EQ(GetMenuString(menu, static_cast<UINT>(SC_CLOSE), MF_BYCOMMAND), "&Close");
    EXPECT_EQ(GetSystemMenu(nullptr, false), nullptr);
    // The application window has one too.
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(Application().Handle(), false)), 7);
}

TEST(WindowMenu, AClickOnTheTitleIconOpensItAndCloseCloses) {
    tk::TTestSession session;
    TMenuForm f;
    TRect wr;
    GetWindowRect(f.Form->Handle(), wr);
    // The layout is worked out from the window's styles and size, relative to its own corner. The
    // window's screen position is added below to get a point that can be clicked.
    TCaptionLayout caption = GetCaptionLayout(GetWindowLong(f.Form->Handle(), GWL_STYLE),
                                              GetWindowLong(f.Form->Handle(), GWL_EXSTYLE), {wr.Width(), wr.Height()});
    TPoint icon{wr.Left + (caption.Icon.Left + caption.Icon.Right) / 2, wr.Top + (caption.Icon.Top + caption.Icon.Bottom) / 2};
    tk::Click(icon);
    ASSERT_TRUE(MenuActive());
    HMENU menu = GetSystemMenu(f.Form->Handle(), false);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(SC_RESTORE), MF_BYCOMMAND), static_cast<int>(MF_GRAYED))
        << "a normal window has nothing to restore";
    TRect close;
    // Close is the last of the seven standard entries, at index 6 behind the separator.
    ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 6, close));
    tk::Click(TPoint{close.Left + 10, close.Top + 5});
    EXPECT_FALSE(f.Form->Visible()) << "SC_CLOSE reached DefWindowProc and closed the form";
}

TEST(MenuStreaming, MenusRoundTripThroughAFormDescription) {
    tk::TTestSession session;
    // The reader creates components from the class names in the text, so each class in it must be
    // registered beforehand.
    RegisterClasses({TForm::StaticClass(), TKeyBox::StaticClass(), TMainMenu::StaticClass(), TPopupMenu::StaticClass(),
                     TMenuItem::StaticClass()});
    std::string text;
    {
        // Lives in its own block, so the first form is destroyed before the text is read, and the
        // checks cannot pass by finding its components.
        TMenuForm f;
        f.Item("Save")->SetChecked(true);
        f.Item("Save")->SetRadioItem(true);
        f.Item("Save")->SetGroupIndex(2);
        f.Item("Open")->SetHint("Opens a file");
        f.Item("Open")->SetDefault(true);
        f.Item("Recent")->SetEnabled(false);
        f.Popup->SetAlignment(paRight);
        f.Form->Hide();
        text = ComponentToString(f.Form);
    }
    // The shortcut is written as a number: Ctrl+S is 16384 for Ctrl plus 83 for S, which makes
    // 16467.
    EXPECT_NE(text.find("ShortCut = 16467"), std::string::npos) << text;
    auto* form = new TForm(nullptr);
    ReadComponentFromString(text, form);
    auto* main = dynamic_cast<TMainMenu*>(form->FindComponent("Main"));
    auto* popup = dynamic_cast<TPopupMenu*>(form->FindComponent("Popup"));
    ASSERT_TRUE(main && popup);
    // The form's menu and the box's pop-up are links to other components; they must point to the
    // newly read ones.
    EXPECT_EQ(form->Menu(), main);
    EXPECT_EQ(static_cast<TKeyBox*>(form->FindComponent("Box"))->PopupMenu(), popup);
    EXPECT_EQ(popup->Alignment(), paRight);
    ASSERT_EQ(main->Items()->Count(), 2);
    TMenuItem* file = main->Items()->Items(0);
    EXPECT_EQ(file->Caption(), "&File");
    // Open, Save, the line and Recent, in that order; the indexes below follow it.
    ASSERT_EQ(file->Count(), 4);
    TMenuItem* save = file->Items(1);
    EXPECT_EQ(save->Name(), "Save");
    EXPECT_EQ(save->ShortCut(), ShortCut('S', {ssCtrl}));
    EXPECT_TRUE(save->Checked() && save->RadioItem());
    EXPECT_EQ(save->GroupIndex(), 2);
    EXPECT_EQ(file->Items(0)->Hint(), "Opens a file");
    EXPECT_TRUE(file->Items(0)->Default());
    EXPECT_TRUE(file->Items(2)->IsLine());
    EXPECT_FALSE(file->Items(3)->Enabled());
    EXPECT_EQ(file->Items(3)->Items(1)->Caption(), "&Two");
    EXPECT_EQ(popup->Items()->Count(), 2);
    // Writing the form that was read must give the same text, which also covers properties not
    // checked one by one above.
    EXPECT_EQ(ComponentToString(form), text) << "written back the same";
    form->Free();
}
