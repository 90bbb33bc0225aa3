/*
 * Turns form description text into tokens, decoding strings, character codes and numbers on the
 * way. Peek lexes one token ahead into FNext and Take hands it over; FPos marks how far the text
 * has been scanned, while FConsumed moves when something is really taken. Lex skips blanks, then
 * picks the token kind by its first character. TakeBinary and TakeLineEnd work on the raw text at
 * FPos instead of on tokens, so they depend on nothing having been peeked. Errors are thrown as
 * EFormError with a line number.
 */
#include <charconv>

#include "rtl/filer_parser.h"

namespace vcl::detail {

namespace {
// The character tests compare ASCII ranges directly, so the locale has no influence and bytes
// above 127 cannot be part of an identifier.
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The caller must have checked IsHexDigit or IsDigit first: whatever is not a digit or a to f is
// computed as if it were an upper-case letter.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// How a character that cannot start a token is named in a message.
std::string CharName(char c) {
    auto byte = static_cast<unsigned char>(c);
    // Blanks, control characters and non-ASCII bytes are shown by number, so a byte of E9 hex
    // appears as #233. The unsigned cast keeps such a byte from turning negative where char is
    // signed.
    if (byte > 32 && byte < 127) return std::string("'") + c + "'";
    return "#" + std::to_string(byte);
}

constexpr std::size_t MaxShownSource = 40;
std::string Shorten(const std::string& s) {
    return s.size() <= MaxShownSource ? s : s.substr(0, MaxShownSource) + "...";
}
constexpr std::uint32_t MaxCodePoint = 0x10FFFF;
} // namespace

bool SameIdent(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, by the distance of 32 between 'a' and 'A'; other bytes
        // have to match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool TFormToken::IsWord(std::string_view word) const { return Kind == TFormTokenKind::Ident && SameIdent(Text, word); }

// The code point is cut into groups of six bits, with the lead byte telling the length: E9 hex
// becomes C3 A9, and 1F600 hex becomes F0 9F 98 80. There is no range check here; LexString
// rejects codes above MaxCodePoint and unpaired surrogates before calling.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

TFormLexer::TFormLexer(std::string text) : FText(std::move(text)) {
    // A UTF-8 byte order mark is stepped over. FConsumed moves along with FPos, so Consumed()
    // counts the three bytes even before a token is taken.
    if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = FConsumed = 3;
}

void TFormLexer::Fail(int line, const std::string& message) const {
    throw EFormError(line, message);
}

std::string TFormLexer::Describe(const TFormToken& token) {
    switch (token.Kind) {
    case TFormTokenKind::EndOfFile:
        return "end of file";
    case TFormTokenKind::String:
        // A string's source already has its own quotes or # codes, so no further quotes are put
        // around it.
        return Shorten(token.Source);
    default:
        return "'" + Shorten(token.Source) + "'";
    }
}

// The returned reference points into FNext and is good until the next Take or TakeBinary, which
// empty it. Repeated calls give the same token without scanning again.
const TFormToken& TFormLexer::Peek() {
    if (!FNext) FNext = Lex();
    return *FNext;
}

TFormToken TFormLexer::Take() {
    Peek();
    TFormToken t = std::move(*FNext);
    FNext.reset();
    // Lexing left FPos just past this token, and nothing can have been scanned since, because
    // FNext holds a single token.
    FConsumed = FPos;
    return t;
}

void TFormLexer::SkipBlanks() {
    while (FPos < FText.size()) {
        char c = FText[FPos];
        if (c == '\n') {
            ++FLine;
        } else if (c == '\r') {
            // In a CR LF pair the LF does the counting; a CR counts as a line break when no LF
            // follows it.
            if (FPos + 1 >= FText.size() || FText[FPos + 1] != '\n') ++FLine;
        } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
            return;
        }
        ++FPos;
    }
}

TFormToken TFormLexer::Lex() {
    SkipBlanks();
    TFormToken t;
    // Read after the blanks are skipped, so the token gets the line it starts on.
    t.Line = FLine;
    // A default token has the kind EndOfFile, and peeking again after it is taken gives the same
    // result.
    if (FPos >= FText.size()) return t;
    const std::size_t start = FPos;
    char c = FText[FPos];
    if (IsIdentStart(c)) {
        while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
        t.Kind = TFormTokenKind::Ident;
        t.Text = t.Source = FText.substr(start, FPos - start);
    } else if (c == '\'' || c == '#') {
        LexString(t);
    } else if (IsDigit(c) || c == '$' ||
               (c == '-' && FPos + 1 < FText.size() && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
        LexNumber(t);
    } else if (std::string_view("=:.,[]()<>{}+-").find(c) != std::string_view::npos) {
        ++FPos;
        t.Kind = TFormTokenKind::Symbol;
        t.Symbol = c;
        t.Source = std::string(1, c);
    } else {
        Fail(FLine, "invalid character " + CharName(c));
    }
    return t;
}

// Works through quoted pieces and # codes in one loop, adding decoded bytes to t.Text until
// neither follows. For example 'a''b'#33 gives the text a'b! while t.Source keeps the literal as
// written.
void TFormLexer::LexString(TFormToken& t) {
    t.Kind = TFormTokenKind::String;
    const std::size_t start = FPos;
    std::size_t sourceEnd = FPos;
    std::uint32_t pendingHigh = 0;  // a UTF-16 high surrogate waiting for its low half
    // Called before anything other than a low surrogate is accepted, so a high half left alone is
    // an error instead of becoming invalid UTF-8. The two halves must therefore stand next to each
    // other, not be joined with +.
    auto flushHigh = [&] {
        if (pendingHigh) Fail(FLine, "invalid character code #" + std::to_string(pendingHigh));
    };
    for (;;) {
        char c = FPos < FText.size() ? FText[FPos] : '\0';
        if (FPos < FText.size() && c == '\'') {
            flushHigh();
            ++FPos;
            for (;;) {
                // A quoted piece must close on its own line. The error names the line where the
                // whole literal began, which may be earlier when pieces are joined with +.
                if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') Fail(t.Line, "unterminated string");
                char q = FText[FPos];
                if (q == '\'') {
                    // A doubled quote stands for one quote character and does not end the piece.
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        t.Text += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                t.Text += q;
                ++FPos;
            }
        } else if (FPos < FText.size() && c == '#') {
            ++FPos;
            const std::size_t digitsStart = FPos;
            std::uint64_t cp = 0;
            bool hex = FPos < FText.size() && FText[FPos] == '$';
            if (hex) ++FPos;
            const std::size_t numberStart = FPos;
            while (FPos < FText.size() && (hex ? IsHexDigit(FText[FPos]) : IsDigit(FText[FPos]))) {
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint64_t>(HexValue(FText[FPos]));
                // Holding the value one above the limit keeps a long run of digits from wrapping
                // around to a valid code, while the scan still passes over the digits for the
                // message.
                if (cp > MaxCodePoint) cp = MaxCodePoint + 1;
                ++FPos;
            }
            std::string code = FText.substr(digitsStart, FPos - digitsStart);
            // At least one digit is required after # or #$.
            if (FPos == numberStart) Fail(FLine, "invalid character code #" + code);
            if (cp > MaxCodePoint) Fail(FLine, "invalid character code #" + code);
            auto point = static_cast<std::uint32_t>(cp);
            // Descriptions written by UTF-16 tools carry characters beyond the BMP as pairs.
            if (point >= 0xD800 && point <= 0xDBFF) {
                flushHigh();
                pendingHigh = point;
            } else if (point >= 0xDC00 && point <= 0xDFFF) {
                if (!pendingHigh) Fail(FLine, "invalid character code #" + code);
                // Each half carries ten bits: #55357#56832 is D83D and DE00 hex, which gives 10000
                // + F400 + 200 = 1F600 hex.
                AppendUtf8(t.Text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (point - 0xDC00));
                pendingHigh = 0;
            } else {
                flushHigh();
                AppendUtf8(t.Text, point);
            }
        } else {
            flushHigh();
            // Taken before looking for a plus, so blanks after the last piece do not end up in
            // t.Source.
            sourceEnd = FPos;
            // 'piece' + 'piece', possibly across lines.
            std::size_t savePos = FPos;
            int saveLine = FLine;
            SkipBlanks();
            if (FPos < FText.size() && FText[FPos] == '+') {
                ++FPos;
                SkipBlanks();
                // A joined piece must start with a quote or #. In any other case the scan goes
                // back to the end of the last piece.
                if (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) continue;
            }
            // Position and line are restored together. The plus is then lexed as its own symbol,
            // and the line break stays available to TakeLineEnd with the line count still right.
            FPos = savePos;
            FLine = saveLine;
            break;
        }
    }
    t.Source = FText.substr(start, sourceEnd - start);
}

void TFormLexer::LexNumber(TFormToken& t) {
    const std::size_t start = FPos;
    bool negative = FText[FPos] == '-';
    if (negative) ++FPos;
    // Scans over the rest of the malformed word first, so the message shows 12abc as a whole and
    // not just the part up to the bad character.
    auto invalid = [&] {
        while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) ++FPos;
        Fail(t.Line, "invalid number '" + Shorten(FText.substr(start, FPos - start)) + "'");
    };
    if (FText[FPos] == '$') {
        ++FPos;
        const std::size_t digits = FPos;
        std::uint64_t value = 0;
        while (FPos < FText.size() && IsHexDigit(FText[FPos])) {
            // If the top four bits are in use, another digit would push them out. Testing the
            // value and not the digit count lets leading zeros pass.
            if (value >> 60) invalid();  // beyond 64 bits
            value = value * 16 + static_cast<std::uint64_t>(HexValue(FText[FPos]));
            ++FPos;
        }
        if (FPos == digits || (FPos < FText.size() && IsIdentChar(FText[FPos]))) invalid();
        t.Kind = TFormTokenKind::Integer;
        // $FFFFFFFFFFFFFFFF is -1: hex literals are bit patterns.
        t.Int = static_cast<Int64>(negative ? (~value + 1) : value);
        t.Source = t.Text = FText.substr(start, FPos - start);
        return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool isFloat = false;
    // A point belongs to the number when a digit follows it, so 1. is the integer 1 and then a '.'
    // symbol.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
        isFloat = true;
        ++FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    // An exponent makes the literal a float even without a point, as in 1E5; an e without digits
    // after it is an error.
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
        std::size_t p = FPos + 1;
        if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
        if (p >= FText.size() || !IsDigit(FText[p])) invalid();
        isFloat = true;
        FPos = p;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    // The end of the digits is noted before the suffix, so t.Text can be converted as a number
    // while t.Source keeps the suffix.
    const std::size_t end = FPos;
    if (isFloat && FPos < FText.size()) {
        char s = FText[FPos];
        if (s >= 'A' && s <= 'Z') s = static_cast<char>(s + 32);
        // The suffix must be the last character of the word: 1.5s is accepted, while 1.5sec and
        // the integer 12s are invalid numbers.
        if ((s == 's' || s == 'c' || s == 'd') && (FPos + 1 >= FText.size() || !IsIdentChar(FText[FPos + 1]))) {
            t.FloatSuffix = s;
            ++FPos;
        }
    }
    if (FPos < FText.size() && IsIdentChar(FText[FPos])) invalid();
    t.Source = FText.substr(start, FPos - start);
    t.Text = FText.substr(start, end - start);
    if (!isFloat) {
        auto [ptr, ec] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), t.Int);
        // An out-of-range result leaves t.Int at 0, and the literal goes on as a Float token with
        // its digits kept in t.Text.
        if (ec == std::errc()) {
            t.Kind = TFormTokenKind::Integer;
            return;
        }
        // Too long for 64 bits: only a float property can take it.
    }
    t.Kind = TFormTokenKind::Float;
}

void TFormLexer::TakeLineEnd() {
    // A peeked token has already moved FPos past the line break and onto later text, so there is
    // nothing to take here.
    if (FNext) return;
    std::size_t p = FPos;
    while (p < FText.size() && (FText[p] == ' ' || FText[p] == '\t')) ++p;
    if (p < FText.size() && FText[p] == '\r') ++p;
    else if (p >= FText.size() || FText[p] != '\n') return;
    if (p < FText.size() && FText[p] == '\n') ++p;
    ++FLine;
    FPos = FConsumed = p;
}

// Reads the bytes directly, since Lex would split hex digits into numbers and identifiers. Digits
// pair up in the order they come, even across blanks and line breaks, so 4F 4B gives the two bytes
// of OK. The line passed in is that of the opening brace, used when the data is unterminated or
// has an odd digit count.
std::string TFormLexer::TakeBinary(int line) {
    FNext.reset();
    std::string bytes;
    // Holds the first digit of a pair, or -1 between pairs; 0 cannot serve as the empty mark
    // because it is a valid digit.
    int pendingDigit = -1;
    for (;;) {
        if (FPos >= FText.size()) Fail(line, "unterminated binary data");
        char c = FText[FPos];
        if (c == '}') {
            ++FPos;
            break;
        }
        if (c == '\n') {
            ++FLine;
        } else if (c == '\r') {
            if (FPos + 1 >= FText.size() || FText[FPos + 1] != '\n') ++FLine;
        } else if (IsHexDigit(c)) {
            if (pendingDigit < 0) {
                pendingDigit = HexValue(c);
            } else {
                bytes += static_cast<char>(pendingDigit * 16 + HexValue(c));
                pendingDigit = -1;
            }
        } else if (c != ' ' && c != '\t') {
            Fail(FLine, "invalid character " + CharName(c) + " in binary data");
        }
        ++FPos;
    }
    if (pendingDigit >= 0) Fail(line, "odd number of hex digits in binary data");
    // This bypasses Take, so the consumed offset has to be moved here.
    FConsumed = FPos;
    return bytes;
}

} // namespace vcl::detail
