/*
 * Checks string lists from their text formats up to their storage in files and form descriptions.
 * Many tests run a table of cases through one reused list, so each load must also replace what the
 * previous case left. Others follow a single list through a chain of edits, where every expected
 * index or count depends on the steps before it. Counted objects show what a list frees, logged
 * events show when it notifies, and a minimal descendant shows which behaviour comes from the
 * abstract base class. The last tests cover streams, component text and real files, with exact
 * error messages.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/filer.h"
#include "rtl/streams.h"

using namespace vcl;

namespace {
// Returns the message of an exception of type E and a marker text when nothing is thrown. An
// exception of another type passes through and fails the test, so the class is checked along with
// the words.
template <typename E, typename F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

using Lines = std::vector<std::string>;

// Reads through the public TStrings interface alone, so it serves TStringList and the test's own
// descendant alike.
Lines LinesOf(const TStrings& s) {
    Lines result;
    for (int i = 0; i < s.Count(); ++i) result.push_back(s.Strings(i));
    return result;
}

// Adds line by line, so on a sorted list the result follows the list's order and duplicate rule
// rather than the order given.
void Fill(TStrings& s, const Lines& lines) {
    s.Clear();
    for (auto& line : lines) s.Add(line);
}

// Counts live instances, to see which objects a list frees.
class TCounted : public TObject {
public:
    // Keeps a reference to the caller's counter, which must therefore outlive each instance.
    explicit TCounted(int& live) : FLive(live) { ++FLive; }
    ~TCounted() override { --FLive; }

private:
    int& FLive;
};

// Makes CR and LF visible in failure messages, where raw line breaks would garble the output.
std::string Escaped(const std::string& s) {
    std::string r;
    for (char c : s) r += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return r;
}
} // namespace

TEST(StringListText, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // A break ends a line rather than separating two, so "one\n" is one line while "\n\n" is two
    // empty ones. CR LF counts once only in that order: "\n\r" is two breaks, and "\r\r\n" is a CR
    // followed by a CR LF pair.
    std::vector<Case> cases = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\n", {"one"}},
        {"one\n", {"one"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        {"one\n\rtwo", {"one", "", "two"}},
        {"one\r\r\ntwo", {"one", "", "two"}},
        {" padded \t", {" padded \t"}},
    };
    TStringList list;
    for (auto& c : cases) {
        list.SetText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines) << "text \"" << Escaped(c.text) << "\"";
    }
}

TEST(StringListText, WritesCrLfAfterEveryLine) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    Fill(list, {"a", "", "b"});
    // The last line gets its CR LF too, which lets the empty middle line and the end of the list
    // survive being read back.
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    list.SetText(list.Text());
    EXPECT_EQ(LinesOf(list), (Lines{"a", "", "b"}));
}

TEST(StringListCommaText, QuotesOnlyWhatNeedsQuoting) {
    struct Case {
        Lines lines;
        std::string text;
    };
    // A lone empty string is written as two quotes because bare empty text already means an empty
    // list. Among several items the commas mark the empty ones, so they need no quotes. Bytes
    // above 127 and apostrophes do not force quoting.
    std::vector<Case> cases = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"two words"}, "\"two words\""},
        {{"x,y"}, "\"x,y\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"a", "", "b"}, "a,,b"},
        {{"", "a"}, ",a"},
        {{"caf\xC3\xA9"}, "caf\xC3\xA9"},
        {{"it's"}, "it's"},
    };
    TStringList list;
    for (auto& c : cases) {
        Fill(list, c.lines);
        EXPECT_EQ(list.CommaText(), c.text);
    }
}

TEST(StringListCommaText, SplitsAtCommasAndSpacesOutsideQuotes) {
    struct Case {
        std::string text;
        Lines lines;
    };
    // Blanks around items are dropped and also separate items, as in "a b". A comma at either end
    // adds an empty item, though blanks alone add none. A closing quote ends its item even with no
    // separator after it, and an unclosed quote runs to the end of the text.
    std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"a,b,c", {"a", "b", "c"}},
        {" a , b ,c ", {"a", "b", "c"}},
        {"a b", {"a", "b"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"x\"\"y\"", {"x\"y"}},
        {"\"\"", {""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {"\"unclosed, still", {"unclosed, still"}},
        {"\"a\"b", {"a", "b"}},
    };
    TStringList list;
    for (auto& c : cases) {
        list.SetCommaText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines) << "comma text [" << c.text << "]";
    }
}

TEST(StringListCommaText, RoundTripsAnyStrings) {
    std::vector<Lines> cases = {
        {""},
        {"", ""},
        {"a", "", ""},
        {" leading", "trailing ", "in side"},
        {"\"", "\"\"", "a\"b\"c"},
        {"a,b", ",", "\",\""},
        {"line\r\nbreak", "nul\0byte"},
    };
    // The initializer above builds its string from a C literal and so stops at the zero byte,
    // leaving "nul". Here the explicit length of 3 + 1 + 4 = 8 puts the whole value in.
    cases.back()[1] = std::string("nul\0byte", 8);
    TStringList list;
    TStringList back;
    for (auto& lines : cases) {
        Fill(list, lines);
        // Writes with one list and parses with another, so only the text can carry the items
        // across.
        back.SetCommaText(list.CommaText());
        EXPECT_EQ(LinesOf(back), lines) << "through [" << list.CommaText() << "]";
    }
}

TEST(StringListDelimitedText, UsesTheListsDelimiterAndQuote) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    // Without strict mode a space still separates, which makes "d" an item of its own after the
    // quoted "b;c"; the doubled apostrophe stands for one.
    list.SetDelimitedText("a;'b;c' d;'it''s'");
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b;c", "d", "it's"}));
    EXPECT_EQ(list.DelimitedText(), "a;'b;c';d;'it''s'");
    // CommaText keeps its own rules whatever the list's settings.
    EXPECT_EQ(list.CommaText(), "a,b;c,d,it's");

    // In strict mode the delimiter alone separates, so spaces belong to the items and need no
    // quotes when written. The text ends in two delimiters, which gives two empty items.
    list.SetStrictDelimiter(true);
    list.SetDelimitedText(" a b ;c;;");
    EXPECT_EQ(LinesOf(list), (Lines{" a b ", "c", "", ""}));
    EXPECT_EQ(list.DelimitedText(), " a b ;c;;");
}

TEST(StringListValues, ReadsAndWritesNameValueLines) {
    TStringList list;
    Fill(list, {"Host=example.org", "Port=5432", "plain line", "Empty=", "Path=a=b"});
    EXPECT_EQ(list.Names(0), "Host");
    // A line without a separator has neither a name nor a value, and both calls answer with an
    // empty string instead of raising.
    EXPECT_EQ(list.Names(2), "");
    EXPECT_EQ(list.Values("port"), "5432");
    // The first separator splits the line, so later ones belong to the value.
    EXPECT_EQ(list.Values("Path"), "a=b");
    EXPECT_EQ(list.Values("Missing"), "");
    EXPECT_EQ(list.IndexOfName("EMPTY"), 3);
    EXPECT_EQ(list.ValueFromIndex(4), "a=b");
    EXPECT_EQ(list.ValueFromIndex(2), "");

    list.SetValue("Port", "6000");
    EXPECT_EQ(list.Strings(1), "Port=6000") << "an existing line keeps its place";
    // No line has this name yet, so one is appended at index 5.
    list.SetValue("User", "admin");
    EXPECT_EQ(list.Strings(5), "User=admin");
    // Setting an empty value removes the line, here matched without regard to case; six lines
    // become five. For an unknown name it does nothing, as the next call shows.
    list.SetValue("host", "");
    EXPECT_EQ(list.IndexOfName("Host"), -1);
    EXPECT_EQ(list.Count(), 5);
    list.SetValue("NotThere", "");
    EXPECT_EQ(list.Count(), 5);
    // With "Host" gone, index 0 is the "Port" line; its name stays and only the value changes.
    list.SetValueFromIndex(0, "1");
    EXPECT_EQ(list.Strings(0), "Port=1");

    // The new separator governs later calls: "Mode" is written with a colon and found again by it.
    list.SetNameValueSeparator(':');
    list.SetValue("Mode", "fast");
    EXPECT_EQ(list.Strings(list.Count() - 1), "Mode:fast");
    EXPECT_EQ(list.Values("Mode"), "fast");
}

TEST(StringListSorted, KeepsOrderAndRefusesPositionalChanges) {
    TStringList list;
    Fill(list, {"pear", "Apple", "fig"});
    // Switching sorting on orders the lines already present, not just those added later.
    list.SetSorted(true);
    EXPECT_EQ(LinesOf(list), (Lines{"Apple", "fig", "pear"}));
    // On a sorted list Add returns the place the string was given, here between "Apple" and "fig".
    EXPECT_EQ(list.Add("banana"), 1);
    EXPECT_EQ(list.Add("zucchini"), 4);
    EXPECT_EQ(LinesOf(list), (Lines{"Apple", "banana", "fig", "pear", "zucchini"}));

    int index = -1;
    EXPECT_TRUE(list.Find("FIG", index));
    EXPECT_EQ(index, 2);
    // On a miss, Find still sets the index to where the string would go: "grape" belongs after
    // "fig" at 2, hence 3. IndexOf reports the same miss as -1.
    EXPECT_FALSE(list.Find("grape", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    EXPECT_EQ(list.IndexOf("grape"), -1);

    // Calls that choose a position or replace a string could break the order on which lookups
    // depend, so they raise and leave the list as it was.
    const std::string sorted = "Operation not allowed on sorted list";
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Insert(0, "x"); }), sorted);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.SetStrings(0, "x"); }), sorted);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Exchange(0, 1); }), sorted);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Move(0, 1); }), sorted);
    EXPECT_EQ(list.Count(), 5);

    list.SetSorted(false);
    list.Insert(0, "x");
    EXPECT_EQ(list.Strings(0), "x");
}

TEST(StringListSorted, DuplicatesDecideWhatAddingAnEqualStringDoes) {
    TStringList list;
    list.SetSorted(true);
    // The lines arrive out of order and are sorted as they come in, so "b" stands at index 1 for
    // the checks below.
    Fill(list, {"b", "a", "c"});

    // dupIgnore is the default: the equal string's index comes back and nothing is added.
    EXPECT_EQ(list.Add("B"), 1);
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));

    list.SetDuplicates(dupError);
    EXPECT_EQ(MessageOf<EStringListError>([&] { list.Add("b"); }), "String list does not allow duplicates");
    EXPECT_EQ(list.Count(), 3);

    list.SetDuplicates(dupAccept);
    list.Add("B");
    EXPECT_EQ(list.Count(), 4);
    // "b" and "B" are equal here and occupy 1 and 2 in some order; the lookup returns the first of
    // the equals.
    EXPECT_EQ(list.IndexOf("b"), 1);

    TStringList exact;
    exact.SetSorted(true);
    exact.SetDuplicates(dupError);
    // Case sensitivity must be set before the adds, because with dupError "B" would otherwise be
    // refused as equal to "b". Byte order then puts capitals first.
    exact.SetCaseSensitive(true);
    exact.Add("b");
    exact.Add("B");
    exact.Add("a");
    EXPECT_EQ(LinesOf(exact), (Lines{"B", "a", "b"}));
    // Turning case sensitivity off re-sorts under the new comparison.
    exact.SetCaseSensitive(false);
    // "b" and "B" now compare equal although duplicates are an error; the rule applies when
    // adding, so the re-sort keeps both lines and does not raise.
    EXPECT_EQ(exact.Strings(0), "a");
}

TEST(StringList, CaseInsensitiveByDefaultForAsciiOnly) {
    TStringList list;
    Fill(list, {"ALPHA", "\xC3\x89t\xC3\xA9"});  // "Été"
    EXPECT_EQ(list.IndexOf("alpha"), 0);
    // The two accented letters differ in their second byte, 89 against A9 in hexadecimal, and
    // bytes outside ASCII are compared as they are. The plain "t" in the next check does fold.
    EXPECT_EQ(list.IndexOf("\xC3\xA9t\xC3\xA9"), -1) << "only ASCII letters fold";
    EXPECT_EQ(list.IndexOf("\xC3\x89T\xC3\xA9"), 1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("alpha"), -1);
}

TEST(StringList, IndexErrorsNameTheIndex) {
    TStringList list;
    Fill(list, {"a", "b"});
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // An insert may use an index equal to the count, which appends, so 3 is the first bad one for
    // two lines. The capacity may not drop below the count, hence the refusal of 1.
    std::vector<Case> cases = {
        {[&] { list.Strings(2); }, "List index out of bounds (2)"},
        {[&] { list.Strings(-1); }, "List index out of bounds (-1)"},
        {[&] { list.SetStrings(2, "x"); }, "List index out of bounds (2)"},
        {[&] { list.Objects(5); }, "List index out of bounds (5)"},
        {[&] { list.Delete(2); }, "List index out of bounds (2)"},
        {[&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
        {[&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
        {[&] { list.Move(0, 2); }, "List index out of bounds (2)"},
        {[&] { list.Names(7); }, "List index out of bounds (7)"},
        {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
    };
    for (auto& c : cases) EXPECT_EQ(MessageOf<EStringListError>(c.call), c.message);
    // After all these failed calls the list still holds its two lines unchanged.
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
    int live = 0;
    TStringList list;
    auto* one = new TCounted(live);
    auto* two = new TCounted(live);
    list.AddObject("one", one);
    list.AddObject("two", two);
    list.Insert(0, "zero");
    EXPECT_EQ(list.IndexOfObject(two), 2);
    // The order becomes "two", "one", "zero"; the move that follows swaps the first two, giving
    // the lines checked below.
    list.Exchange(0, 2);
    EXPECT_EQ(list.Objects(0), two);
    list.Move(0, 1);
    EXPECT_EQ(LinesOf(list), (Lines{"one", "two", "zero"}));
    EXPECT_EQ(list.Objects(1), two);
    list.SetSorted(true);
    EXPECT_EQ(list.Objects(list.IndexOf("one")), one);
    list.Clear();
    EXPECT_EQ(live, 2) << "a list that does not own its objects leaves them alone";
    // The list did not own these objects, so the test has to free them itself.
    delete one;
    delete two;
}

TEST(StringList, OwnsObjectsFreesThemOnDeleteClearAndDestruction) {
    int live = 0;
    {
        // Passing true makes the list the owner of the objects added to it.
        TStringList list(true);
        list.AddObject("a", new TCounted(live));
        list.AddObject("b", new TCounted(live));
        list.AddObject("c", new TCounted(live));
        list.AddObject("d", new TCounted(live));
        list.Add("no object");
        // A move carried out as a plain delete and insert would free "a" on the way. The order is
        // now b, c, d, a, then the line without an object, so the delete below frees the object of
        // "b".
        list.Move(0, 3);  // moving must not free anything
        EXPECT_EQ(live, 4);
        list.Delete(0);
        EXPECT_EQ(live, 3);
        list.Clear();
        EXPECT_EQ(live, 0);
        // These two are left in the list on purpose, so that the destructor has something to free
        // before the last check.
        list.AddObject("e", new TCounted(live));
        list.AddObject("f", new TCounted(live));
    }
    EXPECT_EQ(live, 0);
}

TEST(StringListEvents, OneNotificationPerOutermostUpdateWithChanges) {
    TStringList list;
    std::vector<std::string> log;
    // Runs before the change, so the count it logs is the old one; OnChange below logs the new
    // one.
    list.SetOnChanging([&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        log.push_back("changing " + std::to_string(list.Count()));
    });
    list.SetOnChange([&](TObject*) { log.push_back("change " + std::to_string(list.Count())); });

    list.Add("a");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 1"}));

    log.clear();
    // The first real change inside the block fires OnChanging at a count of 1. Two adds and one
    // delete later the count is 2, and only the outer EndUpdate reports it.
    list.BeginUpdate();
    list.Add("b");
    list.BeginUpdate();
    list.Add("c");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"changing 1"})) << "nothing more until the outermost update ends";
    list.EndUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"changing 1", "change 2"}));

    log.clear();
    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate();  // unmatched: ignored
    EXPECT_TRUE(log.empty()) << "an update without changes is silent";

    // Replacing two lines with three is reported as one update, not as a clear followed by
    // separate adds. The unmatched EndUpdate before it must not have upset the nesting count, or
    // these events would go wrong.
    list.SetText("x\ny\nz");
    EXPECT_EQ(log, (std::vector<std::string>{"changing 2", "change 3"}));

    log.clear();
    list.Clear();
    list.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"changing 3", "change 0"})) << "clearing an empty list changes nothing";
}

TEST(StringList, AssignAddStringsAndEquals) {
    int live = 0;
    // This object lives on the stack, so the lists that refer to it must not own it.
    TCounted object(live);
    TStringList source;
    source.AddObject("one", &object);
    source.Add("two");
    source.SetDelimiter(';');

    TStringList copy;
    copy.Add("old");
    // Replaces the old line and takes over the strings, their object references and the delimiter;
    // source and copy then point to the same object.
    copy.Assign(&source);
    EXPECT_EQ(LinesOf(copy), (Lines{"one", "two"}));
    EXPECT_EQ(copy.Objects(0), &object);
    EXPECT_EQ(copy.Delimiter(), ';');
    EXPECT_TRUE(copy.Equals(&source));

    copy.AddStrings(&source);
    EXPECT_EQ(LinesOf(copy), (Lines{"one", "two", "one", "two"}));
    EXPECT_FALSE(copy.Equals(&source));
    // An assign that cleared the target before reading the source would empty the list here.
    copy.Assign(&copy);
    EXPECT_EQ(copy.Count(), 4) << "assigning a list to itself keeps it";

    TStringList upper;
    Fill(upper, {"ONE", "two"});
    EXPECT_FALSE(upper.Equals(&source)) << "Equals compares exactly";

    TPersistent other;
    // Two unrelated classes cannot be assigned, and the error names both the source and the target
    // class.
    EXPECT_EQ(MessageOf<EConvertError>([&] { copy.Assign(&other); }), "Cannot assign a TPersistent to a TStringList");
}

TEST(StringList, CustomSortAndSortOrderAnUnsortedList) {
    TStringList list;
    Fill(list, {"ccc", "a", "bb", "dddd", "B"});
    // Subtracts the first length from the second, which puts longer strings first: for "a" against
    // "ccc" the result is 3 - 1 = 2, so "ccc" goes ahead. The casts keep the difference signed.
    list.CustomSort([](TStringList* l, int i, int j) {
        return static_cast<int>(l->Strings(j).size()) - static_cast<int>(l->Strings(i).size());
    });
    // Only the leading lines are checked, because "a" and "B" have equal length and the comparison
    // does not settle their order.
    EXPECT_EQ(list.Strings(0), "dddd");
    EXPECT_EQ(list.Strings(1), "ccc");
    // Uses the list's own case-insensitive comparison, which places "B" between "a" and "bb".
    list.Sort();
    EXPECT_EQ(LinesOf(list), (Lines{"a", "B", "bb", "ccc", "dddd"}));
    EXPECT_FALSE(list.Sorted()) << "Sort orders once; it does not keep the list sorted";
}

namespace {
// The least a TStrings descendant provides; everything else comes from TStrings itself.
class TVectorStrings : public TStrings {
public:
    std::vector<std::pair<std::string, TObject*>> Items;
    // Counts just the calls that start an update, so a test can see how many separate updates an
    // operation made.
    int UpdatesStarted = 0;
    void Clear() override { Items.clear(); }
    // Unlike Get, GetObject and PutObject, which go through at() and throw on a bad index, this
    // uses plain iterator arithmetic and needs a valid index.
    void Delete(int index) override { Items.erase(Items.begin() + index); }
    // A new line starts with no object; one can be attached only through PutObject.
    void Insert(int index, const std::string& s) override { Items.insert(Items.begin() + index, {s, nullptr}); }

protected:
    std::string Get(int index) const override { return Items.at(static_cast<size_t>(index)).first; }
    int GetCount() const override { return static_cast<int>(Items.size()); }
    TObject* GetObject(int index) const override { return Items.at(static_cast<size_t>(index)).second; }
    void PutObject(int index, TObject* object) override { Items.at(static_cast<size_t>(index)).second = object; }
    void SetUpdateState(bool updating) override { UpdatesStarted += updating ? 1 : 0; }
};
} // namespace

TEST(Strings, DescendantsGetEditingTextAndValuesFromTheBaseClass) {
    int live = 0;
    TCounted a(live), b(live);
    TVectorStrings s;
    s.AddObject("a", &a);
    s.Add("middle");
    s.AddObject("b", &b);
    // The base class has to move the object along with its string, although Insert here takes a
    // string alone.
    s.Move(0, 2);
    EXPECT_EQ(LinesOf(s), (Lines{"middle", "b", "a"}));
    EXPECT_EQ(s.Objects(2), &a);
    s.Exchange(1, 2);
    EXPECT_EQ(LinesOf(s), (Lines{"middle", "a", "b"}));
    EXPECT_EQ(s.Objects(1), &a);
    EXPECT_EQ(s.Objects(2), &b);
    // This class overrides no method for replacing a string, so the base class works with the ones
    // it has; since Insert stores a null object, the old one must be put back.
    s.SetStrings(1, "A=1");
    EXPECT_EQ(s.Strings(1), "A=1");
    EXPECT_EQ(s.Objects(1), &a) << "replacing a string keeps its object";
    EXPECT_EQ(s.IndexOf("B"), 2);
    EXPECT_EQ(s.Values("a"), "1");
    s.SetValue("a", "2");
    EXPECT_EQ(s.Strings(1), "a=2") << "the line is rewritten with the name as given";

    // The edits above may have started updates of their own, so the count restarts before the text
    // is set.
    s.UpdatesStarted = 0;
    s.SetText("x\ny\n");
    EXPECT_EQ(LinesOf(s), (Lines{"x", "y"}));
    EXPECT_EQ(s.UpdatesStarted, 1);
    s.SetCommaText("\"p q\",r");
    EXPECT_EQ(s.CommaText(), "\"p q\",r");

    TStringList source;
    source.AddObject("from list", &b);
    // The two classes store their lines differently and share only the TStrings interface, so the
    // copy has to go through it, in this direction and in the one below.
    s.Assign(&source);
    EXPECT_EQ(LinesOf(s), (Lines{"from list"}));
    EXPECT_EQ(s.Objects(0), &b);
    TStringList back;
    back.Assign(&s);
    EXPECT_TRUE(back.Equals(&s));
}

TEST(StringList, DefinesTheStringsPropertyForStreaming) {
    // Notes which properties are defined and whether each has data, without running the read or
    // write callbacks.
    struct TRecordingFiler : TFiler {
        std::vector<std::pair<std::string, bool>> Defined;
        void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                            const std::function<void(TWriter&)>& writeData, bool hasData) override {
            // Both callbacks are expected even for an empty list; `hasData` alone tells the filer
            // whether there is anything to write.
            EXPECT_TRUE(readData && writeData);
            Defined.emplace_back(name, hasData);
        }
        void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>&,
                                  const std::function<void(TStream&)>&, bool hasData) override {
            // The prefix would make the comparison fail if the list were defined as a binary
            // property instead.
            Defined.emplace_back("binary " + name, hasData);
        }
    };
    TStringList list;
    TRecordingFiler empty;
    list.DefineProperties(empty);
    EXPECT_EQ(empty.Defined, (std::vector<std::pair<std::string, bool>>{{"Strings", false}}));
    list.Add("a");
    TRecordingFiler filled;
    list.DefineProperties(filled);
    EXPECT_EQ(filled.Defined, (std::vector<std::pair<std::string, bool>>{{"Strings", true}}));
}

TEST(StringListStreams, LoadReadsFromThePositionAndSaveWritesAtIt) {
    TStringStream in("skip|\xEF\xBB\xBFone\ntwo");
    // Skips the five bytes of "skip|". The byte order mark that follows is dropped although it
    // lies in the middle of the stream, because loading begins there.
    in.SetPosition(5);
    TStringList list;
    list.LoadFromStream(in);
    EXPECT_EQ(LinesOf(list), (Lines{"one", "two"}));

    TStringStream out("head:");
    // Moves behind "head:" so that the saved lines follow it.
    out.Seek(0, soEnd);
    list.SaveToStream(out);
    EXPECT_EQ(out.DataString(), "head:one\r\ntwo\r\n");
}

namespace {
class TLinesHolder : public TComponent {
    VCL_CLASS(TLinesHolder, TComponent)
public:
    using TComponent::TComponent;
    // The streaming code needs a modifiable list to fill in, while the getter is const; the cast
    // joins the two.
    TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
    // Copies the contents into the holder's own list and does not keep the pointer, so the caller
    // still owns what it passes.
    void SetLines(TStringList* lines) { FLines.Assign(lines); }
    static void Publish(TPublisher<TLinesHolder>& p) { p.Property("Lines", &TLinesHolder::Lines, &TLinesHolder::SetLines); }

private:
    TStringList FLines;
};
} // namespace

TEST(StringListStreaming, LinesRoundTripThroughAFormDescription) {
    TLinesHolder holder(nullptr);
    holder.SetName("Holder1");
    // The apostrophe has to be doubled in the text form, and the empty last line shows that
    // trailing blanks are not lost.
    Fill(*holder.Lines(), {"first", "it's", ""});
    std::string text = ComponentToString(&holder);
    EXPECT_NE(text.find("Lines.Strings = ("), std::string::npos) << text;
    EXPECT_NE(text.find("'it''s'"), std::string::npos) << text;

    TLinesHolder back(nullptr);
    // Reading must replace this line; if it were added to, the final comparison would find four
    // lines.
    back.Lines()->Add("replaced");
    ReadComponentFromString(text, &back);
    EXPECT_EQ(LinesOf(*back.Lines()), (Lines{"first", "it's", ""}));

    TLinesHolder empty(nullptr);
    empty.SetName("Empty1");
    EXPECT_EQ(ComponentToString(&empty).find("Lines."), std::string::npos) << "an empty list is not stored";
}

class StringListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, which is why it is not a pointer to a
        // literal.
        char pattern[] = "/tmp/strings_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override {
        // The files go first because rmdir removes only an empty directory. Unlinking a name that
        // was not created simply fails and does no harm.
        for (auto& f : FFiles) ::unlink(f.c_str());
        ::rmdir(FDir.c_str());
    }
    // Records the name for TearDown as well as building it, so files made without this call would
    // keep the directory from being removed.
    std::string Path(const std::string& name) {
        FFiles.push_back(FDir + "/" + name);
        return FFiles.back();
    }
    static std::string ReadRaw(const std::string& path) {
        // Binary mode keeps the bytes as stored, so the CR LF pairs can be compared exactly.
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteRaw(const std::string& path, const std::string& data) {
        std::ofstream out(path, std::ios::binary);
        out << data;
    }
    std::string FDir;
    std::vector<std::string> FFiles;
};

TEST_F(StringListFile, SavesCrLfTextAndLoadsItBack) {
    std::string path = Path("lines.txt");
    TStringList list;
    Fill(list, {"first", "", "caf\xC3\xA9"});
    list.SaveToFile(path);
    EXPECT_EQ(ReadRaw(path), "first\r\n\r\ncaf\xC3\xA9\r\n");

    TStringList back;
    back.Add("replaced");
    back.LoadFromFile(path);
    EXPECT_EQ(LinesOf(back), LinesOf(list));

    // Opening the file for output again empties it, so the second load sees only these LF-only
    // lines behind a UTF-8 mark.
    WriteRaw(path, "\xEF\xBB\xBFunix\nlines\n");
    back.LoadFromFile(path);
    EXPECT_EQ(LinesOf(back), (Lines{"unix", "lines"})) << "the byte order mark is not part of the first line";
}

TEST_F(StringListFile, FailuresNameTheFileAndTheReason) {
    TStringList list;
    // Built by hand instead of through Path, since no file is created and there is nothing to
    // clean up.
    std::string missing = FDir + "/missing.txt";
    EXPECT_EQ(MessageOf<EFOpenError>([&] { list.LoadFromFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(MessageOf<EFOpenError>([&] { list.LoadFromFile(FDir); }),
              "Cannot open file \"" + FDir + "\". Is a directory");
    // The parent directories do not exist, so the create fails; saving is not expected to make
    // them.
    std::string inMissingDir = FDir + "/no/such/dir.txt";
    EXPECT_EQ(MessageOf<EFCreateError>([&] { list.SaveToFile(inMissingDir); }),
              "Cannot create file \"" + inMissingDir + "\". No such file or directory");
}
