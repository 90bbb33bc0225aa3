// Floats and Currency to text: FloatToStrF's formats and FormatFloat's pictures.

#include "rtl/sysutils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vcl {

namespace {
// A decimal number 0.Digits * 10^Exponent; Digits has no leading or trailing zeros and is
// empty for zero.
struct TFloatRec {
    bool Negative = false;
    bool NaN = false;
    bool Infinite = false;
    // Places the point relative to the first digit: 123.45 is "12345" with Exponent 3, and 0.00123
    // is "123" with Exponent -2.
    Integer Exponent = 0;
    std::string Digits;

    // NaN and infinity carry no digits either, so their flags have to be tested before this.
    bool IsZero() const { return Digits.empty(); }
};

// Most significant digits a float keeps here; the rest of the expansion is noise for
// formatting, and the classic conversion gives the same 18.
constexpr Integer FloatDigits = 18;
// The largest raw magnitude, 9223372036854775808, has 19 digits, so no Currency value is
// shortened.
constexpr Integer CurrencyDigits = 19;
// Passed as `decimals` when only the precision should count. It is large enough to outweigh even
// the strongly negative exponents of tiny long doubles.
constexpr Integer NoDecimalLimit = 9999;

// Restores the TFloatRec rules after digits have changed. A value that has become zero also loses
// its sign, so a small negative number rounded away prints without a minus.
void StripZeros(TFloatRec& r) {
    while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
    if (r.Digits.empty()) {
        r.Exponent = 0;
        r.Negative = false;
    }
}

TFloatRec ExactFloat(long double v) {
    TFloatRec r;
    if (std::isnan(v)) {
        r.NaN = true;
        return r;
    }
    r.Negative = std::signbit(v);
    if (std::isinf(v)) {
        r.Infinite = true;
        return r;
    }
    if (v == 0) {
        r.Negative = false;
        return r;
    }
    char buf[64];
    // One digit before the point and 17 after it make 18 significant digits. The sign is already
    // recorded, so fabs guarantees that buf starts with a digit.
    std::snprintf(buf, sizeof buf, "%.*Le", FloatDigits - 1, std::fabs(v));
    // "d.ddd...e+XX"
    r.Digits += buf[0];
    // Skips the leading digit and the decimal point.
    const char* p = buf + 2;
    while (*p && *p != 'e') r.Digits += *p++;
    // printf puts the point after the first digit and TFloatRec puts it before, hence the extra 1:
    // 123.45 prints as 1.2345...e+02 and gets Exponent 3.
    r.Exponent = static_cast<Integer>(std::atoi(p + 1)) + 1;
    StripZeros(r);
    return r;
}

TFloatRec ExactCurrency(Currency c) {
    TFloatRec r;
    r.Negative = c.Raw < 0;
    // Negated as unsigned, because the lowest raw value has no positive Int64 counterpart.
    std::uint64_t magnitude = r.Negative ? 0u - static_cast<std::uint64_t>(c.Raw) : static_cast<std::uint64_t>(c.Raw);
    if (magnitude == 0) {
        r.Negative = false;
        return r;
    }
    r.Digits = std::to_string(magnitude);
    // The raw integer counts ten-thousandths. 12.34 is raw 123400, six digits, so Exponent is 2
    // and stripping leaves "1234"; 0.0005 is raw 5 with Exponent -3.
    r.Exponent = static_cast<Integer>(r.Digits.size()) - 4;
    StripZeros(r);
    return r;
}

// Keeps at most `precision` significant digits and `decimals` decimals, halves away from zero.
TFloatRec Rounded(TFloatRec r, Integer precision, Integer decimals) {
    if (r.NaN || r.Infinite || r.IsZero()) return r;
    // Turns both limits into a count of digits to keep, and the tighter one wins. 123.456 at two
    // decimals has Exponent 3, so five digits stay and the next one, 6, rounds it to 123.46.
    Int64 keep = std::min<Int64>(precision, static_cast<Int64>(r.Exponent) + decimals);
    if (keep < 0) {
        // Even the first digit lies beyond the place that decides rounding, as with 0.004 at one
        // decimal, so the result is zero.
        r.Digits.clear();
    } else if (keep < static_cast<Int64>(r.Digits.size())) {
        // `keep` may be 0, when the first digit alone decides: 0.05 at one decimal drops its 5,
        // and the carry below turns the empty digits into "1", giving 0.1.
        bool up = r.Digits[static_cast<size_t>(keep)] >= '5';
        r.Digits.resize(static_cast<size_t>(keep));
        if (up) {
            Int64 i = keep - 1;
            while (i >= 0 && r.Digits[static_cast<size_t>(i)] == '9') r.Digits[static_cast<size_t>(i--)] = '0';
            if (i < 0) {
                // The carry ran past the first digit: 9.99 at one decimal turns "99" into "00",
                // then "100", with Exponent going from 1 to 2, which is 10.
                r.Digits.insert(r.Digits.begin(), '1');
                ++r.Exponent;
            } else {
                ++r.Digits[static_cast<size_t>(i)];
            }
        }
    }
    StripZeros(r);
    return r;
}

// Positions outside the stored digits read as '0'. Callers rely on this for the zeros that were
// stripped, for places before the first digit and for a value of zero.
char DigitAt(const TFloatRec& r, Int64 i) {
    return (i >= 0 && i < static_cast<Int64>(r.Digits.size())) ? r.Digits[static_cast<size_t>(i)] : '0';
}

std::string Special(const TFloatRec& r) {
    if (r.NaN) return "NAN";
    return r.Negative ? "-INF" : "INF";
}

// A minus is written in either case; `alwaysSign` only adds the plus. `minDigits` pads with zeros
// and does not shorten a longer exponent.
void AppendExponent(std::string& out, Integer exponent, bool alwaysSign, Integer minDigits) {
    if (exponent < 0)
        out += '-';
    else if (alwaysSign)
        out += '+';
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<Integer>(e.size()) < minDigits) out.append(static_cast<size_t>(minDigits) - e.size(), '0');
    out += e;
}

Integer ExponentDigits(Integer digits) { return std::clamp(digits, 0, 4); }

// `r` is rounded to `precision` digits.
std::string General(const TFloatRec& r, Integer precision, Integer digits, const TFormatSettings& fs) {
    if (r.IsZero()) return "0";
    std::string out = r.Negative ? "-" : "";
    const Int64 len = static_cast<Int64>(r.Digits.size());
    // Plain notation is used while the integer part fits the precision and at most three zeros
    // follow the point: 0.0001 has Exponent -3 and stays plain, 0.00001 has -4 and becomes 1E-5.
    if (r.Exponent > precision || r.Exponent < -3) {
        out += r.Digits[0];
        if (len > 1) {
            out += fs.DecimalSeparator;
            out.append(r.Digits, 1);
        }
        out += 'E';
        AppendExponent(out, r.Exponent - 1, false, ExponentDigits(digits));
        return out;
    }
    if (r.Exponent <= 0) {
        out += '0';
        out += fs.DecimalSeparator;
        // A negative Exponent is the number of zeros between the point and the first digit: 0.05
        // has -1 and yields "0.05".
        out.append(static_cast<size_t>(-r.Exponent), '0');
        out += r.Digits;
        return out;
    }
    // Stripped trailing zeros come back through DigitAt: 1200 is stored as "12" with Exponent 4.
    for (Int64 i = 0; i < r.Exponent; ++i) out += DigitAt(r, i);
    if (len > r.Exponent) {
        out += fs.DecimalSeparator;
        out.append(r.Digits, static_cast<size_t>(r.Exponent));
    }
    return out;
}

// Unlike General, this shows all `precision` digits, padding with zeros: 1.5 at precision 4 gives
// 1.500E+0.
std::string Scientific(const TFloatRec& r, Integer precision, Integer digits, const TFormatSettings& fs) {
    std::string out = r.Negative ? "-" : "";
    out += DigitAt(r, 0);
    if (precision > 1) {
        out += fs.DecimalSeparator;
        for (Integer i = 1; i < precision; ++i) out += DigitAt(r, i);
    }
    out += 'E';
    // Zero is stored with Exponent 0, which would otherwise print as E-1.
    AppendExponent(out, r.IsZero() ? 0 : r.Exponent - 1, true, ExponentDigits(digits));
    return out;
}

// The unsigned "ddd,ddd.dd" of a value rounded to `decimals` decimals.
std::string Fixed(const TFloatRec& r, Integer decimals, bool thousands, const TFormatSettings& fs) {
    std::string out;
    if (r.Exponent <= 0) {
        out = "0";
    } else {
        // `place` counts down to 1 for the units digit. A separator follows places 4, 7, 10 and so
        // on, so it stands before each full group of three and not at the end.
        for (Integer place = r.Exponent; place >= 1; --place) {
            out += DigitAt(r, r.Exponent - place);
            if (thousands && place > 1 && (place - 1) % 3 == 0 && fs.ThousandSeparator != '\0')
                out += fs.ThousandSeparator;
        }
    }
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        // The index can start below zero: 0.05 has Exponent -1, so the first decimal reads index
        // -1 as '0' and the second reads index 0 as '5'.
        for (Integer q = 0; q < decimals; ++q) out += DigitAt(r, static_cast<Int64>(r.Exponent) + q);
    }
    return out;
}

// `n` must come without a sign, since the negative patterns put their own minus or parentheses in
// place. Format numbers outside the listed cases act like format 0.
std::string WithCurrency(const std::string& n, bool negative, const TFormatSettings& fs) {
    const std::string& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return n + c;
        case 2: return c + " " + n;
        case 3: return n + " " + c;
        default: return c + n;
        }
    }
    switch (fs.NegCurrFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
    }
}

std::string FormatRec(const TFloatRec& exact, TFloatFormat format, Integer precision, Integer digits,
                      const TFormatSettings& fs) {
    if (exact.NaN || exact.Infinite) return Special(exact);
    switch (format) {
    case ffExponent: return Scientific(Rounded(exact, precision, NoDecimalLimit), precision, digits, fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        const Integer decimals = std::clamp(digits, 0, 18);
        TFloatRec r = Rounded(exact, precision, decimals);
        // The integer part needs more digits than the precision covers. General sees the same
        // condition and switches to an exponent, so the result has neither grouping nor currency
        // string.
        if (r.Exponent > precision) return General(r, precision, digits, fs);
        std::string n = Fixed(r, decimals, format != ffFixed, fs);
        if (format == ffCurrency) return WithCurrency(n, r.Negative, fs);
        // The sign is taken from the rounded record, so -0.001 at two decimals gives "0.00".
        return r.Negative ? "-" + n : n;
    }
    case ffGeneral:
    default: return General(Rounded(exact, precision, NoDecimalLimit), precision, digits, fs);
    }
}

// ---------------------------------------------------------------------------
// FormatFloat pictures

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Index of the closing quote of the literal opening at `i`, or the end.
size_t SkipQuoted(std::string_view s, size_t i) {
    // Only the same kind of quote closes the literal, so the other kind may appear inside it as
    // plain text. For an unclosed literal the returned end index makes the callers' loops stop.
    size_t close = s.find(s[i], i + 1);
    return close == std::string_view::npos ? s.size() : close;
}

// Without a sign after it, an E is ordinary text in the picture.
bool IsExponentMark(std::string_view s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Splits at semicolons outside quotes and returns at least one section, possibly empty. The
// sections are views into `format`, which must outlive them.
std::vector<std::string_view> Sections(std::string_view format) {
    std::vector<std::string_view> result;
    size_t start = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (IsQuote(format[i])) {
            i = SkipQuoted(format, i);
        } else if (format[i] == ';') {
            result.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    result.push_back(format.substr(std::min(start, format.size())));
    return result;
}

// Scan fills this in. For "#,##0.00" it gives DigitCount 6, DecimalIndex 4, FirstZero 3 and
// LastZero 6, so at least one integer digit and exactly two decimals are shown.
struct TPicture {
    Integer DigitCount = 0;     // digit placeholders in all
    // Stays -1 only while Scan has seen no point; the three methods below need the final value.
    Integer DecimalIndex = -1;  // placeholders before the decimal point
    // INT_MAX means that the picture has no '0', so no integer digit is forced.
    Integer FirstZero = INT_MAX;
    // One past the position of the last '0', so that subtracting DecimalIndex gives a count of
    // decimals.
    Integer LastZero = 0;
    bool Thousands = false;
    bool Scientific = false;

    Integer MinIntDigits() const { return FirstZero == INT_MAX ? 0 : std::max(0, DecimalIndex - FirstZero); }
    Integer MinDecimals() const { return std::max(0, LastZero - DecimalIndex); }
    Integer Decimals() const { return DigitCount - DecimalIndex; }
};

TPicture Scan(std::string_view s) {
    TPicture p;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (IsQuote(c)) {
            // Placeholder characters inside a literal are text and must not be counted. Picture
            // skips quotes the same way, which keeps both counts in step.
            i = SkipQuoted(s, i);
        } else if (c == '#') {
            ++p.DigitCount;
        } else if (c == '0') {
            p.FirstZero = std::min(p.FirstZero, p.DigitCount);
            p.LastZero = ++p.DigitCount;
        } else if (c == '.') {
            // The first point counts; later ones are ignored.
            if (p.DecimalIndex < 0) p.DecimalIndex = p.DigitCount;
        } else if (c == ',') {
            p.Thousands = true;
        } else if (!p.Scientific && IsExponentMark(s, i)) {
            p.Scientific = true;
            ++i;
            while (i + 1 < s.size() && s[i + 1] == '0') ++i;  // exponent digits, not placeholders
        }
    }
    // Without a point, all placeholders belong to the integer part.
    if (p.DecimalIndex < 0) p.DecimalIndex = p.DigitCount;
    return p;
}

TFloatRec RoundForPicture(const TFloatRec& exact, const TPicture& p, Integer maxDigits) {
    // In scientific form the placeholders count significant digits, at least one; otherwise only
    // those after the point limit the decimals.
    if (p.Scientific) return Rounded(exact, std::clamp(p.DigitCount, 1, maxDigits), NoDecimalLimit);
    return Rounded(exact, maxDigits, p.Decimals());
}

std::string Picture(const TFloatRec& r, std::string_view s, const TPicture& p, bool leadingMinus,
                    const TFormatSettings& fs) {
    // In scientific form the point sits after DecimalIndex digits and the exponent absorbs the rest.
    const Integer pointAt = p.Scientific ? (r.IsZero() ? 0 : p.DecimalIndex) : r.Exponent;
    // 1234 with "0.00E+00" is rounded to "123" with Exponent 4; one digit stands before the point,
    // so the written exponent is 3 and the text is 1.23E+03.
    const Integer exponent = p.Scientific && !r.IsZero() ? r.Exponent - p.DecimalIndex : 0;
    // A '0' forces integer digits that the value lacks, while '#' does not: 0.5 gives "0.5" with
    // "0.0" but ".5" with "#.0".
    const Integer intDigits = std::max(std::max(pointAt, 0), p.MinIntDigits());
    const Integer haveDecimals = std::max(0, static_cast<Integer>(r.Digits.size()) - pointAt);
    // Optional decimals are shown only as far as the value has digits: 2.5 with "0.0##" gives 2.5,
    // and 2 gives 2.0.
    const Integer decimals = std::min(p.Decimals(), std::max(haveDecimals, p.MinDecimals()));
    const bool thousands = p.Thousands && fs.ThousandSeparator != '\0';

    std::string out = leadingMinus ? "-" : "";
    auto emitInt = [&](Integer place) {
        out += DigitAt(r, static_cast<Int64>(pointAt) - place);
        if (thousands && place > 1 && (place - 1) % 3 == 0) out += fs.ThousandSeparator;
    };
    Integer placeholder = 0;
    bool exponentDone = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (IsQuote(c)) {
            size_t close = SkipQuoted(s, i);
            out.append(s.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '#' || c == '0') {
            // 12345 with "#,##0" has five integer digits for four placeholders, so the 1 is
            // written here and the rest follow one by one. This has to run before the decimal
            // branch too, since in ".00" the first placeholder is already a decimal.
            if (placeholder == 0) {
                // Integer digits beyond the picture's placeholders all go at the first one.
                for (Integer place = intDigits; place > p.DecimalIndex; --place) emitInt(place);
            }
            if (placeholder < p.DecimalIndex) {
                Integer place = p.DecimalIndex - placeholder;
                // A placeholder to the left of the number's first digit writes nothing, so 7 with
                // "#,##0" is just "7".
                if (place <= intDigits) emitInt(place);
            } else {
                Integer q = placeholder - p.DecimalIndex + 1;
                if (q <= decimals) {
                    // The point is written together with the first decimal shown and not where the
                    // picture has it, so 3 with "0.##" gives "3" with no point left hanging.
                    if (q == 1) out += fs.DecimalSeparator;
                    out += DigitAt(r, static_cast<Int64>(pointAt) + q - 1);
                }
            }
            ++placeholder;
        } else if (c == '.' || c == ',') {
            // placed by the digits
        } else if (!exponentDone && p.Scientific && IsExponentMark(s, i)) {
            // Only the first mark is an exponent, as in Scan; a later one is copied as text.
            exponentDone = true;
            out += c;
            const bool alwaysSign = s[++i] == '+';
            Integer minDigits = 0;
            // Consumes the same zeros that Scan skipped. If they were left, they would act as
            // extra digit placeholders here.
            while (i + 1 < s.size() && s[i + 1] == '0') {
                ++minDigits;
                ++i;
            }
            AppendExponent(out, exponent, alwaysSign, std::min(minDigits, 4));
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormatPicture(const TFloatRec& exact, std::string_view format, Integer maxDigits,
                          const TFormatSettings& fs) {
    // Has to come before the IsZero tests, which also hold for these values.
    if (exact.NaN || exact.Infinite) return Special(exact);
    std::vector<std::string_view> sections = Sections(format);
    // An empty section counts as absent, so "0.00;;" uses the first section for negative values
    // and zero as well.
    auto has = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };
    size_t section = 0;
    if (exact.IsZero())
        section = has(2) ? 2 : 0;
    else if (exact.Negative)
        section = has(1) ? 1 : 0;
    TPicture picture = Scan(sections[section]);
    TFloatRec r = RoundForPicture(exact, picture, maxDigits);
    // A value may become zero only through rounding: -0.001 with "0.00;(0.00);none" starts in the
    // negative section and ends as "none". Rounding starts again from `exact`, because the third
    // section may keep a different number of digits.
    if (r.IsZero() && !exact.IsZero() && has(2)) {
        section = 2;
        picture = Scan(sections[section]);
        r = RoundForPicture(exact, picture, maxDigits);
    }
    // Past 18 integer digits the picture is dropped. Such a number also exceeds General's
    // precision of 15, so it comes out with an exponent.
    if (!picture.Scientific && r.Exponent > FloatDigits) return General(Rounded(exact, 15, NoDecimalLimit), 15, 0, fs);
    // The negative section has to supply its own sign, such as parentheses; a minus is added only
    // when the first section serves a negative value.
    return Picture(r, sections[section], picture, section == 0 && r.Negative, fs);
}
} // namespace

std::string FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits,
                        const TFormatSettings& fs) {
    // The precision is forced into 1 to 18, because ExactFloat supplies no more digits than that.
    return FormatRec(ExactFloat(value), format, std::clamp(precision, 1, FloatDigits), digits, fs);
}

std::string FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings());
}

// Fifteen digits hide the binary tail of a double, so 0.1 shows as 0.1 and not as
// 0.100000000000000006.
std::string FloatToStr(Extended value, const TFormatSettings& fs) { return FloatToStrF(value, ffGeneral, 15, 0, fs); }
std::string FloatToStr(Extended value) { return FloatToStr(value, FormatSettings()); }

std::string FormatFloat(std::string_view format, Extended value, const TFormatSettings& fs) {
    if (format.empty()) return FloatToStr(value, fs);
    return FormatPicture(ExactFloat(value), format, FloatDigits, fs);
}

std::string FormatFloat(std::string_view format, Extended value) { return FormatFloat(format, value, FormatSettings()); }

std::string CurrToStrF(Currency value, TFloatFormat format, Integer digits, const TFormatSettings& fs) {
    // There is no precision argument, as 19 digits cover every Currency value. Exponents run from
    // -3 for 0.0001 to 15 for the largest amounts, so only ffExponent produces an exponent here.
    return FormatRec(ExactCurrency(value), format, CurrencyDigits, digits, fs);
}

std::string CurrToStrF(Currency value, TFloatFormat format, Integer digits) {
    return CurrToStrF(value, format, digits, FormatSettings());
}

std::string CurrToStr(Currency value, const TFormatSettings& fs) { return CurrToStrF(value, ffGeneral, 0, fs); }
std::string CurrToStr(Currency value) { return CurrToStr(value, FormatSettings()); }

std::string FormatCurr(std::string_view format, Currency value, const TFormatSettings& fs) {
    // An empty picture means the general format, as in FormatFloat, but with the exact Currency
    // digits and no limit of 15.
    if (format.empty()) return CurrToStr(value, fs);
    return FormatPicture(ExactCurrency(value), format, CurrencyDigits, fs);
}

std::string FormatCurr(std::string_view format, Currency value) { return FormatCurr(format, value, FormatSettings()); }

} // namespace vcl
