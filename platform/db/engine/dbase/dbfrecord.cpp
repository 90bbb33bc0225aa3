/*
 * Translates raw .dbf record bytes into typed values in a record buffer, and back. The constructor
 * works out which fields are visible and keeps two parallel lists, the descriptions and the
 * matching positions in the table structure; slots are later paired with those lists by index.
 * Decoding goes either straight from the slots or through steps prepared once per scan, which try
 * quick text and number readers and fall back to DecodeField. Encoding rewrites only the fields
 * that have a slot, and memo block numbers have their own accessors. The codec keeps references to
 * the structure and the code page, so both must outlive it.
 */
#include "db/engine/dbase/dbfrecord.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/datetime.h"

namespace vcl::dbase {

namespace {

// Julian day number of 1899-12-30, TDateTime's day 0.
constexpr double kJulianOfDay0 = 2415019.0;

// Reads a memo block number written as text. Blanks and NULs are skipped wherever they stand,
// while another character or a number beyond 32 bits gives 0, the value the callers take as "no
// memo".
std::int32_t ParseBlock(const std::uint8_t* p, std::int32_t n) {
    std::uint64_t v = 0;
    bool digits = false;
    for (std::int32_t i = 0; i < n; ++i) {
        char c = static_cast<char>(p[i]);
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            digits = true;
            // Tested after each digit, so v is at most 4294967295 before the next multiplication
            // and the 64-bit sum cannot wrap.
            if (v > UINT32_MAX) return 0;
        } else if (c != ' ' && c != '\0') {
            return 0;
        }
    }
    return digits ? static_cast<std::int32_t>(std::min<std::uint64_t>(v, INT32_MAX)) : 0;
}

// Builds the value from the last byte down, so the bytes are read as little-endian whatever the
// host's byte order.
std::uint64_t Get64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// `value` with `decimals` digits after the point, halves rounded away from zero on the
// value's shortest decimal form (so 1.005 is 1.01, as xBase writes it, not the 1.00 the
// binary value would round to).
std::string FormatFixed(double value, int decimals) {
    // Whole numbers below 10^15 are exact in binary and need no rounding.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char buf[40];
        // Going through an integer also drops the sign of negative zero, which comes out as "0".
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        std::string out(buf, end);
        if (decimals > 0) out += '.' + std::string(static_cast<size_t>(decimals), '0');
        return out;
    }
    char buf[64];
    // Fifteen significant digits hide the binary error: 1.005 prints as 1.00500000000000e+00. With
    // two decimals, three digits are kept, the fourth is '5', and "100" rounds up to "101", giving
    // "1.01".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int intDigits = std::atoi(p + 1) + 1;  // value = 0.digits x 10^intDigits
    int keep = intDigits + decimals;
    // The value lies more than one place below the last decimal, so it cannot round up: 0.0004
    // with two decimals gives keep = -1. With keep = 0 the first digit still decides, so 0.006
    // becomes "0.01" through the carry below.
    if (keep < 0) {
        digits = "0";
        intDigits = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits[static_cast<size_t>(i)] == '9') {
                    digits[static_cast<size_t>(i)] = '0';
                } else {
                    ++digits[static_cast<size_t>(i)];
                    break;
                }
            }
            // The carry ran off the front, so the number gains a digit: 9.996 with two decimals
            // keeps "999", turns it into "000" and then "1000" with two integer digits, giving
            // "10.00".
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    }
    std::string whole, fraction;
    // Places past the stored digits are filled with zeros: 1e20 has 21 integer digits, of which 15
    // come from the text and six are added here.
    for (int i = 0; i < intDigits; ++i) whole += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    for (int i = 0; i < decimals; ++i) {
        int at = intDigits + i;
        // A negative position is a zero between the point and the first digit, as in 0.01, where
        // intDigits is -1 and the digit itself lands in the second place.
        fraction += at >= 0 && at < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(at)] : '0';
    }
    // For values below 1 the integer part is empty or all zeros, and both must come out as a
    // single "0".
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    // A negative value that rounds to nothing loses its sign: -0.001 with two decimals is "0.00",
    // not "-0.00".
    bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero ? "-" : "") + whole;
    if (decimals > 0) out += "." + fraction;
    return out;
}

// Powers of ten a double holds exactly, for numbers of up to 15 digits.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Eight bytes at a time for the blank runs and ASCII checks of text and numbers.
constexpr std::uint64_t kEightBlanks = 0x2020202020202020ull;
// A byte below 0x80 is ASCII, so a word that gives zero under this mask holds eight ASCII bytes.
constexpr std::uint64_t kEightHighBits = 0x8080808080808080ull;
inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    // Copied rather than read through a cast pointer, because fields start at arbitrary offsets
    // and need not be aligned.
    std::memcpy(&v, p, 8);
    return v;
}

// Whether `p[0..n)` holds only blanks: whole words, then a half, a quarter and a byte.
inline bool AllBlanks(const std::uint8_t* p, std::int32_t n) {
    // Works from the end towards the front, so what is left over is always p[0..n). Seven
    // remaining bytes are tested as 4, 2 and 1, the last of them being p[0]. An empty range counts
    // as blank.
    for (; n >= 8; n -= 8)
        if (Load64(p + n - 8) != kEightBlanks) return false;
    if (n >= 4) {
        std::uint32_t w;
        std::memcpy(&w, p + n - 4, 4);
        if (w != 0x20202020u) return false;
        n -= 4;
    }
    if (n >= 2) {
        std::uint16_t w;
        std::memcpy(&w, p + n - 2, 2);
        if (w != 0x2020u) return false;
        n -= 2;
    }
    return n == 0 || p[0] == ' ';
}

// The length of `p[0..n)` without its trailing blanks and NULs.
inline std::int32_t TrimmedLength(const std::uint8_t* p, std::int32_t n) {
    while (n >= 8) {
        std::uint64_t other = Load64(p + n - 8) ^ kEightBlanks;  // non-zero bytes are not blanks
        if (other == 0) {
            n -= 8;
            continue;
        }
        // Bytes equal to a blank are zero in `other`, so the leading zero bits count the trailing
        // blanks. For "ab" and six blanks there are 49 leading zero bits, hence six blanks, last =
        // 1 and a length of 2.
        std::int32_t last = 7 - __builtin_clzll(other) / 8;  // little-endian: byte 7 is the last one
        // When the last byte that is not a blank is a NUL, it belongs to the padding too, and the
        // byte loop below strips the mixed run.
        if (p[n - 8 + last] != 0) return n - 8 + last + 1;
        break;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    return n;
}

// Whole numbers of at most eight digits, right-aligned after blanks (and a '-'), as xBase
// writes integers: the last eight bytes converted at once. False for anything else.
bool ParseRightAligned(const std::uint8_t* p, std::int32_t length, double& v) {
    // Shorter fields are left to the other readers, since loading eight bytes would start before
    // the field. The last byte must be a digit, which also guarantees a count of at least 1 below.
    if (length < 8 || p[length - 1] < '0' || p[length - 1] > '9') return false;
    const std::uint8_t* tail = p + length - 8;
    std::uint64_t digits = Load64(tail) ^ 0x3030303030303030ull;  // digit bytes become 0..9
    // Marks the bytes that are not digits. Adding 0x76 to 0..9 stays below 0x80, while 10 and
    // above reach the high bit; the OR catches bytes that had it already. Masking to seven bits
    // first keeps a sum from carrying into the next byte.
    std::uint64_t other = (((digits & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | digits) & kEightHighBits;
    int count = other == 0 ? 8 : __builtin_clzll(other) / 8;  // trailing digit bytes
    bool negative = false;
    // Before the digits: blanks, with a '-' right before them.
    std::int32_t lead = length - count;
    if (lead > 0 && p[lead - 1] == '-') {
        negative = true;
        --lead;
    }
    // Also refuses numbers of nine digits or more, because the digit before the last eight is not
    // a blank.
    if (!AllBlanks(p, lead)) return false;
    // The earlier characters are the low bytes of the word, so for "     -42" the count is 2 and
    // the shift by 48 bits keeps just the '4' and the '2'.
    if (count < 8) digits &= ~0ull << (8 * (8 - count));  // the bytes before become leading zeros
    // Joins neighbours in three rounds, each multiplying the earlier half by 10, 100 or 10000 and
    // adding the later one: "12345678" becomes 12 34 56 78, then 1234 5678, then 12345678.
    digits = ((digits & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    digits = ((digits & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    auto n = static_cast<std::uint32_t>(((digits & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
    v = negative ? -static_cast<double>(n) : static_cast<double>(n);
    return true;
}

// Numbers right-aligned after blanks, as xBase writes them: an optional '-', digits with an
// optional point among them, at most 15 digits, read from the end. Gives what ParseDecimal
// gives for them (the same digits over the same power of ten); false for anything else.
bool ParseFromRight(const std::uint8_t* p, std::int32_t length, double& v) {
    std::int32_t i = length;
    std::int64_t n = 0, scale = 1;
    int digits = 0, decimals = -1;
    while (i > 0) {
        const std::uint8_t c = p[i - 1];
        if (c >= '0' && c <= '9') {
            // Leading zeros count as well. The limit keeps n exact as a double, and scale stays
            // within 10^15, far from overflow.
            if (++digits > 15) return false;
            n += (c - '0') * scale;
            scale *= 10;
        } else if (c == '.' && decimals < 0) {
            // Digits are met from the right, so those seen so far are the decimals. "-12.50" sets
            // decimals to 2, ends with n = 1250 and gives -12.5 after the division by 100.
            decimals = digits;
        } else {
            break;
        }
        --i;
    }
    // Reached for blank fields, for a lone point and for numbers followed by blanks, where the
    // loop stops at the first byte. ParseDecimal gets to try the last kind.
    if (digits == 0) return false;
    bool negative = i > 0 && p[i - 1] == '-';
    if (negative) --i;
    if (!AllBlanks(p, i)) return false;
    double m = static_cast<double>(n);
    if (decimals > 0) m /= kPowersOfTen[decimals];
    v = negative ? -m : m;
    return true;
}

// Numbers as xBase writes them: blanks, an optional '-', at most 15 digits with an optional
// point among them, then blanks (or the NULs some writers pad with). Such a number and a
// power of ten up to 10^15 are exact doubles, so one division rounds as strtod would.
// False for anything else, which strtod reads.
bool ParseDecimal(const std::uint8_t* p, const std::uint8_t* end, double& v) {
    while (end - p >= 8 && Load64(p) == kEightBlanks) p += 8;
    while (p < end && *p == ' ') ++p;
    bool negative = p < end && *p == '-';
    if (negative) ++p;
    std::int64_t n = 0;
    int digits = 0, decimals = -1;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 15) return false;
            n = n * 10 + (*p - '0');
            // Stays at -1 until the point is met, so "12." ends with 0 decimals and skips the
            // division.
            if (decimals >= 0) ++decimals;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    while (p < end && *p == ' ') ++p;
    // After the digits and blanks only a NUL or the end of the field will do, and bytes after that
    // NUL are not looked at. "1.5e3" stops at the 'e' and is refused, so that strtod reads it with
    // its exponent.
    if (p < end && *p != 0) return false;
    double m = static_cast<double>(n);
    if (decimals > 0) m /= kPowersOfTen[decimals];
    v = negative ? -m : m;
    return true;
}

bool AllBytes(const std::uint8_t* p, std::int32_t n, std::uint8_t b) {
    for (std::int32_t i = 0; i < n; ++i)
        if (p[i] != b) return false;
    return true;
}

} // namespace

TDbfCodec::TDbfCodec(const TDbfStructure& structure, const TCodePage& codePage, const std::string& fileName)
    : FStructure(structure), FCodePage(codePage), FFileName(fileName) {
    bool vfp = structure.Flavor == TDbfFlavor::VisualFoxPro;
    for (size_t i = 0; i < structure.Fields.size(); ++i) {
        const TDbfField& f = structure.Fields[i];
        // Skipped fields make the visible index differ from the position in the structure. FDescs
        // and FNative must therefore grow together, one entry each per visible field.
        if (f.Type == '0' || (vfp && (f.Flags & kFlagHidden))) continue;
        TEngineFieldDesc d;
        d.Name = f.Name;
        d.NativeType = f.Type;
        d.Width = f.Length;
        d.Decimals = f.Decimals;
        bool binary = (f.Flags & kFlagBinary) != 0;
        switch (f.Type) {
        case 'C':
            d.DataType = binary ? ftBytes : ftString;
            // The size is in bytes of UTF-8, which may be longer than the stored text: a 10-byte
            // field in a page with MaxCharBytes of 3 gets 30. Binary fields are not converted and
            // keep their length.
            d.Size = binary ? f.Length : f.Length * codePage.MaxCharBytes();
            break;
        case 'V':
            d.DataType = binary ? ftVarBytes : ftString;
            d.Size = binary ? f.Length : f.Length * codePage.MaxCharBytes();
            break;
        case 'Q': d.DataType = ftVarBytes; d.Size = f.Length; break;
        case 'N': case 'F': case 'O': d.DataType = ftFloat; break;
        case 'L': d.DataType = ftBoolean; break;
        case 'D': d.DataType = ftDate; break;
        case 'M': d.DataType = binary ? ftBlob : ftMemo; break;
        case 'G': d.DataType = ftDBaseOle; break;
        case 'P': d.DataType = ftGraphic; break;
        case 'W': d.DataType = ftBlob; break;
        // The same letter is an eight-byte double in Visual FoxPro and a memo block number in the
        // other flavors; DecodeField makes the same distinction.
        case 'B': d.DataType = vfp ? ftFloat : ftBlob; break;
        case 'I':
            d.DataType = (f.Flags & kFlagAutoInc) ? ftAutoInc : ftInteger;
            d.ReadOnly = d.DataType == ftAutoInc;
            break;
        case '+': d.DataType = ftAutoInc; d.ReadOnly = true; break;
        case '@': case 'T': d.DataType = ftDateTime; break;
        case 'Y': d.DataType = ftCurrency; break;
        // The field stays in the list so that later fields keep their index. It can only be paired
        // with an ftUnknown slot, which decoding skips.
        default: d.DataType = ftUnknown; break;
        }
        FDescs.push_back(d);
        FNative.push_back(static_cast<int>(i));
    }
}

// Goes by the described type rather than the native letter, so a Visual FoxPro B field is not a
// blob.
bool TDbfCodec::IsBlob(int field) const {
    switch (FDescs[static_cast<size_t>(field)].DataType) {
    case ftMemo: case ftBlob: case ftDBaseOle: case ftGraphic: return true;
    default: return false;
    }
}

// Fewer slots than fields are accepted, since slot i belongs to visible field i and the remaining
// fields are simply not read. More slots would index past FNative in Decode.
void TDbfCodec::CheckSlots(std::span<const TFieldSlot> slots) const {
    if (slots.size() > FDescs.size())
        DBIError(DBIERR_INVALIDPARAM, "Table '" + FFileName + "' has " + std::to_string(FDescs.size()) +
                                          " fields, not " + std::to_string(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i) CheckSlot(static_cast<int>(i), slots[i]);
}

void TDbfCodec::CheckSlot(int field, const TFieldSlot& s) const {
    const TEngineFieldDesc& d = FDescs[static_cast<size_t>(field)];
    // An ftUnknown slot means the caller does not want the field, so it fits every type.
    if (s.DataType == ftUnknown) return;
    if (s.DataType != d.DataType)
        DBIError(DBIERR_INVALIDPARAM, "Field " + d.Name + " of table '" + FFileName + "' is read as " +
                                          TypeInfo<TFieldType>()->EnumName(d.DataType) + ", not as " +
                                          TypeInfo<TFieldType>()->EnumName(s.DataType));
    if ((d.DataType == ftString || d.DataType == ftBytes || d.DataType == ftVarBytes) && s.Size < 1)
        DBIError(DBIERR_INVALIDPARAM, "Field " + d.Name + " of table '" + FFileName + "' needs a slot size");
}

// Tests one bit of the table's null flags column; bit 10 is bit 2 of its byte 1. DecodeField also
// uses it for the variable-length bits. A negative bit number or a table without that column gives
// false.
bool TDbfCodec::NullBit(const std::uint8_t* rec, int bit) const {
    if (bit < 0 || FStructure.NullFlagsField < 0) return false;
    const TDbfField& nf = FStructure.Fields[static_cast<size_t>(FStructure.NullFlagsField)];
    return (rec[nf.Offset + bit / 8] >> (bit % 8)) & 1;
}

// Expects slots that passed CheckSlots, as neither their count nor their types are checked again
// here.
void TDbfCodec::Decode(const std::uint8_t* rec, std::uint8_t* buffer, std::span<const TFieldSlot> slots) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        const TFieldSlot& s = slots[i];
        if (s.DataType == ftUnknown) continue;
        DecodeField(FStructure.Fields[static_cast<size_t>(FNative[i])], rec, buffer, s);
    }
}

// The steps point into the structure's field list, so that list must not change while the plan is
// in use. The slots are not checked here, unlike in StepFor.
std::vector<TDbfCodec::TDecodeStep> TDbfCodec::Plan(std::span<const TFieldSlot> slots) const {
    std::vector<TDecodeStep> plan;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].DataType != ftUnknown) plan.push_back(MakeStep(static_cast<int>(i), slots[i]));
    return plan;
}

namespace {
// The short ways of a plan's steps; false when the field needs DecodeField.
bool DecodeFast(const TDbfCodec::TDecodeStep& step, const std::uint8_t* rec, std::uint8_t* buffer) {
    const TFieldSlot& s = step.Slot;
    const std::uint8_t* p = rec + step.Field->Offset;
    switch (step.Kind) {
    case TDbfCodec::TDecodeStep::Text: {
        std::int32_t n = TrimmedLength(p, step.Field->Length);
        std::int32_t ascii = 0;
        while (n - ascii >= 8 && (Load64(p + ascii) & kEightHighBits) == 0) ascii += 8;
        while (ascii < n && p[ascii] < 0x80) ++ascii;
        // Text outside ASCII needs the code page, and text longer than the slot needs cutting.
        // Nothing has been written to the buffer yet, so DecodeField can start over.
        if (ascii != n || n > s.Size) return false;
        std::uint8_t* out = buffer + s.Offset;
        std::memcpy(out, p, static_cast<size_t>(n));
        // Clears the rest of the slot, so a short text does not keep the tail of the previous
        // record when the buffer is reused.
        std::memset(out + n, 0, static_cast<size_t>(s.DataSize - n));
        record::SetNull(buffer, s, n == 0);
        return true;
    }
    case TDbfCodec::TDecodeStep::Number: {
        double v;
        const std::int32_t length = step.Field->Length;
        // Tries the narrowest reader first: whole numbers, then right-aligned ones with a point,
        // then those padded behind. A blank or starred field fails all three, and DecodeField
        // decides whether it is null.
        if (!(step.Field->Decimals == 0 && ParseRightAligned(p, length, v)) && !ParseFromRight(p, length, v) &&
            !ParseDecimal(p, p + length, v))
            return false;
        record::Put<double>(buffer, s, v);
        record::SetNull(buffer, s, false);
        return true;
    }
    case TDbfCodec::TDecodeStep::Other: break;
    }
    return false;
}
} // namespace

TDbfCodec::TDecodeStep TDbfCodec::MakeStep(int field, const TFieldSlot& s) const {
    TDecodeStep step;
    step.Field = &FStructure.Fields[static_cast<size_t>(FNative[static_cast<size_t>(field)])];
    step.Slot = s;
    // Fields without null flags in the common types take the short way.
    if (step.Field->NullBit < 0 || FStructure.NullFlagsField < 0) {
        // DecodeFast does not look at null flags, hence the condition above. A binary C field is
        // described as ftBytes and stays Other, because trimming would drop bytes that are data.
        if (step.Field->Type == 'C' && s.DataType == ftString) step.Kind = TDecodeStep::Text;
        else if (step.Field->Type == 'N' || step.Field->Type == 'F') step.Kind = TDecodeStep::Number;
    }
    return step;
}

void TDbfCodec::Decode(const std::uint8_t* rec, std::uint8_t* buffer, const std::vector<TDecodeStep>& plan) const {
    for (const TDecodeStep& step : plan)
        if (!DecodeFast(step, rec, buffer)) DecodeField(*step.Field, rec, buffer, step.Slot);
}

TDbfCodec::TDecodeStep TDbfCodec::StepFor(int field, const TFieldSlot& slot) const {
    CheckSlot(field, slot);
    return MakeStep(field, slot);
}

void TDbfCodec::Decode(const std::uint8_t* rec, std::uint8_t* buffer, const TDecodeStep& step) const {
    if (!DecodeFast(step, rec, buffer)) DecodeField(*step.Field, rec, buffer, step.Slot);
}

void TDbfCodec::DecodeField(const TDbfField& f, const std::uint8_t* rec, std::uint8_t* buffer, const TFieldSlot& s) const {
    const std::uint8_t* p = rec + f.Offset;
    std::uint8_t* out = buffer + s.Offset;
    auto setNull = [&](bool null) { record::SetNull(buffer, s, null); };
    // The null flag wins over whatever bytes the field still holds.
    if (NullBit(rec, f.NullBit)) {
        std::memset(out, 0, static_cast<size_t>(s.DataSize));
        setNull(true);
        return;
    }
    switch (f.Type) {
    case 'C':
    case 'V': {
        std::int32_t n = f.Length;
        // A set length bit means the field is not full and its last byte holds the length used:
        // "abc" in a 10-byte field has 3 in byte 9. The minimum keeps a larger length within the
        // field.
        if (f.Type == 'V' && NullBit(rec, f.VarLengthBit)) n = std::min<std::int32_t>(p[f.Length - 1], f.Length - 1);
        if (s.DataType == ftBytes || s.DataType == ftVarBytes) {
            std::memset(out, 0, static_cast<size_t>(s.DataSize));
            std::int32_t copy = std::min(n, s.Size);
            if (s.DataType == ftVarBytes) {
                // The value is a two-byte length followed by the bytes, so the slot takes Size + 2
                // bytes.
                std::uint16_t len = static_cast<std::uint16_t>(copy);
                std::memcpy(out, &len, 2);
                std::memcpy(out + 2, p, static_cast<size_t>(copy));
            } else {
                std::memcpy(out, p, static_cast<size_t>(copy));
            }
            setNull(false);
            return;
        }
        // Only C is padded to its width; trailing blanks of a varchar are part of its value.
        if (f.Type == 'C') {
            while (n >= 8 && Load64(p + n - 8) == kEightBlanks) n -= 8;
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
        }
        std::int32_t ascii = 0;
        while (n - ascii >= 8 && (Load64(p + ascii) & kEightHighBits) == 0) ascii += 8;
        while (ascii < n && p[ascii] < 0x80) ++ascii;
        size_t copied;
        if (ascii == n) {  // the same bytes in every code page and in UTF-8
            copied = static_cast<size_t>(std::min(n, s.Size));
            std::memcpy(out, p, copied);
        } else {
            std::string text;
            FCodePage.Decode(reinterpret_cast<const char*>(p), static_cast<size_t>(n), text);
            // The converted text can be longer than the stored one, so the slot's limit applies to
            // the converted bytes and not to n.
            copied = utf8::CutAt(text, static_cast<size_t>(s.Size));
            std::memcpy(out, text.data(), copied);
        }
        std::memset(out + copied, 0, static_cast<size_t>(s.DataSize) - copied);
        // Empty text reads as null, for a varchar as well, whereas empty binary values do not.
        setNull(n == 0);
        return;
    }
    case 'Q': {
        std::int32_t n = NullBit(rec, f.VarLengthBit) ? std::min<std::int32_t>(p[f.Length - 1], f.Length - 1) : f.Length;
        std::memset(out, 0, static_cast<size_t>(s.DataSize));
        std::int32_t copy = std::min(n, s.Size);
        std::uint16_t len = static_cast<std::uint16_t>(copy);
        std::memcpy(out, &len, 2);
        std::memcpy(out + 2, p, static_cast<size_t>(copy));
        setNull(false);
        return;
    }
    case 'N':
    case 'F': {
        double v;
        if (ParseDecimal(p, p + f.Length, v)) {
            record::Put<double>(buffer, s, v);
            setNull(false);
            return;
        }
        char text[40];
        // Leaves room for the terminator strtod needs; longer fields are read by their first 39
        // bytes.
        std::int32_t n = std::min<std::int32_t>(f.Length, 39);
        std::memcpy(text, p, static_cast<size_t>(n));
        text[n] = 0;
        char* b = text;
        while (*b == ' ') ++b;
        char* end = nullptr;
        v = std::strtod(b, &end);
        // Null covers a blank field, one filled with '*', text strtod cannot start on, and results
        // such as infinity from 1e400.
        bool null = *b == 0 || *b == '*' || end == b || !std::isfinite(v);
        record::Put<double>(buffer, s, null ? 0.0 : v);
        setNull(null);
        return;
    }
    case 'L': {
        char c = static_cast<char>(*p);
        bool t = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        bool fls = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        *out = t ? 1 : 0;
        setNull(!t && !fls);
        return;
    }
    case 'D': {
        std::int32_t days = 0;
        bool ok = false;
        if (!AllBytes(p, 8, ' ') && !AllBytes(p, 8, '0')) {
            unsigned y = 0, m = 0, d = 0;
            bool digits = true;
            for (int k = 0; k < 8; ++k) digits = digits && p[k] >= '0' && p[k] <= '9';
            if (digits) {
                auto num = [&](int from, int len) {
                    unsigned v = 0;
                    for (int k = from; k < from + len; ++k) v = v * 10 + static_cast<unsigned>(p[k] - '0');
                    return v;
                };
                y = num(0, 4);
                m = num(4, 2);
                d = num(6, 2);
                TDateTime dt = 0;
                // Refuses impossible dates, so 20230230 becomes null. A valid one gives the day
                // count from 1899-12-30: 19000101 is day 2.
                ok = TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), dt);
                days = static_cast<std::int32_t>(dt);
            }
        }
        record::Put<std::int32_t>(buffer, s, ok ? days : 0);
        setNull(!ok);
        return;
    }
    case 'M': case 'G': case 'P': case 'W': case 'B':
        if (f.Type == 'B' && FStructure.Flavor == TDbfFlavor::VisualFoxPro) {
            double v;
            std::uint64_t bits = Get64(p);
            std::memcpy(&v, &bits, 8);
            record::Put<double>(buffer, s, v);
            setNull(false);
            return;
        } else {
            // Four-byte fields hold the block number in binary, other widths hold it as digits.
            // Block 0 means the record has no memo and reads as null.
            std::int64_t block = f.Length == 4 ? Get32(p) : ParseBlock(p, f.Length);
            record::Put<std::int64_t>(buffer, s, block);
            setNull(block == 0);
            return;
        }
    case 'I':
    case '+': {
        std::int32_t v;
        bool null = false;
        if (FStructure.Flavor == TDbfFlavor::DBase7) {
            // With the sign bit flipped, 80 00 00 05 is 5 and 7F FF FF FF is -1. Zero is stored as
            // 80 00 00 00, which leaves four zero bytes free to mean null.
            null = AllBytes(p, 4, 0);
            v = static_cast<std::int32_t>(Get32BE(p) ^ 0x80000000u);
        } else {
            v = static_cast<std::int32_t>(Get32(p));
        }
        record::Put<std::int32_t>(buffer, s, null ? 0 : v);
        setNull(null);
        return;
    }
    case 'O': {
        std::uint8_t b[8];
        std::memcpy(b, p, 8);
        bool null = AllBytes(b, 8, 0);
        // Undoes the sortable form: positive numbers have the sign bit set, negative ones have all
        // bits inverted. 1.0 is stored as BF F0 and zeros, -1.0 as 40 0F and FF bytes. The work is
        // done on a copy because the record is read-only.
        if (b[0] & 0x80) b[0] &= 0x7F;
        else
            for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(~x);
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = (bits << 8) | b[k];
        double v;
        std::memcpy(&v, &bits, 8);
        record::Put<double>(buffer, s, null ? 0.0 : v);
        setNull(null);
        return;
    }
    case 'T':
    case '@': {
        std::uint32_t day = Get32(p), ms = Get32(p + 4);
        bool null = day == 0;
        // Day 2451545 with 43200000 ms gives 36526 + 0.5, noon on 2000-01-01.
        double v = null ? 0.0 : (static_cast<double>(day) - kJulianOfDay0) + static_cast<double>(ms) / MSecsPerDay;
        record::Put<double>(buffer, s, v);
        setNull(null);
        return;
    }
    case 'Y': {
        auto raw = static_cast<std::int64_t>(Get64(p));
        record::Put<double>(buffer, s, static_cast<double>(raw) / 10000.0);
        setNull(false);
        return;
    }
    default:
        setNull(true);
        return;
    }
}

// Does not return, so the checks in EncodeField can carry on below a call without an else.
void TDbfCodec::Misfit(const TDbfField& f, const std::string& why) const {
    DBIError(DBIERR_MAXVALERR, "Field " + f.Name + " of table '" + FFileName + "': " + why);
}

void TDbfCodec::Blank(std::uint8_t* rec) const {
    std::memset(rec, ' ', FStructure.RecordLength);
    rec[0] = kRecordLive;
}

void TDbfCodec::Encode(const std::uint8_t* buffer, std::span<const TFieldSlot> slots, std::uint8_t* rec) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        const TFieldSlot& s = slots[i];
        // Blob fields are passed over before EncodeField would blank them, which keeps the block
        // number already in the record.
        if (s.DataType == ftUnknown || IsBlob(static_cast<int>(i))) continue;
        EncodeField(FStructure.Fields[static_cast<size_t>(FNative[i])], buffer, s, rec);
    }
}

void TDbfCodec::EncodeField(const TDbfField& f, const std::uint8_t* buffer, const TFieldSlot& s, std::uint8_t* rec) const {
    std::uint8_t* p = rec + f.Offset;
    bool null = record::IsNull(buffer, s);
    // Blanks come first, so a null is finished at once and shorter values are padded. If a value
    // is refused later, the field in `rec` has already lost its old bytes.
    std::memset(p, ' ', static_cast<size_t>(f.Length));
    if (null) return;
    switch (f.Type) {
    case 'C': {
        const char* text = record::Text(buffer, s);
        // The length is bounded by the slot, in case the text fills it without a terminator.
        std::string utf(text, strnlen(text, static_cast<size_t>(s.DataSize)));
        std::string bytes, bad;
        if (!FCodePage.Encode(utf, bytes, &bad))
            Misfit(f, "the character '" + bad + "' has no place in code page " + std::to_string(FCodePage.Number()));
        // Text longer than the field is cut to its width, whereas a number that is too long is
        // refused.
        size_t n = FCodePage.Number() == 0 ? utf8::CutAt(bytes, static_cast<size_t>(f.Length))
                                           : std::min(bytes.size(), static_cast<size_t>(f.Length));
        std::memcpy(p, bytes.data(), n);
        return;
    }
    case 'N':
    case 'F': {
        double v = record::Get<double>(buffer, s) + 0.0;  // no negative zero
        if (!std::isfinite(v)) Misfit(f, "the value is not a finite number");
        std::string text = std::fabs(v) < 1e21 ? FormatFixed(v, f.Decimals) : std::string(64, '*');
        int n = static_cast<int>(text.size());
        // The sign, the point and all decimals count towards the width: 1234.5 in N(6,2) becomes
        // "1234.50", seven characters, and is refused rather than shortened.
        if (n > f.Length) {
            char shown[64];
            std::snprintf(shown, sizeof shown, "%.*g", 17, v);
            Misfit(f, std::string("the value ") + shown + " does not fit N(" + std::to_string(f.Length) + "," +
                          std::to_string(f.Decimals) + ")");
        }
        // Right-aligned over the blanks: "12.50" in an 8-byte field follows three blanks, the form
        // ParseFromRight reads.
        std::memcpy(p + (f.Length - n), text.data(), static_cast<size_t>(n));
        return;
    }
    case 'L':
        *p = buffer[s.Offset] ? 'T' : 'F';
        return;
    case 'D': {
        std::int32_t days = record::Get<std::int32_t>(buffer, s);
        Word y = 0, m = 0, d = 0;
        DecodeDate(static_cast<TDateTime>(days), y, m, d);
        // Year 0 is how DecodeDate reports a day it cannot express.
        if (y == 0) Misfit(f, "the date is outside the years 1 to 9999");
        // Holds three Word values of up to five digits each and the terminator, although only
        // eight characters are copied.
        char text[16];
        std::snprintf(text, sizeof text, "%04u%02u%02u", unsigned(y), unsigned(m), unsigned(d));
        std::memcpy(p, text, 8);
        return;
    }
    default:
        DBIError(DBIERR_TABLEREADONLY, "Field " + f.Name + " of table '" + FFileName + "' has type '" +
                                           std::string(1, f.Type) + "', which this engine does not write");
    }
}

std::uint32_t TDbfCodec::BlobBlock(const std::uint8_t* rec, int field) const {
    const TDbfField& f = FStructure.Fields[static_cast<size_t>(FNative[static_cast<size_t>(field)])];
    const std::uint8_t* p = rec + f.Offset;
    // Reads the field as DecodeField does, so 0 again means no memo. The caller must pass a blob
    // field, since the type is not checked.
    return f.Length == 4 ? Get32(p) : static_cast<std::uint32_t>(ParseBlock(p, f.Length));
}

void TDbfCodec::SetBlobBlock(std::uint8_t* rec, int field, std::uint32_t block) const {
    const TDbfField& f = FStructure.Fields[static_cast<size_t>(FNative[static_cast<size_t>(field)])];
    std::uint8_t* p = rec + f.Offset;
    if (f.Length == 4) {
        Put32(p, block);
        return;
    }
    std::memset(p, ' ', static_cast<size_t>(f.Length));
    // In text form "no memo" is a field of blanks, which ParseBlock reads back as 0; the four-byte
    // form stores a binary 0 instead.
    if (block == 0) return;
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u", block);
    // Right-aligned, so block 12 in a 10-byte field follows eight blanks. The field must be at
    // least as wide as the number, which has up to ten digits.
    std::memcpy(p + (f.Length - n), text, static_cast<size_t>(n));
}

} // namespace vcl::dbase
