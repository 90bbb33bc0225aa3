/*
 * Exercises a component streaming library by turning component trees into text and back, using
 * gtest. A small family of fake controls, a grid, an image, a frame and a form publish their
 * properties, events and methods through static Publish functions, and the reader and writer reach
 * them through those tables. Most tests read text into a stack-allocated TTestForm, inspect the
 * objects and often write them out again to compare with the same text. The Loaded overrides
 * append to the global LoadedLog, which the fixture's SetUp clears, so tests that check the log
 * must use that fixture. The last tests pin down exact error messages, the cleanup after a failed
 * read and the effect of an error handler.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "rtl/classes.h"
#include "rtl/filer.h"

using namespace vcl;

namespace {

// ---- a small component family shaped like forms and controls ----

constexpr Integer clBlack = 0;
constexpr Integer clRed = 0x0000FF;
// The cast keeps the 32 bits and makes the value negative: 0xFF000005 becomes -16777211. Reading a
// colour given in hex has to arrive at the same negative number.
constexpr Integer clWindow = static_cast<Integer>(0xFF000005);
constexpr Integer clWindowText = static_cast<Integer>(0xFF000008);
constexpr Integer clBtnFace = static_cast<Integer>(0xFF00000F);

// Builds the colour type once, on the first call, and hands out the same pointer afterwards, so
// the property tables can keep it for the life of the program.
const TTypeInfo* ColorType() {
    static const TTypeInfo info = [] {
        // Static because the two lambdas below go on using the table after this initialiser has
        // returned; a local array would be gone by then.
        static const std::pair<const char*, Integer> names[] = {
            {"clBlack", clBlack}, {"clRed", clRed}, {"clWindow", clWindow},
            {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace}};
        TTypeInfo t;
        t.Kind = TTypeKind::tkInteger;
        t.Name = "TColor";
        // The comma expression assigns the name and then yields true. False means the value has no
        // name, and the number itself is then the text form, as with 12345 on Panel1.
        t.IntToIdent = [](Int64 value, std::string& ident) {
            for (auto& [name, v] : names)
                if (v == value) return ident = name, true;
            return false;
        };
        // The comparison is exact, including case. An identifier outside the table, such as
        // clPurple in the error cases, gives false and ends as an invalid value error.
        t.IdentToInt = [](std::string_view ident, Int64& value) {
            for (auto& [name, v] : names)
                if (ident == name) return value = v, true;
            return false;
        };
        return t;
    }();
    return &info;
}

// The enumerator names are also the text form: a set holding fsUnderline is written as
// [fsUnderline].
VCL_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline)
using TFontStyles = TSet<TFontStyle>;
// There is deliberately no opZ here, because an error case reads [opA, opZ] and expects opZ to be
// refused.
VCL_ENUM(TOption, opA, opB, opC)
using TOptions = TSet<TOption>;

// Filled by the Loaded overrides of the control and the form, in call order. It is global, so
// entries stay until SetUp clears them.
std::vector<std::string> LoadedLog;

// A persistent object that is not a component. It lives inside a control and its properties appear
// in the text under a dotted path such as Font.Style.
class TTestFont : public TPersistent {
    VCL_CLASS(TTestFont, TPersistent)
public:
    Integer Color() const { return FColor; }
    void SetColor(Integer c) { FColor = c; }
    Integer Height() const { return FHeight; }
    void SetHeight(Integer h) { FHeight = h; }
    std::string Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; }
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles s) { FStyle = s; }
    static void Publish(TPublisher<TTestFont>& p) {
        // The default has to equal the initial value of FColor. A colour equal to the default is
        // left out of the text, so a new font must already have it when the text is read back.
        p.Property("Color", &TTestFont::Color, &TTestFont::SetColor).Type(ColorType()).Default(clWindowText);
        p.Property("Height", &TTestFont::Height, &TTestFont::SetHeight);
        p.Property("Name", &TTestFont::Name, &TTestFont::SetName);
        p.Property("Style", &TTestFont::Style, &TTestFont::SetStyle);
    }

private:
    Integer FColor = clWindowText;
    Integer FHeight = 0;
    std::string FName;
    TFontStyles FStyle;
};

// The workhorse of the tests, with one property for each kind of value: integer, string, named
// colour, nested object, set, boolean, float, component reference and event.
class TTestControl : public TComponent {
    VCL_CLASS(TTestControl, TComponent)
public:
    using TComponent::TComponent;
    Integer Left() const { return FLeft; }
    void SetLeft(Integer v) { FLeft = v; }
    Integer Top() const { return FTop; }
    void SetTop(Integer v) { FTop = v; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& c) {
        FCaption = c;
        // Takes a copy of the state at the moment of assignment, which lets a test prove that
        // properties are set while the component is both loading and reading.
        StateAtCaption = ComponentState();
    }
    TComponentState StateAtCaption;
    Integer Color() const { return FColor; }
    void SetColor(Integer c) { FColor = c; }
    TTestFont* Font() const { return FFont.get(); }
    TOptions Options() const { return FOptions; }
    void SetOptions(TOptions o) { FOptions = o; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double r) { FRatio = r; }
    TTestControl* Buddy() const { return FBuddy; }
    // Accepts null to clear the reference. For a real target it asks to be told when that target
    // is freed; Notification below then resets FBuddy, which would otherwise dangle.
    void SetBuddy(TTestControl* b) {
        FBuddy = b;
        if (b) b->FreeNotification(this);
    }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& e) { FOnClick = e; }

    // The parent is separate from the owner: it decides where the component is nested in the text,
    // while the owner decides who frees it and where its name is looked up.
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* parent) override { FParent = parent; }
    // The children are the root's components placed in this one.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) const override {
        // Walks the root's list and not its own, because nested controls are owned by the root. In
        // the writer test B is owned by the form, but is found as a child of A since its parent is
        // A. The order is that of the root's list.
        for (int i = 0; i < root->ComponentCount(); ++i)
            if (root->Components(i)->GetParentComponent() == this) proc(root->Components(i));
    }
    void Loaded() override {
        // The entry is put together before the inherited call so that it shows the state in which
        // Loaded was entered. A buddy name in it proves that references were already resolved.
        std::string entry = Name();
        if (ComponentState().Contains(csReading)) entry += " reading";
        if (IsLoading()) entry += " loading";
        if (FBuddy) entry += " buddy=" + FBuddy->Name();
        LoadedLog.push_back(entry);
        inherited::Loaded();
    }

    // The expected texts list the properties in the order given here, for example Caption before
    // Buddy, so reordering these calls changes what the round trip tests compare.
    static void Publish(TPublisher<TTestControl>& p) {
        p.Property("Left", &TTestControl::Left, &TTestControl::SetLeft);
        p.Property("Top", &TTestControl::Top, &TTestControl::SetTop);
        p.Property("Caption", &TTestControl::Caption, &TTestControl::SetCaption);
        p.Property("Color", &TTestControl::Color, &TTestControl::SetColor).Type(ColorType()).Default(clBtnFace);
        // Without a setter the font object cannot be replaced, only changed through its own
        // properties. That is why Font = nil is reported as read-only.
        p.Property("Font", &TTestControl::Font, nullptr);
        p.Property("Options", &TTestControl::Options, &TTestControl::SetOptions);
        // Properties left at zero or empty are not written even without a Default call. This one
        // starts as true and therefore needs its default stated, or each plain control would carry
        // a Visible line.
        p.Property("Visible", &TTestControl::Visible, &TTestControl::SetVisible).Default(true);
        p.Property("Ratio", &TTestControl::Ratio, &TTestControl::SetRatio);
        p.Property("Buddy", &TTestControl::Buddy, &TTestControl::SetBuddy);
        p.Property("OnClick", &TTestControl::OnClick, &TTestControl::SetOnClick);
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        inherited::Notification(c, op);
        // Only the removal of the current buddy matters; notices about other components leave the
        // reference alone.
        if (op == opRemove && c == FBuddy) FBuddy = nullptr;
    }

private:
    Integer FLeft = 0;
    Integer FTop = 0;
    std::string FCaption;
    Integer FColor = clBtnFace;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
    TOptions FOptions;
    bool FVisible = true;
    double FRatio = 0;
    TTestControl* FBuddy = nullptr;
    TNotifyEvent FOnClick;
    TComponent* FParent = nullptr;
};

class TTestColumn : public TCollectionItem {
    VCL_CLASS(TTestColumn, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    Integer Width() const { return FWidth; }
    void SetWidth(Integer w) { FWidth = w; }
    std::string Title() const { return FTitle; }
    void SetTitle(const std::string& t) { FTitle = t; }
    static void Publish(TPublisher<TTestColumn>& p) {
        p.Property("Width", &TTestColumn::Width, &TTestColumn::SetWidth);
        p.Property("Title", &TTestColumn::Title, &TTestColumn::SetTitle);
    }

private:
    Integer FWidth = 0;
    std::string FTitle;
};

class TTestGrid : public TTestControl {
    VCL_CLASS(TTestGrid, TTestControl)
public:
    // The collection gets the grid as its owner. Error messages name an item by the path through
    // that grid, as in TTestForm.Grid1.Columns[0].
    explicit TTestGrid(TComponent* owner) : TTestControl(owner), FColumns(this) {}
    TStrings* Items() const { return FItems.get(); }
    // Hands the argument to the existing list rather than swapping the pointer, so the object
    // returned by Items() stays the same for the life of the grid.
    void SetItems(TStrings* items) { FItems->Assign(items); }
    // The getter is const like the others, but reading fills the collection through the returned
    // pointer, so constness has to be cast away. With no setter published, items are added in
    // place and the collection itself is never replaced.
    TCollection* Columns() const { return const_cast<TOwnedCollectionOf<TTestColumn>*>(&FColumns); }
    TTestColumn* Column(int i) const { return FColumns.Items(i); }
    static void Publish(TPublisher<TTestGrid>& p) {
        p.Property("Items", &TTestGrid::Items, &TTestGrid::SetItems);
        p.Property("Columns", &TTestGrid::Columns, nullptr);
    }

private:
    std::unique_ptr<TStringList> FItems = std::make_unique<TStringList>();
    TOwnedCollectionOf<TTestColumn> FColumns;
};

// Holds raw bytes that are not a published property; they reach the text only through
// DefineProperties.
class TTestPicture : public TPersistent {
    VCL_CLASS(TTestPicture, TPersistent)
public:
    std::string Data;
    void DefineProperties(TFiler& filer) override {
        // The first lambda takes the bytes from the stream when reading, the second supplies them
        // when writing. The last argument keeps an empty picture out of the text altogether.
        filer.DefineBinaryProperty(
            "Data", [this](TStream& s) { Data = s.ReadAll(); }, [this](TStream& s) { s.WriteString(Data); },
            !Data.empty());
    }
};

class TTestImage : public TTestControl {
    VCL_CLASS(TTestImage, TTestControl)
public:
    using TTestControl::TTestControl;
    TTestPicture* Picture() const { return FPicture.get(); }
    // The picture has no setter, so its content arrives under the path Picture.Data, in braces as
    // hex digits.
    static void Publish(TPublisher<TTestImage>& p) { p.Property("Picture", &TTestImage::Picture, nullptr); }

private:
    std::unique_ptr<TTestPicture> FPicture = std::make_unique<TTestPicture>();
};

// Like a frame: a root of its own that makes its children when it is created.
class TTestFrame : public TTestControl {
    VCL_CLASS(TTestFrame, TTestControl)
public:
    explicit TTestFrame(TComponent* owner) : TTestControl(owner) {
        // Owned by the frame and not by the form, so its name belongs to the frame's scope. It
        // already exists when the frame's block is read, which is why the text changes it with an
        // inherited block instead of an object block.
        auto* inner = new TTestControl(this);
        inner->SetName("Inner");
        inner->SetParentComponent(this);
    }
};

// The root of nearly all the texts. Its published methods are the ones that event properties can
// name.
class TTestForm : public TComponent {
    VCL_CLASS(TTestForm, TComponent)
public:
    using TComponent::TComponent;
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& c) { FCaption = c; }
    const TNotifyEvent& OnCreate() const { return FOnCreate; }
    void SetOnCreate(const TNotifyEvent& e) { FOnCreate = e; }

    // Keeps the sender, so a test can check both that the event reached this form and which
    // component it was raised with.
    void Edit1Click(TObject* sender) { Clicks.push_back(sender); }
    // Does nothing; it exists so that OnCreate has a method name to find and to write back.
    void FormCreate(TObject*) {}
    // The extra int makes it unsuitable for a TNotifyEvent. It is published all the same, so the
    // name is found and the failure comes from the parameter list.
    void FormResize(TObject*, int) {}
    std::vector<TObject*> Clicks;

    // The children are the owned components that sit in no other one.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) const override {
        for (int i = 0; i < ComponentCount(); ++i) {
            TComponent* parent = Components(i)->GetParentComponent();
            // A component without a parent counts as a direct child too, so that it still appears
            // in the text. Components sitting in a control are skipped here and come from that
            // control's own GetChildren.
            if (!parent || parent == this) proc(Components(i));
        }
    }
    void Loaded() override {
        LoadedLog.push_back(Name() + (IsLoading() ? " loading" : ""));
        inherited::Loaded();
    }

    static void Publish(TPublisher<TTestForm>& p) {
        p.Property("Caption", &TTestForm::Caption, &TTestForm::SetCaption);
        p.Property("OnCreate", &TTestForm::OnCreate, &TTestForm::SetOnCreate);
        p.Method("Edit1Click", &TTestForm::Edit1Click);
        p.Method("FormCreate", &TTestForm::FormCreate);
        p.Method("FormResize", &TTestForm::FormResize);
    }

private:
    std::string FCaption;
    TNotifyEvent FOnCreate;
};

class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TTestFont is registered although it is no component: one error case needs the class to
        // be found and then refused. The reader looks up classes by name, so a class used inside a
        // text must be in this list.
        RegisterClasses({TTestControl::StaticClass(), TTestGrid::StaticClass(), TTestImage::StaticClass(),
                         TTestFrame::StaticClass(), TTestForm::StaticClass(), TTestFont::StaticClass()});
        LoadedLog.clear();
    }
};

std::string FixtureText(const std::string& name) {
    // Binary mode keeps line endings as they are in the file, which the byte for byte comparison
    // depends on. A file that cannot be opened yields an empty string.
    std::ifstream in(std::string(ZORVA_FIXTURES_DIR) + "/rtl/streaming/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <typename T = TTestControl>
T* Find(TComponent* root, const std::string& name) {
    // The result is null both when the name is absent and when the component has another type. The
    // expectation records the failure but does not stop the test, so null still reaches the
    // caller.
    auto* c = dynamic_cast<T*>(root->FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The message of the EReadError (or descendant) that reading `text` into a new form raises.
std::string ReadError(const std::string& text, std::string* className = nullptr) {
    // A fresh, empty form for each call, so a component count of zero after the error shows that
    // whatever had been read was removed again.
    TTestForm form(nullptr);
    try {
        ReadComponentFromString(text, &form);
    } catch (const EStreamError& e) {
        // The catch takes the common base class, so the exact class has to be reported separately;
        // that is how EClassNotFound is told from EReadError.
        if (className) *className = e.ClassName();
        EXPECT_EQ(form.ComponentCount(), 0) << "components of a failed read are freed";
        EXPECT_FALSE(form.ComponentState().Contains(csReading));
        return e.Message();
    }
    // Reached only if the read succeeded. The empty result then also fails the caller's comparison
    // with the expected message.
    ADD_FAILURE() << "no error for:\n" << text;
    return {};
}

std::string Body(const std::string& props) {
    return "object Form1: TTestForm\n  object Button1: TTestControl\n" + props + "  end\nend\n";
}

// ---- round trip ----

TEST_F(StreamingTest, ReadingTheFormSetsEveryKindOfProperty) {
    TTestForm form(nullptr);
    ReadComponentFromString(FixtureText("form1.zfm"), &form);

    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "It's\r\ntwo");
    EXPECT_EQ(form.OnCreate().MethodName(), "FormCreate");

    auto* label = Find(&form, "Label1");
    auto* edit = Find(&form, "Edit1");
    auto* panel = Find(&form, "Panel1");
    auto* grid = Find<TTestGrid>(&form, "Grid1");
    auto* image = Find<TTestImage>(&form, "Image1");
    ASSERT_TRUE(label && edit && panel && grid && image);
    EXPECT_EQ(form.ComponentCount(), 5) << "every component is owned by the root";

    EXPECT_TRUE(label->StateAtCaption.Contains(csLoading) && label->StateAtCaption.Contains(csReading))
        << "properties are set while the component is loading and reading";
    EXPECT_EQ(label->Left(), 8);
    EXPECT_EQ(label->Font()->Height(), -11);
    EXPECT_EQ(label->Font()->Color(), clRed);
    EXPECT_EQ(label->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(label->Font()->Style(), (TFontStyles{fsBold, fsItalic}));
    // Label1 is read before Edit1, so the name cannot be resolved when its line is met and has to
    // be remembered until the other component exists.
    EXPECT_EQ(label->Buddy(), edit) << "a reference to a component read later";
    EXPECT_EQ(label->Color(), clBtnFace) << "a property left out keeps its default";

    EXPECT_EQ(edit->Color(), clWindow);
    EXPECT_EQ(edit->Options(), (TOptions{opA, opC}));
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(edit->Ratio(), 1.5);
    ASSERT_TRUE(edit->OnClick().Assigned());
    // The first call fetches the event and the second raises it with the edit as sender.
    edit->OnClick()(edit);
    EXPECT_EQ(form.Clicks, std::vector<TObject*>{edit}) << "the event calls the form's published method";

    EXPECT_EQ(panel->Caption(),
              "This caption is long enough to be split into pieces of sixty-four characters each, as the writer does.")
        << "pieces joined with + make one string";
    // This number has no name in the colour table, so it is both stored and written as plain
    // digits.
    EXPECT_EQ(panel->Color(), 12345);
    EXPECT_EQ(grid->GetParentComponent(), panel);
    EXPECT_EQ(panel->GetParentComponent(), &form);
    EXPECT_EQ(grid->Items()->Text(), "one\r\ntwo\r\n");
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Column(0)->Width(), 64);
    EXPECT_EQ(grid->Column(0)->Title(), "First");
    // The second item leaves out its width and so keeps the initial zero.
    EXPECT_EQ(grid->Column(1)->Width(), 0);
    EXPECT_EQ(image->Tag(), 7);
    EXPECT_EQ(image->Buddy(), panel);
    // The bytes run from 0 to 39. The string is built with its length because the first byte is a
    // null, which would end a C string at once.
    std::string bytes(40, '\0');
    for (int i = 0; i < 40; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    EXPECT_EQ(image->Picture()->Data, bytes);

    for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_FALSE(form.Components(i)->IsLoading());
    EXPECT_FALSE(form.IsLoading());
}

TEST_F(StreamingTest, WritingWhatWasReadGivesTheSameTextByteForByte) {
    const std::string text = FixtureText("form1.zfm");
    // Two empty texts could otherwise be compared without anything having been tested.
    ASSERT_FALSE(text.empty());
    TTestForm form(nullptr);
    ReadComponentFromString(text, &form);
    EXPECT_EQ(ComponentToString(&form), text);

    // Through a file, and into a root the reader creates from the registered class.
    const std::string path = ::testing::TempDir() + "streaming_roundtrip.zfm";
    WriteComponentResFile(path, &form);
    TTestForm fromFile(nullptr);
    EXPECT_EQ(ReadComponentResFile(path, &fromFile), &fromFile);
    EXPECT_EQ(ComponentToString(&fromFile), text);
    std::remove(path.c_str());

    // With no root passed in, the reader makes one and gives it this owner, which frees it at the
    // end of the test.
    TComponent owner(nullptr);
    TComponent* made = ReadComponentFromString(text, nullptr, &owner);
    ASSERT_NE(dynamic_cast<TTestForm*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(ComponentToString(made), text);
}

TEST_F(StreamingTest, WriterBuildsTheTextFromComponentsMadeInCode) {
    TTestForm form(nullptr);
    form.SetName("Form2");
    // The form owns the components made here, so none is deleted by hand. Ownership does not nest
    // them; the parent calls do, which is why B ends up inside A in the expected text.
    auto* a = new TTestControl(&form);
    a->SetName("A");
    a->SetParentComponent(&form);
    auto* b = new TTestControl(&form);
    b->SetName("B");
    b->SetParentComponent(a);
    b->SetBuddy(a);
    b->SetCaption("x");
    a->SetOnClick(TNotifyEvent([](TObject*) {}));  // no method name: not stored
    auto* grid = new TTestGrid(&form);
    grid->SetName("G");
    grid->SetParentComponent(&form);
    // Only the changed part of the font is written. Its colour still equals the default, so no
    // Font.Color line appears.
    grid->Font()->SetStyle({fsUnderline});
    // An item with nothing but initial values still has to be written, as an empty item block, or
    // the number of columns would be lost.
    grid->Columns()->Add();

    EXPECT_EQ(ComponentToString(&form),
              "object Form2: TTestForm\n"
              "  object A: TTestControl\n"
              "    object B: TTestControl\n"
              "      Caption = 'x'\n"
              "      Buddy = A\n"
              "    end\n"
              "  end\n"
              "  object G: TTestGrid\n"
              "    Font.Style = [fsUnderline]\n"
              "    Columns = <\n"
              "      item\n"
              "      end>\n"
              "  end\n"
              "end\n");
}

TEST_F(StreamingTest, LoadedRunsOnceForEachComponentInReadingOrderAfterReferencesAreFixed) {
    TTestForm form(nullptr);
    ReadComponentFromString(FixtureText("form1.zfm"), &form);
    // No entry contains the word reading, so that state has ended before the first Loaded call
    // while loading is still on. Label1 already knows Edit1, which shows that references are
    // resolved before any Loaded runs and not one component at a time.
    EXPECT_EQ(LoadedLog, (std::vector<std::string>{"Form1 loading", "Label1 loading buddy=Edit1", "Edit1 loading",
                                                   "Panel1 loading", "Grid1 loading", "Image1 loading buddy=Panel1"}));
}

TEST_F(StreamingTest, StringsKeepQuotesControlCharactersAndUtf8) {
    struct Case {
        std::string value;
        std::string written;
    };
    const std::string sixtyFour(64, 'x');
    // The 64 character string is the boundary: it stays on the Caption line, while 65 characters
    // are split into pieces of 64 and 1, each on its own line and joined with +. The last value is
    // given its length so that the null inside it survives.
    const Case cases[] = {
        {"It's", "'It''s'"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"\t", "#9"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "'caf\xC3\xA9 \xE2\x82\xAC'"},
        {"\xFF\xFE", "'\xFF\xFE'"},  // not UTF-8: kept as bytes
        {sixtyFour, "'" + sixtyFour + "'"},
        {sixtyFour + "y", "\n      '" + sixtyFour + "' +\n      'y'"},
        {std::string("a\0b", 3), "'a'#0'b'"},
    };
    for (const Case& c : cases) {
        TTestForm form(nullptr);
        auto* button = new TTestControl(&form);
        button->SetName("B");
        button->SetCaption(c.value);
        std::string text = ComponentToString(&form);
        // A split string starts with a line break directly after the equals sign, so the usual
        // space is added only for the other cases. The form has no name, which leaves just the
        // class on the first line.
        std::string expected = "object TTestForm\n  object B: TTestControl\n    Caption =" +
                               std::string(c.written[0] == '\n' ? "" : " ") + c.written + "\n  end\nend\n";
        EXPECT_EQ(text, expected);
        TTestForm back(nullptr);
        ReadComponentFromString(text, &back);
        EXPECT_EQ(Find(&back, "B")->Caption(), c.value) << text;
    }
}

TEST_F(StreamingTest, StringLiteralFormsAsOtherToolsWriteThem) {
    // Codes after # are UTF-16 units, in decimal or with $ in hex, and the result is UTF-8: #233
    // becomes the bytes C3 A9. For the pair, 55357 is D83D and 56832 is DE00, which combine to
    // U+1F600 and four bytes. In the last case the outer quotes enclose one doubled quote.
    const std::pair<const char*, std::string> cases[] = {
        {"'a' + 'b'", "ab"},
        {"'a' +\n      #65", "aA"},
        {"#$41#$42", "AB"},
        {"#233", "\xC3\xA9"},
        {"#55357#56832", "\xF0\x9F\x98\x80"},  // a UTF-16 pair is one character
        {"''''", "'"},
    };
    for (auto& [literal, value] : cases) {
        TTestForm form(nullptr);
        ReadComponentFromString(Body(std::string("    Caption = ") + literal + "\n"), &form);
        EXPECT_EQ(Find(&form, "Button1")->Caption(), value) << literal;
    }
}

// Carries one property for each numeric width. It is always the root that the test passes in, so
// it works without being registered.
class TTestNumbers : public TComponent {
    VCL_CLASS(TTestNumbers, TComponent)
public:
    using TComponent::TComponent;
    double D() const { return FD; }
    void SetD(double v) { FD = v; }
    float S() const { return FS; }
    void SetS(float v) { FS = v; }
    long double E() const { return FE; }
    void SetE(long double v) { FE = v; }
    Currency C() const { return FC; }
    void SetC(Currency v) { FC = v; }
    Int64 Big() const { return FBig; }
    void SetBig(Int64 v) { FBig = v; }
    Byte Small() const { return FSmall; }
    void SetSmall(Byte v) { FSmall = v; }
    static void Publish(TPublisher<TTestNumbers>& p) {
        p.Property("D", &TTestNumbers::D, &TTestNumbers::SetD);
        p.Property("S", &TTestNumbers::S, &TTestNumbers::SetS);
        p.Property("E", &TTestNumbers::E, &TTestNumbers::SetE);
        p.Property("C", &TTestNumbers::C, &TTestNumbers::SetC);
        p.Property("Big", &TTestNumbers::Big, &TTestNumbers::SetBig);
        p.Property("Small", &TTestNumbers::Small, &TTestNumbers::SetSmall);
    }
    double FD = 0;
    float FS = 0;
    long double FE = 0;
    Currency FC;
    Int64 FBig = 0;
    Byte FSmall = 0;
};

// Returns the second line of the text without its two spaces of indentation. For "object
// TTestNumbers" followed by "  D = 1.5" the line starts at 20, and the seven characters from 22 on
// are "D = 1.5". It sees one property only, so callers keep the others at zero.
std::string WrittenLine(TComponent* c) {
    std::string text = ComponentToString(c);
    auto start = text.find('\n') + 1;
    return text.substr(start + 2, text.find('\n', start) - start - 2);
}

TEST_F(StreamingTest, FloatsAreWrittenShortAndReadBackExactly) {
    struct Case {
        double value;
        const char* written;
    };
    // The digits are the fewest that identify the same double. Plain notation reaches down to
    // 0.0001 and up to 1e17; 0.00001 and 1e18 switch to an exponent, written without a plus sign
    // or padding zeros.
    const Case doubles[] = {
        {1.5, "D = 1.5"},
        {0.1, "D = 0.1"},
        {-2, "D = -2"},
        {1.0 / 3, "D = 0.3333333333333333"},
        {123456789.125, "D = 123456789.125"},
        {0.0001, "D = 0.0001"},
        {0.00001, "D = 1E-5"},
        {1e17, "D = 100000000000000000"},
        {1e18, "D = 1E18"},
        {-1.25e-300, "D = -1.25E-300"},
        {DBL_MAX, "D = 1.7976931348623157E308"},
        {DBL_TRUE_MIN, "D = 5E-324"},
    };
    for (const Case& c : doubles) {
        TTestNumbers n(nullptr);
        n.FD = c.value;
        EXPECT_EQ(WrittenLine(&n), c.written);
        TTestNumbers back(nullptr);
        ReadComponentFromString(ComponentToString(&n), &back);
        // Compares the bits and not just the values, since an ordinary comparison would treat 0
        // and -0 as equal.
        EXPECT_EQ(std::memcmp(&back.FD, &c.value, sizeof(double)), 0) << c.written;
    }

    TTestNumbers n(nullptr);
    n.FS = 0.1f;
    // Widened to double, 0.1f would need many more digits, beginning 0.1000000014901161, so the
    // writer has to know the property's own type.
    EXPECT_EQ(WrittenLine(&n), "S = 0.1") << "a Single is written with the digits a Single needs";
    // Cleared before the next field is set: S is published ahead of E, so a leftover value would
    // take the line that WrittenLine returns.
    n.FS = 0;
    n.FE = 0.1L;
    EXPECT_EQ(WrittenLine(&n), "E = 0.1");
    n.FE = 1.0L / 3;
    // These twenty digits fit a long double with a 64-bit significand. Where long double is no
    // wider than double, fewer digits would be written.
    EXPECT_EQ(WrittenLine(&n), "E = 0.33333333333333333334");
    n.FE = 0;
    // The raw value counts ten-thousandths, so -123456789 stands for -12345.6789. Below, 125000
    // gives 12.5 with the trailing zeros dropped.
    n.FC = Currency::FromRaw(-123456789);
    EXPECT_EQ(WrittenLine(&n), "C = -12345.6789");
    n.FC = Currency::FromRaw(125000);
    EXPECT_EQ(WrittenLine(&n), "C = 12.5");

    TTestNumbers back(nullptr);
    // The properties are not in published order, which reading must accept. The digits of Big
    // without their sign are one more than INT64_MAX, so the number cannot be parsed as a positive
    // Int64 and negated afterwards.
    ReadComponentFromString("object N: TTestNumbers\n  S = 0.1\n  E = 0.33333333333333333334\n  C = -12345.6789\n"
                            "  Big = -9223372036854775808\n  Small = 255\n  D = 7\nend\n",
                            &back);
    EXPECT_EQ(back.FS, 0.1f);
    EXPECT_EQ(back.FE, 1.0L / 3);
    EXPECT_EQ(back.FC, Currency::FromRaw(-123456789));
    EXPECT_EQ(back.FBig, INT64_MIN);
    EXPECT_EQ(back.FSmall, 255);
    EXPECT_EQ(back.FD, 7.0) << "an integer is a valid float";
}

TEST_F(StreamingTest, IntegersInHexAndColoursByName) {
    // $FF00000F is 4278190095, beyond the largest Integer, yet it is taken as a bit pattern and
    // gives -16777201. A minus sign before the dollar negates the number, so -$10 is -16.
    const std::pair<const char*, Integer> cases[] = {
        {"Color = clRed", clRed},
        {"Color = 255", clRed},
        {"Color = $FF00000F", clBtnFace},  // a 32-bit pattern is a negative colour
        {"Color = -$10", -16},
        {"Left = $7FFFFFFF", INT32_MAX},
    };
    for (auto& [line, value] : cases) {
        TTestForm form(nullptr);
        ReadComponentFromString(Body(std::string("    ") + line + "\n"), &form);
        auto* b = Find(&form, "Button1");
        // The table mixes two properties, so the text of the line decides which getter is
        // compared.
        EXPECT_EQ(std::string(line).find("Left") == 0 ? b->Left() : b->Color(), value) << line;
    }
    TTestForm form(nullptr);
    ReadComponentFromString(Body("    Color = 255\n"), &form);
    EXPECT_EQ(ComponentToString(&form), Body("    Color = clRed\n")) << "a value with a name is written by name";
}

// ---- references across roots ----

TComponent* GlobalModule = nullptr;
// A plain function, because it is registered and unregistered by its address; the module it may
// return is therefore handed over in a global. It gives null when no module is set or the name
// differs.
TComponent* FindModule(const std::string& name) {
    return GlobalModule && GlobalModule->Name() == name ? GlobalModule : nullptr;
}

TEST_F(StreamingTest, ReferencesToComponentsOfOtherRootsUseTheirOwnerName) {
    const std::string text = "object Form1: TTestForm\n"
                             "  object Button1: TTestControl\n"
                             "    Buddy = DataModule1.Table1\n"
                             "  end\n"
                             "end\n";
    // A root owned by the same owner as the form, like forms and data modules of an application.
    {
        // Owns both the module and the form, which makes them siblings: the first part of
        // DataModule1.Table1 is found among the components of the form's owner.
        TComponent application(nullptr);
        auto* module = new TComponent(&application);
        module->SetName("DataModule1");
        auto* table = new TTestControl(module);
        table->SetName("Table1");
        auto* form = new TTestForm(&application);
        ReadComponentFromString(text, form);
        EXPECT_EQ(Find(form, "Button1")->Buddy(), table);
        EXPECT_EQ(ComponentToString(form), text);
        // Frees the table along with the module that owns it, and the button, which lives in
        // another root, has to hear of it through its free notification.
        module->Free();
        EXPECT_EQ(Find(form, "Button1")->Buddy(), nullptr) << "freeing the target clears the reference";
    }
    // A root found through a registered finder.
    {
        // Declared before the form, so it is destroyed after it. Nothing links the two by
        // ownership, leaving the registered finder as the way to reach the module.
        TComponent module(nullptr);
        module.SetName("DataModule1");
        auto* table = new TTestControl(&module);
        table->SetName("Table1");
        GlobalModule = &module;
        RegisterFindGlobalComponentProc(&FindModule);
        TTestForm form(nullptr);
        ReadComponentFromString(text, &form);
        // Removed as soon as the read is done, so that the ReadError call at the end really finds
        // no module. The text compared below is still complete, which shows that writing takes the
        // prefix from the target's owner and not from the finder.
        UnregisterFindGlobalComponentProc(&FindModule);
        GlobalModule = nullptr;
        EXPECT_EQ(Find(&form, "Button1")->Buddy(), table);
        EXPECT_EQ(ComponentToString(&form), text);
    }
    EXPECT_EQ(ReadError(text), "Line 3: component 'DataModule1.Table1' not found for property 'Buddy' of TTestForm.Button1");
}

// ---- inherited and inline ----

TEST_F(StreamingTest, InheritedBlocksChangeComponentsTheAncestorMade) {
    const std::string ancestor = "object Form1: TTestForm\n"
                                 "  Caption = 'base'\n"
                                 "  object Button1: TTestControl\n"
                                 "    Left = 1\n"
                                 "    Caption = 'ok'\n"
                                 "  end\n"
                                 "end\n";
    // The captions equal those of the ancestor and are still expected in the output, since the
    // writer puts out whole values and not the difference from the first text.
    const std::string descendant = "inherited Form2: TTestForm\n"
                                   "  Caption = 'base'\n"
                                   "  inherited Button1: TTestControl\n"
                                   "    Left = 5\n"
                                   "    Caption = 'ok'\n"
                                   "  end\n"
                                   "  object Button2: TTestControl\n"
                                   "    Buddy = Button1\n"
                                   "  end\n"
                                   "end\n";
    TTestForm form(nullptr);
    ReadComponentFromString(ancestor, &form);
    auto* button1 = Find(&form, "Button1");
    // The same form is read a second time on purpose: the inherited blocks change what the first
    // read left there, and the object block adds Button2.
    ReadComponentFromString(descendant, &form);
    EXPECT_EQ(form.Name(), "Form2");
    EXPECT_EQ(Find(&form, "Button1"), button1) << "found, not created again";
    EXPECT_EQ(button1->Left(), 5);
    EXPECT_EQ(Find(&form, "Button2")->Buddy(), button1);
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(ComponentToString(&form), descendant);

    // The form here is new, so there is no Button1 to change and an inherited block does not
    // create one.
    EXPECT_EQ(ReadError(descendant), "Line 3: inherited component 'Button1' not found in TTestForm");
}

TEST_F(StreamingTest, InlineRootsKeepTheirOwnChildrenAndNames) {
    // Names inside the inline block belong to the frame, so Button1 has to write Frame1.Inner from
    // outside. The keyword differs by origin: Inner was made by the frame's constructor and is
    // inherited, while Extra is new and an object.
    const std::string text = "object Form1: TTestForm\n"
                             "  inline Frame1: TTestFrame\n"
                             "    Left = 10\n"
                             "    inherited Inner: TTestControl\n"
                             "      Caption = 'changed'\n"
                             "      Buddy = Frame1\n"
                             "    end\n"
                             "    object Extra: TTestControl\n"
                             "      Left = 2\n"
                             "    end\n"
                             "  end\n"
                             "  object Button1: TTestControl\n"
                             "    Buddy = Frame1.Inner\n"
                             "  end\n"
                             "end\n";
    TTestForm form(nullptr);
    ReadComponentFromString(text, &form);
    auto* frame = Find<TTestFrame>(&form, "Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->ComponentState().Contains(csInline));
    // Looked up in the frame and not in the form, since the frame owns it.
    auto* inner = Find(frame, "Inner");
    EXPECT_EQ(frame->ComponentCount(), 2) << "the frame's own child was changed, not duplicated";
    EXPECT_EQ(Find(frame, "Extra")->GetParentComponent(), frame) << "a new component inside is the frame's";
    // Frame1 and Button1 only; what the frame contains is not counted among the form's components.
    EXPECT_EQ(form.ComponentCount(), 2);
    EXPECT_EQ(inner->Caption(), "changed");
    EXPECT_EQ(inner->Buddy(), frame);
    EXPECT_EQ(Find(&form, "Button1")->Buddy(), inner);
    EXPECT_EQ(ComponentToString(&form), text);
}

// ---- values outside components ----

TEST_F(StreamingTest, ValuesCanBeWrittenAndReadOneAfterAnother) {
    TStringStream stream;
    {
        TWriter w(stream);
        w.WriteInteger(5);
        w.WriteString("a");
        w.WriteListBegin();
        w.WriteIdent("x.y");
        w.WriteFloat(2.5);
        w.WriteListBegin();
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteBoolean(true);
        w.WriteInteger(100000);
        // All lists are closed by now, so another end is refused. The expected text shows that the
        // failed call leaves nothing behind.
        EXPECT_THROW(w.WriteListEnd(), EWriteError);
    }
    // Each value has its own line, indented by two spaces for each open list. A closing bracket
    // follows the last element directly, so the empty inner list and the end of the outer one
    // share a line as ()).
    EXPECT_EQ(stream.DataString(), "5\n'a'\n(\n  x.y\n  2.5\n  ())\nTrue\n100000\n");

    stream.SetPosition(0);
    TReader r(stream);
    // Looks at the next value without consuming it, as the read that follows shows. The type
    // follows the size of the number: 5 is reported as vaInt8 and 100000 further down as vaInt32.
    EXPECT_EQ(r.NextValue(), vaInt8);
    EXPECT_EQ(r.ReadInteger(), 5);
    EXPECT_EQ(r.ReadString(), "a");
    EXPECT_EQ(r.NextValue(), vaList);
    r.ReadListBegin();
    EXPECT_EQ(r.ReadIdent(), "x.y");
    EXPECT_EQ(r.ReadFloat(), 2.5L);
    r.ReadListBegin();
    // Tells that the list has no more elements but does not consume the bracket; ReadListEnd does
    // that.
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_TRUE(r.EndOfList());
    r.ReadListEnd();
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.NextValue(), vaInt32);
    try {
        r.ReadString();
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Line 8: expected a string but found '100000'");
    }
    EXPECT_EQ(r.ReadInt64(), 100000);
    // The end of the text is reported as vaNull and not raised as an error.
    EXPECT_EQ(r.NextValue(), vaNull);
}

TEST_F(StreamingTest, AReaderLeavesTheStreamAfterTheObjectSoSeveralCanFollow) {
    TMemoryStream stream;
    TTestForm a(nullptr), b(nullptr);
    a.SetName("A");
    a.SetCaption("first");
    b.SetName("B");
    // Both texts go into the same stream back to back, with nothing between them but the line
    // break that ends the first.
    TWriter(stream).WriteRootComponent(&a);
    TWriter(stream).WriteRootComponent(&b);
    stream.SetPosition(0);

    TReader reader(stream);
    TTestForm x(nullptr), y(nullptr);
    reader.ReadRootComponent(&x);
    // The reader has to stop exactly at the end of the first object, even if it looked ahead, or
    // whoever uses the stream next would start in the wrong place.
    EXPECT_EQ(stream.Position(), static_cast<Int64>(ComponentToString(&a).size()));
    reader.ReadRootComponent(&y);
    EXPECT_EQ(x.Caption(), "first");
    EXPECT_EQ(y.Name(), "B");
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST_F(StreamingTest, UnregisteredClassesCanBeMappedByTheCaller) {
    TTestForm form(nullptr);
    TStringStream s("object Form1: TTestForm\n  object Button1: TOldControl\n    Left = 3\n  end\nend\n");
    TReader reader(s);
    std::vector<std::string> asked;
    // Maps the unknown class name to a registered class; null means that the caller has no answer
    // either.
    reader.OnFindComponentClass = [&](const std::string& name) -> TClass {
        asked.push_back(name);
        return name == "TOldControl" ? TTestControl::StaticClass() : nullptr;
    };
    reader.ReadRootComponent(&form);
    // Asked once, and only for the unregistered class. The root's class is not asked about.
    EXPECT_EQ(asked, std::vector<std::string>{"TOldControl"});
    EXPECT_EQ(Find(&form, "Button1")->Left(), 3);
}

// ---- errors ----

TEST_F(StreamingTest, ReadingErrorsNameTheLineAndWhatWasWrong) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"object Form1: TTestForm\n  Tag\n  Caption = 'x'\nend\n", "Line 3: expected '=' but found 'Caption'"},
        {Body("    Left = 1\n    Widht = 5\n"), "Line 4: property 'Widht' does not exist in TTestForm.Button1"},
        {Body("    Font.Heigth = 5\n"), "Line 3: property 'Font.Heigth' does not exist in TTestForm.Button1"},
        {Body("    Left.X = 5\n"), "Line 3: property 'Left.X' does not exist in TTestForm.Button1"},
        {Body("    OnClick = Button1Click\n"),
         "Line 3: method 'Button1Click' not found in TTestForm for property 'OnClick' of TTestForm.Button1"},
        {Body("    OnClick = FormResize\n"),
         "Line 3: cannot set property 'OnClick' of TTestForm.Button1: Method FormResize has an incompatible "
         "parameter list"},
        {Body("    Visible = Maybe\n"), "Line 3: invalid value 'Maybe' for property 'Visible' of TTestForm.Button1"},
        {Body("    Options = [opA, opZ]\n"), "Line 3: invalid value 'opZ' for property 'Options' of TTestForm.Button1"},
        {Body("    Left = 'x'\n"), "Line 3: invalid value 'x' for property 'Left' of TTestForm.Button1"},
        {Body("    Caption = 12\n"), "Line 3: invalid value '12' for property 'Caption' of TTestForm.Button1"},
        {Body("    Color = clPurple\n"), "Line 3: invalid value 'clPurple' for property 'Color' of TTestForm.Button1"},
        {Body("    Left = 3000000000\n"), "Line 3: value 3000000000 is out of range for property 'Left' of TTestForm.Button1"},
        {Body("    Buddy = Nobody\n"), "Line 3: component 'Nobody' not found for property 'Buddy' of TTestForm.Button1"},
        {Body("    Buddy = Form1\n"),
         "Line 3: invalid value 'Form1' for property 'Buddy' of TTestForm.Button1: TTestForm is not a TTestControl"},
        {Body("    Font = nil\n"), "Line 3: property 'Font' of TTestForm.Button1 is read-only"},
        {Body("    Caption = 'abc\n"), "Line 3: unterminated string"},
        {Body("    Left = @\n"), "Line 3: invalid character '@'"},
        {Body("    Left = 12ab\n"), "Line 3: invalid number '12ab'"},
        {Body("    Caption = 'a' +\n    Left = 1\n"), "Line 3: expected property name or 'end' but found '+'"},
        {Body("    Caption = #1114112\n"), "Line 3: invalid character code #1114112"},
        {"object Form1: TTestForm\n  Caption = 'x'\n", "Line 3: expected property name or 'end' but found end of file"},
        {"object Form1: TTestForm\n  object B: TTestControl\n  end\n  Caption = 'x'\nend\n",
         "Line 4: expected 'end' but found 'Caption'"},
        {"object Form1: TTestControl\nend\n", "Line 1: cannot read a TTestControl into a TTestForm"},
        {"object Form1: TTestForm\n  object B: TTestControl\n  end\n  object B: TTestControl\n  end\nend\n",
         "Line 4: A component named B already exists"},
        {"object Form1: TTestForm\n  object B: TTestFont\n  end\nend\n", "Line 2: TTestFont is not a component class"},
        {"object Form1: TTestForm\n  object Grid1: TTestGrid\n    Items.Strings = 'x'\n  end\nend\n",
         "Line 3: expected '(' but found 'x'"},
        {"object Form1: TTestForm\n  object Grid1: TTestGrid\n    Items.Strings = (\n      'a'\n      1)\n  end\nend\n",
         "Line 5: expected a string but found '1'"},
        {"object Form1: TTestForm\n  object Grid1: TTestGrid\n    Columns = <\n      item\n        Widht = 1\n"
         "      end>\n  end\nend\n",
         "Line 5: property 'Widht' does not exist in TTestForm.Grid1.Columns[0]"},
        {"object Form1: TTestForm\n  object Image1: TTestImage\n    Picture.Data = {\n      0A0}\n  end\nend\n",
         "Line 3: odd number of hex digits in binary data"},
        {"object Form1: TTestForm\n  object Image1: TTestImage\n    Picture.Data = 'x'\n  end\nend\n",
         "Line 3: invalid value 'x' for property 'Picture.Data' of TTestForm.Image1"},
    };
    for (const Case& c : cases) {
        std::string className;
        EXPECT_EQ(ReadError(c.text, &className), c.message);
        // The class must be exactly EReadError, even where the trouble starts outside the parser,
        // such as the duplicate component name or the method with unsuitable parameters.
        EXPECT_EQ(className, "EReadError") << c.message;
    }
}

TEST_F(StreamingTest, UnknownClassRaisesClassNotFoundWithTheLine) {
    const std::string text = "object Form1: TTestForm\n  object A: TTestControl\n  end\n  object X: TNoSuchThing\n  end\nend\n";
    std::string className;
    EXPECT_EQ(ReadError(text, &className), "Line 4: Class TNoSuchThing not found");
    EXPECT_EQ(className, "EClassNotFound");

    // Makes leaks visible: a root created by the reader belongs to this owner, so a count of zero
    // after the failures means that the root was freed.
    TComponent owner(nullptr);
    EXPECT_THROW(ReadComponentFromString("object F: TNoSuchForm\nend\n", nullptr, &owner), EClassNotFound);
    // A root the reader made is freed with what it read when a later part fails.
    EXPECT_THROW(ReadComponentFromString("object F: TTestForm\n  object A: TTestControl\n    Widht = 1\n  end\nend\n",
                                         nullptr, &owner),
                 EReadError);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(StreamingTest, AnErrorHandlerCanSkipBadPropertiesAndReadingGoesOn) {
    const std::string text = "object Form1: TTestForm\n"
                             "  object Button1: TTestControl\n"
                             "    Widht = 5\n"
                             "    Left = 7\n"
                             "    OnClick = Missing\n"
                             "    Buddy = Nobody\n"
                             "    Caption = 'kept'\n"
                             "  end\n"
                             "end\n";
    TTestForm form(nullptr);
    TStringStream s(text);
    TReader reader(s);
    std::vector<std::string> messages;
    // Setting handled makes the reader drop the property in question and continue with the next
    // one.
    reader.OnError = [&](const std::string& message, bool& handled) {
        messages.push_back(message);
        handled = true;
    };
    reader.ReadRootComponent(&form);
    // All three bad lines are reported, each with its own number, in a single read. The reference
    // to Nobody counts as a property error as well and does not end the read.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Line 3: property 'Widht' does not exist in TTestForm.Button1",
                            "Line 5: method 'Missing' not found in TTestForm for property 'OnClick' of TTestForm.Button1",
                            "Line 6: component 'Nobody' not found for property 'Buddy' of TTestForm.Button1"}));
    auto* button = Find(&form, "Button1");
    EXPECT_EQ(button->Left(), 7);
    EXPECT_EQ(button->Caption(), "kept");
    // Loaded still runs for both components after skipped errors. Button1 has no buddy in its
    // entry because that reference was never set.
    EXPECT_EQ(LoadedLog, (std::vector<std::string>{"Form1 loading", "Button1 loading"}));

    // A handler that leaves an error unhandled stops the read after one report.
    TTestForm other(nullptr);
    TStringStream s2(text);
    TReader strict(s2);
    int reports = 0;
    // Counts the report but leaves handled untouched, so the error is raised. The text holds three
    // errors, and a count of one shows that reading ended at the first.
    strict.OnError = [&](const std::string&, bool&) { ++reports; };
    EXPECT_THROW(strict.ReadRootComponent(&other), EReadError);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(other.ComponentCount(), 0);
}

} // namespace
