/*
 * Exercises collections whose items belong to them, using a titled item class that counts its live
 * instances. Tests fill a collection, move, delete or copy its items, then compare the list of
 * titles and the live count, which exposes both leaks and early frees. A recording subclass logs
 * the order of notifications, and a grid component owns a collection as a published property for
 * name paths and streaming. The live count is shared by the tests, so each has to leave it at zero
 * for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/component.h"
#include "rtl/filer.h"

using namespace vcl;

namespace {
// Catches only E, so an exception of another type still fails the test. The marker text at the end
// tells a missing exception from one with an empty message.
template <typename E, typename F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

// Goes up in the TColumn constructor and down in its destructor. The tests compare it with
// absolute numbers, so an item left over from one test would break later ones.
int liveItems = 0;

class TColumn : public TCollectionItem {
    VCL_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection* collection) : TCollectionItem(collection) { ++liveItems; }
    ~TColumn() override { --liveItems; }

    const std::string& Title() const { return FTitle; }
    // Changed(false) reports a change to this item alone, which the recording collection logs as
    // "update a" rather than "update *".
    void SetTitle(const std::string& title) {
        FTitle = title;
        Changed(false);
    }
    static void Publish(TPublisher<TColumn>& p) { p.Property("Title", &TColumn::Title, &TColumn::SetTitle); }
    // Copies the title through SetTitle, so the target's collection hears of the change. ID and
    // position stay the target's own, and a source of another class is left to the base class.
    void Assign(TPersistent* source) override {
        if (auto* column = dynamic_cast<TColumn*>(source)) {
            SetTitle(column->Title());
            return;
        }
        inherited::Assign(source);
    }

protected:
    std::string GetDisplayName() const override { return FTitle.empty() ? inherited::GetDisplayName() : FTitle; }

private:
    std::string FTitle;
};

// An item class unrelated to TColumn, needed to show that a collection refuses items of a
// different class.
class TOtherItem : public TCollectionItem {
    VCL_CLASS(TOtherItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
};

std::vector<std::string> Titles(const TCollection& c) {
    std::vector<std::string> result;
    for (int i = 0; i < c.Count(); ++i) result.push_back(As<TColumn>(c.Items(i))->Title());
    return result;
}

// The title is set after Add has returned, so the item is still untitled when the collection
// announces it. That is why the logs below hold "cnAdded " with nothing after it.
TColumn* AddColumn(TCollection& c, const std::string& title) {
    auto* column = As<TColumn>(c.Add());
    column->SetTitle(title);
    return column;
}

// Records Notify and Update calls, naming items by title ("*" for the whole collection).
class TRecordingCollection : public TCollection {
public:
    TRecordingCollection() : TCollection(TColumn::StaticClass()) {}
    std::vector<std::string> Log;

protected:
    // A null item means the change concerns the whole collection.
    void Update(TCollectionItem* item) override {
        Log.push_back("update " + (item ? As<TColumn>(item)->Title() : std::string("*")));
    }
    void Notify(TCollectionItem* item, TCollectionNotification action) override {
        // The item is whole in every notification, so its real class is visible.
        auto* column = dynamic_cast<TColumn*>(item);
        Log.push_back(TypeInfo<TCollectionNotification>()->EnumName(action) + " " +
                      (column ? column->Title() : std::string("<not a column>")));
    }
};

class TGrid : public TComponent {
    VCL_CLASS(TGrid, TComponent)
public:
    // Passing this makes the grid the owner of its columns, which is where their name paths start.
    explicit TGrid(TComponent* owner) : TComponent(owner), FColumns(this) {}
    // The pointer leads to the grid's own member, so callers edit it in place and must not free
    // it.
    TOwnedCollectionOf<TColumn>* Columns() const { return const_cast<TOwnedCollectionOf<TColumn>*>(&FColumns); }
    // Copies the items; the grid keeps its own collection object and does not adopt the one passed
    // in.
    void SetColumns(TOwnedCollectionOf<TColumn>* columns) { FColumns.Assign(columns); }
    static void Publish(TPublisher<TGrid>& p) { p.Property("Columns", &TGrid::Columns, &TGrid::SetColumns); }

private:
    TOwnedCollectionOf<TColumn> FColumns;
};
} // namespace

TEST(Collection, AddInsertDeleteAndIndexMoves) {
    TCollection c(TColumn::StaticClass());
    AddColumn(c, "a");
    TColumn* b = AddColumn(c, "b");
    As<TColumn>(c.Insert(0))->SetTitle("first");
    // An index equal to Count is allowed and appends: there are three items here, so 3 is the end.
    As<TColumn>(c.Insert(3))->SetTitle("last");
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"first", "a", "b", "last"}));
    EXPECT_EQ(b->Index(), 2);
    EXPECT_EQ(b->Collection(), &c);

    b->SetIndex(0);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"b", "first", "a", "last"}));
    // The index is the final position, counted with the item already taken out of its old place,
    // so 3 puts b last of four.
    b->SetIndex(3);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"first", "a", "last", "b"}));

    c.Delete(1);
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"first", "last", "b"}));
    EXPECT_EQ(liveItems, 3);
    // Freeing an item directly takes it out of its collection.
    b->Free();
    EXPECT_EQ(Titles(c), (std::vector<std::string>{"first", "last"}));
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(liveItems, 0);
}

TEST(Collection, IdsAreUniqueAndSurviveMoves) {
    TCollection c(TColumn::StaticClass());
    TColumn* a = AddColumn(c, "a");
    TColumn* b = AddColumn(c, "b");
    TColumn* d = AddColumn(c, "d");
    EXPECT_EQ(a->ID(), 0);
    EXPECT_EQ(d->ID(), 2);
    c.Delete(0);
    TColumn* e = AddColumn(c, "e");
    // IDs 0, 1 and 2 were handed out, and deleting the item with ID 0 does not free its number, so
    // the next is 3.
    EXPECT_EQ(e->ID(), 3) << "an ID is never reused";
    d->SetIndex(0);
    EXPECT_EQ(c.FindItemID(2), d);
    EXPECT_EQ(c.FindItemID(1), b);
    EXPECT_EQ(c.FindItemID(0), nullptr);
}

TEST(Collection, IndexErrorsNameTheIndex) {
    TCollection c(TColumn::StaticClass());
    TColumn* a = AddColumn(c, "a");
    EXPECT_EQ(MessageOf<EListError>([&] { c.Items(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf<EListError>([&] { c.Delete(-1); }), "List index out of bounds (-1)");
    // With one item, Insert accepts 0 and 1, while SetIndex accepts just 0.
    EXPECT_EQ(MessageOf<EListError>([&] { c.Insert(2); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf<EListError>([&] { a->SetIndex(1); }), "List index out of bounds (1)");
    EXPECT_EQ(c.Count(), 1) << "a refused Insert adds nothing";
}

TEST(Collection, AssignReplacesTheItemsWithCopies) {
    TCollection source(TColumn::StaticClass());
    AddColumn(source, "x");
    AddColumn(source, "y");
    TCollection dest(TColumn::StaticClass());
    AddColumn(dest, "old");
    dest.Assign(&source);
    EXPECT_EQ(Titles(dest), (std::vector<std::string>{"x", "y"}));
    EXPECT_NE(dest.Items(0), source.Items(0));
    // Two source items and two copies; "old" was destroyed by the Assign.
    EXPECT_EQ(liveItems, 4);

    // Assigns into the item already at index 1, so the source keeps its own item.
    dest.SetItems(1, source.Items(0));
    EXPECT_EQ(Titles(dest), (std::vector<std::string>{"x", "x"}));

    TStringList notACollection;
    EXPECT_EQ(MessageOf<EConvertError>([&] { dest.Assign(&notACollection); }),
              "Cannot assign a TStringList to a TCollection");
}

TEST(Collection, FreeingTheCollectionFreesItsItems) {
    auto* c = new TCollection(TColumn::StaticClass());
    for (int i = 0; i < 5; ++i) AddColumn(*c, std::to_string(i));
    EXPECT_EQ(liveItems, 5);
    c->Free();
    EXPECT_EQ(liveItems, 0);
    {
        TCollection onStack(TColumn::StaticClass());
        AddColumn(onStack, "a");
        AddColumn(onStack, "b");
    }
    EXPECT_EQ(liveItems, 0);
}

TEST(Collection, NotifyAndUpdateFollowEveryChange) {
    TRecordingCollection c;
    TColumn* a = AddColumn(c, "a");
    // Add gives a notification and a whole-collection update; the title set afterwards gives the
    // single-item update.
    EXPECT_EQ(c.Log, (std::vector<std::string>{"cnAdded ", "update *", "update a"}));

    c.Log.clear();
    TColumn* b = AddColumn(c, "b");
    b->SetIndex(0);
    // After b moved to the front, index 1 is a. The move itself logged one "update *", and
    // deleting logs cnDeleting before cnExtracting.
    c.Delete(1);
    EXPECT_EQ(c.Log, (std::vector<std::string>{"cnAdded ", "update *", "update b", "update *", "cnDeleting a",
                                               "cnExtracting a", "update *"}));
    (void)a;

    c.Log.clear();
    c.BeginUpdate();
    AddColumn(c, "c");
    // The nested pair shows that the inner EndUpdate stays silent and the outer one sends the
    // update. Notifications are not held back, so cnAdded still appears at once.
    c.BeginUpdate();
    b->SetTitle("B");
    c.EndUpdate();
    c.EndUpdate();
    EXPECT_EQ(c.Log, (std::vector<std::string>{"cnAdded ", "update *"})) << "one Update when the updates end";

    c.Log.clear();
    c.Clear();
    // Clear takes items from the end, c before B, without cnDeleting and with one update after the
    // last.
    EXPECT_EQ(c.Log, (std::vector<std::string>{"cnExtracting c", "cnExtracting B", "update *"}));
}

TEST(Collection, ItemsMoveBetweenCollectionsOfTheirClass) {
    TCollection left(TColumn::StaticClass());
    TCollection right(TColumn::StaticClass());
    TColumn* a = AddColumn(left, "a");
    AddColumn(right, "r");
    a->SetCollection(&right);
    EXPECT_EQ(left.Count(), 0);
    EXPECT_EQ(Titles(right), (std::vector<std::string>{"r", "a"}));
    EXPECT_EQ(a->ID(), 1) << "the new collection numbers it";

    // A detached item has no collection to free it, so the test has to call Free itself.
    a->SetCollection(nullptr);
    EXPECT_EQ(right.Count(), 1);
    EXPECT_EQ(a->Index(), -1);
    a->Free();

    TCollection others(TOtherItem::StaticClass());
    TColumn* r = As<TColumn>(right.Items(0));
    EXPECT_EQ(MessageOf<EListError>([&] { r->SetCollection(&others); }), "Invalid property value");
    // The refused move leaves the item where it was.
    EXPECT_EQ(r->Collection(), &right);
}

TEST(Collection, ItemClassMustBeACollectionItem) {
    EXPECT_EQ(MessageOf<EInvalidCast>([] { TCollection c(TStringList::StaticClass()); }), "Invalid class typecast");
    // The class registry makes items inside the collection passed as owner.
    TCollection c(TColumn::StaticClass());
    // The new object belongs to c, which frees it, so the test must not.
    TObject* made = TColumn::StaticClass()->Create(&c);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Items(0), made);
    TStringList notACollection;
    EXPECT_EQ(MessageOf<EInvalidCast>([&] { detail::AsCollection(&notACollection); }), "Invalid class typecast");
    EXPECT_EQ(detail::AsCollection(nullptr), nullptr);
}

TEST(Collection, NamePathsGoThroughTheOwnersPublishedProperty) {
    TGrid grid(nullptr);
    grid.SetName("Grid1");
    TColumn* first = grid.Columns()->Add();
    first->SetTitle("Name");
    TColumn* second = grid.Columns()->Add();
    EXPECT_EQ(grid.Columns()->Owner(), &grid);
    EXPECT_EQ(grid.Columns()->PropName(), "Columns");
    EXPECT_EQ(grid.Columns()->GetNamePath(), "Grid1.Columns");
    EXPECT_EQ(second->GetNamePath(), "Grid1.Columns[1]");
    EXPECT_EQ(first->DisplayName(), "Name");
    // Without a title the display name falls back to the class name.
    EXPECT_EQ(second->DisplayName(), "TColumn");
    EXPECT_EQ(grid.Columns()->Items(0), first);

    TCollection loose(TColumn::StaticClass());
    TColumn* item = As<TColumn>(loose.Add());
    // With no owner to start from, the path begins with the class name.
    EXPECT_EQ(loose.GetNamePath(), "TCollection");
    EXPECT_EQ(item->GetNamePath(), "TCollection[0]");
    EXPECT_EQ(item->GetOwner(), &loose);
    loose.Clear();

    // An item on the stack must have no collection, since a collection would try to free it.
    TColumn alone(nullptr);
    EXPECT_EQ(alone.GetNamePath(), "TColumn");
    EXPECT_EQ(alone.Index(), -1);
}

TEST(Collection, ItemsRoundTripThroughAFormDescription) {
    TGrid grid(nullptr);
    grid.SetName("Grid1");
    grid.Columns()->Add()->SetTitle("Name");
    grid.Columns()->Add()->SetTitle("it's");
    std::string text = ComponentToString(&grid);
    EXPECT_NE(text.find("Columns = <"), std::string::npos) << text;

    TGrid back(nullptr);
    // This item must be gone after reading, which shows that streaming replaces the items and does
    // not append to them.
    back.Columns()->Add()->SetTitle("replaced");
    ReadComponentFromString(text, &back);
    EXPECT_EQ(Titles(*back.Columns()), (std::vector<std::string>{"Name", "it's"}));
    // Two items in each grid.
    EXPECT_EQ(liveItems, 4);
}
