/*
 * Shows one month as a 7 by 7 grid whose cells are computed from FDate, never stored. MonthOffset
 * and DayAt turn a cell into a day, and UpdateCalendar does the reverse to move the grid's current
 * cell onto the date. Program changes go through SetCalendarDate, date keys through ChangeDate,
 * which obeys ReadOnly, and cell selection through SelectCell. While the control is loading, the
 * year, month and day setters only park their values, and Loaded combines them.
 */
#include "ui/calendar/calendar.h"

#include <algorithm>
#include <cmath>

#include "graphics/drawtext.h"
#include "rtl/formatsettings.h"
#include "ui/grids/detail/gridpublish.h"

namespace vcl {

TCalendar::TCalendar(TComponent* owner) : TCustomGrid(owner) {
    SetFixedCols(0);
    SetColCount(7);
    SetRowCount(7);
    SetFixedRows(1);
    SetScrollBars(ssNone);
    SetOptions(TGridOptions{goFixedHorzLine, goFixedVertLine, goVertLine, goHorzLine});
    FDate = std::floor(Date());
    FitCells();
    UpdateCalendar();
}

Integer TCalendar::Year() const {
    Word y, m, d;
    DecodeDate(FDate, y, m, d);
    return y;
}

Integer TCalendar::Month() const {
    Word y, m, d;
    DecodeDate(FDate, y, m, d);
    return m;
}

Integer TCalendar::Day() const {
    Word y, m, d;
    DecodeDate(FDate, y, m, d);
    return d;
}

Integer TCalendar::DaysThisMonth() const {
    static const Integer days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    Integer m = Month();
    return m == 2 && IsLeapYear(static_cast<Word>(Year())) ? 29 : days[m - 1];
}

namespace {
// Clamps the year and month first, because the day's upper limit depends on both: (2023, 2, 31)
// becomes 28 February 2023, and month 13 becomes December.
TDateTime SafeDate(Integer year, Integer month, Integer day) {
    static const Integer days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    year = std::clamp<Integer>(year, 1, 9999);
    month = std::clamp<Integer>(month, 1, 12);
    Integer last = month == 2 && IsLeapYear(static_cast<Word>(year)) ? 29 : days[month - 1];
    return EncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(std::clamp<Integer>(day, 1, last)));
}
} // namespace

void TCalendar::SetCalendarDate(TDateTime value) {
    value = std::floor(value);
    // An unchanged date ends here, so there is no OnChange and UseCurrentDate stays as it was.
    if (value == FDate) return;
    FDate = value;
    if (!IsLoading()) FUseCurrentDate = false;
    UpdateCalendar();
    Change();
}

void TCalendar::SetYear(Integer value) {
    // A parked 0 means that the part was not given; Loaded then keeps the current one.
    if (IsLoading()) FPendingYear = value;
    else SetCalendarDate(SafeDate(value, Month(), Day()));
}

void TCalendar::SetMonth(Integer value) {
    if (IsLoading()) FPendingMonth = value;
    else SetCalendarDate(SafeDate(Year(), value, Day()));
}

void TCalendar::SetDay(Integer value) {
    if (IsLoading()) FPendingDay = value;
    else SetCalendarDate(SafeDate(Year(), Month(), value));
}

void TCalendar::SetStartOfWeek(TDayOfWeek value) {
    value = std::clamp<Integer>(value, 0, 6);
    if (value == FStartOfWeek) return;
    FStartOfWeek = value;
    UpdateCalendar();
}

// Switching on jumps to today without firing OnChange; switching off leaves the date alone.
void TCalendar::SetUseCurrentDate(bool value) {
    FUseCurrentDate = value;
    if (value) {
        FDate = std::floor(Date());
        UpdateCalendar();
    }
}

// DayOfWeek counts from 1 for Sunday, FStartOfWeek from 0. A month starting on Wednesday with
// weeks from Monday gives (3 - 1 + 7) % 7 = 2, the third column. Adding 7 keeps the left operand
// from going negative.
Integer TCalendar::MonthOffset() const {
    // The column of the month's first day.
    Integer firstDow = DayOfWeek(SafeDate(Year(), Month(), 1)) - 1;
    return (firstDow - FStartOfWeek + 7) % 7;
}

Integer TCalendar::DayAt(Integer col, Integer row) const {
    if (row < 1 || col < 0 || col > 6) return 0;
    // With an offset of 2, column 2 of row 1 gives 0 + 2 - 2 + 1 = 1, and column 1 gives 0, a
    // blank cell.
    Integer day = (row - 1) * 7 + col - MonthOffset() + 1;
    return day >= 1 && day <= DaysThisMonth() ? day : 0;
}

std::string TCalendar::CellText(Integer col, Integer row) const {
    if (row == 0) return FormatSettings().ShortDayNames[static_cast<std::size_t>((FStartOfWeek + col) % 7)];
    Integer day = DayAt(col, row);
    return day ? std::to_string(day) : std::string();
}

void TCalendar::UpdateCalendar() {
    // The inverse of DayAt: offset 2 and day 15 give cell 16, which is column 2, row 3.
    Integer cell = MonthOffset() + Day() - 1;
    // The flag makes SelectCell agree at once, so ReadOnly cannot block the move and it does not
    // count as a choice by the user.
    FUpdating = true;
    FocusCell(cell % 7, cell / 7 + 1, true);
    FUpdating = false;
    Invalidate();
}

void TCalendar::NextMonth() { ChangeDate(IncMonth(FDate, 1)); }
void TCalendar::PrevMonth() { ChangeDate(IncMonth(FDate, -1)); }
void TCalendar::NextYear() { ChangeDate(IncMonth(FDate, 12)); }
void TCalendar::PrevYear() { ChangeDate(IncMonth(FDate, -12)); }

void TCalendar::ChangeDate(TDateTime value) {
    if (FReadOnly) return;
    SetCalendarDate(value);
}

void TCalendar::Change() { OnChange(this); }

bool TCalendar::SelectCell(Integer col, Integer row) {
    if (FUpdating) return true;
    Integer day = DayAt(col, row);
    if (FReadOnly || day == 0) return false;
    if (!TCustomGrid::SelectCell(col, row)) return false;
    if (day != Day()) {
        // Set directly, since SetCalendarDate would move the current cell again in the middle of
        // this selection.
        FDate = SafeDate(Year(), Month(), day);
        FUseCurrentDate = false;
        Change();
    }
    return true;
}

void TCalendar::KeyDown(Word& key, TShiftState shift) {
    bool dateKey = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_PRIOR ||
                   key == VK_NEXT || key == VK_HOME || key == VK_END;
    if (!dateKey) {
        TCustomGrid::KeyDown(key, shift);
        return;
    }
    // OnKeyDown first, as for every key.
    TCustomControl::KeyDown(key, shift);
    // A handler that sets the key to 0 has consumed it.
    if (key == 0) return;
    Integer step = 0;
    switch (key) {
    case VK_LEFT: step = -1; break;
    case VK_RIGHT: step = 1; break;
    case VK_UP: step = -7; break;
    case VK_DOWN: step = 7; break;
    case VK_PRIOR:
        key = 0;
        if (shift.Contains(ssCtrl)) PrevYear();
        else PrevMonth();
        return;
    case VK_NEXT:
        key = 0;
        if (shift.Contains(ssCtrl)) NextYear();
        else NextMonth();
        return;
    case VK_HOME:
        key = 0;
        ChangeDate(SafeDate(Year(), Month(), 1));
        return;
    case VK_END:
        key = 0;
        ChangeDate(SafeDate(Year(), Month(), DaysThisMonth()));
        return;
    default: TCustomGrid::KeyDown(key, shift); return;
    }
    key = 0;
    // The step is in days, so 31 January plus 1 is 1 February and the grid changes to the new
    // month.
    ChangeDate(FDate + step);
}

void TCalendar::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
    if (DefaultDrawing()) {
        TCanvas& c = *Canvas();
        // A clear brush leaves the cell's background visible behind the text.
        c.Brush()->SetStyle(bsClear);
        TRect r = rect;
        DrawText(c, CellText(col, row), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    TCustomGrid::DrawCell(col, row, rect, state);
}

void TCalendar::FitCells() {
    // Seven columns and rows share the client area.
    Integer line = GridLineWidth();
    // Seven columns have six lines between them: 176 pixels with a line of 1 give (176 - 6) / 7 =
    // 24. The minimum of 8 covers a client area that is still tiny or empty.
    Integer w = std::max<Integer>(8, (ClientWidth() - 6 * line) / 7);
    Integer h = std::max<Integer>(8, (ClientHeight() - 6 * line) / 7);
    if (w != DefaultColWidth()) SetDefaultColWidth(w);
    if (h != DefaultRowHeight()) SetDefaultRowHeight(h);
}

void TCalendar::Resize() {
    FitCells();
    TCustomGrid::Resize();
}

void TCalendar::Loaded() {
    TCustomGrid::Loaded();
    // UseCurrentDate wins over parked parts. Otherwise all parts are applied in one step: taken
    // one at a time, a day of 31 could be cut to fit the old month before the new one arrives. No
    // OnChange fires.
    if (FUseCurrentDate) FDate = std::floor(Date());
    else if (FPendingYear || FPendingMonth || FPendingDay)
        FDate = SafeDate(FPendingYear ? FPendingYear : Year(), FPendingMonth ? FPendingMonth : Month(),
                         FPendingDay ? FPendingDay : Day());
    FPendingYear = FPendingMonth = FPendingDay = 0;
    FitCells();
    UpdateCalendar();
}

void TCalendar::Publish(TPublisher<TCalendar>& p) {
    using T = TCustomGrid;
    PublishControlProperties(p, {"Align", "Anchors", "BiDiMode"});
    p.Property("BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(bsSingle);
    PublishControlProperties(p, {"Color", "Ctl3D"});
    p.Property("Day", &TCalendar::Day, &TCalendar::SetDay).NoDefault().Stored(&TCalendar::IsDateStored);
    PublishControlProperties(p, {"Enabled", "Font"});
    p.Property("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth).Default(1);
    p.Property("Month", &TCalendar::Month, &TCalendar::SetMonth).NoDefault().Stored(&TCalendar::IsDateStored);
    PublishControlProperties(p, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    p.Property("ReadOnly", &TCalendar::ReadOnly, &TCalendar::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint"});
    p.Property("StartOfWeek", &TCalendar::StartOfWeek, &TCalendar::SetStartOfWeek).Default(0);
    PublishControlProperties(p, {"TabOrder", "TabStop"});
    p.Property("UseCurrentDate", &TCalendar::UseCurrentDate, &TCalendar::SetUseCurrentDate).Default(true);
    PublishControlProperties(p, {"Visible"});
    p.Property("Year", &TCalendar::Year, &TCalendar::SetYear).NoDefault().Stored(&TCalendar::IsDateStored);
    p.Property("OnChange", &TCalendar::GetOnChange, &TCalendar::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
}

} // namespace vcl
