#pragma once
// TCalendar: a month as a grid of days, with the short day names in the title row. The
// arrows move by days and weeks across month ends, Page Up / Page Down by months (with
// Ctrl by years), Home and End to the month's first and last day.

#include "rtl/datetime.h"
#include "ui/grids/grids.h"

namespace vcl {

using TDayOfWeek = Integer;   // 0 = Sunday ... 6 = Saturday

class TCalendar : public TCustomGrid {
    VCL_CLASS(TCalendar, TCustomGrid)
public:
    explicit TCalendar(TComponent* owner);

    // The date shown (its time of day is dropped).
    TDateTime CalendarDate() const { return FDate; }
    void SetCalendarDate(TDateTime value);
    Integer Year() const;
    Integer Month() const;
    Integer Day() const;
    // Setting a part keeps the others; a day past the month's end becomes its last day.
    void SetYear(Integer value);
    void SetMonth(Integer value);
    void SetDay(Integer value);
    Integer DaysThisMonth() const;
    // The first column's day of the week.
    TDayOfWeek StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(TDayOfWeek value);
    // The calendar starts at today's date (and follows it in UpdateCalendar).
    bool UseCurrentDate() const { return FUseCurrentDate; }
    void SetUseCurrentDate(bool value);
    // The user cannot change the date (the program still can).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    // What a cell shows: a day name in row 0, a day number, or "".
    std::string CellText(Integer col, Integer row) const;
    // The day in a cell (0 outside the month).
    Integer DayAt(Integer col, Integer row) const;
    void NextMonth();
    void PrevMonth();
    void NextYear();
    void PrevYear();
    // Lays the month out again and moves the current cell to the date.
    virtual void UpdateCalendar();

    TNotifyEvent OnChange;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }

    // The date parts are stored when the calendar does not follow today.
    bool IsDateStored() const { return !FUseCurrentDate; }

    static void Publish(TPublisher<TCalendar>& p);

protected:
    void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
    bool SelectCell(Integer col, Integer row) override;
    void KeyDown(Word& key, TShiftState shift) override;
    void Resize() override;
    void Loaded() override;
    // After the date changed.
    virtual void Change();
    // Moves the date by the user (ReadOnly refuses).
    void ChangeDate(TDateTime value);

private:
    Integer MonthOffset() const;
    void FitCells();

    TDateTime FDate = 0;
    TDayOfWeek FStartOfWeek = 0;
    bool FUseCurrentDate = true;
    bool FReadOnly = false;
    bool FUpdating = false;
    // Parts read from a description, applied together once it is read.
    Integer FPendingYear = 0;
    Integer FPendingMonth = 0;
    Integer FPendingDay = 0;
};

} // namespace vcl
