#pragma once
// The one set of locale formats that every locale-aware conversion reads
// (StrToFloat, FormatFloat, FloatToStrF, StrToDate, FormatDateTime, TimeToStr ...).

#include <array>
#include <string>

#include "rtl/types.h"

namespace vcl {

struct TFormatSettings {
    Byte CurrencyFormat = 0;      // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    Byte NegCurrFormat = 0;       // 0 "($1)" ... 15, the classic table
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    Byte CurrencyDecimals = 2;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    std::string CurrencyString = "$";
    std::string ShortDateFormat = "M/d/yyyy";
    std::string LongDateFormat = "dddd, MMMM d, yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    Word TwoDigitYearCenturyWindow = 50;

    // The documented fallback used when the user's locale gives nothing better: US English
    // as above.
    static TFormatSettings Default() { return {}; }
    // Formats of the user's locale (LC_ALL / LC_NUMERIC / LC_TIME / LC_MONETARY), each field
    // falling back to Default() when the locale does not define it.
    // Each category is named by LC_ALL, else its own variable, else LANG. A C or POSIX
    // locale (C.UTF-8 too), an unset or unknown one leaves the whole category at Default(),
    // so such an environment gives exactly Default(). Otherwise every field the locale
    // leaves empty (AM_STR in de_DE, say) or that does not fit (a multi-byte separator other
    // than a no-break or thin space, which become ' ') keeps Default()'s value. Derived:
    // ListSeparator is ';' with a decimal comma; ShortDateFormat and the time formats hold
    // '/' and ':' where the locale has DateSeparator and TimeSeparator; LongDateFormat is
    // the date part of D_T_FMT with long names; ShortTimeFormat is LongTimeFormat without
    // seconds. Texts come in UTF-8 whatever the locale's charset.
    static TFormatSettings FromUserLocale();
};

// The global settings. Initialised from the user's locale on first use; tests assign it.
TFormatSettings& FormatSettings();

} // namespace vcl
