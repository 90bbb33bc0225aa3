// The month calendar and the date-time picker, driven by the keyboard and the mouse.

#include <gtest/gtest.h>

#include "backend/headless/testkit.h"
#include "rtl/filer.h"
#include "rtl/formatsettings.h"
#include "ui/calendar/calendar.h"
#include "ui/calendar/datetimepicker.h"

using namespace vcl;
namespace tk = vcl::testkit;

namespace {

// A shown form with a calendar and a picker side by side. Each test creates its session first, so
// the form is destroyed before the session ends. Both controls are owned by the form and go with
// it.
struct TCalendarForm {
    TForm* Form;
    TCalendar* Calendar;
    TDateTimePicker* Picker;

    TCalendarForm() {
        Form = new TForm(nullptr);
        Form->SetName("Form");
        // Keeps the bounds set in the next line, so that the form is not placed by another rule.
        Form->SetPosition(poDesigned);
        Form->SetBounds(40, 40, 420, 320);
        Calendar = new TCalendar(Form);
        Calendar->SetName("Calendar");
        Calendar->SetParent(Form);
        Calendar->SetBounds(10, 10, 200, 140);
        Picker = new TDateTimePicker(Form);
        Picker->SetName("Picker");
        Picker->SetParent(Form);
        Picker->SetBounds(220, 10, 150, 21);
        Form->Show();
        // Handles the messages that showing the form has queued, so a test starts from a settled
        // window.
        tk::ProcessMessages();
    }
    ~TCalendarForm() { Form->Free(); }
};

// Leaves out the time of day, so a test can compare dates although the session's clock is set to
// noon or another hour.
std::string Ymd(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

} // namespace

TEST(Calendar, TheMonthIsLaidOutUnderTheDayNames) {
    // The session gets a fixed clock, and 0.5 is half a day, so it is noon on the 22nd whatever
    // the real date.
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 12, 22) + 0.5);
    TCalendarForm f;
    EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), "2026-12-22") << "today by default";
    EXPECT_EQ(f.Calendar->DaysThisMonth(), 31);
    // Cells are addressed as column, then row. Row 0 holds the day names, and the days begin in
    // row 1.
    EXPECT_EQ(f.Calendar->CellText(0, 0), "Sun");
    // 1 December 2026 is a Tuesday.
    EXPECT_EQ(f.Calendar->CellText(2, 1), "1");
    EXPECT_EQ(f.Calendar->CellText(1, 1), "");
    // The 1st sits at offset 2 of the first week, so the 31st is at offset 32. That is four full
    // weeks and four days, hence column 4 and row 4 + 1 = 5.
    EXPECT_EQ(f.Calendar->CellText(4, 5), "31");
    EXPECT_EQ(f.Calendar->Col(), 2);
    EXPECT_EQ(f.Calendar->Row(), 4) << "the 22nd is current";
    f.Calendar->SetStartOfWeek(1);
    EXPECT_EQ(f.Calendar->CellText(0, 0), "Mon");
    // With weeks starting on Monday, the same Tuesday moves from column 2 to column 1.
    EXPECT_EQ(f.Calendar->CellText(1, 1), "1");
    f.Calendar->SetCalendarDate(EncodeDate(2024, 2, 10));
    EXPECT_EQ(f.Calendar->DaysThisMonth(), 29);
    f.Calendar->SetMonth(4);
    // The date was 10 April after the month was set, and April has 30 days.
    f.Calendar->SetDay(31);
    EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), "2024-04-30") << "past the month's end is its last day";
}

TEST(Calendar, ArrowsMoveDaysAndCrossMonths) {
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 12, 30) + 0.5);
    TCalendarForm f;
    int changes = 0;
    // Counts the change events; each of the ten keys below changes the date, so the total must be
    // ten.
    f.Calendar->OnChange = [&](TObject*) { ++changes; };
    f.Calendar->SetFocus();
    // The steps form one chain, each starting from the date the one before left. Up and Down move
    // seven days, so 1 January 2027 goes back to 25 December 2026. Page Down keeps the day where
    // it can: 31 January becomes 28 February. Ctrl with Page Up goes back a whole year.
    struct TStep {
        Word Key;
        TShiftState Shift;
        const char* Expected;
    } steps[] = {{VK_RIGHT, {}, "2026-12-31"}, {VK_RIGHT, {}, "2027-01-01"}, {VK_UP, {}, "2026-12-25"},
                 {VK_DOWN, {}, "2027-01-01"}, {VK_LEFT, {}, "2026-12-31"}, {VK_NEXT, {}, "2027-01-31"},
                 {VK_NEXT, {}, "2027-02-28"}, {VK_PRIOR, {ssCtrl}, "2026-02-28"}, {VK_HOME, {}, "2026-02-01"},
                 {VK_END, {}, "2026-02-28"}};
    for (const TStep& s : steps) {
        tk::PressKey(s.Key, s.Shift);
        EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), s.Expected) << "key " << s.Key;
    }
    EXPECT_EQ(changes, 10);
    EXPECT_EQ(f.Calendar->CellText(f.Calendar->Col(), f.Calendar->Row()), "28") << "the current cell follows";
    // A click on an empty cell is refused; on a day it picks it.
    TRect empty = f.Calendar->CellRect(6, 6);
    // The 28 days of February 2026 fill rows 1 to 4 exactly, so row 6 has no day in it.
    tk::Click(f.Calendar, {empty.Left + 3, empty.Top + 3});
    EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), "2026-02-28");
    // The 10th has offset 9, which is one full week and two days, hence column 2 and row 2.
    TRect tenth = f.Calendar->CellRect(2, 2);     // February 2026 starts on a Sunday
    tk::Click(f.Calendar, {tenth.Left + 3, tenth.Top + 3});
    EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), "2026-02-10");
    f.Calendar->SetReadOnly(true);
    tk::PressKey(VK_RIGHT);
    EXPECT_EQ(Ymd(f.Calendar->CalendarDate()), "2026-02-10") << "read-only";
}

TEST(DateTimePicker, TheCheckBoxAndTheDropDownCalendarSetCheckedAndDate) {
    // A quarter of a day makes it six in the morning, a value that later shows whether picking a
    // day disturbs the time.
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 12, 22) + 0.25);
    TCalendarForm f;
    // All three events write to one log, so the final comparison checks their order as well as
    // their number.
    std::vector<std::string> log;
    f.Picker->OnChange = [&](TObject*) { log.push_back("change"); };
    f.Picker->OnDropDown = [&](TObject*) { log.push_back("dropdown"); };
    f.Picker->OnCloseUp = [&](TObject*) { log.push_back("closeup"); };
    f.Picker->SetShowCheckbox(true);
    EXPECT_EQ(f.Picker->DisplayText(), "12/22/2026");
    tk::Click(f.Picker, {8, 10});              // the check box
    EXPECT_FALSE(f.Picker->Checked());
    // The click before has given the picker the focus, so the space bar reaches it and sets the
    // box again.
    tk::PressKey(VK_SPACE);
    EXPECT_TRUE(f.Picker->Checked());
    // Clears the box once more, so that picking a day below has something to check.
    tk::Click(f.Picker, {8, 10});
    EXPECT_FALSE(f.Picker->Checked());

    // The button drops the calendar; a click on a day takes it and checks the box.
    tk::Click(f.Picker, {f.Picker->ClientWidth() - 8, 10});
    ASSERT_TRUE(f.Picker->DroppedDown());
    TCalendar* cal = f.Picker->DropDownCalendar();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(Ymd(cal->CalendarDate()), "2026-12-22");
    // The 1st is in column 2, so the 3rd is two columns further in the same row.
    TRect third = cal->CellRect(4, 1);          // Thursday the 3rd
    tk::Click(cal, {third.Left + 3, third.Top + 3});
    EXPECT_FALSE(f.Picker->DroppedDown());
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-12-03");
    EXPECT_DOUBLE_EQ(f.Picker->Time(), 0.25) << "the time of day stays";
    EXPECT_TRUE(f.Picker->Checked());
    // The three leading changes come from toggling the check box, twice with the mouse and once
    // with the space bar. Picking the day reports the change before the calendar closes.
    EXPECT_EQ(log, (std::vector<std::string>{"change", "change", "change", "dropdown", "change", "closeup"}));

    // From the keyboard: Alt+Down, arrows in the calendar, Enter; Escape leaves the date.
    tk::PressKey(VK_DOWN, {ssAlt});
    ASSERT_TRUE(f.Picker->DroppedDown());
    // From the 3rd, Right gives the 4th and Down adds a week, so Enter takes the 11th.
    tk::PressKey(VK_RIGHT);
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-12-11");
    tk::PressKey(VK_F4);
    // Moves the dropped calendar to another month, which Escape must then throw away.
    tk::PressKey(VK_NEXT);
    tk::PressKey(VK_ESCAPE);
    EXPECT_FALSE(f.Picker->DroppedDown());
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-12-11");
}

TEST(DateTimePicker, PartsAreEditedWithTheKeyboardAndTheSpinArrows) {
    // The 31st is chosen so that stepping the month to February has to shorten the day.
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 1, 31) + 0.5);
    TCalendarForm f;
    f.Picker->SetFocus();
    // M/d/yyyy: month, day, year.
    tk::PressKey(VK_UP);
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-02-28") << "the day follows the shorter month";
    tk::PressKey(VK_RIGHT);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-02-27");
    // No day begins with 5 and has two digits, so the entry is complete at once and the selection
    // moves on. That is why the year can be typed next without another key.
    tk::TypeText("5");
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-02-05");
    EXPECT_EQ(f.Picker->SelectedPart(), 2) << "5 cannot take a second digit: on to the year";
    tk::TypeText("1999");
    EXPECT_EQ(Ymd(f.Picker->Date()), "1999-02-05");
    f.Picker->SetMinDate(EncodeDate(1999, 2, 1));
    // Home goes back to the month. Down would lead to 5 January 1999, which is before the minimum,
    // so the date is held at 1 February.
    tk::PressKey(VK_HOME);
    tk::PressKey(VK_DOWN);
    EXPECT_EQ(Ymd(f.Picker->Date()), "1999-02-01") << "kept at MinDate";

    f.Picker->SetKind(dtkTime);
    // In this mode the right end of the control holds a pair of spin arrows instead of a drop-down
    // button.
    f.Picker->SetDateMode(dmUpDown);
    f.Picker->SetTime(EncodeTime(11, 59, 0, 0));
    EXPECT_EQ(f.Picker->DisplayText(), "11:59:00 AM");
    tk::PressKey(VK_RIGHT);                       // minutes
    TRect button{f.Picker->ClientWidth() - 16, 0, f.Picker->ClientWidth(), f.Picker->ClientHeight()};
    // A point near the top edge falls in the upper arrow of the pair.
    tk::Click(f.Picker, {button.Left + 8, 3});   // the up arrow
    EXPECT_EQ(f.Picker->DisplayText(), "11:00:00 AM") << "minutes wrap without carrying";
    // The last part is the AM/PM mark, so Up turns 11 in the morning into 11 at night and leaves
    // the minutes alone.
    tk::PressKey(VK_END);
    tk::PressKey(VK_UP);
    EXPECT_EQ(f.Picker->DisplayText(), "11:00:00 PM");
    try {
        // The minimum is still 1 February 1999, and a maximum before it is refused with an
        // exception.
        f.Picker->SetMaxDate(EncodeDate(1990, 1, 1));
        FAIL();
    } catch (const EDateTimeError& e) {
        EXPECT_EQ(e.Message(), "Date is less than minimum");
    }
}

TEST(DateTimePicker, ParseInputTakesTypedTextOnEnter) {
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 1, 31) + 0.5);
    TCalendarForm f;
    f.Picker->SetParseInput(true);
    std::string seen;
    // This handler only records the text and leaves the value and the flag untouched, so the
    // picker's own reading of the text decides.
    f.Picker->OnUserInput = [&](TObject*, const std::string& text, TDateTime&, bool&) { seen = text; };
    f.Picker->SetFocus();
    // The leading letter makes the text unreadable as a date, yet the handler must receive it
    // exactly as typed.
    tk::TypeText("x3/4/2025");
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(seen, "x3/4/2025");
    EXPECT_EQ(Ymd(f.Picker->Date()), "2026-01-31") << "not a date: nothing changes";
    // Without a handler the same date, now typed cleanly, is read as month, day, year: 4 March
    // 2025.
    f.Picker->OnUserInput = {};
    tk::TypeText("3/4/2025");
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Ymd(f.Picker->Date()), "2025-03-04");
    // The handler may take text the locale cannot read.
    f.Picker->OnUserInput = [&](TObject*, const std::string& text, TDateTime& value, bool& allow) {
        if (text == "today") {
            // The handler supplies the date through one reference argument and accepts the text
            // through the other; the picker takes over both.
            value = EncodeDate(2000, 1, 1);
            allow = true;
        }
    };
    tk::TypeText("today");
    tk::PressKey(VK_RETURN);
    EXPECT_EQ(Ymd(f.Picker->Date()), "2000-01-01");
}

TEST(CalendarStreaming, CalendarsAndPickersRoundTrip) {
    tk::TTestSession session(TSize{1024, 768}, EncodeDate(2026, 12, 22) + 0.5);
    // Reading creates the controls by the class names in the text, so the classes must be
    // registered beforehand.
    RegisterClasses({TForm::StaticClass(), TCalendar::StaticClass(), TDateTimePicker::StaticClass()});
    std::string text;
    {
        // The inner block destroys the original form before the copy is read, so only the text
        // connects the two.
        TCalendarForm f;
        f.Calendar->SetCalendarDate(EncodeDate(2025, 4, 30));
        f.Calendar->SetStartOfWeek(1);
        f.Calendar->SetReadOnly(true);
        f.Picker->SetKind(dtkTime);
        f.Picker->SetDateMode(dmUpDown);
        f.Picker->SetShowCheckbox(true);
        // The box is shown and cleared because a picker is checked by default; the cleared state
        // must survive the trip.
        f.Picker->SetChecked(false);
        f.Picker->SetDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 30, 0, 0));
        f.Picker->SetMinDate(EncodeDate(2020, 1, 1));
        f.Form->Hide();
        text = ComponentToString(f.Form);
    }
    auto* form = new TForm(nullptr);
    ReadComponentFromString(text, form);
    auto* cal = dynamic_cast<TCalendar*>(form->FindComponent("Calendar"));
    auto* picker = dynamic_cast<TDateTimePicker*>(form->FindComponent("Picker"));
    // The casts give null for a control that is missing or has the wrong class, so the test stops
    // here before using them.
    ASSERT_TRUE(cal && picker);
    EXPECT_EQ(Ymd(cal->CalendarDate()), "2025-04-30");
    // Setting a date by hand ends following today's date. If this flag came back as true, the
    // calendar could show the session's date instead.
    EXPECT_FALSE(cal->UseCurrentDate());
    EXPECT_EQ(cal->StartOfWeek(), 1);
    EXPECT_TRUE(cal->ReadOnly());
    EXPECT_EQ(picker->Kind(), dtkTime);
    EXPECT_EQ(picker->DateMode(), dmUpDown);
    EXPECT_TRUE(picker->ShowCheckbox());
    EXPECT_FALSE(picker->Checked());
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", picker->DateTime()), "2024-02-29 13:30");
    EXPECT_EQ(Ymd(picker->MinDate()), "2020-01-01");
    // Writing the copy again must give the same text, which also covers stored properties that are
    // not checked one by one above.
    EXPECT_EQ(ComponentToString(form), text);
    form->Free();
}
