// The main menu through the plug-in interfaces: finding items, walking the tree, flags,
// inserting, destroying, and interfaces that outlive their items.

#include "host_fixture.h"

namespace idetest {
namespace {

TEST_F(HostTest, TheFileMenuHasTheReopenItemAPlugInLooksFor) {
    TIntf<TIMainMenuIntf> menu(ToolServices->GetMainMenu());
    // The name is given in lower case on purpose: the search ignores case, while GetName returns
    // the spelling the item was created with.
    TIntf<TIMenuItemIntf> reopen(menu->FindMenuItem("fileclosedfilesitem"));
    ASSERT_TRUE(reopen);
    EXPECT_EQ(reopen->GetName(), "FileClosedFilesItem");
    EXPECT_EQ(reopen->GetCaption(), "&Reopen");
    TIntf<TIMenuItemIntf> file(reopen->GetParent());
    EXPECT_EQ(file->GetName(), "FileMenu");
    // Parent and index together must lead back to the item. The names are compared, not the
    // pointers, so the test does not depend on both calls returning the same interface object.
    TIntf<TIMenuItemIntf> sameItem(file->GetItem(reopen->GetIndex()));
    EXPECT_EQ(sameItem->GetName(), "FileClosedFilesItem");

    TIntf<TIMenuItemIntf> root(menu->GetMenuItems());
    TIntf<TIMenuItemIntf> rootOfFile(file->GetParent());
    // The root is reached once from the menu and once as the parent of File; equal item counts
    // stand for the same root.
    EXPECT_EQ(rootOfFile->GetItemCount(), root->GetItemCount());
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(root->GetIndex(), -1);
    std::vector<std::string> menus;
    for (int i = 0; i < root->GetItemCount(); ++i) {
        TIntf<TIMenuItemIntf> top(root->GetItem(i));
        menus.push_back(top->GetName());
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"FileMenu", "EditMenu", "ViewMenu", "ProjectMenu", "ComponentMenu",
                                               "ToolsMenu", "HelpMenu"}));
    // An index one past the last item gives null, as does an unknown name.
    EXPECT_EQ(root->GetItem(root->GetItemCount()), nullptr);
    EXPECT_EQ(menu->FindMenuItem("NoSuchItem"), nullptr);
}

TEST_F(HostTest, SetFlagsChangesOnlyTheFlagsOfTheMask) {
    TIDEMenuItem* save = Host->FindMenuItem("FileSaveItem");
    TIntf<TIMenuItemIntf> item(MenuItemIntf(save));
    EXPECT_EQ(item->GetFlags(), (TIMenuFlags{mfEnabled, mfVisible}));
    // The expected rule is that flags inside Mask take their value from Flags and the others keep
    // theirs.
    struct TCase {
        TIMenuFlags Mask;
        TIMenuFlags Flags;
        TIMenuFlags Expected;
    };
    const std::vector<TCase> cases = {
        {{mfChecked}, {mfChecked}, {mfEnabled, mfVisible, mfChecked}},
        {{mfEnabled}, {mfChecked}, {mfVisible, mfChecked}},  // flags outside the mask are ignored
        {{mfBreak, mfBarBreak}, {mfBarBreak}, {mfVisible, mfChecked, mfBarBreak}},
        {{mfChecked, mfEnabled, mfBarBreak}, {mfEnabled}, {mfEnabled, mfVisible}},
        {{mfVisible, mfInvalid}, {mfInvalid}, {mfEnabled}},  // mfInvalid cannot be set
        {{}, {mfChecked, mfVisible}, {mfEnabled}},
    };
    // The cases build on one another, since the same item is used throughout, so their order
    // matters. It starts enabled and visible; the first case adds mfChecked, and the second clears
    // mfEnabled, which is in the mask but not in the flags, while mfChecked survives from before.
    // The empty mask at the end changes nothing.
    for (const TCase& c : cases) {
        EXPECT_TRUE(item->SetFlags(c.Mask, c.Flags));
        EXPECT_EQ(item->GetFlags(), c.Expected) << "mask " << c.Mask.Bits() << " flags " << c.Flags.Bits();
    }
    // The last state, enabled but hidden, must also show on the host's own item, not just through
    // the interface.
    EXPECT_TRUE(save->Enabled());
    EXPECT_FALSE(save->Visible());
}

TEST_F(HostTest, CheckingARadioItemUnchecksItsGroup) {
    TIntf<TIMenuItemIntf> view(MenuItemIntf(Host->FindMenuItem("ViewMenu")));
    // Raw pointers, because TIntf cannot be copied into a vector. The loop at the end of the test
    // releases them by hand.
    std::vector<TIMenuItemIntf*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(view->InsertItem(99, "Layout " + std::to_string(i), "ViewLayout" + std::to_string(i), "", 0, 0,
                                         1, {mfEnabled, mfVisible, mfRadioItem}, {}));
    // The three items share group 1, so checking the last one has to clear the first without any
    // call on the first.
    items[0]->SetFlags({mfChecked}, {mfChecked});
    items[2]->SetFlags({mfChecked}, {mfChecked});
    EXPECT_FALSE(items[0]->GetFlags().Contains(mfChecked));
    EXPECT_TRUE(items[2]->GetFlags().Contains(mfChecked));
    EXPECT_EQ(items[2]->GetIndex(), view->GetItemCount() - 1) << "an index past the end appends";
    for (TIMenuItemIntf* i : items) i->Release();
}

TEST_F(HostTest, InsertedItemsCarryWhatTheyWereGivenAndNamesStayUnique) {
    std::vector<std::string> clicks;
    TIntf<TIMenuItemIntf> tools(MenuItemIntf(Host->FindMenuItem("ToolsMenu")));
    TIntf<TIMenuItemIntf> item(tools->InsertItem(-5, "&Grep", "ToolsGrepItem", "Search files", 0x4047, 12, 3,
                                                 {mfVisible, mfChecked},
                                                 [&](TIMenuItemIntf* sender) { clicks.push_back(sender->GetName()); }));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetIndex(), 0) << "a negative index inserts first";
    EXPECT_EQ(item->GetCaption(), "&Grep");
    EXPECT_EQ(item->GetHint(), "Search files");
    EXPECT_EQ(item->GetShortCut(), 0x4047);
    EXPECT_EQ(item->GetContext(), 12);
    EXPECT_EQ(item->GetGroupIndex(), 3);
    EXPECT_EQ(item->GetFlags(), (TIMenuFlags{mfVisible, mfChecked}));
    // The name is taken already in another case, and the next call takes the name of an item in a
    // different menu. Both give null, so names are unique across the whole menu and regardless of
    // case.
    EXPECT_EQ(tools->InsertItem(0, "Again", "toolsgrepitem", "", 0, 0, 0, {}, {}), nullptr);
    EXPECT_EQ(tools->InsertItem(0, "Again", "FileExitItem", "", 0, 0, 0, {}, {}), nullptr);

    // The item was inserted without mfEnabled, so it is enabled before it is clicked.
    Host->FindMenuItem("ToolsGrepItem")->SetEnabled(true);
    Host->FindMenuItem("ToolsGrepItem")->Click();
    EXPECT_EQ(clicks, std::vector<std::string>{"ToolsGrepItem"});
    EXPECT_TRUE(item->SetCaption("&Find"));
    // An empty function removes the handler. The click that follows must leave the count at 1.
    EXPECT_TRUE(item->SetOnClick({}));
    Host->FindMenuItem("ToolsGrepItem")->Click();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(Host->FindMenuItem("ToolsGrepItem")->Caption(), "&Find");
}

TEST_F(HostTest, AnInterfaceOfADestroyedItemIsInvalidButSafe) {
    TIntf<TIMenuItemIntf> edit(MenuItemIntf(Host->FindMenuItem("EditMenu")));
    TIntf<TIMenuItemIntf> item(edit->InsertItem(0, "Temp", "EditTempItem", "", 0, 0, 0, {mfEnabled}, {}));
    TIntf<TIMenuItemIntf> child(item->InsertItem(0, "Child", "EditTempChild", "", 0, 0, 0, {mfEnabled}, {}));
    // A second interface to the same item as `item`. Destroying through this one must be noticed
    // by the other, and by the interface of the child that goes down with its parent.
    TIntf<TIMenuItemIntf> another(MenuItemIntf(Host->FindMenuItem("EditTempItem")));
    int count = edit->GetItemCount();

    EXPECT_TRUE(another->DestroyMenuItem());
    // One less, not two: the child was counted under Temp and not under the Edit menu.
    EXPECT_EQ(edit->GetItemCount(), count - 1);
    EXPECT_EQ(Host->FindMenuItem("EditTempChild"), nullptr);
    // On an interface whose item is gone, getters return neutral values, and the calls that change
    // something report failure instead of reaching for the item.
    for (TIMenuItemIntf* gone : {item.get(), child.get()}) {
        EXPECT_EQ(gone->GetFlags(), TIMenuFlags{mfInvalid});
        EXPECT_EQ(gone->GetName(), "");
        EXPECT_EQ(gone->GetIndex(), -1);
        EXPECT_EQ(gone->GetParent(), nullptr);
        EXPECT_FALSE(gone->SetCaption("x"));
        EXPECT_FALSE(gone->SetFlags({mfChecked}, {mfChecked}));
        EXPECT_FALSE(gone->DestroyMenuItem());
        EXPECT_EQ(gone->InsertItem(0, "x", "x", "", 0, 0, 0, {}, {}), nullptr);
    }
    // The menu's root cannot be destroyed.
    TIntf<TIMainMenuIntf> menu(ToolServices->GetMainMenu());
    TIntf<TIMenuItemIntf> root(menu->GetMenuItems());
    EXPECT_FALSE(root->DestroyMenuItem());
}

TEST_F(HostTest, InterfacesCountTheirReferences) {
    // A raw pointer, since the test releases the last reference itself and a TIntf would release
    // once more. The interface arrives with one reference, held by the caller.
    TIMenuItemIntf* item = MenuItemIntf(Host->FindMenuItem("FileMenu"));
    EXPECT_EQ(item->AddRef(), 2);
    EXPECT_EQ(item->Release(), 1);
    EXPECT_EQ(item->Release(), 0);
}

TEST_F(HostTest, APlugInHandlerOnAHostItemRunsAfterTheHostsOwn) {
    std::vector<std::string> order;
    Host->OpenFile("a.cpp");
    TIntf<TIMenuItemIntf> close(MenuItemIntf(Host->FindMenuItem("FileCloseItem")));
    // SetOnClick adds to what the host does on a click and does not replace it. The handler notes
    // whether the file is still open, so "closed" proves that the host's own action had finished
    // by then.
    close->SetOnClick([&](TIMenuItemIntf*) { order.push_back(ToolServices->IsFileOpen("a.cpp") ? "open" : "closed"); });
    Host->FindMenuItem("FileCloseItem")->Click();
    EXPECT_EQ(order, std::vector<std::string>{"closed"});
}

TEST_F(HostTest, AHandlerMayDestroyItsOwnItem) {
    TIntf<TIMenuItemIntf> edit(MenuItemIntf(Host->FindMenuItem("EditMenu")));
    int runs = 0;
    TIntf<TIMenuItemIntf> item(edit->InsertItem(0, "Once", "EditOnceItem", "", 0, 0, 0, {mfEnabled, mfVisible},
                                                [&](TIMenuItemIntf* sender) {
                                                    ++runs;
                                                    // Destroys the item in the middle of its own click.
                                                    // The click must return normally, and `item`, a
                                                    // separate reference, must turn invalid.
                                                    sender->DestroyMenuItem();
                                                }));
    Host->FindMenuItem("EditOnceItem")->Click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Host->FindMenuItem("EditOnceItem"), nullptr);
    EXPECT_EQ(item->GetFlags(), TIMenuFlags{mfInvalid});
}

} // namespace
} // namespace idetest

namespace idetest {
namespace {

TEST_F(HostTest, TheHostsMenuItemsAreRealMenuItemsOfItsMainMenu) {
    TMainMenu* mainMenu = Host->Menu();
    ASSERT_NE(mainMenu, nullptr);
    // The tree the plug-in interfaces walk is seen here from the other side, as ordinary menu
    // components.
    TMenuItem* file = mainMenu->Items()->Items(0);
    EXPECT_EQ(file->Name(), "FileMenu");
    EXPECT_EQ(file->Caption(), "&File");

    TIntf<TIMainMenuIntf> menu(ToolServices->GetMainMenu());
    TIntf<TIMenuItemIntf> reopen(menu->FindMenuItem("FileClosedFilesItem"));
    TIntf<TIMenuItemIntf> parent(reopen->GetParent());
    int clicks = 0;
    // The place is worked out from where Reopen stands, so the test holds wherever the host puts
    // Reopen in the File menu.
    TIntf<TIMenuItemIntf> added(parent->InsertItem(reopen->GetIndex() + 1, "Clear &History", "FileClearHistory", "",
                                                   0, 0, 0, TIMenuFlags{mfEnabled, mfVisible},
                                                   TIMenuClickEvent([&](TIMenuItemIntf*) { ++clicks; })));
    ASSERT_TRUE(added);
    // The plug-in's item is a TMenuItem right after the reopen item; choosing it in the
    // menu runs the plug-in's handler.
    int reopenIndex = -1;
    // Found by name, so the check of the neighbour below does not rest on the index the interface
    // reported.
    for (int i = 0; i < file->Count(); ++i)
        if (file->Items(i)->Name() == "FileClosedFilesItem") reopenIndex = i;
    ASSERT_GE(reopenIndex, 0);
    TMenuItem* real = file->Items(reopenIndex + 1);
    EXPECT_EQ(real->Name(), "FileClearHistory");
    real->Click();
    EXPECT_EQ(clicks, 1);
    // Set through the interface and read from the component: both must work on the same state.
    EXPECT_TRUE(added->SetFlags(TIMenuFlags{mfChecked}, TIMenuFlags{mfChecked}));
    EXPECT_TRUE(real->Checked());
    // Freeing the real item leaves the interface invalid, not dangling.
    delete real;
    EXPECT_EQ(added->GetFlags(), TIMenuFlags{mfInvalid});
}

} // namespace
} // namespace idetest
