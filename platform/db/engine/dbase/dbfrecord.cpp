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

std::int32_t ParseBlock(const std::uint8_t* p, std::int32_t n) {
    std::uint64_t v = 0;
    bool digits = false;
    for (std::int32_t i = 0; i < n; ++i) {
        char c = static_cast<char>(p[i]);
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            digits = true;
            if (v > UINT32_MAX) return 0;
        } else if (c != ' ' && c != '\0') {
            return 0;
        }
    }
    return digits ? static_cast<std::int32_t>(std::min<std::uint64_t>(v, INT32_MAX)) : 0;
}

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
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        std::string out(buf, end);
        if (decimals > 0) out += '.' + std::string(static_cast<size_t>(decimals), '0');
        return out;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int intDigits = std::atoi(p + 1) + 1;  // value = 0.digits x 10^intDigits
    int keep = intDigits + decimals;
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
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    }
    std::string whole, fraction;
    for (int i = 0; i < intDigits; ++i) whole += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    for (int i = 0; i < decimals; ++i) {
        int at = intDigits + i;
        fraction += at >= 0 && at < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(at)] : '0';
    }
    size_t lead = whole.find_first_not_of('0');
    whole = lead == std::string::npos ? "0" : whole.substr(lead);
    bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero ? "-" : "") + whole;
    if (decimals > 0) out += "." + fraction;
    return out;
}

// Numbers written as whole numbers ("-42", "7.00"), with up to 15 digits: exact without
// strtod. False for anything else, which strtod reads.
bool ParseWhole(char* b, double& v, char*& end) {
    char* p = b;
    bool negative = *p == '-';
    if (negative) ++p;
    long long n = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) n = n * 10 + (*p - '0');
    if (digits == 0 || digits > 15) return false;
    if (*p == '.') {
        ++p;
        while (*p == '0') ++p;
    }
    char* stop = p;
    while (*p == ' ') ++p;
    if (*p != 0) return false;
    v = negative ? -static_cast<double>(n) : static_cast<double>(n);
    end = stop;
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
        case 'B': d.DataType = vfp ? ftFloat : ftBlob; break;
        case 'I':
            d.DataType = (f.Flags & kFlagAutoInc) ? ftAutoInc : ftInteger;
            d.ReadOnly = d.DataType == ftAutoInc;
            break;
        case '+': d.DataType = ftAutoInc; d.ReadOnly = true; break;
        case '@': case 'T': d.DataType = ftDateTime; break;
        case 'Y': d.DataType = ftCurrency; break;
        default: d.DataType = ftUnknown; break;
        }
        FDescs.push_back(d);
        FNative.push_back(static_cast<int>(i));
    }
}

bool TDbfCodec::IsBlob(int field) const {
    switch (FDescs[static_cast<size_t>(field)].DataType) {
    case ftMemo: case ftBlob: case ftDBaseOle: case ftGraphic: return true;
    default: return false;
    }
}

void TDbfCodec::CheckSlots(std::span<const TFieldSlot> slots) const {
    if (slots.size() > FDescs.size())
        DBIError(DBIERR_INVALIDPARAM, "Table '" + FFileName + "' has " + std::to_string(FDescs.size()) +
                                          " fields, not " + std::to_string(slots.size()));
    for (size_t i = 0; i < slots.size(); ++i) {
        const TFieldSlot& s = slots[i];
        const TEngineFieldDesc& d = FDescs[i];
        if (s.DataType == ftUnknown) continue;
        if (s.DataType != d.DataType)
            DBIError(DBIERR_INVALIDPARAM, "Field " + d.Name + " of table '" + FFileName + "' is read as " +
                                              TypeInfo<TFieldType>()->EnumName(d.DataType) + ", not as " +
                                              TypeInfo<TFieldType>()->EnumName(s.DataType));
        if ((d.DataType == ftString || d.DataType == ftBytes || d.DataType == ftVarBytes) && s.Size < 1)
            DBIError(DBIERR_INVALIDPARAM, "Field " + d.Name + " of table '" + FFileName + "' needs a slot size");
    }
}

bool TDbfCodec::NullBit(const std::uint8_t* rec, int bit) const {
    if (bit < 0 || FStructure.NullFlagsField < 0) return false;
    const TDbfField& nf = FStructure.Fields[static_cast<size_t>(FStructure.NullFlagsField)];
    return (rec[nf.Offset + bit / 8] >> (bit % 8)) & 1;
}

void TDbfCodec::Decode(const std::uint8_t* rec, std::uint8_t* buffer, std::span<const TFieldSlot> slots) const {
    for (size_t i = 0; i < slots.size(); ++i) {
        const TFieldSlot& s = slots[i];
        if (s.DataType == ftUnknown) continue;
        DecodeField(FStructure.Fields[static_cast<size_t>(FNative[i])], rec, buffer, s);
    }
}

void TDbfCodec::DecodeField(const TDbfField& f, const std::uint8_t* rec, std::uint8_t* buffer, const TFieldSlot& s) const {
    const std::uint8_t* p = rec + f.Offset;
    std::uint8_t* out = buffer + s.Offset;
    auto setNull = [&](bool null) { record::SetNull(buffer, s, null); };
    if (NullBit(rec, f.NullBit)) {
        std::memset(out, 0, static_cast<size_t>(s.DataSize));
        setNull(true);
        return;
    }
    switch (f.Type) {
    case 'C':
    case 'V': {
        std::int32_t n = f.Length;
        if (f.Type == 'V' && NullBit(rec, f.VarLengthBit)) n = std::min<std::int32_t>(p[f.Length - 1], f.Length - 1);
        if (s.DataType == ftBytes || s.DataType == ftVarBytes) {
            std::memset(out, 0, static_cast<size_t>(s.DataSize));
            std::int32_t copy = std::min(n, s.Size);
            if (s.DataType == ftVarBytes) {
                std::uint16_t len = static_cast<std::uint16_t>(copy);
                std::memcpy(out, &len, 2);
                std::memcpy(out + 2, p, static_cast<size_t>(copy));
            } else {
                std::memcpy(out, p, static_cast<size_t>(copy));
            }
            setNull(false);
            return;
        }
        if (f.Type == 'C')
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
        std::memset(out, 0, static_cast<size_t>(s.DataSize));
        std::int32_t ascii = 0;
        while (ascii < n && p[ascii] < 0x80) ++ascii;
        if (ascii == n) {  // the same bytes in every code page and in UTF-8
            std::memcpy(out, p, static_cast<size_t>(std::min(n, s.Size)));
        } else {
            std::string text;
            FCodePage.Decode(reinterpret_cast<const char*>(p), static_cast<size_t>(n), text);
            std::memcpy(out, text.data(), utf8::CutAt(text, static_cast<size_t>(s.Size)));
        }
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
        char text[40];
        std::int32_t n = std::min<std::int32_t>(f.Length, 39);
        std::memcpy(text, p, static_cast<size_t>(n));
        text[n] = 0;
        char* b = text;
        while (*b == ' ') ++b;
        char* end = nullptr;
        double v;
        if (!ParseWhole(b, v, end)) v = std::strtod(b, &end);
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
        if (s.DataType == ftUnknown || IsBlob(static_cast<int>(i))) continue;
        EncodeField(FStructure.Fields[static_cast<size_t>(FNative[i])], buffer, s, rec);
    }
}

void TDbfCodec::EncodeField(const TDbfField& f, const std::uint8_t* buffer, const TFieldSlot& s, std::uint8_t* rec) const {
    std::uint8_t* p = rec + f.Offset;
    bool null = record::IsNull(buffer, s);
    std::memset(p, ' ', static_cast<size_t>(f.Length));
    if (null) return;
    switch (f.Type) {
    case 'C': {
        const char* text = record::Text(buffer, s);
        std::string utf(text, strnlen(text, static_cast<size_t>(s.DataSize)));
        std::string bytes, bad;
        if (!FCodePage.Encode(utf, bytes, &bad))
            Misfit(f, "the character '" + bad + "' has no place in code page " + std::to_string(FCodePage.Number()));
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
        if (n > f.Length) {
            char shown[64];
            std::snprintf(shown, sizeof shown, "%.*g", 17, v);
            Misfit(f, std::string("the value ") + shown + " does not fit N(" + std::to_string(f.Length) + "," +
                          std::to_string(f.Decimals) + ")");
        }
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
        if (y == 0) Misfit(f, "the date is outside the years 1 to 9999");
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
    if (block == 0) return;
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u", block);
    std::memcpy(p + (f.Length - n), text, static_cast<size_t>(n));
}

} // namespace vcl::dbase
