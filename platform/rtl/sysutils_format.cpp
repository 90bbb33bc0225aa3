// The classic printf-like Format.

#include "rtl/sysutils.h"

#include <cstdint>
#include <limits>

namespace vcl {

namespace {
// UTF-8 continuation bytes have 10 as their top two bits, which puts them in the range 0x80 to
// 0xBF.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Stops at the lead byte after the first `count` characters, so a multi-byte character is not cut
// in half. `seen` moves on lead bytes only, because the && skips the rest for continuation bytes.
// For "aéb" and a count of 2 the loop breaks at byte 3, and the result is the three bytes of "aé".
std::string_view FirstCodePoints(std::string_view s, size_t count) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if (!IsContinuation(s[i]) && seen++ == count) break;
    }
    return s.substr(0, i);
}

std::string Digits(std::uint64_t v, unsigned base) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string r;
    // The body runs once even for 0, which gives "0" rather than empty text. Remainders come
    // lowest digit first, hence the insertion at the front.
    do {
        r.insert(r.begin(), kDigits[v % base]);
        v /= base;
    } while (v != 0);
    return r;
}

// Precision is a minimum number of digits: longer numbers are left whole, and the -1 that stands
// for "no precision" adds nothing.
void PadDigits(std::string& digits, Integer precision) {
    if (precision > static_cast<Integer>(digits.size())) digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
}

// State of a single Format call. It keeps a view, a pointer and a reference to the caller's data
// and copies none of it, so an object must not outlive the expression that created it.
class TFormatter {
public:
    TFormatter(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& fs)
        : FFormat(format), FArgs(args.begin()), FCount(args.size()), FSettings(fs) {}

    std::string Run() {
        std::string out;
        const std::string_view f = FFormat;
        size_t i = 0;
        while (i < f.size()) {
            size_t percent = f.find('%', i);
            if (percent == std::string_view::npos) {
                out.append(f.substr(i));
                break;
            }
            out.append(f.substr(i, percent - i));
            i = percent + 1;
            if (i < f.size() && f[i] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Specifier moves `i` past what it reads. A lone '%' at the end of the format also
            // gets here and is raised there as invalid.
            Specifier(i, out);
        }
        return out;
    }

private:
    // Being noreturn lets value-returning methods such as Convert end in this call without a
    // return statement.
    [[noreturn]] void Invalid() const {
        throw EConvertError("Format '" + std::string(FFormat) + "' invalid or incompatible with argument");
    }

    // A '*' takes its argument here just as a value does, so "%*.*f" uses three in a row: width,
    // precision, value.
    const TVarRec& Take() {
        if (FNext >= FCount) throw EConvertError("No argument for format '" + std::string(FFormat) + "'");
        return FArgs[FNext++];
    }

    // Digits or '*' (an Integer argument) at `i`.
    bool Number(size_t& i, Integer& value) {
        const std::string_view f = FFormat;
        if (i < f.size() && f[i] == '*') {
            const TVarRec& a = Take();
            if (a.VType != TVarRec::vtInteger) Invalid();
            value = a.VInteger;
            ++i;
            return true;
        }
        if (i >= f.size() || f[i] < '0' || f[i] > '9') return false;
        Int64 v = 0;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            v = v * 10 + (f[i++] - '0');
            // Checked after every digit, so `v` is at most 2147483647 before the next
            // multiplication and the Int64 cannot overflow, however long the run of digits is.
            if (v > std::numeric_limits<Integer>::max()) Invalid();
        }
        value = static_cast<Integer>(v);
        return true;
    }

    // Reads [index:][-][width][.precision]type from `i`, then appends the converted and padded
    // text to `out`.
    void Specifier(size_t& i, std::string& out) {
        const std::string_view f = FFormat;
        Integer width = 0, precision = -1, n = 0;
        bool left = false;
        auto flagAndWidth = [&] {
            if (i < f.size() && f[i] == '-') {
                left = true;
                ++i;
            }
            if (Number(i, n)) width = n;
        };
        // A leading number is ambiguous until the next character is seen: before ':' it is an
        // argument index, otherwise it is already the width. In "%1:8d" the 1 is the index and
        // flagAndWidth then reads the 8.
        if (i < f.size() && f[i] != '-' && Number(i, n)) {
            if (i < f.size() && f[i] == ':') {
                if (n < 0) Invalid();
                // The index counts from zero and also moves the position for later specifiers:
                // "%1:s %s" takes arguments 1 and 2. One that is too large is caught by the next
                // Take.
                FNext = static_cast<size_t>(n);
                ++i;
                flagAndWidth();
            } else {
                width = n;
            }
        } else {
            flagAndWidth();
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            // A dot with no number after it means precision 0, which differs from having no dot at
            // all (-1).
            precision = Number(i, n) ? n : 0;
        }
        if (i >= f.size()) Invalid();
        char type = f[i++];
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
        if (width < 0) {  // a negative width from '*' left-justifies
            left = true;
            // The smallest Integer has no positive counterpart, so negating it would overflow; it
            // counts as no width.
            width = width == std::numeric_limits<Integer>::min() ? 0 : -width;
        }
        // The value must be taken after width and precision, since their '*' arguments come before
        // it in the list.
        std::string text = Convert(type, precision);
        size_t length = CodePoints(text);
        // Width is a minimum, so longer text is not cut. It counts characters, not bytes: "%5s"
        // with "é" gets four spaces although the text has two bytes.
        if (static_cast<size_t>(width) > length) {
            std::string pad(static_cast<size_t>(width) - length, ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }

    std::string Convert(char type, Integer precision) {
        switch (type) {
        case 'D':
        case 'U':
        case 'X': return Integral(type, precision);
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': return Float(type, precision);
        case 'P': {
            const TVarRec& a = Take();
            if (a.VType != TVarRec::vtPointer) Invalid();
            std::string d = Digits(reinterpret_cast<std::uintptr_t>(a.VPointer), 16);
            // Pads to two hex digits per byte of a pointer, 16 where pointers have 8 bytes. A
            // precision in the format has no effect here.
            PadDigits(d, static_cast<Integer>(sizeof(void*) * 2));
            return d;
        }
        case 'S': {
            // Kept as a reference because `s` may point at the VChar inside the argument itself.
            const TVarRec& a = Take();
            std::string_view s;
            if (a.VType == TVarRec::vtString)
                s = a.VString;
            else if (a.VType == TVarRec::vtPChar)
                s = a.VPChar ? std::string_view(a.VPChar) : std::string_view();
            else if (a.VType == TVarRec::vtChar)
                s = std::string_view(&a.VChar, 1);
            else
                Invalid();
            // For strings the precision is a maximum length in characters: "%.2s" with "abc" gives
            // "ab".
            if (precision >= 0) s = FirstCodePoints(s, static_cast<size_t>(precision));
            return std::string(s);
        }
        default: Invalid();
        }
    }

    // Sign and magnitude are kept apart so that precision pads the digits alone: "%.3d" with -5
    // gives "-005".
    std::string Integral(char type, Integer precision) {
        const TVarRec& a = Take();
        std::uint64_t magnitude = 0;
        bool negative = false;
        if (a.VType == TVarRec::vtInteger) {
            if (type == 'D') {
                negative = a.VInteger < 0;
                magnitude = negative ? 0u - static_cast<std::uint64_t>(static_cast<Int64>(a.VInteger))
                                     : static_cast<std::uint64_t>(a.VInteger);
            } else {
                // Narrowing to 32 bits first keeps the sign from spreading into the upper half: -1
                // with "%x" gives FFFFFFFF, not sixteen Fs.
                magnitude = static_cast<std::uint32_t>(a.VInteger);
            }
        } else if (a.VType == TVarRec::vtInt64) {
            if (type == 'D') {
                negative = a.VInt64 < 0;
                // The subtraction is done unsigned, where wrapping is defined, so even the lowest
                // Int64 gets its right magnitude, 2^63.
                magnitude = negative ? 0u - static_cast<std::uint64_t>(a.VInt64) : static_cast<std::uint64_t>(a.VInt64);
            } else {
                magnitude = static_cast<std::uint64_t>(a.VInt64);
            }
        } else {
            Invalid();
        }
        std::string d = Digits(magnitude, type == 'X' ? 16 : 10);
        PadDigits(d, precision);
        return negative ? "-" + d : d;
    }

    std::string Float(char type, Integer precision) {
        const TVarRec& a = Take();
        // Integer arguments are not converted: "%f" with an Integer raises.
        if (a.VType != TVarRec::vtExtended && a.VType != TVarRec::vtCurrency) Invalid();
        const bool currency = a.VType == TVarRec::vtCurrency;
        const long double v = currency ? a.VCurrency.ToExtended() : a.VExtended;
        switch (type) {
        // For E and G the precision is the number of significant digits, 15 unless given; for the
        // formats below it is the number of decimals.
        case 'E': return FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, FSettings);
        case 'G': return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 3, FSettings);
        default: break;
        }
        const TFloatFormat format = type == 'F' ? ffFixed : type == 'N' ? ffNumber : ffCurrency;
        // An explicit precision wins; without one, M follows the settings and F and N use 2.
        const Integer decimals = precision >= 0 ? precision : type == 'M' ? FSettings.CurrencyDecimals : 2;
        // Currency keeps all of its digits instead of going through a float.
        if (currency) return CurrToStrF(a.VCurrency, format, decimals, FSettings);
        return FloatToStrF(v, format, 18, decimals, FSettings);
    }

    std::string_view FFormat;
    const TVarRec* FArgs;
    size_t FCount;
    const TFormatSettings& FSettings;
    // Zero-based position of the next argument; Take advances it and an index specifier sets it.
    size_t FNext = 0;
};
} // namespace

std::string Format(std::string_view format, std::initializer_list<TVarRec> args, const TFormatSettings& fs) {
    return TFormatter(format, args, fs).Run();
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
    return Format(format, args, FormatSettings());
}

} // namespace vcl
