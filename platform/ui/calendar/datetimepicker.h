#pragma once
// TDateTimePicker: a box that shows a date or a time in the locale's format and edits it
// part by part: Left and Right pick the part (day, month, year, hour ...), Up and Down or
// the spin arrows (dmUpDown) change it, digits type it. In dmComboBox mode a button (or
// Alt+Down, F4) drops a month calendar to pick a day from. With ShowCheckbox a check box
// before the text says whether a value is set at all (Checked).

#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "ui/controls/graphiccontrol.h"

namespace vcl {

class TCalendar;
class TPickerDropDown;

VCL_EXCEPTION(EDateTimeError, Exception);

VCL_ENUM(TDateTimeKind, dtkDate, dtkTime)
VCL_ENUM(TDTDateMode, dmComboBox, dmUpDown)
VCL_ENUM(TDTDateFormat, dfShort, dfLong)

using TDTParseInputEvent =
    TEvent<void(TObject* Sender, const std::string& UserString, TDateTime& DateAndTime, bool& AllowChange)>;

class TDateTimePicker : public TCustomControl {
    VCL_CLASS(TDateTimePicker, TCustomControl)
public:
    explicit TDateTimePicker(TComponent* owner);
    ~TDateTimePicker() override;

    // The value; kept within MinDate..MaxDate (a bound of 0 is no bound).
    TDateTime DateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    // The date part (Date) or the time part (Time) alone; setting one keeps the other.
    TDateTime Date() const;
    void SetDate(TDateTime value);
    TDateTime Time() const;
    void SetTime(TDateTime value);
    TDateTime MinDate() const { return FMinDate; }
    void SetMinDate(TDateTime value);
    TDateTime MaxDate() const { return FMaxDate; }
    void SetMaxDate(TDateTime value);
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind value);
    TDTDateMode DateMode() const { return FDateMode; }
    void SetDateMode(TDTDateMode value);
    TDTDateFormat DateFormat() const { return FDateFormat; }
    void SetDateFormat(TDTDateFormat value);
    bool ShowCheckbox() const { return FShowCheckbox; }
    void SetShowCheckbox(bool value);
    // Whether the value counts (always true without the check box).
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    // Typed text that is not a part's digits is collected and parsed on Enter
    // (OnUserInput, else the locale's date or time format).
    bool ParseInput() const { return FParseInput; }
    void SetParseInput(bool value) { FParseInput = value; }
    // The text shown.
    std::string DisplayText() const;
    // The part Left / Right select (0 = the first).
    int SelectedPart() const { return FPart; }
    int PartCount() const;
    bool DroppedDown() const { return FDroppedDown; }
    // Opens (closes) the calendar of dmComboBox mode; closing with `accept` takes its day.
    void DropDown();
    void CloseUp(bool accept);
    // The calendar shown while dropped down, or null.
    TCalendar* DropDownCalendar() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnDropDown;
    TDTParseInputEvent OnUserInput;
    const TNotifyEvent& GetOnChange() const { return OnChange; }
    void SetOnChange(const TNotifyEvent& e) { OnChange = e; }
    const TNotifyEvent& GetOnCloseUp() const { return OnCloseUp; }
    void SetOnCloseUp(const TNotifyEvent& e) { OnCloseUp = e; }
    const TNotifyEvent& GetOnDropDown() const { return OnDropDown; }
    void SetOnDropDown(const TNotifyEvent& e) { OnDropDown = e; }
    const TDTParseInputEvent& GetOnUserInput() const { return OnUserInput; }
    void SetOnUserInput(const TDTParseInputEvent& e) { OnUserInput = e; }

    void Dispatch(TMessage& message) override;
    static void Publish(TPublisher<TDateTimePicker>& p);

protected:
    void Paint() override;
    void KeyDown(Word& key, TShiftState shift) override;
    void KeyPress(char32_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
    void CreateParams(TCreateParams& params) override;
    void DoExit() override;
    // After the user changed the value or the check box.
    virtual void Change();

private:
    friend class TPickerDropDown;
    enum class TPartKind { Literal, Day, DayName, Month, Year, Hour, Minute, Second, AmPm };
    struct TPart {
        TPartKind Kind;
        int Width;                      // letters in the format (d 1, dd 2 ...)
        std::string Literal;
    };
    std::vector<TPart> Parts() const;
    std::string PartText(const TPart& part) const;
    // The indexes of the editable parts, in order.
    std::vector<int> FieldIndexes() const;
    void StepPart(int delta);
    void TypeDigit(int digit);
    void UserSet(TDateTime value);
    TDateTime Clamp(TDateTime value) const;
    TRect CheckRect() const;
    TRect ButtonRect() const;
    Integer TextLeft() const;

    TDateTime FDateTime = 0;
    TDateTime FMinDate = 0;
    TDateTime FMaxDate = 0;
    TDateTimeKind FKind = dtkDate;
    TDTDateMode FDateMode = dmComboBox;
    TDTDateFormat FDateFormat = dfShort;
    bool FShowCheckbox = false;
    bool FChecked = true;
    bool FParseInput = false;
    int FPart = 0;
    int FTyped = -1;                    // digits typed into the part so far (-1: none)
    std::string FInput;                 // free text for ParseInput
    TPickerDropDown* FDropDown = nullptr;   // made on the first drop-down, owned
    bool FDroppedDown = false;
};

} // namespace vcl
