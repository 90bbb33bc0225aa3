// TFormatSettings from the user's POSIX locale.

#include "rtl/formatsettings.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vcl {

namespace {
// Builds the format settings by starting from the defaults and overwriting fields with what the
// environment's POSIX locales supply. A numeric, a monetary and a time reader each open their own
// locale category, and return at once when it is a C locale or cannot be loaded. Date and time
// patterns run through a small pipeline: the POSIX text is split into pieces, cut down to the
// fields of one kind, searched for a separator and joined into a classic format string. An empty
// text stands for "nothing usable" along the way, which leaves the default in place. The global
// settings run all this once, on first use.
bool IsCLocale(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("C@");
}

// The locale the environment names for a category: LC_ALL, the category's variable, LANG.
std::string LocaleName(const char* categoryVariable) {
    // The first variable that is set and not empty wins, so LC_ALL overrides the rest. An empty
    // one counts as unset: with LC_ALL="" and LC_TIME=de_DE.UTF-8 the time category is
    // de_DE.UTF-8.
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    // IsCLocale recognises this name, so with no variable set no locale is opened and the category
    // keeps its defaults.
    return "C";
}

// Compares charset names without case, '-' and '_', since spellings differ: "utf8" and "UTF-8"
// both become "UTF8".
bool SameCodeset(std::string_view a, std::string_view b) {
    auto normal = [](std::string_view s) {
        std::string r;
        for (char c : s)
            if (c != '-' && c != '_') r += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
        return r;
    };
    return normal(a) == normal(b);
}

// One category of a named locale; texts come back in UTF-8, empty when the locale has none.
class TLocaleCategory {
public:
    TLocaleCategory(int mask, const char* variable) {
        // The locale is a separate object from newlocale, so the process-wide locale is not
        // touched. An unknown name makes newlocale return null, which leaves the object false just
        // as a C locale does.
        std::string name = LocaleName(variable);
        // LC_CTYPE of the same name tells the charset the texts are in.
        if (!IsCLocale(name)) FLocale = newlocale(mask | LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (FLocale) FCodeset = nl_langinfo_l(CODESET, FLocale);
    }
    ~TLocaleCategory() {
        if (FLocale) freelocale(FLocale);
    }
    // The object owns FLocale and frees it in the destructor; a copy would free the same handle
    // twice.
    TLocaleCategory(const TLocaleCategory&) = delete;
    TLocaleCategory& operator=(const TLocaleCategory&) = delete;

    explicit operator bool() const { return FLocale != nullptr; }

    // The result is a copy of its own, so it stays valid after the category is destroyed.
    std::string Text(nl_item item) const {
        if (!FLocale) return {};
        const char* raw = nl_langinfo_l(item, FLocale);
        return raw ? ToUtf8(raw) : std::string();
    }

    // A numeric item, or -1 when the locale leaves it unspecified (CHAR_MAX).
    int Number(nl_item item) const {
        if (!FLocale) return -1;
        const char* raw = nl_langinfo_l(item, FLocale);
        if (!raw) return -1;
        // Numeric items come back as a pointer to one byte holding the value itself, not a digit:
        // two decimals are the byte 2, not '2'. Going through unsigned char makes the CHAR_MAX
        // test below work whether char is signed or not.
        int v = static_cast<unsigned char>(raw[0]);
        return v == static_cast<unsigned char>(CHAR_MAX) ? -1 : v;
    }

private:
    // Any failure to convert gives "", which the readers treat like a text the locale does not
    // define, so half-converted bytes never reach the settings.
    std::string ToUtf8(const char* raw) const {
        std::string_view in(raw);
        bool ascii = true;
        for (char c : in) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // Pure ASCII is returned unchanged without opening a converter, as is text already in
        // UTF-8.
        if (ascii || SameCodeset(FCodeset, "UTF-8")) return std::string(in);
        iconv_t cd = iconv_open("UTF-8", FCodeset.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) return {};
        // Room for four output bytes per input byte plus four: a 3-byte text gets 16. If that were
        // too small, iconv would fail and the result would be empty.
        std::string out(in.size() * 4 + 4, '\0');
        // iconv takes a non-const pointer to its input but does not write through it.
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        iconv_close(cd);
        if (rc == static_cast<size_t>(-1)) return {};
        // dstLeft is what iconv left unused, so this cuts the buffer to the bytes written.
        out.resize(out.size() - dstLeft);
        return out;
    }

    locale_t FLocale = nullptr;
    std::string FCodeset;
};

// A separator the settings can hold in one char: ASCII as it is, the no-break and thin
// spaces as a space, the typographic apostrophe as '\''.
char SeparatorChar(const std::string& s, char fallback) {
    // An empty text, meaning no separator in the locale, passes none of these tests and ends at
    // the fallback.
    if (s.size() == 1 && static_cast<unsigned char>(s[0]) < 0x80 && s[0] >= ' ') return s[0];
    if (s == "\xC2\xA0" || s == "\xE2\x80\xAF" || s == "\xE2\x80\x89") return ' ';
    if (s == "\xE2\x80\x99") return '\'';
    return fallback;
}

// ---------------------------------------------------------------------------
// POSIX date and time formats ("%d.%m.%Y") to classic ones ("dd/MM/yyyy" with '.' as
// the date separator).

enum class TFieldKind { Literal, Date, Time, Seconds };

// For a field, Text is the classic format code, such as "dd"; for a Literal it is the plain text,
// which Join quotes when needed.
struct TPiece {
    TFieldKind Kind;
    std::string Text;
};

// Collects the pieces of one pattern. Locale is only referenced and must outlive the converter; it
// is needed for directives that stand for the locale's own patterns. LongNames picks full day and
// month names and a day without a leading zero.
struct TPosixConverter {
    const TLocaleCategory& Locale;
    bool LongNames = false;
    std::vector<TPiece> Pieces;

    // Neighbouring literals are merged, so two Literal pieces never stand side by side.
    // TakeSeparator and Span rely on this when they look at just one neighbour: in "%d. %m" the
    // '.' and the space form one two-character piece, which is not taken as a separator.
    void Literal(std::string_view s) {
        if (!Pieces.empty() && Pieces.back().Kind == TFieldKind::Literal)
            Pieces.back().Text += s;
        else
            Pieces.push_back({TFieldKind::Literal, std::string(s)});
    }
    void Field(TFieldKind kind, const char* text) { Pieces.push_back({kind, text}); }

    void Convert(std::string_view posix, int depth = 0) {
        for (size_t i = 0; i < posix.size(); ++i) {
            if (posix[i] != '%') {
                Literal(posix.substr(i, 1));
                continue;
            }
            if (++i >= posix.size()) break;
            // Skips the glibc flags and the E and O modifiers, for which no classic code exists
            // here: "%Ey" is read as "%y" and "%-d" as "%d".
            while (i < posix.size() && (posix[i] == 'E' || posix[i] == 'O' || posix[i] == '-' || posix[i] == '_' ||
                                        posix[i] == '0' || posix[i] == '^' || posix[i] == '#'))
                ++i;
            if (i >= posix.size()) break;
            Directive(posix[i], depth);
        }
    }

    void Directive(char c, int depth) {
        using K = TFieldKind;
        switch (c) {
        case 'a': Field(K::Date, LongNames ? "dddd" : "ddd"); break;
        case 'A': Field(K::Date, "dddd"); break;
        case 'b':
        case 'h': Field(K::Date, LongNames ? "MMMM" : "MMM"); break;
        case 'B': Field(K::Date, "MMMM"); break;
        case 'd': Field(K::Date, LongNames ? "d" : "dd"); break;
        case 'e': Field(K::Date, "d"); break;
        case 'm': Field(K::Date, "MM"); break;
        case 'y': Field(K::Date, "yy"); break;
        case 'Y': Field(K::Date, "yyyy"); break;
        // Both clocks give "hh"; in a classic format it is the AMPM field, from %p, that makes the
        // hour a 12-hour one.
        case 'H':
        case 'I': Field(K::Time, "hh"); break;
        case 'k':
        case 'l': Field(K::Time, "h"); break;
        // Minutes are "nn" because "MM" is already the month.
        case 'M': Field(K::Time, "nn"); break;
        // Seconds have a kind of their own so that ReadTime can find and remove them for the short
        // format.
        case 'S': Field(K::Seconds, "ss"); break;
        case 'p':
        case 'P': Field(K::Time, "AMPM"); break;
        case 'n':
        case 't': Literal(" "); break;
        case '%': Literal("%"); break;
        case 'D': Expand("%m/%d/%y", depth); break;
        case 'F': Expand("%Y-%m-%d", depth); break;
        case 'R': Expand("%H:%M", depth); break;
        case 'T': Expand("%H:%M:%S", depth); break;
        case 'r': {
            std::string ampm = Locale.Text(T_FMT_AMPM);
            Expand(ampm.empty() ? "%I:%M:%S %p" : ampm, depth);
            break;
        }
        // A locale's pattern may itself contain %x, %X or %r, so these can lead back here; the
        // depth limit in Expand ends such a loop.
        case 'x': Expand(Locale.Text(D_FMT), depth); break;
        case 'X': Expand(Locale.Text(T_FMT), depth); break;
        default: break;  // zones, week numbers, day of year ...: nothing classic to map to
        }
    }

    void Expand(const std::string& posix, int depth) {
        // The outermost Convert runs at depth 0, so expansions nest at most three deep; a deeper
        // one adds nothing.
        if (depth < 3) Convert(posix, depth + 1);
    }
};

bool IsDateField(const TPiece& p) { return p.Kind == TFieldKind::Date; }
bool IsTimeField(const TPiece& p) { return p.Kind == TFieldKind::Time || p.Kind == TFieldKind::Seconds; }

bool HasAsciiLetter(std::string_view s) {
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

// The first one-character literal between two fields of the kind is the separator; it
// becomes the classic placeholder ('/' or ':') everywhere between such fields.
char TakeSeparator(std::vector<TPiece>& pieces, bool (*isField)(const TPiece&), char placeholder) {
    char separator = '\0';
    // Starts at 1 and stops before the last piece because a separator needs a field on both sides.
    // Writing the bound as i + 1 also keeps it from wrapping when there are no pieces.
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        TPiece& p = pieces[i];
        if (p.Kind != TFieldKind::Literal || !isField(pieces[i - 1]) || !isField(pieces[i + 1])) continue;
        if (p.Text.size() != 1 || HasAsciiLetter(p.Text) || static_cast<unsigned char>(p.Text[0]) >= 0x80) continue;
        if (separator == '\0') separator = p.Text[0];
        // For "%d.%m.%Y" both dots become '/', giving "dd/MM/yyyy", and '.' is returned. A
        // different literal stays as it is: in "%I:%M:%S %p" the separator is ':' and the space
        // before AMPM remains.
        if (p.Text[0] == separator) p.Text = std::string(1, placeholder);
    }
    // '\0' means no literal qualified, as with "%d. %m. %Y"; the pieces are then unchanged and the
    // caller keeps its default separator.
    return separator;
}

// Joins the pieces; literal text with letters is quoted so that it is not read as fields.
std::string Join(const std::vector<TPiece>& pieces) {
    std::string out;
    for (const TPiece& p : pieces) {
        // "%d de %B" with long names becomes d" de "MMMM; unquoted, the 'd' of "de" would be read
        // as a day. Single quotes serve when the text itself contains a double quote.
        if (p.Kind == TFieldKind::Literal && HasAsciiLetter(p.Text))
            out += (p.Text.find('"') == std::string::npos ? "\"" + p.Text + "\"" : "'" + p.Text + "'");
        else
            out += p.Text;
    }
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The pieces from the first to the last field of a kind, without fields of other kinds,
// plus a suffix glued to the last field ("%d日").
std::vector<TPiece> Span(const std::vector<TPiece>& pieces, bool (*isField)(const TPiece&)) {
    size_t first = pieces.size(), last = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!isField(pieces[i])) continue;
        first = std::min(first, i);
        last = i;
    }
    std::vector<TPiece> r;
    for (size_t i = first; i <= last && i < pieces.size(); ++i) {
        const TPiece& p = pieces[i];
        // Fields of other kinds are dropped, and of the literals around them only the first is
        // kept. From "%a %d %b %H:%M:%S %Y" with long names the date fields give "dddd d MMMM
        // yyyy", with one space where the time stood.
        if (isField(p))
            r.push_back(p);
        else if (p.Kind == TFieldKind::Literal && (r.empty() || r.back().Kind != TFieldKind::Literal))
            r.push_back(p);
    }
    // Only text up to the first blank belongs to the last field: the final '.' of "%d.%m.%Y." is
    // kept, while the space before a following time is not.
    if (last + 1 < pieces.size() && pieces[last + 1].Kind == TFieldKind::Literal) {
        const std::string& t = pieces[last + 1].Text;
        size_t n = 0;
        while (n < t.size() && !IsSpace(t[n])) ++n;
        if (n > 0) r.push_back({TFieldKind::Literal, t.substr(0, n)});
    }
    return r;
}

std::vector<TPiece> Convert(const TLocaleCategory& locale, const std::string& posix, bool longNames) {
    TPosixConverter c{locale, longNames, {}};
    c.Convert(posix);
    return c.Pieces;
}

// The decimal separator must be settled first, since the thousand and list separators depend on
// it. With ',' as decimal and no grouping in the locale, the thousand separator becomes '.' and
// the list separator ';'.
void ReadNumeric(TFormatSettings& fs, const TFormatSettings& d) {
    TLocaleCategory numeric(LC_NUMERIC_MASK, "LC_NUMERIC");
    if (!numeric) return;
    std::string radix = numeric.Text(RADIXCHAR);
    if (radix.size() == 1 && static_cast<unsigned char>(radix[0]) < 0x80 && radix[0] > ' ') fs.DecimalSeparator = radix[0];
    // Without grouping in the locale, the default unless that is the decimal separator.
    char fallback = d.ThousandSeparator != fs.DecimalSeparator ? d.ThousandSeparator : '.';
    fs.ThousandSeparator = SeparatorChar(numeric.Text(THOUSEP), fallback);
    if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = fallback;
    // Lists of numbers with a decimal comma separate by semicolons.
    fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : d.ListSeparator;
}

Byte NegativeCurrencyFormat(int precedes, int space, int signPosition) {
    // Rows: symbol before / after the number, without / with a space; columns: the POSIX
    // sign positions 0 (parentheses) .. 4 (sign right after the symbol).
    static const Byte table[2][2][5] = {
        {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
        {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
    };
    // The values index the table unchecked: precedes and space must be 0 or 1 and signPosition 0
    // to 4, which ReadMonetary ensures. precedes 0 means the symbol follows the number, so 0, 1, 1
    // gives 8 and 1, 0, 1 gives 1.
    return table[precedes][space][signPosition];
}

void ReadMonetary(TFormatSettings& fs) {
    TLocaleCategory monetary(LC_MONETARY_MASK, "LC_MONETARY");
    if (!monetary) return;
    std::string symbol = monetary.Text(CRNCYSTR);
    // CRNCYSTR starts with a mark for the symbol's place: '-' before the number, '+' after it, '.'
    // instead of the decimal separator. It is cut off so that it does not end up in
    // CurrencyString.
    char placement = symbol.empty() ? '\0' : symbol[0];
    if (placement == '-' || placement == '+' || placement == '.') symbol.erase(0, 1);
    if (!symbol.empty()) fs.CurrencyString = symbol;
    int decimals = monetary.Number(FRAC_DIGITS);
    if (decimals >= 0 && decimals <= 18) fs.CurrencyDecimals = static_cast<Byte>(decimals);
    int precedes = monetary.Number(P_CS_PRECEDES);
    int space = monetary.Number(P_SEP_BY_SPACE);
    // The mark stands in only when the locale leaves P_CS_PRECEDES unspecified.
    if (precedes < 0 && (placement == '-' || placement == '+')) precedes = placement == '-' ? 1 : 0;
    // Adds 1 for a symbol after the number and 2 for a space: precedes 0 and space 1 give 3, "1
    // $". Other values of space, including unspecified, count as no space.
    if (precedes == 0 || precedes == 1) fs.CurrencyFormat = static_cast<Byte>((precedes ? 0 : 1) + (space == 1 ? 2 : 0));
    int nPrecedes = monetary.Number(N_CS_PRECEDES);
    int nSpace = monetary.Number(N_SEP_BY_SPACE);
    int nSign = monetary.Number(N_SIGN_POSN);
    if ((nPrecedes == 0 || nPrecedes == 1) && nSign >= 0 && nSign <= 4)
        fs.NegCurrFormat = NegativeCurrencyFormat(nPrecedes, nSpace == 1 ? 1 : 0, nSign);
}

void ReadTime(TFormatSettings& fs) {
    TLocaleCategory time(LC_TIME_MASK, "LC_TIME");
    if (!time) return;
    // Keeps the default when the locale's text is empty, as AM_STR is in locales with a 24-hour
    // clock.
    auto assign = [&](std::string& field, nl_item item) {
        std::string s = time.Text(item);
        if (!s.empty()) field = s;
    };
    for (int k = 0; k < 12; ++k) {
        assign(fs.ShortMonthNames[static_cast<size_t>(k)], static_cast<nl_item>(ABMON_1 + k));
        assign(fs.LongMonthNames[static_cast<size_t>(k)], static_cast<nl_item>(MON_1 + k));
    }
    // DAY_1 and ABDAY_1 are Sunday, which matches the order of the day name arrays.
    for (int k = 0; k < 7; ++k) {
        assign(fs.ShortDayNames[static_cast<size_t>(k)], static_cast<nl_item>(ABDAY_1 + k));
        assign(fs.LongDayNames[static_cast<size_t>(k)], static_cast<nl_item>(DAY_1 + k));
    }
    assign(fs.TimeAMString, AM_STR);
    assign(fs.TimePMString, PM_STR);

    // An empty D_FMT yields no pieces, and the default separator and format both stay.
    std::vector<TPiece> date = Span(Convert(time, time.Text(D_FMT), false), IsDateField);
    if (!date.empty()) {
        // Must run before Join, because it rewrites the separator pieces into the '/' placeholder.
        char separator = TakeSeparator(date, IsDateField, '/');
        if (separator != '\0') fs.DateSeparator = separator;
        fs.ShortDateFormat = Join(date);
    }
    // Taken from the combined date and time pattern. Its separators are not replaced by '/', so
    // they stay in the text as the locale writes them.
    std::vector<TPiece> longDate = Span(Convert(time, time.Text(D_T_FMT), true), IsDateField);
    if (!longDate.empty()) fs.LongDateFormat = Join(longDate);

    std::vector<TPiece> clock = Span(Convert(time, time.Text(T_FMT), false), IsTimeField);
    if (!clock.empty()) {
        char separator = TakeSeparator(clock, IsTimeField, ':');
        if (separator != '\0') fs.TimeSeparator = separator;
        fs.LongTimeFormat = Join(clock);
        // The short form is the long one without its seconds and the separator before
        // them ("hh:nn:ss"), or the suffix after them ("hh時nn分ss秒").
        std::vector<TPiece> shortClock;
        // Works on the pieces after TakeSeparator, so ':' is already in place. "hh:nn:ss AMPM"
        // loses "ss" and the ':' before it and becomes "hh:nn AMPM".
        for (size_t i = 0; i < clock.size(); ++i) {
            if (clock[i].Kind != TFieldKind::Seconds) {
                shortClock.push_back(clock[i]);
                continue;
            }
            // Size is counted in bytes, so a suffix such as "分" (three bytes in UTF-8) is not
            // taken for a separator and stays with its minutes; the "秒" after the seconds is
            // skipped instead.
            bool separatorBefore = !shortClock.empty() && shortClock.back().Kind == TFieldKind::Literal &&
                                   shortClock.back().Text.size() == 1;
            if (separatorBefore)
                shortClock.pop_back();
            else if (i + 1 < clock.size() && clock[i + 1].Kind == TFieldKind::Literal)
                ++i;
        }
        // Removing the seconds can leave a literal at the end; Span keeps just the part glued to
        // the last remaining field.
        shortClock = Span(shortClock, IsTimeField);
        if (!shortClock.empty()) fs.ShortTimeFormat = Join(shortClock);
    }
}
} // namespace

TFormatSettings TFormatSettings::FromUserLocale() {
    // The untouched defaults are kept beside fs because ReadNumeric still needs the original
    // separators after it has begun changing fs.
    const TFormatSettings d = Default();
    TFormatSettings fs = d;
    ReadNumeric(fs, d);
    ReadMonetary(fs);
    ReadTime(fs);
    return fs;
}

TFormatSettings& FormatSettings() {
    // Built once, on the first call, and C++ makes that safe across threads. Later changes to the
    // environment have no effect, and assignments through the returned reference are not
    // synchronised with readers.
    static TFormatSettings settings = TFormatSettings::FromUserLocale();
    return settings;
}

} // namespace vcl
