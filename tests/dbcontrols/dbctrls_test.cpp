// The single-field data controls: what they show, how the user's changes reach the
// record, and the navigator's buttons.

#include "db/controls/dbcombobox.h"
#include "db/controls/dbconfirm.h"
#include "db/controls/dbctrls.h"
#include "db/controls/dbnavigator.h"
#include "dbcontrols_fixture.h"
#include "rtl/filer.h"

using namespace dbtest;

namespace {

// Binds two edits to the same record, one to a string field and one to a float field, beside a
// plain edit that takes the focus away from them. The members are public because a test body
// belongs to a subclass, and the capture-free lambdas in one test reach them through a DBEditTest
// reference. Make gives each control the form as owner, so the form freed in TearDown takes them
// along.
class DBEditTest : public TDataFormFixture {
public:
    TDBEdit* NameEdit = nullptr;
    TDBEdit* PriceEdit = nullptr;
    // Has no data source. Clicking it moves the focus out of a data edit, which makes that edit
    // write its text to the field.
    TEdit* Other = nullptr;

    // The order matters: the base creates the form and the dataset, OpenPeople creates the fields,
    // and only then can FieldByName and SetDataField find them.
    void SetUp() override {
        TDataFormFixture::SetUp();
        OpenPeople();
        // The two formats give different texts for the same value, so a test can tell which one
        // the edit shows: 1.5 reads "1.50" with the display format and "1.5" with the edit format.
        // The cast holds because OpenPeople defines PRICE as ftFloat.
        static_cast<TFloatField*>(People->FieldByName("PRICE"))->SetDisplayFormat("0.00");
        static_cast<TFloatField*>(People->FieldByName("PRICE"))->SetEditFormat("0.0##");
        NameEdit = Make<TDBEdit>("NameEdit", Bounds(10, 10, 150, 21));
        NameEdit->SetDataSource(Source);
        NameEdit->SetDataField("NAME");
        PriceEdit = Make<TDBEdit>("PriceEdit", Bounds(10, 40, 150, 21));
        PriceEdit->SetDataSource(Source);
        PriceEdit->SetDataField("PRICE");
        Other = Make<TEdit>("Other", Bounds(10, 70, 150, 21));
    }
};

} // namespace

// Runs through the texts an edit shows for one field: the formatted text without the focus, the
// editable text with it, the next record's value, and nothing once the dataset is closed.
TEST_F(DBEditTest, ShowsDisplayTextAndTheEditableTextWhileFocused) {
    EXPECT_EQ(NameEdit->Text(), "Person 1");
    EXPECT_EQ(NameEdit->MaxLength(), 20) << "a string field limits the text to its size";
    // Person 1 costs 1 * 1.5 = 1.5, which "0.00" turns into "1.50".
    EXPECT_EQ(PriceEdit->Text(), "1.50");
    tk::Click(PriceEdit);
    EXPECT_EQ(PriceEdit->Text(), "1.5") << "focused, the field's Text is edited";
    tk::Click(Other);
    EXPECT_EQ(PriceEdit->Text(), "1.50");
    People->Next();
    EXPECT_EQ(NameEdit->Text(), "Person 2") << "the edit follows the current record";
    // Person 2 costs 2 * 1.5 = 3. The focus is in Other by now, so the display format applies.
    EXPECT_EQ(PriceEdit->Text(), "3.00");
    // Closing takes the fields away, so the link must let go of its field pointer as well as empty
    // the text.
    People->Close();
    EXPECT_EQ(NameEdit->Text(), "");
    EXPECT_EQ(NameEdit->Field(), nullptr);
}

// Covers the two moments at which typed text reaches the field: a post while the edit still has
// the focus, and the loss of the focus.
TEST_F(DBEditTest, TypingEditsTheRecordAndPostWritesTheText) {
    tk::Click(NameEdit);
    // Taking the focus must not start an edit by itself; the state changes with the first typed
    // character.
    EXPECT_EQ(People->State(), dsBrowse);
    // End puts the caret behind the last letter, so the typed text is appended wherever the click
    // left the caret.
    tk::PressKey(VK_END);
    tk::TypeText("x");
    EXPECT_EQ(People->State(), dsEdit) << "typing started the edit through AutoEdit";
    EXPECT_TRUE(NameEdit->DataLink().IsModified());
    EXPECT_EQ(Name(), "Person 1") << "the field waits for the control to be left or the record posted";
    // The focus is still in NameEdit, so the post has to fetch the pending text from the control
    // before the record is stored.
    People->Post();
    EXPECT_EQ(Name(), "Person 1x");
    EXPECT_EQ(People->State(), dsBrowse);
    // Leaving the control writes the text too.
    tk::TypeText("y");
    // The focus never left NameEdit after the post, so "y" went behind "Person 1x". This click now
    // takes the focus away.
    tk::Click(Other);
    EXPECT_EQ(Name(), "Person 1xy");
    // Leaving the control fills the field but does not post, so the record is still being edited.
    EXPECT_EQ(People->State(), dsEdit);
}

// Escape has to reset both the text and the link's modified flag. If the flag stayed set, the next
// post would still collect text from the control.
TEST_F(DBEditTest, EscapeDropsTheChangeAndTheRecordStays) {
    tk::Click(NameEdit);
    tk::PressKey(VK_END);
    tk::TypeText("zz");
    EXPECT_EQ(NameEdit->Text(), "Person 1zz");
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(NameEdit->Text(), "Person 1");
    EXPECT_FALSE(NameEdit->DataLink().IsModified());
    // The post is the proof that nothing of "zz" is waiting to be written.
    People->Post();
    EXPECT_EQ(Name(), "Person 1");
}

// Puts one obstacle at a time in the way of an edit and expects the text and the dataset state to
// stay as they were. The end of the test shows that AutoEdit matters for starting an edit, not for
// typing into one that is already running.
TEST_F(DBEditTest, ChangesAreRefusedWithoutAutoEditOrWhenReadOnly) {
    struct TCase {
        const char* What;
        // Receives the running test and sets up the single obstacle of its case.
        std::function<void(DBEditTest&)> Setup;
    } cases[] = {
        {"AutoEdit off", [](DBEditTest& t) { t.Source->SetAutoEdit(false); }},
        {"control read-only", [](DBEditTest& t) { t.NameEdit->SetReadOnly(true); }},
        {"field read-only", [](DBEditTest& t) { t.People->FieldByName("NAME")->SetReadOnly(true); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The three switches go back to their permissive values first. Otherwise the obstacle of
        // the case before would still be there and could hide a failure of this one.
        Source->SetAutoEdit(true);
        NameEdit->SetReadOnly(false);
        People->FieldByName("NAME")->SetReadOnly(false);
        c.Setup(*this);
        tk::Click(NameEdit);
        tk::PressKey(VK_END);
        // Tries an insertion, a Backspace at the end and a Delete at the start. The caret is moved
        // in between so that both deleting keys have a character they could remove.
        tk::TypeText("q");
        tk::PressKey(VK_BACK);
        tk::PressKey(VK_HOME);
        tk::PressKey(VK_DELETE);
        EXPECT_EQ(NameEdit->Text(), "Person 1");
        EXPECT_EQ(People->State(), dsBrowse);
        // Takes the focus away, so the next case enters the edit afresh.
        tk::Click(Other);
    }
    // With the data source editing already, the control edits without AutoEdit.
    Source->SetAutoEdit(false);
    // The last case left the field read-only, so the switches are reset once more; AutoEdit stays
    // off.
    NameEdit->SetReadOnly(false);
    People->FieldByName("NAME")->SetReadOnly(false);
    People->Edit();
    tk::Click(NameEdit);
    tk::PressKey(VK_END);
    tk::TypeText("!");
    People->Post();
    EXPECT_EQ(Name(), "Person 1!");
}

// Follows a conversion error from the edit to the application: leaving the edit tries to write the
// text, the field refuses it, and OnException of the fixture keeps the message in LastError.
TEST_F(DBEditTest, ABadValueKeepsTheFocusAndReportsTheFieldsError) {
    tk::Click(PriceEdit);
    // The focused edit holds "1.5", so typing at its end makes "1.5abc", the text looked for in
    // the message below.
    tk::PressKey(VK_END);
    tk::TypeText("abc");
    tk::Click(Other);
    EXPECT_NE(LastError.find("1.5abc"), std::string::npos) << LastError;
    EXPECT_NE(LastError.find("PRICE"), std::string::npos) << LastError;
    EXPECT_TRUE(PriceEdit->Focused()) << "the refused value keeps the focus in the edit";
    // The whole refused text is selected, so the next typing replaces it. Without the selection,
    // "7.25" would be added to "1.5abc" and be refused again.
    EXPECT_EQ(PriceEdit->SelText(), "1.5abc");
    tk::TypeText("7.25");
    tk::Click(Other);
    EXPECT_DOUBLE_EQ(People->FieldByName("PRICE")->AsFloat(), 7.25);
    EXPECT_EQ(PriceEdit->Text(), "7.25");
}

// Checks the handshake by which a dataset finds the control for a field: the link bound to that
// field focuses its control and sets the caller's pointer to null, which marks the request as
// answered.
TEST_F(DBEditTest, TheDataSetAsksTheEditToTakeTheFocusForItsField) {
    TField* price = People->FieldByName("PRICE");
    TFieldDataLink& link = PriceEdit->DataLink();
    ASSERT_EQ(link.Field(), price);
    // The event carries the address of the local variable, not the field itself, so that the link
    // can clear it. After this call price is null and must not be used as a field.
    People->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&price));
    tk::ProcessMessages();
    EXPECT_TRUE(PriceEdit->Focused());
    EXPECT_EQ(price, nullptr) << "the field is taken";
}

// The dataset is open, so the name can be looked up as soon as it is set, and the error has to
// name the missing field.
TEST_F(DBEditTest, SettingAMissingFieldOfAnOpenDataSetRaises) {
    try {
        NameEdit->SetDataField("NOPE");
        // Reached when SetDataField returns normally; FAIL then ends the test.
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("NOPE"), std::string::npos) << e.Message();
    }
}

// A DBText follows the record without ever taking part in editing it: moving, changing the field
// and cancelling each have to renew the caption.
TEST_F(TDataFormFixture, DBTextShowsTheDisplayText) {
    OpenPeople();
    // The quoted part of the format is literal text, so 1.5 becomes "1.50 kr".
    static_cast<TFloatField*>(People->FieldByName("PRICE"))->SetDisplayFormat("#,##0.00 'kr'");
    auto* text = Make<TDBText>("PriceText", Bounds(10, 10, 100, 17));
    text->SetDataSource(Source);
    text->SetDataField("PRICE");
    EXPECT_EQ(text->Caption(), "1.50 kr");
    People->Last();
    // Last goes to person 3, whose price is 3 * 1.5 = 4.5.
    EXPECT_EQ(text->Caption(), "4.50 kr");
    // The dataset must be in an edit state before a field can be set, and Cancel below then has an
    // edit to undo.
    People->Edit();
    People->FieldByName("PRICE")->SetAsFloat(2);
    EXPECT_EQ(text->Caption(), "2.00 kr") << "a field change shows at once";
    People->Cancel();
    EXPECT_EQ(text->Caption(), "4.50 kr");
}

// Checks a check box over a boolean field, then one over a string field whose values are matched
// against lists. With two people, record 1 holds true and "Y", record 2 holds false and "N".
TEST_F(TDataFormFixture, DBCheckBoxTogglesABooleanAndMatchesStringValues) {
    OpenPeople(2);
    auto* active = Make<TDBCheckBox>("Active", Bounds(10, 10, 100, 17));
    active->SetDataSource(Source);
    active->SetDataField("ACTIVE");
    int clicks = 0;
    // Counts user clicks. A change of state that comes from moving to another record must leave
    // the counter at 0.
    active->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(active->State(), cbChecked);
    People->Next();
    EXPECT_EQ(active->State(), cbUnchecked);
    EXPECT_EQ(clicks, 0) << "the record's value is no click";
    // The click does three things that are checked in turn: it checks the box, starts the edit and
    // fires OnClick once.
    tk::Click(active);
    EXPECT_EQ(active->State(), cbChecked);
    EXPECT_EQ(People->State(), dsEdit);
    EXPECT_EQ(clicks, 1);
    People->Post();
    EXPECT_TRUE(People->FieldByName("ACTIVE")->AsBoolean());

    // A null can be written to the field only during an edit, and Cancel afterwards brings the
    // posted value back.
    People->Edit();
    People->FieldByName("ACTIVE")->Clear();
    EXPECT_EQ(active->State(), cbGrayed) << "null shows grayed";
    People->Cancel();

    auto* flag = Make<TDBCheckBox>("Flag", Bounds(10, 40, 100, 17));
    // The semicolon separates alternatives for reading; when the box writes, it uses the first
    // one.
    flag->SetValueChecked("Y;yes");
    flag->SetValueUnchecked("N");
    flag->SetDataSource(Source);
    flag->SetDataField("FLAG");
    EXPECT_EQ(flag->State(), cbUnchecked);  // person 2: "N"
    People->Edit();
    People->FieldByName("FLAG")->SetAsString("YES");
    EXPECT_EQ(flag->State(), cbChecked) << "any item of the list matches, case aside";
    // "maybe" is in neither list, so the box can show neither state and turns gray.
    People->FieldByName("FLAG")->SetAsString("maybe");
    EXPECT_EQ(flag->State(), cbGrayed);
    // Back to "N", so that one click leads from unchecked to checked.
    People->FieldByName("FLAG")->SetAsString("N");
    tk::Click(flag);
    People->Post();
    EXPECT_EQ(People->FieldByName("FLAG")->AsString(), "Y") << "the first item is written";

    // The box is still checked from the click before, so a click that got through would uncheck it
    // and start an edit.
    flag->SetReadOnly(true);
    tk::Click(flag);
    EXPECT_EQ(flag->State(), cbChecked);
    EXPECT_EQ(People->State(), dsBrowse);
}

// The memo follows the same rules as the edit: typing starts the edit, Escape restores the field's
// text, and a post collects what was typed.
TEST_F(TDataFormFixture, DBMemoEditsAMemoField) {
    OpenPeople(2);
    auto* notes = Make<TDBMemo>("Notes", Bounds(10, 10, 200, 80));
    notes->SetDataSource(Source);
    notes->SetDataField("NOTES");
    EXPECT_EQ(notes->Text(), "Notes of 1");
    tk::Click(notes);
    // Ctrl+End goes to the end of the whole text, whereas End alone stays on the caret's line.
    tk::PressKey(VK_END, {ssCtrl});
    tk::PressKey(VK_RETURN);
    tk::TypeText("more");
    EXPECT_EQ(People->State(), dsEdit);
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(notes->Text(), "Notes of 1");
    // The memo keeps the focus after Escape, so typing can go on without another click.
    tk::PressKey(VK_END, {ssCtrl});
    tk::TypeText("A");
    People->Post();
    EXPECT_EQ(People->FieldByName("NOTES")->AsString(), "Notes of 1A");
    People->Next();
    EXPECT_EQ(notes->Text(), "Notes of 2");
}

// Tests two ways of changing a field with a combo box: free text in the default style, and a
// choice from the items with csDropDownList.
TEST_F(TDataFormFixture, DBComboBoxEditsTheTextOrChoosesAnItem) {
    OpenPeople(2);
    auto* name = Make<TDBComboBox>("NameCombo", Bounds(10, 10, 150, 21));
    name->Items()->Add("Alice");
    name->Items()->Add("Bob");
    name->SetDataSource(Source);
    name->SetDataField("NAME");
    EXPECT_EQ(name->Text(), "Person 1");
    // The point lies in the left part of the box, over the text and away from the drop-down
    // button.
    tk::Click(name, TPoint{10, 10});
    tk::PressKey(VK_END);
    tk::TypeText("!");
    EXPECT_EQ(People->State(), dsEdit);
    tk::PressKey(VK_ESCAPE);
    EXPECT_EQ(name->Text(), "Person 1");
    // Ends any edit the typing started, so the second combo box starts from a dataset that is
    // browsing.
    People->Cancel();

    auto* flag = Make<TDBComboBox>("FlagCombo", Bounds(10, 40, 150, 21));
    flag->SetStyle(csDropDownList);
    flag->Items()->Add("Y");
    flag->Items()->Add("N");
    flag->SetDataSource(Source);
    flag->SetDataField("FLAG");
    // Person 1 has the flag "Y", which is item 0.
    EXPECT_EQ(flag->ItemIndex(), 0);
    People->Next();
    EXPECT_EQ(flag->ItemIndex(), 1) << "the item equal to the field's text";
    tk::Click(flag, TPoint{10, 10});
    tk::PressKey(VK_ESCAPE);  // the click opened the list
    // With the list closed, Up changes the choice directly, from item 1 ("N") to item 0 ("Y").
    tk::PressKey(VK_UP);
    EXPECT_EQ(flag->ItemIndex(), 0);
    EXPECT_EQ(People->State(), dsEdit) << "choosing an item edits the record";
    People->Post();
    EXPECT_EQ(People->FieldByName("FLAG")->AsString(), "Y");

    // The combo box still has the focus and the dataset is browsing after the post, so Down would
    // have to start an edit to keep item 1. With AutoEdit off it cannot.
    Source->SetAutoEdit(false);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(flag->ItemIndex(), 0) << "a record that cannot be edited takes the choice back";
    EXPECT_EQ(People->State(), dsBrowse);
    People->Edit();
    // The field is set by the program here, so the combo box has to follow a value that it could
    // not have produced itself.
    People->FieldByName("FLAG")->SetAsString("?");
    EXPECT_EQ(flag->ItemIndex(), -1) << "no item for a text that is not in the list";
    People->Cancel();
}

// ---- the navigator ----

namespace {

// Puts a navigator on the form and logs the buttons whose OnClick fired, in order. The dataset
// stays closed after SetUp: tests call OpenPeople with the number of records they need.
class NavigatorTest : public TDataFormFixture {
protected:
    TDBNavigator* Nav = nullptr;
    std::vector<TNavigateBtn> Clicked;

    void SetUp() override {
        TDataFormFixture::SetUp();
        Nav = Make<TDBNavigator>("Nav", Bounds(10, 10, 240, 25));
        Nav->SetDataSource(Source);
        Nav->OnClick = [this](TObject*, TNavigateBtn b) { Clicked.push_back(b); };
    }
    // Clicks the middle of a button with the simulated mouse, so a disabled button is passed over
    // as it would be for a user. With two visible buttons, nbNext covers (120, 0, 240, 25) and is
    // hit at (180, 12). The button has to be visible to have an area to hit.
    void Press(TNavigateBtn b) {
        TRect r = Nav->ButtonRect(b);
        tk::Click(Nav, TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    }
    // The enabled buttons as letters in button order ("FPNLIDEPCR" with '-' for disabled).
    std::string Enabled() {
        // The button value is the index into letters, so the letters must stay in the order of the
        // enumeration. Small p and c stand for post and cancel, which keeps post apart from the P
        // of prior.
        std::string s;
        const char* letters = "FPNLIDEpcR";
        for (int b = nbFirst; b <= nbRefresh; ++b) s += Nav->ButtonEnabled(static_cast<TNavigateBtn>(b)) ? letters[b] : '-';
        return s;
    }
};

} // namespace

// Compares the enabled buttons with the dataset's state and position, step by step.
TEST_F(NavigatorTest, ButtonsFollowTheStateAndPosition) {
    EXPECT_EQ(Enabled(), "----------") << "nothing without an open dataset";
    OpenPeople(3);
    // On the first record there is nothing before it, so F and P are off; without an edit there is
    // nothing to post or cancel, so p and c are off.
    EXPECT_EQ(Enabled(), "--NLIDE--R");
    Press(nbPrior);
    EXPECT_TRUE(Clicked.empty()) << "a disabled button does nothing";
    Press(nbNext);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Enabled(), "FPNLIDE--R");
    Press(nbLast);
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(Enabled(), "FP--IDE--R");
    Press(nbPrior);
    EXPECT_EQ(Id(), 2);
    Press(nbFirst);
    EXPECT_EQ(Id(), 1);
    Press(nbEdit);
    EXPECT_EQ(People->State(), dsEdit);
    // Skips the four moving buttons and looks at the rest: editing turns E off and p and c on.
    EXPECT_EQ(Enabled().substr(4), "ID-pcR");
    Press(nbCancel);
    EXPECT_EQ(People->State(), dsBrowse);
    // The first press of nbPrior was on a disabled button and left no entry; the nbPrior in this
    // list is the later one, from record 3 to record 2.
    EXPECT_EQ(Clicked, (std::vector<TNavigateBtn>{nbNext, nbLast, nbPrior, nbFirst, nbEdit, nbCancel}));

    Nav->SetEnabled(false);
    EXPECT_EQ(Enabled(), "----------");
    Nav->SetEnabled(true);
    // On the first record nbPrior is off, so of the two visible buttons nbNext alone is enabled.
    // Hidden buttons count as disabled.
    People->First();
    Nav->SetVisibleButtons({nbPrior, nbNext});
    EXPECT_EQ(Enabled(), "--N-------");
    EXPECT_TRUE(Nav->ButtonRect(nbFirst).IsEmpty());
    // The width of 240 is split between two buttons, 120 each.
    EXPECT_EQ(Nav->ButtonRect(nbPrior), Rect(0, 0, 120, 25)) << "the visible buttons share the width";
    EXPECT_EQ(Nav->ButtonRect(nbNext), Rect(120, 0, 240, 25));
}

// Inserts one record and posts it, then inserts another and cancels it.
TEST_F(NavigatorTest, InsertPostAndCancel) {
    OpenPeople(2);
    Press(nbInsert);
    EXPECT_EQ(People->State(), dsInsert);
    EXPECT_EQ(Enabled().substr(6), "-pcR");
    // OpenPeople defines ID as a required field, so the new record needs one before it can be
    // posted.
    People->FieldByName("ID")->SetAsInteger(10);
    People->FieldByName("NAME")->SetAsString("New");
    Press(nbPost);
    EXPECT_EQ(People->State(), dsBrowse);
    EXPECT_EQ(People->RecordCount(), 3);
    EXPECT_EQ(Name(), "New");
    Press(nbInsert);
    Press(nbCancel);
    // The cancelled insert leaves the count at 3 and returns to the record that was current before
    // it.
    EXPECT_EQ(People->RecordCount(), 3);
    EXPECT_EQ(Name(), "New");
}

// Deletes three records in a row after one refused attempt: with the confirmation accepted, with
// it switched off, and down to the empty dataset.
TEST_F(NavigatorTest, DeleteAsksFirstUnlessConfirmDeleteIsOff) {
    OpenPeople(3);
    // The hook has to be set before the press, because the click does not return until the modal
    // dialog is closed.
    tk::WhenModal([](TForm& f) { tk::Click(tk::FindControl(f, "Cancel")); });
    Press(nbDelete);
    EXPECT_EQ(People->RecordCount(), 3) << "cancelled";
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(tk::FindControl(f, "Message")->Caption(), "Delete record?");
        EXPECT_EQ(f.Caption(), "Confirm");
        tk::Click(tk::FindControl(f, "OK"));
    });
    Press(nbDelete);
    EXPECT_EQ(People->RecordCount(), 2);
    // The record after the deleted one becomes current.
    EXPECT_EQ(Id(), 2);
    Nav->SetConfirmDelete(false);
    Press(nbDelete);
    EXPECT_EQ(People->RecordCount(), 1);
    // No hook was left over, so both dialogs appeared; the delete after them ran without one.
    EXPECT_EQ(tk::PendingModalHooks(), 0);
    Press(nbDelete);
    EXPECT_EQ(Enabled(), "----I-E--R") << "an empty dataset has nothing to move to or delete";
}

// An Abort in BeforeAction cancels the button's action without an error report, and OnClick does
// not fire either.
TEST_F(NavigatorTest, BeforeActionCanStopAButton) {
    OpenPeople(3);
    Nav->BeforeAction = [](TObject*, TNavigateBtn b) {
        if (b == nbLast) Abort();
    };
    Press(nbLast);
    EXPECT_EQ(Id(), 1);
    // BtnClick runs a button without the mouse and still fires OnClick, so Clicked holds nbNext
    // but not the stopped nbLast.
    Nav->BtnClick(nbNext);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(Clicked, (std::vector<TNavigateBtn>{nbNext}));
}

// ---- form descriptions ----

TEST_F(TDataFormFixture, TheControlsComeBackFromAFormDescription) {
    // Writes the form as text, reads it into a second form and compares the properties. Several
    // are set away from their starting values, such as ReadOnly and ConfirmDelete, so that finding
    // them in the copy proves they were written and read.
    OpenPeople(2);
    auto* edit = Make<TDBEdit>("NameEdit", Bounds(10, 10, 150, 21));
    edit->SetDataSource(Source);
    edit->SetDataField("NAME");
    edit->SetReadOnly(true);
    auto* text = Make<TDBText>("IdText", Bounds(10, 40, 50, 17));
    text->SetDataSource(Source);
    text->SetDataField("ID");
    auto* check = Make<TDBCheckBox>("Flag", Bounds(10, 60, 100, 17));
    check->SetDataSource(Source);
    check->SetDataField("FLAG");
    check->SetValueChecked("Y");
    check->SetValueUnchecked("N");
    auto* memo = Make<TDBMemo>("Notes", Bounds(10, 80, 150, 60));
    memo->SetDataSource(Source);
    memo->SetDataField("NOTES");
    auto* combo = Make<TDBComboBox>("Combo", Bounds(200, 10, 100, 21));
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("Y");
    combo->SetDataSource(Source);
    combo->SetDataField("FLAG");
    auto* nav = Make<TDBNavigator>("Nav", Bounds(10, 150, 120, 25));
    nav->SetDataSource(Source);
    nav->SetVisibleButtons({nbFirst, nbLast});
    nav->SetConfirmDelete(false);
    // The reader creates components from the class names in the text, so the dataset's class must
    // be registered before the text is read.
    RegisterClass(TMemoryDataSet::StaticClass());
    People->Close();  // its records are not part of the description
    std::string text1 = ComponentToString(Form);

    // The copy has no owner and is freed at the end of the test; the fixture frees just its own
    // form.
    auto* copy = new TForm(nullptr);
    ReadComponentFromString(text1, copy);
    auto* source = dynamic_cast<TDataSource*>(copy->FindComponent("Source"));
    ASSERT_NE(source, nullptr) << text1;
    auto* e = dynamic_cast<TDBEdit*>(copy->FindComponent("NameEdit"));
    ASSERT_NE(e, nullptr) << text1;
    // The reference has to lead to the data source inside the copy, not to the one on the original
    // form.
    EXPECT_EQ(e->DataSource(), source);
    EXPECT_EQ(e->DataField(), "NAME");
    EXPECT_TRUE(e->ReadOnly());
    auto* t = dynamic_cast<TDBText*>(copy->FindComponent("IdText"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->DataField(), "ID");
    auto* c = dynamic_cast<TDBCheckBox*>(copy->FindComponent("Flag"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ValueChecked(), "Y");
    EXPECT_EQ(c->ValueUnchecked(), "N");
    auto* m = dynamic_cast<TDBMemo*>(copy->FindComponent("Notes"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->DataField(), "NOTES");
    auto* cb = dynamic_cast<TDBComboBox*>(copy->FindComponent("Combo"));
    ASSERT_NE(cb, nullptr) << text1;
    EXPECT_EQ(cb->Style(), csDropDownList);
    EXPECT_EQ(cb->DataField(), "FLAG");
    EXPECT_EQ(cb->Items()->Count(), 1);
    auto* n = dynamic_cast<TDBNavigator*>(copy->FindComponent("Nav"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->DataSource(), source);
    EXPECT_EQ(n->VisibleButtons(), (TButtonSet{nbFirst, nbLast}));
    EXPECT_FALSE(n->ConfirmDelete());
    copy->Free();
}
