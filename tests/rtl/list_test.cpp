/*
 * Checks TList, a list of untyped pointers: positions, error messages, notifications, capacity
 * growth and sorting. Most tests store addresses from P and compare a snapshot taken by Contents,
 * so the order of all items is checked at once. TRecordingList logs the notifications, and
 * MessageOf turns a raised error into text that can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "rtl/list.h"

using namespace vcl;

namespace {
// The message of the E that `f` raises, or a marker when it raises nothing.
template <typename E, typename F>
std::string MessageOf(F&& f) {
    // An exception of another type is not caught and fails the test by itself. The marker differs
    // from the messages expected below, so a call that raises nothing shows up as a mismatch.
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

int items[8];
// The addresses serve as distinct items and the numbers behind them are not used. The index must
// stay within 0 to 7.
void* P(int i) { return &items[i]; }

std::vector<void*> Contents(const TList& list) {
    std::vector<void*> result;
    for (int i = 0; i < list.Count(); ++i) result.push_back(list.Items(i));
    return result;
}

class TRecordingList : public TList {
public:
    // Clear has to run here, while the object still is a TRecordingList. In the base destructor a
    // virtual call no longer reaches this class's Notify, and Log is already destroyed by then.
    ~TRecordingList() override { Clear(); }
    std::vector<std::pair<void*, TListNotification>> Log;

protected:
    void Notify(void* ptr, TListNotification action) override { Log.emplace_back(ptr, action); }
};
} // namespace

TEST(List, AddInsertDeleteRemoveKeepPositions) {
    TList list;
    EXPECT_EQ(list.Add(P(0)), 0);
    EXPECT_EQ(list.Add(P(2)), 1);
    list.Insert(1, P(1));
    // An index equal to Count is allowed and appends.
    list.Insert(3, P(3));
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), P(1), P(2), P(3)}));
    EXPECT_EQ(list.IndexOf(P(2)), 2);
    EXPECT_EQ(list.First(), P(0));
    EXPECT_EQ(list.Last(), P(3));

    list.Delete(0);
    // Remove returns the position the item had. After Delete(0) the list is P(1), P(2), P(3), so
    // the answer is 2.
    EXPECT_EQ(list.Remove(P(3)), 2);
    EXPECT_EQ(list.Remove(P(7)), -1);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(1), P(2)}));

    list.Put(0, P(5));
    EXPECT_EQ(list.Get(0), P(5));
    EXPECT_EQ(list.Extract(P(2)), P(2));
    EXPECT_EQ(list.Extract(P(2)), nullptr);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(5)}));
}

TEST(List, IndexErrorsNameTheIndex) {
    TList list;
    list.Add(P(0));
    list.Add(P(1));
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // The list has two items. Insert accepts 2, the end, so 3 is its first bad index, while Move
    // needs an existing target and refuses 2 already.
    std::vector<Case> cases = {
        {"Get(-1)", [&] { list.Get(-1); }, "List index out of bounds (-1)"},
        {"Get(Count)", [&] { list.Get(2); }, "List index out of bounds (2)"},
        {"Put", [&] { list.Put(5, nullptr); }, "List index out of bounds (5)"},
        {"Insert past the end", [&] { list.Insert(3, P(2)); }, "List index out of bounds (3)"},
        {"Delete", [&] { list.Delete(2); }, "List index out of bounds (2)"},
        {"Exchange", [&] { list.Exchange(0, 9); }, "List index out of bounds (9)"},
        {"Move to", [&] { list.Move(0, 2); }, "List index out of bounds (2)"},
        {"Move from", [&] { list.Move(-1, 0); }, "List index out of bounds (-1)"},
        {"SetCapacity below Count", [&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
        {"SetCount negative", [&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
    };
    for (auto& c : cases) EXPECT_EQ(MessageOf<EListError>(c.call), c.message) << c.what;
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(0), P(1)})) << "failed calls change nothing";

    TList empty;
    EXPECT_EQ(MessageOf<EListError>([&] { empty.First(); }), "List index out of bounds (0)");
    // Last asks for index Count - 1, which is -1 in an empty list, and the message shows that
    // number.
    EXPECT_EQ(MessageOf<EListError>([&] { empty.Last(); }), "List index out of bounds (-1)");
}

TEST(List, MoveAndExchangeReorderWithoutNotifying) {
    TRecordingList list;
    for (int i = 0; i < 5; ++i) list.Add(P(i));
    list.Log.clear();
    // The target index counts after the item is taken out: without P(0) the rest is P(1), P(2),
    // P(3), P(4), and inserting at 3 puts it before P(4).
    list.Move(0, 3);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(1), P(2), P(3), P(0), P(4)}));
    list.Move(4, 0);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(4), P(1), P(2), P(3), P(0)}));
    list.Exchange(1, 3);
    EXPECT_EQ(Contents(list), (std::vector<void*>{P(4), P(3), P(2), P(1), P(0)}));
    EXPECT_TRUE(list.Log.empty());
}

TEST(List, NotifiesAddsDeletesAndExtractsOfNonNullItems) {
    using Log = std::vector<std::pair<void*, TListNotification>>;
    TRecordingList list;
    list.Add(P(0));
    list.Add(nullptr);
    list.Insert(0, P(1));
    // Replacing an item reports the old one as deleted and then the new one as added. The list is
    // now P(2), P(0), null.
    list.Put(0, P(2));
    list.Extract(P(0));
    list.Delete(0);
    EXPECT_EQ(list.Log, (Log{{P(0), lnAdded},
                             {P(1), lnAdded},
                             {P(1), lnDeleted},
                             {P(2), lnAdded},
                             {P(0), lnExtracted},
                             {P(2), lnDeleted}}));
    list.Add(P(3));
    list.Add(P(4));
    list.Log.clear();
    list.Clear();
    // Clear deletes from the end; the null left over is not reported.
    EXPECT_EQ(list.Log, (Log{{P(4), lnDeleted}, {P(3), lnDeleted}}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, CapacityGrowsInClassicStepsAndCountFillsWithNull) {
    TList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(nullptr);
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    // The steps are 4 up to 12, then 16 up to 76, then a quarter of the capacity rounded down: 76
    // + 19 = 95 and 95 + 23 = 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));

    TList sized;
    sized.Add(P(0));
    sized.SetCount(3);
    EXPECT_EQ(Contents(sized), (std::vector<void*>{P(0), nullptr, nullptr}));
    sized.Add(P(1));
    // Pack removes the two nulls between P(0) and P(1) and keeps the order of the rest. Count is
    // then 2, the smallest capacity the next call may ask for.
    sized.Pack();
    EXPECT_EQ(Contents(sized), (std::vector<void*>{P(0), P(1)}));
    sized.SetCapacity(2);
    EXPECT_EQ(sized.Capacity(), 2);
    sized.SetCount(1);
    EXPECT_EQ(Contents(sized), (std::vector<void*>{P(0)}));
}

TEST(List, SortOrdersByTheCompareFunction) {
    int values[] = {5, 3, 9, 1, 3, 7, 0, 8, 2, 6, 4};
    TList list;
    for (int& v : values) list.Add(&v);
    // Subtraction works as a comparison because these values are small; with large values of
    // opposite sign it could overflow.
    list.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
    std::vector<int> sorted;
    for (int i = 0; i < list.Count(); ++i) sorted.push_back(*static_cast<int*>(list.Items(i)));
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 9}));

    // A plain function pointer works as the compare function too.
    int (*descending)(void*, void*) = [](void* a, void* b) { return *static_cast<int*>(b) - *static_cast<int*>(a); };
    list.Sort(descending);
    EXPECT_EQ(*static_cast<int*>(list.First()), 9);
}

TEST(List, SortWithAnInconsistentCompareStaysInsideTheList) {
    std::vector<int> values(200);
    // 37 and 200 share no factor, so this gives each number from 0 to 199 once, in scattered
    // order.
    for (int i = 0; i < 200; ++i) values[static_cast<size_t>(i)] = (i * 37) % 200;
    TList list;
    for (int& v : values) list.Add(&v);
    // "Less than everything": an ordering that is no ordering must not run off either end.
    list.Sort([](void*, void*) { return -1; });
    list.Sort([](void*, void*) { return 1; });
    std::vector<void*> after = Contents(list);
    std::vector<void*> before;
    for (int& v : values) before.push_back(&v);
    // The order after such a sort is not defined, so both sides are sorted by address. Equality
    // then means that no pointer was lost, doubled or read from outside the list.
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
}
