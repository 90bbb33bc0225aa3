#pragma once
// Internal to the filer units: the tokens, the lexer and the parse tree of the text form
// description, and the value formatting the reader and the writer share.
//
// A description is parsed whole into a tree before any component is touched, so a syntax
// error never leaves half-read components behind and a property whose value is rejected
// can be skipped as a unit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/filer.h"

namespace vcl::detail {

// A reading error whose message already names its line ("Line 7: ..."). Callers see an
// EReadError; the reader tells these from errors raised by setters, which it words itself.
class EFormError : public EReadError {
public:
    EFormError(int line, const std::string& message) : EReadError("Line " + std::to_string(line) + ": " + message) {}
    const char* ClassName() const override { return "EReadError"; }
};

enum class TFormTokenKind { EndOfFile, Ident, Integer, Float, String, Symbol };

struct TFormToken {
    TFormTokenKind Kind = TFormTokenKind::EndOfFile;
    int Line = 1;
    std::string Text;      // Ident: the name; String: the decoded value; Float: the literal
    std::string Source;    // the token as written, for messages
    Int64 Int = 0;         // Integer
    char FloatSuffix = 0;  // Float: 's' (single), 'c' (currency), 'd' (date) or 0
    char Symbol = 0;       // Symbol

    bool Is(char symbol) const { return Kind == TFormTokenKind::Symbol && Symbol == symbol; }
    // An identifier equal to `word` without regard to ASCII case.
    bool IsWord(std::string_view word) const;
};

// Splits a description into tokens on demand. Strings are whole: 'a''b'#13#10 and
// pieces joined with + across lines come back as one String token.
class TFormLexer {
public:
    explicit TFormLexer(std::string text);

    const TFormToken& Peek();
    TFormToken Take();
    // Right after a '{' was taken: the bytes of the hex digits up to '}', which is consumed.
    std::string TakeBinary(int line);
    // With no token peeked: takes blanks and one line break, the end of the line of the
    // last token, so that what follows a description starts on its own line.
    void TakeLineEnd();
    // Offset in the text just past the last token taken.
    std::size_t Consumed() const { return FConsumed; }

    // "'Caption'", "'='", a string literal as written, or "end of file".
    static std::string Describe(const TFormToken& token);

private:
    TFormToken Lex();
    void SkipBlanks();
    void LexString(TFormToken& token);
    void LexNumber(TFormToken& token);
    [[noreturn]] void Fail(int line, const std::string& message) const;

    std::string FText;
    std::size_t FPos = 0;
    int FLine = 1;
    std::size_t FConsumed = 0;
    std::optional<TFormToken> FNext;
};

struct TPropNode;

struct TItemNode {
    int Line = 0;
    std::vector<TPropNode> Props;
};

// One value. Integers carry the classic value type for their magnitude (vaInt8 ... vaInt64),
// floats vaExtended or the type of their suffix, identifiers vaIdent, vaTrue, vaFalse or vaNil.
struct TValueNode {
    TValueType Type = vaNull;
    int Line = 0;
    int EndLine = 0;                  // lists and collections: the line of the closing bracket
    std::string Text;                 // string value, identifier (dotted), float literal, binary bytes
    std::string Source;               // as written (scalars) or the opening bracket, for messages
    Int64 Int = 0;
    std::vector<std::string> Names;   // set elements
    std::vector<TValueNode> Items;    // list elements
    std::vector<TItemNode> Collection;

    bool IsInteger() const { return Type == vaInt8 || Type == vaInt16 || Type == vaInt32 || Type == vaInt64; }
    bool IsFloat() const { return Type == vaExtended || Type == vaSingle || Type == vaCurrency || Type == vaDate; }
    bool IsIdent() const { return Type == vaIdent || Type == vaTrue || Type == vaFalse || Type == vaNil; }
    // "'12'", "'clRed'", a string literal, "'('" ..., for messages.
    std::string Describe() const;
};

struct TPropNode {
    int Line = 0;
    std::string Path;   // "Font.Height"
    TValueNode Value;
};

enum class TObjectKind { Object, Inherited, Inline };

struct TObjectNode {
    TObjectKind Kind = TObjectKind::Object;
    int Line = 0;
    std::string Name;       // empty for an unnamed component
    std::string ClassName;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

// Parses objects and values from a lexer; syntax errors raise EReadError "Line n: ...".
class TFormParser {
public:
    explicit TFormParser(TFormLexer& lexer) : FLexer(lexer) {}
    // One `object|inherited|inline Name: TClass ... end` block; stops right after its `end`.
    TObjectNode ParseObject();
    // One value; nullopt at the end of the text.
    std::optional<TValueNode> ParseLooseValue();

private:
    void ParseBody(TObjectNode& node);
    TPropNode ParseProperty();
    TValueNode ParseValue();
    std::string ParseDottedName();
    TFormToken Expect(char symbol);
    TFormToken ExpectIdent(const char* what);
    [[noreturn]] void Unexpected(const std::string& expected, const TFormToken& found) const;

    TFormLexer& FLexer;
};

// The value type an integer is classically stored as.
TValueType IntegerValueType(Int64 value);
// Appends code point `cp` as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);

// Floats are written with the fewest digits that read back to the same value of the
// property's type, in plain notation unless the exponent is below -4 or 18 and above
// (then "1.5E20"); currency with at most four decimals. Raises EWriteError for infinities
// and NaN, which the format cannot hold.
std::string FormatFloatValue(long double value, TFloatType type);
// Reads a float literal as a value of `type`, exactly as that type rounds it; false when
// the text is not a number or is out of the type's range.
bool ParseFloatValue(std::string_view text, TFloatType type, long double& value);
// A string as quoted pieces of at most 64 characters each ('It''s'#13#10'two'); the writer
// joins several with " +" and line breaks. Bytes that are not control characters are kept
// as they are, so any byte string reads back unchanged.
std::vector<std::string> QuoteString(const std::string& value);

// Without regard to ASCII case.
bool SameIdent(std::string_view a, std::string_view b);

} // namespace vcl::detail
