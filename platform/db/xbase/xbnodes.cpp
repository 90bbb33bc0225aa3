/*
 * Evaluates compiled xBase expressions: a node computes its value from the record in the context
 * by asking its child nodes for theirs. It answers through the method that matches its Type, and
 * the base versions throw, so code that accepts several types must look at Type first, as Compare
 * and EMPTY do. The free helpers carry the dialect's rules for text, numbers and dates. Failures
 * leave as RuntimeFault, which the expression wrapper reports as a database error.
 */
#include "db/xbase/xbnodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/datetime.h"

namespace vcl::xbase {

namespace {

// SPACE and REPLICATE build at most this many characters; more is a run-time fault
// rather than an allocation the caller did not ask for.
constexpr std::int32_t kMaxBuiltText = 65535;

// Reached when a node is asked for a type it does not produce, which means the tree was built or
// called wrongly, not that the record is bad.
[[noreturn]] void WrongType() { throw RuntimeFault{"internal type error"}; }

// UTF-8 bytes after the first of a character have the top bits 10, so counting the other bytes
// counts characters.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of character `n` (0-based), or s.size() past the end.
size_t ByteOfChar(const std::string& s, std::int32_t n) {
    // For "aéb" and n = 2 the steps end at bytes 1 and 3, since é takes two bytes, and the result
    // is 3.
    size_t i = 0;
    for (; i < s.size() && n > 0; --n) {
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
    }
    return i;
}

void RTrim(std::string& s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    s.resize(n);
}

void LTrim(std::string& s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.erase(0, n);
}

// `start` is 0-based, and a count past the end takes what is left. "héllo" from 1 for 2 leaves
// "éllo", whose first two characters take 3 bytes: "él".
std::string SubChars(const std::string& s, std::int32_t start, std::int32_t count) {
    if (count <= 0) return {};
    size_t from = ByteOfChar(s, start);
    if (from >= s.size()) return {};
    std::string rest = s.substr(from);
    return rest.substr(0, ByteOfChar(rest, count));
}

// Character counts from a numeric argument: truncated, clamped at 0.
std::int32_t Count(double v) {
    // Written as a negated test so that NaN also becomes 0.
    if (!(v > 0)) return 0;
    // One above the limit marks "too many", which lets SPACE refuse it, and keeps values too big
    // for an int32 away from the cast.
    if (v > kMaxBuiltText) return kMaxBuiltText + 1;
    return static_cast<std::int32_t>(v);
}

// A length outside 1 to 255 becomes 10. STR(3.14159, 6, 2) gives "3.14" with two blanks in front.
std::string StrOf(double value, double lenArg, double decArg) {
    std::int32_t len = Count(lenArg);
    if (len < 1 || len > 255) len = 10;
    std::int32_t dec = Count(decArg);
    if (dec > 18) dec = 18;
    // Leaves room for a digit and the point: with length 4 and 3 decimals only 2 are kept, so 1.5
    // prints as "1.50".
    if (dec > 0 && dec > len - 2) dec = len > 2 ? len - 2 : 0;
    char buf[512];
    // The largest double has 309 integer digits; with sign, point and 18 decimals it still fits
    // the buffer.
    int n = std::isfinite(value) ? std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(len), static_cast<int>(dec), value) : -1;
    // A value that does not fit fills the field with asterisks, so STR(12345, 3) is "***";
    // infinities and NaN do the same.
    if (n < 0 || n > len) return std::string(static_cast<size_t>(len), '*');
    return buf;
}

// Reads only the leading sign, digits and decimals and ignores the rest: "12.5abc" gives 12.5, and
// "1e5" gives 1 because exponents are not taken. Text without a number gives 0.
double ValOf(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    std::string number = s.substr(start, i - start);
    if (number.empty() || number == "-" || number == "+" || number == ".") return 0;
    return std::strtod(number.c_str(), nullptr);
}

// 'M', 'D' or 'Y' in the order ShortDateFormat gives them, and the year's digits.
struct DateShape {
    char Order[3] = {'M', 'D', 'Y'};
    int YearDigits = 4;
};

// Each letter counts at its first appearance, so "dd/mm/yyyy" yields D, M, Y.
DateShape ShortDateShape() {
    const std::string& f = FormatSettings().ShortDateFormat;
    DateShape shape;
    int n = 0;
    int ys = 0;
    for (char ch : f) {
        char u = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        if (u == 'Y') ++ys;
        if (u != 'M' && u != 'D' && u != 'Y') continue;
        const char* taken = shape.Order;
        if (std::find(taken, taken + n, u) == taken + n && n < 3) shape.Order[n++] = u;
    }
    // A format that lacks one of the three letters falls back to month, day, year. The year's
    // digits are set afterwards because this assignment resets them.
    if (n != 3) shape = DateShape{};
    shape.YearDigits = (ys == 1 || ys == 2) ? 2 : 4;
    return shape;
}

std::string DtocOf(std::int32_t date) {
    DateShape shape = ShortDateShape();
    char sep = FormatSettings().DateSeparator;
    Word y = 0, m = 0, d = 0;
    if (date != XBaseBlankDate) DecodeDate(static_cast<TDateTime>(date), y, m, d);
    // A blank date still runs through the formatting below, so each part becomes as many blanks as
    // it would have digits and the separators stay: two, two and four blanks around the slashes
    // for MM/DD/YYYY.
    bool blank = date == XBaseBlankDate || y == 0;
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (i) out += sep;
        char buf[8];
        switch (shape.Order[i]) {
        case 'M': std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(m)); break;
        case 'D': std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(d)); break;
        default:
            if (shape.YearDigits == 2) std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(y % 100));
            else std::snprintf(buf, sizeof buf, "%04u", static_cast<unsigned>(y));
        }
        out += blank ? std::string(std::strlen(buf), ' ') : std::string(buf);
    }
    return out;
}

void DateParts(std::int32_t date, Word& y, Word& m, Word& d) {
    y = m = d = 0;
    if (date != XBaseBlankDate) DecodeDate(static_cast<TDateTime>(date), y, m, d);
}

bool IsBlankText(const std::string& s) {
    for (char ch : s)
        if (ch != ' ') return false;
    return true;
}

// Strings ordered as if the shorter were padded with blanks.
int ComparePadded(const std::string& a, const std::string& b) {
    // "AB" equals "AB  " but sorts before "AB!", as a blank is below "!". Bytes are compared
    // unsigned, so non-ASCII characters come after ASCII ones.
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// xBase `=`: with EXACT off the left side only has to start with the right side.
bool TextEquals(const std::string& a, const std::string& b, bool exact) {
    if (exact) return ComparePadded(a, b) == 0;
    // Only the right side's length is walked, and a left side that ends early reads as blanks:
    // "ABC" = "AB" and "AB" = "AB  " hold, "AB" = "ABC" does not.
    for (size_t i = 0; i < b.size(); ++i) {
        char x = i < a.size() ? a[i] : ' ';
        if (x != b[i]) return false;
    }
    return true;
}

template <typename T>
bool Order(CmpOp op, T a, T b) {
    switch (op) {
    case CmpOp::Eq: case CmpOp::ExactEq: return a == b;
    case CmpOp::Ne: return a != b;
    case CmpOp::Lt: return a < b;
    case CmpOp::Le: return a <= b;
    case CmpOp::Gt: return a > b;
    case CmpOp::Ge: return a >= b;
    case CmpOp::Contains: break;
    }
    return false;
}

// A blank date stays blank whatever is added, and fractions of a day are dropped toward zero. The
// sum is made in double so that a huge count meets the range test instead of overflowing an
// integer.
std::int32_t AddDays(std::int32_t date, double days) {
    if (date == XBaseBlankDate) return date;
    double r = static_cast<double>(date) + std::trunc(days);
    if (r < MinDateTime || r > MaxDateTime) throw RuntimeFault{"the date is out of range"};
    return static_cast<std::int32_t>(r);
}

} // namespace

// ---- base ----
void Node::Text(const TXBaseContext&, std::string&) const { WrongType(); }
double Node::Number(const TXBaseContext&) const { WrongType(); }
std::int32_t Node::Date(const TXBaseContext&) const { WrongType(); }
bool Node::Logical(const TXBaseContext&) const { WrongType(); }

// The base is built before Value exists, so the width starts at 0 and is counted once the text has
// been moved in.
ConstText::ConstText(std::string v, int pos) : Node(xtCharacter, 0, pos), Value(std::move(v)) {
    Width = CharCount(Value);
}

// ---- helpers ----
std::int32_t CharCount(const std::string& s) {
    std::int32_t n = 0;
    for (unsigned char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Pads or cuts by characters, so a cut never splits a multi-byte character.
void FitWidth(std::string& s, std::int32_t width) {
    std::int32_t n = CharCount(s);
    if (n < width) s.append(static_cast<size_t>(width - n), ' ');
    else if (n > width) s.resize(ByteOfChar(s, width));
}

// Year first with fixed widths makes text order equal date order: 2 May 2020 is "20200502". A
// blank date gives eight blanks, which sort before any digits.
std::string DateToDtos(std::int32_t date) {
    Word y, m, d;
    DateParts(date, y, m, d);
    if (y == 0) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", static_cast<unsigned>(y), static_cast<unsigned>(m),
                  static_cast<unsigned>(d));
    return buf;
}

std::int32_t CtodValue(const std::string& text) {
    // Text without digits, such as the blanks and separators DTOC writes for a blank date, is a
    // blank date and needs no parsing. Text that fails to parse also gives a blank date, not an
    // error.
    bool digits = false;
    for (char ch : text) digits = digits || (ch >= '0' && ch <= '9');
    if (!digits) return XBaseBlankDate;
    TDateTime value = 0;
    if (!TryStrToDate(text, value)) return XBaseBlankDate;
    return static_cast<std::int32_t>(std::floor(value));
}

// Replaces a subtree by its constant value, keeping the position. The context has a null record,
// so the subtree must not read a field, and RECNO() or DELETED() would be frozen at their
// defaults. A fault such as a division by zero is thrown from here to the caller.
NodePtr Fold(NodePtr node) {
    TXBaseContext none;
    int pos = node->Pos;
    switch (node->Type) {
    case xtCharacter: {
        std::string s;
        node->Text(none, s);
        auto folded = std::make_unique<ConstText>(std::move(s), pos);
        return folded;
    }
    case xtNumeric: return std::make_unique<ConstNumber>(node->Number(none), pos);
    case xtDate: return std::make_unique<ConstDate>(node->Date(none), pos);
    case xtLogical: return std::make_unique<ConstLogical>(node->Logical(none), pos);
    }
    return node;
}

// ---- fields ----
FieldRef::FieldRef(TXBaseType type, const TXBaseField& field, int pos)
    : Node(type, field.Width > 0 ? field.Width : field.Slot.Size, pos), Slot(field.Slot) {}

// Text ends at the first zero byte or after DataSize bytes, then is fitted to Width. "SMITH" in a
// field of width 10 gets five blanks, so `==` against 'SMITH' holds only after TRIM; a null gives
// all blanks.
void FieldRef::Text(const TXBaseContext& c, std::string& out) const {
    if (record::IsNull(c.Record, Slot)) out.clear();
    else out.assign(record::Text(c.Record, Slot), strnlen(record::Text(c.Record, Slot), static_cast<size_t>(Slot.DataSize)));
    FitWidth(out, Width);
}

double FieldRef::Number(const TXBaseContext& c) const {
    if (record::IsNull(c.Record, Slot)) return 0;
    switch (Slot.DataType) {
    case ftSmallint: return record::Get<std::int16_t>(c.Record, Slot);
    case ftWord: return record::Get<std::uint16_t>(c.Record, Slot);
    case ftInteger: case ftAutoInc: return record::Get<std::int32_t>(c.Record, Slot);
    case ftLargeint: return static_cast<double>(record::Get<std::int64_t>(c.Record, Slot));
    // Stored as an integer scaled by 10000: 123456 reads as 12.3456.
    case ftBCD: return static_cast<double>(record::Get<std::int64_t>(c.Record, Slot)) / 10000.0;
    default: return record::Get<double>(c.Record, Slot);
    }
}

std::int32_t FieldRef::Date(const TXBaseContext& c) const {
    if (record::IsNull(c.Record, Slot)) return XBaseBlankDate;
    if (Slot.DataType == ftDateTime) {
        double v = record::Get<double>(c.Record, Slot);
        // The negated range test also catches NaN, and such values read as a blank date. The time
        // of day is dropped below.
        if (!(v >= MinDateTime && v <= MaxDateTime)) return XBaseBlankDate;
        return static_cast<std::int32_t>(std::floor(v));
    }
    return record::Get<std::int32_t>(c.Record, Slot);
}

bool FieldRef::Logical(const TXBaseContext& c) const {
    return !record::IsNull(c.Record, Slot) && c.Record[Slot.Offset] != 0;
}

// ---- operators ----
void Binary::Text(const TXBaseContext& c, std::string& out) const {
    A->Text(c, out);
    std::string b;
    B->Text(c, b);
    // Trailing blanks of the left side move to the end, so the length is the same as with +: "AB
    // " - "CD" is "ABCD  ".
    if (Op == BinOp::Sub) {
        size_t n = out.size();
        while (n > 0 && out[n - 1] == ' ') --n;
        size_t blanks = out.size() - n;
        out.resize(n);
        out += b;
        out.append(blanks, ' ');
    } else {
        out += b;
    }
}

double Binary::Number(const TXBaseContext& c) const {
    if (A->Type == xtDate) {  // date - date
        std::int32_t a = A->Date(c), b = B->Date(c);
        // A blank date has no day number to subtract; its INT32_MIN marker would give a huge
        // difference, so the result is 0.
        if (a == XBaseBlankDate || b == XBaseBlankDate) return 0;
        return static_cast<double>(a) - static_cast<double>(b);
    }
    double a = A->Number(c), b = B->Number(c);
    switch (Op) {
    case BinOp::Add: return a + b;
    case BinOp::Sub: return a - b;
    case BinOp::Mul: return a * b;
    case BinOp::Div:
        if (b == 0) throw RuntimeFault{"division by zero"};
        return a / b;
    case BinOp::Mod: {
        if (b == 0) throw RuntimeFault{"division by zero"};
        double r = std::fmod(a, b);
        // fmod takes the sign of the dividend: for -7 % 3 it gives -1, which differs in sign from
        // 3, so 3 is added and the result is 2. Likewise 7 % -3 goes from 1 to -2.
        if (r != 0 && ((r < 0) != (b < 0))) r += b;  // the sign of the divisor, as xBase MOD
        return r;
    }
    case BinOp::Pow: return std::pow(a, b);
    default: WrongType();
    }
}

std::int32_t Binary::Date(const TXBaseContext& c) const {
    // Either operand may be the date, and the left one's type tells which. Subtraction is adding
    // the negated count.
    if (A->Type == xtDate) {
        double n = B->Number(c);
        return AddDays(A->Date(c), Op == BinOp::Sub ? -n : n);
    }
    return AddDays(B->Date(c), A->Number(c));  // number + date
}

bool Binary::Logical(const TXBaseContext& c) const {
    // The right side runs only when the left does not settle the result, so `Qty <> 0 .AND. 10 /
    // Qty > 2` cannot divide by zero.
    if (Op == BinOp::And) return A->Logical(c) && B->Logical(c);
    return A->Logical(c) || B->Logical(c);
}

// The left side's type picks the comparison for both, so B must have the same type; otherwise its
// base method throws.
bool Compare::Logical(const TXBaseContext& c) const {
    switch (A->Type) {
    case xtCharacter: {
        std::string a, b;
        A->Text(c, a);
        B->Text(c, b);
        switch (Op) {
        case CmpOp::Eq: return TextEquals(a, b, Exact);
        case CmpOp::Ne: return !TextEquals(a, b, Exact);
        case CmpOp::ExactEq: return a == b;
        // The left side is searched for in the right one, blanks included, so a padded field on
        // the left needs TRIM to match inside a text. An empty left side is found everywhere.
        case CmpOp::Contains: return b.find(a) != std::string::npos;
        // The three-way result is compared with 0, so `<` asks whether it is negative.
        default: return Order(Op, ComparePadded(a, b), 0);
        }
    }
    case xtNumeric: return Order(Op, A->Number(c), B->Number(c));
    // The blank date is the smallest int32, so it sorts before real dates and equals another
    // blank.
    case xtDate: return Order(Op, A->Date(c), B->Date(c));
    case xtLogical: return Order(Op, A->Logical(c), B->Logical(c));
    }
    return false;
}

// ---- functions ----
void Call::Text(const TXBaseContext& c, std::string& out) const {
    // Supplies omitted arguments: STR(x) works as STR(x, 10, 0).
    auto num = [&](size_t i, double fallback) { return i < Args.size() ? Args[i]->Number(c) : fallback; };
    switch (F) {
    case Fn::Upper:
    case Fn::Lower:
        Args[0]->Text(c, out);
        for (char& ch : out) {
            // Only ASCII letters change; the bytes of other UTF-8 characters lie outside these
            // ranges, so the text keeps its length and stays valid.
            if (F == Fn::Upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
            if (F == Fn::Lower && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        }
        return;
    case Fn::Trim: Args[0]->Text(c, out); RTrim(out); return;
    case Fn::LTrim: Args[0]->Text(c, out); LTrim(out); return;
    case Fn::AllTrim: Args[0]->Text(c, out); RTrim(out); LTrim(out); return;
    case Fn::Str: out = StrOf(Args[0]->Number(c), num(1, 10), num(2, 0)); return;
    case Fn::Dtos: out = DateToDtos(Args[0]->Date(c)); return;
    case Fn::Dtoc: out = DtocOf(Args[0]->Date(c)); return;
    case Fn::Substr: {
        std::string s;
        Args[0]->Text(c, s);
        double start = Args[1]->Number(c);
        // Positions are 1-based in the language and 0-based in SubChars: SUBSTR('ABCDEF', 3, 2)
        // starts at 2 and gives "CD". A start below 1 counts as 1, and without a count the full
        // length is passed, which reaches the end from any start.
        std::int32_t from = start >= 1 ? Count(start) - 1 : 0;
        std::int32_t count = Args.size() > 2 ? Count(Args[2]->Number(c)) : CharCount(s);
        out = SubChars(s, from, count);
        return;
    }
    case Fn::Left: {
        std::string s;
        Args[0]->Text(c, s);
        out = SubChars(s, 0, Count(Args[1]->Number(c)));
        return;
    }
    case Fn::Right: {
        std::string s;
        Args[0]->Text(c, s);
        std::int32_t n = Count(Args[1]->Number(c)), len = CharCount(s);
        // For 'HELLO' and 2 the start is 5 - 2 = 3, giving "LO"; the first branch keeps the start
        // from going negative.
        out = n >= len ? s : SubChars(s, len - n, n);
        return;
    }
    // Only the chosen branch is evaluated, here and in the other typed methods, so a fault in the
    // other one does not occur.
    case Fn::Iif:
        (Args[0]->Logical(c) ? Args[1] : Args[2])->Text(c, out);
        return;
    case Fn::Space: {
        std::int32_t n = Count(Args[0]->Number(c));
        if (n > kMaxBuiltText) throw RuntimeFault{"SPACE() would build more than 65535 characters"};
        out.assign(static_cast<size_t>(n), ' ');
        return;
    }
    case Fn::Replicate: {
        std::string s;
        Args[0]->Text(c, s);
        std::int32_t n = Count(Args[1]->Number(c));
        // Multiplied in 64 bits because a large count times a long text can exceed an int32.
        // REPLICATE('AB', 40000) would need 80000 characters and fails before anything is built.
        if (static_cast<Int64>(n) * CharCount(s) > kMaxBuiltText)
            throw RuntimeFault{"REPLICATE() would build more than 65535 characters"};
        out.clear();
        for (std::int32_t i = 0; i < n; ++i) out += s;
        return;
    }
    case Fn::Max:
    case Fn::Min: {
        std::string b;
        Args[0]->Text(c, out);
        Args[1]->Text(c, b);
        int cmp = ComparePadded(out, b);
        // On a tie the first argument stays, with its own trailing blanks.
        if ((F == Fn::Max && cmp < 0) || (F == Fn::Min && cmp > 0)) out = std::move(b);
        return;
    }
    default: WrongType();
    }
}

double Call::Number(const TXBaseContext& c) const {
    switch (F) {
    case Fn::Val: {
        std::string s;
        Args[0]->Text(c, s);
        return ValOf(s);
    }
    case Fn::Len: {
        std::string s;
        Args[0]->Text(c, s);
        return CharCount(s);
    }
    case Fn::At: {
        std::string needle, hay;
        Args[0]->Text(c, needle);
        Args[1]->Text(c, hay);
        // An empty needle gives 0, unlike `$`, which finds it. The byte offset is turned into a
        // 1-based character position: 'l' in 'héllo' is at byte 3, after two characters, so the
        // result is 3.
        size_t at = needle.empty() ? std::string::npos : hay.find(needle);
        return at == std::string::npos ? 0 : CharCount(hay.substr(0, at)) + 1;
    }
    case Fn::Year: case Fn::Month: case Fn::Day: {
        Word y, m, d;
        // A blank date leaves all three parts at 0.
        DateParts(Args[0]->Date(c), y, m, d);
        return F == Fn::Year ? y : F == Fn::Month ? m : d;
    }
    case Fn::RecNo: return c.RecNo;
    case Fn::Abs: return std::fabs(Args[0]->Number(c));
    case Fn::Int: return std::trunc(Args[0]->Number(c));
    case Fn::Round: {
        double v = Args[0]->Number(c);
        double places = std::trunc(Args[1]->Number(c));
        if (places > 15) places = 15;
        if (places < -15) places = -15;
        double scale = std::pow(10.0, places);
        // Halves round away from zero. Negative places round left of the point: ROUND(1234.5, -2)
        // scales by 0.01 to 12.345, rounds to 12 and gives 1200.
        return std::round(v * scale) / scale;
    }
    case Fn::Max: return std::max(Args[0]->Number(c), Args[1]->Number(c));
    case Fn::Min: return std::min(Args[0]->Number(c), Args[1]->Number(c));
    case Fn::Iif: return (Args[0]->Logical(c) ? Args[1] : Args[2])->Number(c);
    default: WrongType();
    }
}

std::int32_t Call::Date(const TXBaseContext& c) const {
    switch (F) {
    case Fn::Ctod: {
        std::string s;
        Args[0]->Text(c, s);
        return CtodValue(s);
    }
    case Fn::Today: return static_cast<std::int32_t>(std::floor(vcl::Date()));
    case Fn::Iif: return (Args[0]->Logical(c) ? Args[1] : Args[2])->Date(c);
    // No check for blanks is needed: the blank date is the smallest int32, so a real date wins.
    case Fn::Max: return std::max(Args[0]->Date(c), Args[1]->Date(c));
    case Fn::Min: {
        // A blank date is no candidate for the smaller one.
        std::int32_t a = Args[0]->Date(c), b = Args[1]->Date(c);
        if (a == XBaseBlankDate) return b;
        if (b == XBaseBlankDate) return a;
        return std::min(a, b);
    }
    default: WrongType();
    }
}

bool Call::Logical(const TXBaseContext& c) const {
    switch (F) {
    case Fn::Empty:
        // Blank or zero-length text, 0, a blank date and .F. count as empty. Null fields read as
        // exactly these values, so they are empty too.
        switch (Args[0]->Type) {
        case xtCharacter: {
            std::string s;
            Args[0]->Text(c, s);
            return IsBlankText(s);
        }
        case xtNumeric: return Args[0]->Number(c) == 0;
        case xtDate: return Args[0]->Date(c) == XBaseBlankDate;
        case xtLogical: return !Args[0]->Logical(c);
        }
        return false;
    case Fn::Deleted: return c.Deleted;
    case Fn::Iif: return (Args[0]->Logical(c) ? Args[1] : Args[2])->Logical(c);
    default: WrongType();
    }
}

} // namespace vcl::xbase
