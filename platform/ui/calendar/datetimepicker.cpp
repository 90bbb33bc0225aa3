/*
 * Implements a date or time field that is edited part by part, with an optional drop-down
 * calendar. Parts splits the current format string into typed pieces, and drawing, hit testing,
 * stepping and digit entry all work from that list. FDateTime holds the value, FPart the selected
 * editable field and FTyped the digits entered so far in it. User edits pass through UserSet,
 * which clamps, ticks the check box and fires Change, while the property setters do not fire it.
 * The drop-down leaves the focus with the picker, which forwards keys to the calendar and takes
 * the date back in CloseUp.
 */
#include "ui/calendar/datetimepicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/drawtext.h"
#include "graphics/edges.h"
#include "rtl/formatsettings.h"
#include "ui/calendar/calendar.h"
#include "ui/controls/publish.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/theme.h"

namespace vcl {

namespace {
constexpr Integer cCheckSize = 13;
constexpr Integer cButtonWidth = 16;
// Also the width of the two month arrows at the ends of the title.
constexpr Integer cTitleHeight = 20;
// With a grid line of 1, TCalendar makes 24 by 17 pixel cells from these sizes: (176 - 6) / 7 and
// (126 - 6) / 7, rounded down.
constexpr Integer cDropWidth = 176;
constexpr Integer cDropCalendarHeight = 126;

// The width is a minimum: Pad(5, 2) is "05", but Pad(12, 1) is still "12".
std::string Pad(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// The month indexes the table, so it must already be 1 to 12.
Integer DaysIn(Integer year, Integer month) {
    static const Integer days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(static_cast<Word>(year)) ? 29 : days[month - 1];
}

void DrawArrowGlyph(TCanvas& c, const TRect& r, bool down, TColor color) {
    Integer cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    c.Pen()->SetColor(color);
    c.Brush()->SetColor(color);
    c.Brush()->SetStyle(bsSolid);
    if (down) c.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
    else c.Polygon({{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}});
}
} // namespace

// ---- the drop-down calendar ----

// The month calendar inside the drop-down: it never takes the focus (the picker keeps
// it and hands it the keys), and a click on a day picks it.
class TPickerCalendar : public TCalendar {
public:
    TPickerCalendar(TComponent* owner, TDateTimePicker* picker) : TCalendar(owner), FPicker(picker) {
        SetTabStop(false);
        SetBorderStyle(bsNone);
    }
    bool CanFocus() const override { return false; }
    // Lets the picker, which holds the focus, pass its keys to the protected handler.
    void Key(Word& key, TShiftState shift) { KeyDown(key, shift); }

protected:
    void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override {
        TCalendar::MouseUp(button, shift, x, y);
        TGridCoord cell = MouseCoord(x, y);
        // Closes only when the button is released over the day that is now selected. A blank cell
        // gives 0 and never equals Day(), so releasing there keeps the calendar open.
        if (button == mbLeft && cell.Y >= 1 && DayAt(cell.X, cell.Y) == Day()) FPicker->CloseUp(true);
    }

private:
    // Not owned: the picker owns the drop-down, which in turn owns this calendar.
    TDateTimePicker* FPicker;
};

// The popup window: a title strip with the month, the year and two arrows, above the calendar.
// Browsing here changes only the calendar's date; the picker's value waits for CloseUp(true).
class TPickerDropDown : public TCustomControl {
public:
    TPickerDropDown(TDateTimePicker* picker) : TCustomControl(picker), FPicker(picker) {
        SetColor(clWindow);
        TControl::SetVisible(false);
        FCalendar = new TPickerCalendar(this, picker);
        FCalendar->SetParent(this);
        FCalendar->SetBounds(0, cTitleHeight, cDropWidth, cDropCalendarHeight);
        FCalendar->SetCalendarDate(picker->Date());
        // Keeps the month and year in the title in step with the calendar. It is attached after
        // the initial date is set, so that first change does not trigger it.
        FCalendar->OnChange = [this](TObject*) { Invalidate(); };
    }
    TPickerCalendar* Calendar() const { return FCalendar; }

    void ShowBelow(const TRect& screen) {
        // The extra 2 is the one-pixel window border on both sides, giving 178 by 148.
        Integer w = cDropWidth + 2, h = cTitleHeight + cDropCalendarHeight + 2;
        Integer x = std::min(screen.Left, Screen().Width() - w), y = screen.Bottom;
        // Without room below, the window goes above the field. On a screen 768 high, a field from
        // 679 to 700 would need 700 + 148 = 848, so y becomes 679 - 148 = 531; it never goes below
        // 0.
        if (y + h > Screen().Height()) y = std::max<Integer>(0, screen.Top - h);
        UpdateBoundsRect(Bounds(x, y, w, h));
        // Owned by the picker's form, which also lets the control layer show the calendar inside.
        if (!HandleAllocated())
            if (TCustomForm* form = GetParentForm(FPicker); form && form->HandleAllocated()) SetParentWindow(form->Handle());
        // CreateParams reads ParentWindow, so the form's handle has to be set before the window is
        // created here.
        HandleNeeded();
        SetWindowPos(Handle(), HWND_TOPMOST, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        // Visible for the control layer too, so that the calendar inside shows.
        TControl::SetVisible(true);
    }

    void Dispatch(TMessage& m) override {
        // The click is still delivered, but the popup is not activated. Activation could take the
        // focus from the picker, whose DoExit cancels the drop-down.
        if (m.Msg == WM_MOUSEACTIVATE) {
            m.Result = MA_NOACTIVATE;
            return;
        }
        TCustomControl::Dispatch(m);
    }

protected:
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        // Assigned rather than combined, so the style flags chosen by the base class are dropped
        // and the window becomes a popup.
        params.Style = WS_POPUP | WS_BORDER;
        params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
        params.WndParent = ParentWindow();
    }
    void Paint() override {
        TCanvas& c = *Canvas();
        TRect title{0, 0, ClientWidth(), cTitleHeight};
        c.FillSolidRect(title, clBtnFace);
        c.Font()->Assign(Font());
        c.Brush()->SetStyle(bsClear);
        const auto& fs = FormatSettings();
        // Month() runs from 1 to 12, the name table from 0.
        std::string text = fs.LongMonthNames[static_cast<std::size_t>(FCalendar->Month() - 1)] + " " +
                           std::to_string(FCalendar->Year());
        DrawText(c, text, title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        DrawText(c, "<", TRect{0, 0, cTitleHeight, cTitleHeight}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        DrawText(c, ">", TRect{title.Right - cTitleHeight, 0, title.Right, cTitleHeight},
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    void MouseDown(TMouseButton button, TShiftState, Integer x, Integer y) override {
        if (button != mbLeft || y >= cTitleHeight) return;
        // Squares as wide as the title is high act as the arrows; a click between them does
        // nothing. The calendar's OnChange then repaints the title.
        if (x < cTitleHeight) FCalendar->PrevMonth();
        else if (x >= ClientWidth() - cTitleHeight) FCalendar->NextMonth();
    }

private:
    TDateTimePicker* FPicker;
    TPickerCalendar* FCalendar;
};

// ---- TDateTimePicker ----

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomControl(owner) {
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(0, 0, 186, 21);
    // Qualified, because the members Date and Time hide the library functions of the same names.
    FDateTime = ::vcl::Date() + ::vcl::Time();
}

TDateTimePicker::~TDateTimePicker() = default;

void TDateTimePicker::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

// The whole part of the value is the day and the fraction the time: 45000.75 splits into day 45000
// and 0.75, which is 18:00.
TDateTime TDateTimePicker::Date() const { return std::floor(FDateTime); }
TDateTime TDateTimePicker::Time() const { return FDateTime - std::floor(FDateTime); }

// A limit of 0 means that there is none.
TDateTime TDateTimePicker::Clamp(TDateTime value) const {
    if (FMinDate != 0 && value < FMinDate) value = FMinDate;
    if (FMaxDate != 0 && value > FMaxDate) value = FMaxDate;
    return value;
}

// For the program's changes: it repaints but does not fire OnChange. UserSet is the counterpart
// for the user's edits.
void TDateTimePicker::SetDateTime(TDateTime value) {
    value = IsLoading() ? value : Clamp(value);
    if (value == FDateTime) return;
    FDateTime = value;
    Invalidate();
}

void TDateTimePicker::SetDate(TDateTime value) { SetDateTime(std::floor(value) + Time()); }
void TDateTimePicker::SetTime(TDateTime value) { SetDateTime(Date() + (value - std::floor(value))); }

void TDateTimePicker::SetMinDate(TDateTime value) {
    // Checked before the assignment, so a refused limit leaves the old one in force.
    if (FMaxDate != 0 && value != 0 && value > FMaxDate) throw EDateTimeError("Date is greater than maximum");
    FMinDate = value;
    // Setting the value to itself runs it through Clamp, which pulls it inside the new limit.
    if (!IsLoading()) SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime value) {
    if (FMinDate != 0 && value != 0 && value < FMinDate) throw EDateTimeError("Date is less than minimum");
    FMaxDate = value;
    if (!IsLoading()) SetDateTime(FDateTime);
}

void TDateTimePicker::SetKind(TDateTimeKind value) {
    if (FKind == value) return;
    FKind = value;
    // The new format has other fields, so the old selection index would point at an unrelated one.
    FPart = 0;
    Invalidate();
}

void TDateTimePicker::SetDateMode(TDTDateMode value) {
    if (FDateMode == value) return;
    // An open calendar is cancelled while the old mode still holds.
    CloseUp(false);
    FDateMode = value;
    Invalidate();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
    if (FDateFormat == value) return;
    FDateFormat = value;
    FPart = 0;
    Invalidate();
}

void TDateTimePicker::SetShowCheckbox(bool value) {
    if (FShowCheckbox == value) return;
    FShowCheckbox = value;
    Invalidate();
}

void TDateTimePicker::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    Invalidate();
}

// ---- the parts of the format ----

std::vector<TDateTimePicker::TPart> TDateTimePicker::Parts() const {
    // Scans the format from left to right: "dd/mm/yyyy" becomes Day, "/", Month, "/", Year, with
    // the run lengths 2, 2 and 4 kept as widths. Characters that are not understood become literal
    // text.
    const TFormatSettings& fs = FormatSettings();
    std::string format = FKind == dtkTime ? fs.LongTimeFormat : FDateFormat == dfLong ? fs.LongDateFormat : fs.ShortDateFormat;
    std::vector<TPart> parts;
    // Neighbouring literal text is merged into one part.
    auto literal = [&](const std::string& text) {
        if (!parts.empty() && parts.back().Kind == TPartKind::Literal) parts.back().Literal += text;
        else parts.push_back({TPartKind::Literal, 0, text});
    };
    // Tells minutes from months, as both may be written with m. In "h:mm" the run follows an hour
    // and means minutes; the colon between them does not reset the flag.
    bool afterHour = false;
    for (std::size_t i = 0; i < format.size();) {
        char ch = format[i];
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ch == '\'' || ch == '"') {
            std::size_t end = format.find(ch, i + 1);
            // An unclosed quote takes the rest of the format as literal text.
            if (end == std::string::npos) end = format.size();
            literal(format.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Matched as a whole word, since its letter M would otherwise be read as a month.
        if (format.compare(i, 4, "AMPM") == 0 || format.compare(i, 4, "ampm") == 0) {
            parts.push_back({TPartKind::AmPm, 4, ""});
            i += 4;
            continue;
        }
        if (format.compare(i, 5, "am/pm") == 0 || format.compare(i, 5, "AM/PM") == 0) {
            parts.push_back({TPartKind::AmPm, 5, ""});
            i += 5;
            continue;
        }
        if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 'n' || lower == 's') {
            std::size_t j = i;
            while (j < format.size() && std::tolower(static_cast<unsigned char>(format[j])) == lower) ++j;
            int n = static_cast<int>(j - i);
            TPartKind kind = TPartKind::Literal;
            switch (lower) {
            case 'd': kind = n <= 2 ? TPartKind::Day : TPartKind::DayName; break;
            case 'm': kind = afterHour && n <= 2 ? TPartKind::Minute : TPartKind::Month; break;
            case 'y': kind = TPartKind::Year; break;
            case 'h': kind = TPartKind::Hour; break;
            case 'n': kind = TPartKind::Minute; break;
            default: kind = TPartKind::Second; break;
            }
            // Only an hour sets this and the next field clears it, so an m run after the minutes
            // is a month again.
            afterHour = kind == TPartKind::Hour;
            parts.push_back({kind, n, ""});
            i = j;
            continue;
        }
        literal(std::string(1, ch));
        ++i;
    }
    return parts;
}

std::string TDateTimePicker::PartText(const TPart& part) const {
    const TFormatSettings& fs = FormatSettings();
    Word y, mo, d, h, mi, s, ms;
    DecodeDate(FDateTime, y, mo, d);
    DecodeTime(FDateTime, h, mi, s, ms);
    bool twelve = false;
    // An AM/PM marker anywhere in the format switches the hour to the 12-hour clock, even when it
    // comes after the hour.
    for (const TPart& p : Parts())
        if (p.Kind == TPartKind::AmPm) twelve = true;
    switch (part.Kind) {
    case TPartKind::Literal: return part.Literal;
    case TPartKind::Day: return Pad(d, part.Width);
    case TPartKind::DayName: {
        std::size_t dow = static_cast<std::size_t>(DayOfWeek(FDateTime) - 1);
        return part.Width == 3 ? fs.ShortDayNames[dow] : fs.LongDayNames[dow];
    }
    case TPartKind::Month:
        if (part.Width >= 4) return fs.LongMonthNames[static_cast<std::size_t>(mo - 1)];
        if (part.Width == 3) return fs.ShortMonthNames[static_cast<std::size_t>(mo - 1)];
        return Pad(mo, part.Width);
    case TPartKind::Year: return part.Width <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
    case TPartKind::Hour: {
        int hour = h;
        // Hour 0 and hour 12 both show as 12, and 13 shows as 1.
        if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
        return Pad(hour, std::min(part.Width, 2));
    }
    case TPartKind::Minute: return Pad(mi, std::min(part.Width, 2));
    case TPartKind::Second: return Pad(s, std::min(part.Width, 2));
    case TPartKind::AmPm: return h < 12 ? fs.TimeAMString : fs.TimePMString;
    }
    return {};
}

std::string TDateTimePicker::DisplayText() const {
    std::string text;
    for (const TPart& p : Parts()) text += PartText(p);
    return text;
}

// Maps FPart to positions in Parts. For "dd/mm/yyyy" the result is {0, 2, 4}, so FPart 1 means
// part 2, the month. Day names are shown but cannot be edited, so they are left out like literals.
std::vector<int> TDateTimePicker::FieldIndexes() const {
    std::vector<int> fields;
    std::vector<TPart> parts = Parts();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].Kind != TPartKind::Literal && parts[i].Kind != TPartKind::DayName) fields.push_back(static_cast<int>(i));
    return fields;
}

int TDateTimePicker::PartCount() const { return static_cast<int>(FieldIndexes().size()); }

void TDateTimePicker::UserSet(TDateTime value) {
    value = Clamp(value);
    // Ticking an unchecked box counts as a change even when the date stays the same.
    bool changed = value != FDateTime || (FShowCheckbox && !FChecked);
    FDateTime = value;
    if (FShowCheckbox) FChecked = true;
    Invalidate();
    // Fired last, so a handler already sees the new value and the ticked box.
    if (changed) Change();
}

void TDateTimePicker::StepPart(int delta) {
    std::vector<int> fields = FieldIndexes();
    if (fields.empty()) return;
    // FPart counts editable fields only and has to go through fields to reach the right part. It
    // is clamped because the format may now have fewer fields than when FPart was set.
    TPart part = Parts()[static_cast<std::size_t>(fields[static_cast<std::size_t>(std::clamp(FPart, 0, PartCount() - 1))])];
    Word wy, wmo, wd, wh, wmi, ws, wms;
    DecodeDate(FDateTime, wy, wmo, wd);
    DecodeTime(FDateTime, wh, wmi, ws, wms);
    Integer y = wy, mo = wmo, d = wd, h = wh, mi = wmi, s = ws;
    // Wraps inside the range without carrying into the next part. Month 1 minus 1 gives (0 - 1 +
    // 1200) % 12 + 1 = 12, with the year unchanged. The added 100 ranges keep the left operand
    // positive for the steps of 1 and 10 used here.
    auto wrap = [](Integer v, Integer lo, Integer hi) { return (v - lo + (hi - lo + 1) * 100) % (hi - lo + 1) + lo; };
    switch (part.Kind) {
    case TPartKind::Day: d = wrap(d + delta, 1, DaysIn(y, mo)); break;
    case TPartKind::Month: mo = wrap(mo + delta, 1, 12); break;
    case TPartKind::Year: y = std::clamp<Integer>(y + delta, 1, 9999); break;
    case TPartKind::Hour: h = wrap(h + delta, 0, 23); break;
    case TPartKind::Minute: mi = wrap(mi + delta, 0, 59); break;
    case TPartKind::Second: s = wrap(s + delta, 0, 59); break;
    // Either direction swaps the half of the day: 9 becomes 21, and 21 becomes 9.
    case TPartKind::AmPm: h = (h + 12) % 24; break;
    default: return;
    }
    // A new month or year can be shorter, and EncodeDate needs a real date: 31 January stepped by
    // a month becomes 28 or 29 February.
    d = std::min(d, DaysIn(y, mo));
    UserSet(EncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d)) +
            EncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), 0));
}

void TDateTimePicker::TypeDigit(int digit) {
    std::vector<int> fields = FieldIndexes();
    if (fields.empty()) return;
    TPart part = Parts()[static_cast<std::size_t>(fields[static_cast<std::size_t>(std::clamp(FPart, 0, PartCount() - 1))])];
    // A negative FTyped means that no digit has been typed in this part yet.
    int typed = FTyped < 0 ? digit : FTyped * 10 + digit;
    Word wy, wmo, wd, wh, wmi, ws, wms;
    DecodeDate(FDateTime, wy, wmo, wd);
    DecodeTime(FDateTime, wh, wmi, ws, wms);
    Integer y = wy, mo = wmo, d = wd, h = wh, mi = wmi, s = ws;
    Integer max = 0;
    switch (part.Kind) {
    case TPartKind::Day: max = DaysIn(y, mo); break;
    case TPartKind::Month: max = 12; break;
    case TPartKind::Year: max = 9999; break;
    case TPartKind::Hour: max = 23; break;
    case TPartKind::Minute:
    case TPartKind::Second: max = 59; break;
    default: return;
    }
    // A number that no longer fits starts again with the new digit: 2 then 9 in a 28-day February
    // gives 29, which is too large, so the day becomes 9.
    if (typed > max) typed = digit;
    if (part.Kind == TPartKind::Year && typed >= 100 && typed < 1000) {
        // Three digits of a year: wait for the fourth.
        FTyped = typed;
        return;
    }
    Integer value = typed;
    // A short year is applied at once as 20xx. Typing 2024 sets 2002, then 2020, waits at 202 and
    // ends at 2024.
    if (part.Kind == TPartKind::Year && typed < 100) value = 2000 + typed;
    // A leading 0 shows as 1 for now, but FTyped keeps the 0, so a following 5 still gives 5.
    if ((part.Kind == TPartKind::Day || part.Kind == TPartKind::Month) && value == 0) value = 1;
    switch (part.Kind) {
    case TPartKind::Day: d = value; break;
    case TPartKind::Month: mo = value; break;
    case TPartKind::Year: y = value; break;
    case TPartKind::Hour: h = value; break;
    case TPartKind::Minute: mi = value; break;
    default: s = value; break;
    }
    d = std::min(d, DaysIn(y, mo));
    UserSet(EncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d)) +
            EncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), 0));
    // A part that cannot take another digit is done: the next one is selected.
    Integer limit = part.Kind == TPartKind::Year ? 1000 : max;
    // For a day with a maximum of 31, typing 3 stays because 30 could still follow, while 4 moves
    // on because 40 cannot. For a year, only four digits exceed the limit: 99 * 10 is 990, but
    // 2024 * 10 is well above 1000.
    if (typed * 10 > limit) {
        FTyped = -1;
        if (FPart + 1 < PartCount()) ++FPart;
        Invalidate();
    } else {
        FTyped = typed;
    }
}

void TDateTimePicker::Change() { OnChange(this); }

// ---- the drop-down ----

TCalendar* TDateTimePicker::DropDownCalendar() const { return FDroppedDown ? FDropDown->Calendar() : nullptr; }

void TDateTimePicker::DropDown() {
    // Only a date picker in combo box mode has a calendar; in other modes F4 and Alt+Down do
    // nothing visible.
    if (FDroppedDown || FKind != dtkDate || FDateMode != dmComboBox) return;
    OnDropDown(this);
    // Created on first use and then kept, since CloseUp merely hides it.
    if (!FDropDown) FDropDown = new TPickerDropDown(this);
    // Copied after OnDropDown has run, so a date set by that handler is the one shown.
    FDropDown->Calendar()->SetCalendarDate(Date());
    FDroppedDown = true;
    TPoint tl = ClientToScreen({0, 0});
    // The client edge is two pixels wide, so stepping back by 2 from the client origin gives the
    // outer corner of the field.
    FDropDown->ShowBelow(Bounds(tl.X - 2, tl.Y - 2, Width(), Height()));
    Invalidate();
}

void TDateTimePicker::CloseUp(bool accept) {
    if (!FDroppedDown) return;
    // Cleared first, so a nested call, such as one from an event handler below, returns at once.
    FDroppedDown = false;
    TDateTime picked = FDropDown->Calendar()->CalendarDate();
    // Hidden, not freed: this may run inside the drop-down's own mouse handler.
    FDropDown->Hide();
    Invalidate();
    // The calendar holds only a date, so the picker's time of day is added back. Accepting the
    // same date still ticks an unchecked box through the second branch.
    if (accept && picked != Date()) UserSet(picked + Time());
    else if (accept && FShowCheckbox && !FChecked) UserSet(FDateTime);
    // Fires after a cancel as well, and always after any OnChange from UserSet.
    OnCloseUp(this);
}

void TDateTimePicker::DoExit() {
    // Leaving the picker discards the day browsed to in the calendar.
    CloseUp(false);
    TCustomControl::DoExit();
}

// ---- input ----

TRect TDateTimePicker::CheckRect() const {
    if (!FShowCheckbox) return {};
    // In a client area 17 high, the box starts at (17 - 13) / 2 = 2 and ends at 15.
    Integer top = (ClientHeight() - cCheckSize) / 2;
    return {2, top, 2 + cCheckSize, top + cCheckSize};
}

TRect TDateTimePicker::ButtonRect() const {
    if (FKind == dtkDate && FDateMode == dmComboBox) return {ClientWidth() - cButtonWidth, 0, ClientWidth(), ClientHeight()};
    return {ClientWidth() - cButtonWidth, 0, ClientWidth(), ClientHeight()};
}

// Paint and MouseDown both start here, so clicks land on the parts as drawn. With the check box it
// is 2 + 13 + 4 = 19.
Integer TDateTimePicker::TextLeft() const { return FShowCheckbox ? 2 + cCheckSize + 4 : 2; }

void TDateTimePicker::KeyDown(Word& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (key == 0) return;
    // While the calendar is open it gets every key not used for closing, and none goes on to edit
    // the parts.
    if (FDroppedDown) {
        switch (key) {
        case VK_RETURN: CloseUp(true); break;
        case VK_ESCAPE: CloseUp(false); break;
        case VK_F4: CloseUp(true); break;
        case VK_UP:
            // Only Alt+Up closes; a plain Up falls through and moves the calendar back a week.
            if (shift.Contains(ssAlt)) {
                CloseUp(true);
                break;
            }
            [[fallthrough]];
        default: FDropDown->Calendar()->Key(key, shift); break;
        }
        key = 0;
        return;
    }
    switch (key) {
    case VK_LEFT: FPart = std::max(0, FPart - 1); break;
    // Without editable fields this gives -1. StepPart, TypeDigit and Paint test for an empty field
    // list before using FPart.
    case VK_RIGHT: FPart = std::min(PartCount() - 1, FPart + 1); break;
    case VK_HOME: FPart = 0; break;
    case VK_END: FPart = PartCount() - 1; break;
    case VK_UP: StepPart(1); break;
    case VK_DOWN:
        if (shift.Contains(ssAlt)) DropDown();
        else StepPart(-1);
        break;
    case VK_PRIOR: StepPart(shift.Contains(ssCtrl) ? 10 : 1); break;
    case VK_NEXT: StepPart(shift.Contains(ssCtrl) ? -10 : -1); break;
    case VK_F4: DropDown(); break;
    case VK_RETURN: {
        // With no typed text the key stays non-zero, so Enter is left to the caller.
        if (!FParseInput || FInput.empty()) return;
        TDateTime value = FDateTime;
        bool allow = true;
        bool parsed = FKind == dtkDate ? TryStrToDate(FInput, value) : TryStrToTime(FInput, value);
        // The text supplies only the date or only the time; the other half is kept from the
        // current value.
        if (FKind == dtkDate && parsed) value += Time();
        else if (FKind == dtkTime && parsed) value = Date() + (value - std::floor(value));
        // The parse result goes to OnUserInput before allow decides whether the value is taken.
        // The typed text is cleared either way.
        allow = parsed;
        OnUserInput(this, FInput, value, allow);
        FInput.clear();
        if (allow) UserSet(value);
        break;
    }
    default: return;
    }
    // Each key handled above ends a number being typed. Digit keys leave through the default case,
    // so FTyped survives from one digit to the next.
    FTyped = -1;
    key = 0;
    Invalidate();
}

void TDateTimePicker::KeyPress(char32_t& key) {
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    if (key == U'\b' && FParseInput) {
        if (!FInput.empty()) FInput.pop_back();
    } else if (key == U' ' && FShowCheckbox && FInput.empty()) {
        // Space toggles only while no text is pending; in ParseInput mode, a space after other
        // characters belongs to the text.
        FChecked = !FChecked;
        Invalidate();
        Change();
    } else if (FParseInput && key >= 0x20) {
        // Tested before the digits, so with ParseInput on they collect here until Enter instead of
        // editing the selected part.
        FInput += CharToUtf8(key);
    } else if (key >= U'0' && key <= U'9') {
        TypeDigit(static_cast<int>(key - U'0'));
    } else if (key == U'/' || key == U'.' || key == U'-' || key == U':') {
        // A separator ends the part being typed.
        FTyped = -1;
        if (FPart + 1 < PartCount()) ++FPart;
        Invalidate();
    }
    key = 0;
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if (CanFocus() && !Focused()) SetFocus();
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    if (CheckRect().Contains({x, y})) {
        FChecked = !FChecked;
        Invalidate();
        Change();
        return;
    }
    TRect button1 = ButtonRect();
    if (button1.Contains({x, y})) {
        if (FKind == dtkDate && FDateMode == dmComboBox) {
            if (FDroppedDown) CloseUp(false);
            else DropDown();
        } else {
            // The upper half of the button steps up, the lower half down, split at the same height
            // as in Paint.
            StepPart(y < button1.Top + button1.Height() / 2 ? 1 : -1);
        }
        return;
    }
    // A click on a part selects it.
    std::vector<TPart> parts = Parts();
    std::vector<int> fields = FieldIndexes();
    // The widths measured below must match the drawn text, so the same font is selected first.
    Canvas()->Font()->Assign(Font());
    Integer px = TextLeft();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Integer w = Canvas()->TextWidth(PartText(parts[i]));
        if (x >= px && x < px + w) {
            // Turns a position in Parts back into a field number. A literal or day name is not
            // found, and the selection stays.
            auto it = std::find(fields.begin(), fields.end(), static_cast<int>(i));
            if (it != fields.end()) {
                FPart = static_cast<int>(it - fields.begin());
                FTyped = -1;
                Invalidate();
            }
            return;
        }
        px += w;
    }
}

// ---- painting ----

void TDateTimePicker::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    c.FillSolidRect(r, Enabled() ? Color() : clBtnFace);
    c.Font()->Assign(Font());
    if (FShowCheckbox) {
        TRect box = CheckRect();
        c.FillSolidRect(box, clWindow);
        DrawEdge(c, TRect(box), EDGE_SUNKEN, BF_RECT);
        if (FChecked) {
            Integer cx = (box.Left + box.Right) / 2, cy = (box.Top + box.Bottom) / 2;
            c.Pen()->SetColor(clWindowText);
            // Three strokes, each one pixel lower, give the tick its thickness.
            for (Integer dy = 0; dy < 3; ++dy) {
                c.MoveTo(cx - 3, cy - 1 + dy);
                c.LineTo(cx - 1, cy + 1 + dy);
                c.LineTo(cx + 4, cy - 4 + dy);
            }
        }
    }
    // An unchecked or disabled picker draws grey text and highlights no part.
    bool active = FChecked && Enabled();
    std::vector<TPart> parts = Parts();
    std::vector<int> fields = FieldIndexes();
    // -1 matches no part, so nothing is highlighted without the focus.
    int selected = Focused() && !fields.empty() ? fields[static_cast<std::size_t>(std::clamp(FPart, 0, PartCount() - 1))] : -1;
    Integer x = TextLeft();
    // Measured on a fixed sample with a tall and a descending letter, so the line does not shift
    // with the text shown.
    Integer textTop = (r.Height() - c.TextHeight("Wg")) / 2;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string text = PartText(parts[i]);
        Integer w = c.TextWidth(text);
        bool sel = static_cast<int>(i) == selected && active;
        if (sel) c.FillSolidRect({x, textTop, x + w, textTop + c.TextHeight("Wg")}, clHighlight);
        c.Font()->SetColor(sel ? clHighlightText : active ? clWindowText : clGrayText);
        // Keeps the highlight just filled visible behind the text.
        c.Brush()->SetStyle(bsClear);
        c.TextOut(x, textTop, text);
        x += w;
    }
    TRect b = ButtonRect();
    if (FKind == dtkDate && FDateMode == dmComboBox) {
        TRect face = b;
        theme::DrawButtonFace(c, face, TButtonFaceState{FDroppedDown, false, false, Enabled()});
        DrawArrowGlyph(c, face, true, Enabled() ? clBtnText : clGrayText);
    } else {
        TRect up{b.Left, b.Top, b.Right, b.Top + b.Height() / 2};
        // Starts where the upper half ends, so an odd height leaves no gap: 17 splits into 8 and
        // 9.
        TRect down{b.Left, up.Bottom, b.Right, b.Bottom};
        theme::DrawButtonFace(c, up, TButtonFaceState{});
        theme::DrawButtonFace(c, down, TButtonFaceState{});
        DrawArrowGlyph(c, up, false, Enabled() ? clBtnText : clGrayText);
        DrawArrowGlyph(c, down, true, Enabled() ? clBtnText : clGrayText);
    }
}

void TDateTimePicker::Dispatch(TMessage& m) {
    if (m.Msg == WM_GETDLGCODE) {
        // Keeps dialog navigation from taking the arrows. With the calendar open or ParseInput on,
        // Enter and Escape are also claimed, so they reach KeyDown instead of the form's default
        // and cancel buttons.
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FDroppedDown || FParseInput ? DLGC_WANTALLKEYS : 0);
        return;
    }
    TCustomControl::Dispatch(m);
}

void TDateTimePicker::Publish(TPublisher<TDateTimePicker>& p) {
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode", "Color", "Ctl3D"});
    // Date and Time precede the limits, so when read in this order they arrive before MinDate and
    // MaxDate are known; SetDateTime does not clamp while loading.
    p.Property("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate).NoDefault();
    p.Property("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime).NoDefault();
    p.Property("Checked", &TDateTimePicker::Checked, &TDateTimePicker::SetChecked).Default(true);
    p.Property("DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat).Default(dfShort);
    p.Property("DateMode", &TDateTimePicker::DateMode, &TDateTimePicker::SetDateMode).Default(dmComboBox);
    PublishControlProperties(p, {"Enabled", "Font"});
    p.Property("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind).Default(dtkDate);
    p.Property("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate).Default(0);
    p.Property("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate).Default(0);
    PublishControlProperties(p, {"ParentColor", "ParentFont", "ParentShowHint"});
    p.Property("ParseInput", &TDateTimePicker::ParseInput, &TDateTimePicker::SetParseInput).Default(false);
    PublishControlProperties(p, {"PopupMenu"});
    p.Property("ShowCheckbox", &TDateTimePicker::ShowCheckbox, &TDateTimePicker::SetShowCheckbox).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Visible"});
    p.Property("OnChange", &TDateTimePicker::GetOnChange, &TDateTimePicker::SetOnChange);
    PublishControlProperties(p, {"OnClick"});
    p.Property("OnCloseUp", &TDateTimePicker::GetOnCloseUp, &TDateTimePicker::SetOnCloseUp);
    p.Property("OnDropDown", &TDateTimePicker::GetOnDropDown, &TDateTimePicker::SetOnDropDown);
    PublishControlProperties(p, {"OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
    p.Property("OnUserInput", &TDateTimePicker::GetOnUserInput, &TDateTimePicker::SetOnUserInput);
}

} // namespace vcl
