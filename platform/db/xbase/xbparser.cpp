/*
 * Turns the text of an xBase expression into a typed evaluation tree and tells the caller how the
 * result is laid out over the fields. The constructor splits the whole text into tokens, then Run
 * descends through one method per precedence level, from .OR. down to single values, and builds
 * nodes bottom-up. Types are checked as soon as an operator or call has its operands, and subtrees
 * made of constants are folded on the spot. Field references are recorded on the way, and Shape
 * reads those records once the tree is complete. An error ends the parse with an EDatabaseError
 * that names the position.
 */
#include "db/xbase/xbparser.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "db/core/dberrors.h"
#include "rtl/datetime.h"

namespace vcl::xbase {

namespace {

// Different spellings share one kind: '**' and '^' are Pow, '<>', '!=' and '#' are Ne, '!' and
// .NOT. are Not. The grammar tests kinds, while the spelling stays in Token::Text for messages.
enum class Tok {
    End, Number, String, Date, Name, LParen, RParen, Comma, Plus, Minus, Star, Slash, Percent, Pow,
    Eq, EqEq, Ne, Lt, Le, Gt, Ge, Dollar, And, Or, Not, True, False
};

struct Token {
    Tok Kind = Tok::End;
    std::string Text;   // as written (names, strings without quotes, date literal contents)
    double Number = 0;
    // Counts bytes of the text, so a UTF-8 character of two bytes moves later positions by two.
    int Pos = 0;        // 1-based
};

// Changes ASCII letters and nothing else, whatever the locale, so the bytes of multi-byte UTF-8
// characters pass through intact. Names that differ in the case of a non-ASCII letter therefore
// stay different.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperText(const std::string& s) {
    std::string r = s;
    for (char& c : r) c = Upper(c);
    return r;
}

// Also decides whether a '.' after digits belongs to the number, and what may follow '->'.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* TypeName(TXBaseType t) {
    switch (t) {
    case xtCharacter: return "character";
    case xtNumeric: return "numeric";
    case xtDate: return "date";
    case xtLogical: return "logical";
    }
    return "?";
}

// What each function takes and gives. Argument letters: C N D L, * any type. Result
// letters: C N D L, A the type of the first argument, B the type of the second.
struct FnInfo {
    const char* Name;
    Fn F;
    int MinArgs, MaxArgs;
    // Holds MaxArgs letters, because ParseCall indexes it by argument number after checking the
    // count. An entry that allows more arguments than it has letters would be read past its end.
    const char* Args;
    char Result;
    // False for functions whose value depends on the record or the day. They take no arguments, so
    // without this flag ParseCall would find no non-constant argument and freeze them into a
    // literal at parse time.
    bool Pure;
};

// Order matters only for shortened names, where FindFunction takes the first entry that fits. The
// first four letters of the longer names here all differ, and a new entry should keep it so, or a
// short form could change its meaning.
constexpr FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1, "C", 'C', true},       {"LOWER", Fn::Lower, 1, 1, "C", 'C', true},
    {"TRIM", Fn::Trim, 1, 1, "C", 'C', true},         {"RTRIM", Fn::Trim, 1, 1, "C", 'C', true},
    {"LTRIM", Fn::LTrim, 1, 1, "C", 'C', true},       {"ALLTRIM", Fn::AllTrim, 1, 1, "C", 'C', true},
    {"STR", Fn::Str, 1, 3, "NNN", 'C', true},         {"VAL", Fn::Val, 1, 1, "C", 'N', true},
    {"DTOS", Fn::Dtos, 1, 1, "D", 'C', true},         {"DTOC", Fn::Dtoc, 1, 1, "D", 'C', true},
    {"CTOD", Fn::Ctod, 1, 1, "C", 'D', true},         {"SUBSTR", Fn::Substr, 2, 3, "CNN", 'C', true},
    {"LEFT", Fn::Left, 2, 2, "CN", 'C', true},        {"RIGHT", Fn::Right, 2, 2, "CN", 'C', true},
    {"IIF", Fn::Iif, 3, 3, "L**", 'B', true},         {"LEN", Fn::Len, 1, 1, "C", 'N', true},
    {"SPACE", Fn::Space, 1, 1, "N", 'C', true},       {"REPLICATE", Fn::Replicate, 2, 2, "CN", 'C', true},
    {"AT", Fn::At, 2, 2, "CC", 'N', true},            {"EMPTY", Fn::Empty, 1, 1, "*", 'L', true},
    {"DATE", Fn::Today, 0, 0, "", 'D', false},        {"YEAR", Fn::Year, 1, 1, "D", 'N', true},
    {"MONTH", Fn::Month, 1, 1, "D", 'N', true},       {"DAY", Fn::Day, 1, 1, "D", 'N', true},
    {"RECNO", Fn::RecNo, 0, 0, "", 'N', false},       {"DELETED", Fn::Deleted, 0, 0, "", 'L', false},
    {"ABS", Fn::Abs, 1, 1, "N", 'N', true},           {"INT", Fn::Int, 1, 1, "N", 'N', true},
    {"ROUND", Fn::Round, 2, 2, "NN", 'N', true},      {"MAX", Fn::Max, 2, 2, "**", 'A', true},
    {"MIN", Fn::Min, 2, 2, "**", 'A', true},
};

// Exact names, or (xBase style) the first four letters or more of a longer name.
const FnInfo* FindFunction(const std::string& name) {
    std::string up = UpperText(name);
    // Full names are tried over the whole table first, so a short name such as TRIM cannot be
    // taken for the beginning of another entry.
    for (const FnInfo& f : kFunctions)
        if (up == f.Name) return &f;
    if (up.size() < 4) return nullptr;
    // Compares as many letters as were written: SUBS finds SUBSTR. A name longer than the entry
    // fails at the entry's terminating zero, so UPPERX is not taken for UPPER.
    for (const FnInfo& f : kFunctions)
        if (std::strncmp(f.Name, up.c_str(), up.size()) == 0) return &f;
    return nullptr;
}

// Returns false, with `out` untouched, for data types that have no xBase counterpart; FieldNode
// turns that into an error. ftDateTime maps to a plain date.
bool XBaseTypeOf(TFieldType t, TXBaseType& out) {
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: out = xtCharacter; return true;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: out = xtNumeric; return true;
    case ftDate: case ftDateTime: out = xtDate; return true;
    case ftBoolean: out = xtLogical; return true;
    default: return false;
    }
}

class Parser {
public:
    Parser(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options,
           const std::string& kind)
        : FText(text), FFields(fields), FOptions(options), FKind(kind) {
        // The whole text is tokenized before parsing starts, so an unterminated string at the end
        // is reported ahead of a grammar error near the beginning.
        Lex();
    }

    ParseResult Run() {
        if (Peek().Kind == Tok::End) Fail(1, "the expression is empty");
        ParseResult r;
        r.Root = ParseOr();
        // ParseOr stops at the first token it cannot use. Without this test 'A B' would be
        // accepted as 'A', and a surplus ')' would go unnoticed.
        if (Peek().Kind != Tok::End) Fail(Peek().Pos, "unexpected " + Describe(Peek()));
        // Has to come before Shape, which expresses its segments as counts of entries in this
        // list.
        r.FieldsUsed = FUsed;
        Shape(r);
        return r;
    }

private:
    // ---- errors ----
    [[noreturn]] void Fail(int pos, const std::string& why) const {
        DatabaseErrorAt(pos, why);
    }
    [[noreturn]] void DatabaseErrorAt(int pos, const std::string& why) const {
        throw EDatabaseError(FKind + " expression '" + FText + "' is invalid at position " + std::to_string(pos) +
                             ": " + why);
    }

    std::string Describe(const Token& t) const {
        switch (t.Kind) {
        case Tok::End: return "the end of the expression";
        // Text holds no quotes and may be empty, so the message says that a string is meant. The
        // end token has no text at all and gets words of its own.
        case Tok::String: return "the string '" + t.Text + "'";
        default: return "'" + t.Text + "'";
        }
    }

    // ---- lexer ----
    void Lex() {
        // Appends tokens until the text runs out and closes the list with an End token. Peek and
        // Take rely on that last token and need no bounds checks of their own.
        const std::string& s = FText;
        size_t i = 0;
        while (true) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
            Token t;
            t.Pos = static_cast<int>(i) + 1;
            if (i >= s.size()) {
                FTokens.push_back(t);
                return;
            }
            char c = s[i];
            // A '.' starts a number only when a digit follows, which keeps '.5' apart from '.T.'
            // and '.AND.'.
            if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
                size_t start = i;
                while (i < s.size() && IsDigit(s[i])) ++i;
                // A dot followed by a letter is left for the next token. In '5.AND.' the number is
                // 5 and the scan resumes at '.AND.', whereas '5.25' and '5.' take the dot along.
                // There is no exponent form: '1E5' gives the number 1 and then the name E5.
                if (i < s.size() && s[i] == '.' && !(i + 1 < s.size() && IsNameStart(s[i + 1]))) {
                    ++i;
                    while (i < s.size() && IsDigit(s[i])) ++i;
                }
                t.Kind = Tok::Number;
                t.Text = s.substr(start, i - start);
                t.Number = std::strtod(t.Text.c_str(), nullptr);
            } else if (c == '.') {
                size_t end = s.find('.', i + 1);
                // A missing second dot leaves the word empty, which matches no entry, so the code
                // after the failure test can count on `end` being a real position.
                std::string word = end == std::string::npos ? "" : UpperText(s.substr(i + 1, end - i - 1));
                static const struct { const char* W; Tok K; } dotted[] = {
                    {"AND", Tok::And}, {"OR", Tok::Or}, {"NOT", Tok::Not},
                    {"T", Tok::True},  {"Y", Tok::True}, {"F", Tok::False}, {"N", Tok::False}};
                bool found = false;
                for (const auto& d : dotted)
                    if (word == d.W) {
                        t.Kind = d.K;
                        found = true;
                    }
                if (!found) Fail(t.Pos, "unexpected '.'");
                t.Text = s.substr(i, end - i + 1);
                i = end + 1;
            } else if (IsNameStart(c)) {
                size_t start = i;
                while (i < s.size() && IsNameChar(s[i])) ++i;
                t.Kind = Tok::Name;
                t.Text = s.substr(start, i - start);
                if (FOptions.WordOperators) {
                    std::string word = UpperText(t.Text);
                    // Done before the alias test, so with WordOperators a bare field called AND
                    // cannot be named. Written as T->AND it still can, since the name after the
                    // arrow is not tested again.
                    if (word == "AND") t.Kind = Tok::And;
                    else if (word == "OR") t.Kind = Tok::Or;
                    else if (word == "NOT") t.Kind = Tok::Not;
                    if (t.Kind != Tok::Name) {
                        FTokens.push_back(t);
                        // The token is already stored; falling through would run the alias test
                        // and store it twice.
                        continue;
                    }
                }
                // An alias prefix ALIAS->FIELD names the field of the one table there is.
                size_t j = i;
                while (j < s.size() && s[j] == ' ') ++j;
                // `i` moves only once the arrow is found, so in 'A - B' the blanks and the minus
                // are left for the following tokens.
                if (j + 1 < s.size() && s[j] == '-' && s[j + 1] == '>') {
                    j += 2;
                    while (j < s.size() && s[j] == ' ') ++j;
                    if (j >= s.size() || !IsNameStart(s[j])) Fail(static_cast<int>(j) + 1, "expected a field name after '->'");
                    size_t fieldStart = j;
                    while (j < s.size() && IsNameChar(s[j])) ++j;
                    // The alias is dropped without being compared with anything. The position
                    // moves to the field name, so 'CUST->NAM' reports an unknown field at position
                    // 7, not 1.
                    t.Text = s.substr(fieldStart, j - fieldStart);
                    t.Pos = static_cast<int>(fieldStart) + 1;
                    i = j;
                }
            } else if (c == '\'' || c == '"' || c == '[') {
                // There is no escape character: the string ends at the first closing delimiter.
                // Text that contains one kind of quote has to be enclosed in another, as in
                // "it's".
                char close = c == '[' ? ']' : c;
                size_t end = s.find(close, i + 1);
                if (end == std::string::npos) Fail(t.Pos, "the string is not terminated");
                t.Kind = Tok::String;
                t.Text = s.substr(i + 1, end - i - 1);
                i = end + 1;
            } else if (c == '{') {
                size_t end = s.find('}', i + 1);
                if (end == std::string::npos) Fail(t.Pos, "the date is not closed with '}'");
                t.Kind = Tok::Date;
                t.Text = s.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                struct Sym { const char* S; Tok K; };
                // Two-character symbols must come before their one-character beginnings, because
                // the first match wins. With '<' ahead of '<=', the text 'A<=B' would split into
                // '<' and '='.
                static const Sym syms[] = {
                    {"**", Tok::Pow}, {"==", Tok::EqEq}, {"<>", Tok::Ne}, {"!=", Tok::Ne}, {"<=", Tok::Le},
                    {">=", Tok::Ge},  {"(", Tok::LParen}, {")", Tok::RParen}, {",", Tok::Comma}, {"+", Tok::Plus},
                    {"-", Tok::Minus}, {"*", Tok::Star}, {"/", Tok::Slash}, {"%", Tok::Percent}, {"^", Tok::Pow},
                    {"=", Tok::Eq},   {"#", Tok::Ne},    {"<", Tok::Lt},     {">", Tok::Gt},    {"$", Tok::Dollar},
                    {"!", Tok::Not}};
                bool found = false;
                for (const Sym& sym : syms) {
                    size_t n = std::strlen(sym.S);
                    if (s.compare(i, n, sym.S) == 0) {
                        t.Kind = sym.K;
                        t.Text = sym.S;
                        i += n;
                        found = true;
                        break;
                    }
                }
                if (!found) Fail(t.Pos, std::string("unexpected character '") + c + "'");
            }
            FTokens.push_back(t);
        }
    }

    const Token& Peek() const { return FTokens[FIndex]; }
    // Stays on the End token instead of moving past it, so the parser may take again at the end of
    // the text and gets End each time. Returns a copy, which callers keep while parsing further.
    Token Take() { return FTokens[FIndex < FTokens.size() - 1 ? FIndex++ : FIndex]; }
    bool Accept(Tok k) {
        if (Peek().Kind != k) return false;
        Take();
        return true;
    }

    // ---- folding ----
    NodePtr MaybeFold(NodePtr node, bool allConstant) {
        if (!allConstant) return node;
        // Read beforehand, because the node has been moved away by the time the handler runs.
        int pos = node->Pos;
        try {
            return Fold(std::move(node));
        } catch (const RuntimeFault& f) {
            // A fault in a constant part becomes a parse error with a position instead of
            // surfacing when a record is evaluated.
            Fail(pos, f.Why);
        }
    }

    // ---- grammar ----
    NodePtr ParseOr() {
        NodePtr a = ParseAnd();
        while (Peek().Kind == Tok::Or) {
            Token op = Take();
            NodePtr b = ParseAnd();
            a = Logic(BinOp::Or, op, std::move(a), std::move(b));
        }
        return a;
    }

    NodePtr ParseAnd() {
        NodePtr a = ParseNot();
        while (Peek().Kind == Tok::And) {
            Token op = Take();
            NodePtr b = ParseNot();
            a = Logic(BinOp::And, op, std::move(a), std::move(b));
        }
        return a;
    }

    NodePtr Logic(BinOp op, const Token& t, NodePtr a, NodePtr b) {
        if (a->Type != xtLogical) Fail(a->Pos, std::string("'") + t.Text + "' needs logical operands, not " + TypeName(a->Type));
        if (b->Type != xtLogical) Fail(b->Pos, std::string("'") + t.Text + "' needs logical operands, not " + TypeName(b->Type));
        // Taken into a local first: a and b are moved into the new node within the next statement,
        // and reading them there could meet null pointers. The other methods that build nodes do
        // the same.
        bool constant = a->IsConstant() && b->IsConstant();
        return MaybeFold(std::make_unique<Binary>(xtLogical, 0, t.Pos, op, std::move(a), std::move(b)), constant);
    }

    NodePtr ParseNot() {
        if (Peek().Kind == Tok::Not) {
            Token t = Take();
            // Recursion allows '.NOT. .NOT. x'. The operand reaches down through comparisons, so
            // '.NOT. A = B' means not (A = B). On the right of a comparison, .NOT. needs
            // parentheses, since operands there start at ParseAdditive.
            NodePtr a = ParseNot();
            if (a->Type != xtLogical) Fail(a->Pos, std::string("'") + t.Text + "' needs a logical operand, not " + TypeName(a->Type));
            bool constant = a->IsConstant();
            return MaybeFold(std::make_unique<Not>(std::move(a), t.Pos), constant);
        }
        return ParseRelation();
    }

    NodePtr ParseRelation() {
        NodePtr a = ParseAdditive();
        CmpOp op;
        switch (Peek().Kind) {
        case Tok::Eq: op = CmpOp::Eq; break;
        case Tok::EqEq: op = CmpOp::ExactEq; break;
        case Tok::Ne: op = CmpOp::Ne; break;
        case Tok::Lt: op = CmpOp::Lt; break;
        case Tok::Le: op = CmpOp::Le; break;
        case Tok::Gt: op = CmpOp::Gt; break;
        case Tok::Ge: op = CmpOp::Ge; break;
        case Tok::Dollar: op = CmpOp::Contains; break;
        default: return a;
        }
        Token t = Take();
        NodePtr b = ParseAdditive();
        // Operands are not converted: comparing a number with a character field fails here, before
        // a record is read. Compare can rely on both sides having the same type.
        if (a->Type != b->Type)
            Fail(t.Pos, std::string("cannot compare ") + TypeName(a->Type) + " with " + TypeName(b->Type));
        if (op == CmpOp::Contains && a->Type != xtCharacter)
            Fail(t.Pos, std::string("'$' needs character operands, not ") + TypeName(a->Type));
        if (a->Type == xtLogical && op != CmpOp::Eq && op != CmpOp::ExactEq && op != CmpOp::Ne)
            Fail(t.Pos, "logical values can only be compared with =, == or <>");
        // Caught here for a clear message; otherwise 'A < B < C' would end with an unexpected '<'
        // in whichever caller looks at the next token.
        switch (Peek().Kind) {
        case Tok::Eq: case Tok::EqEq: case Tok::Ne: case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge:
        case Tok::Dollar:
            Fail(Peek().Pos, "comparisons cannot be chained; use .AND.");
        default: break;
        }
        bool constant = a->IsConstant() && b->IsConstant();
        return MaybeFold(std::make_unique<Compare>(t.Pos, op, std::move(a), std::move(b), FOptions.Exact), constant);
    }

    NodePtr ParseAdditive() {
        NodePtr a = ParseMultiplicative();
        while (Peek().Kind == Tok::Plus || Peek().Kind == Tok::Minus) {
            Token t = Take();
            NodePtr b = ParseMultiplicative();
            bool plus = t.Kind == Tok::Plus;
            TXBaseType ta = a->Type, tb = b->Type;
            TXBaseType result;
            std::int32_t width = 0;
            // Allowed pairs are character with character, number with number, date plus or minus
            // number, number plus date, and date minus date, which gives a number of days. A
            // number minus a date is refused. Both character operators reserve the sum of the
            // widths: 10 and 5 give 15.
            if (ta == xtCharacter && tb == xtCharacter) {
                result = xtCharacter;
                width = a->Width + b->Width;
            } else if (ta == xtNumeric && tb == xtNumeric) {
                result = xtNumeric;
            } else if (ta == xtDate && tb == xtNumeric) {
                result = xtDate;
            } else if (plus && ta == xtNumeric && tb == xtDate) {
                result = xtDate;
            } else if (!plus && ta == xtDate && tb == xtDate) {
                result = xtNumeric;
            } else {
                Fail(t.Pos, std::string("'") + t.Text + "' does not apply to " + TypeName(ta) + " and " + TypeName(tb));
            }
            bool constant = a->IsConstant() && b->IsConstant();
            a = MaybeFold(std::make_unique<Binary>(result, width, t.Pos, plus ? BinOp::Add : BinOp::Sub, std::move(a),
                                                   std::move(b)),
                          constant);
        }
        return a;
    }

    // Shared by the multiplicative operators and power. The message names the type of the first
    // operand that is not numeric.
    NodePtr Arithmetic(const Token& t, BinOp op, NodePtr a, NodePtr b) {
        if (a->Type != xtNumeric || b->Type != xtNumeric)
            Fail(t.Pos, std::string("'") + t.Text + "' needs numeric operands, not " +
                            TypeName(a->Type != xtNumeric ? a->Type : b->Type));
        bool constant = a->IsConstant() && b->IsConstant();
        return MaybeFold(std::make_unique<Binary>(xtNumeric, 0, t.Pos, op, std::move(a), std::move(b)), constant);
    }

    NodePtr ParseMultiplicative() {
        NodePtr a = ParseUnary();
        while (Peek().Kind == Tok::Star || Peek().Kind == Tok::Slash || Peek().Kind == Tok::Percent) {
            Token t = Take();
            BinOp op = t.Kind == Tok::Star ? BinOp::Mul : t.Kind == Tok::Slash ? BinOp::Div : BinOp::Mod;
            // The order in which the two arguments are evaluated does not matter, because
            // ParseUnary does not touch `a`.
            a = Arithmetic(t, op, std::move(a), ParseUnary());
        }
        return a;
    }

    NodePtr ParseUnary() {
        if (Peek().Kind == Tok::Minus || Peek().Kind == Tok::Plus) {
            Token t = Take();
            // The operand includes powers, so -2^2 is -(2^2), that is -4. Signs may be repeated,
            // as in '- -5'.
            NodePtr a = ParseUnary();
            if (a->Type != xtNumeric) Fail(t.Pos, std::string("unary '") + t.Text + "' needs a numeric operand, not " + TypeName(a->Type));
            // A unary plus leaves no node behind, but its operand has still been checked to be
            // numeric.
            if (t.Kind == Tok::Plus) return a;
            bool constant = a->IsConstant();
            return MaybeFold(std::make_unique<Negate>(std::move(a), t.Pos), constant);
        }
        return ParsePower();
    }

    NodePtr ParsePower() {
        NodePtr a = ParsePrimary();
        // Groups to the left: 2^3^2 is (2^3)^2 = 64, not 2^9. Both operands are primaries, so a
        // signed exponent needs parentheses: 2^(-1) parses, 2^-1 does not.
        while (Peek().Kind == Tok::Pow) {
            Token t = Take();
            NodePtr b = ParsePrimary();
            a = Arithmetic(t, BinOp::Pow, std::move(a), std::move(b));
        }
        return a;
    }

    NodePtr ParsePrimary() {
        Token t = Take();
        switch (t.Kind) {
        case Tok::Number: return std::make_unique<ConstNumber>(t.Number, t.Pos);
        case Tok::String: return std::make_unique<ConstText>(t.Text, t.Pos);
        case Tok::True: return std::make_unique<ConstLogical>(true, t.Pos);
        case Tok::False: return std::make_unique<ConstLogical>(false, t.Pos);
        case Tok::Date: return DateLiteral(t);
        case Tok::LParen: {
            NodePtr a = ParseOr();
            if (!Accept(Tok::RParen))
                Fail(Peek().Pos, "expected ')' for the '(' at position " + std::to_string(t.Pos) + " but found " +
                                     Describe(Peek()));
            // Parentheses leave no node, so A+(B+C) and A+B+C give Shape the same terms, and (A)
            // still counts as a plain field.
            return a;
        }
        case Tok::Name:
            if (Peek().Kind == Tok::LParen) return ParseCall(t);
            return FieldNode(t);
        default: Fail(t.Pos, "expected a value but found " + Describe(t));
        }
    }

    NodePtr DateLiteral(const Token& t) {
        std::string s = t.Text;
        size_t b = s.find_first_not_of(' ');
        // Both {} and { } are the blank date, a legal value. It has to be settled here, since
        // further down a blank result means that the text could not be read.
        if (b == std::string::npos) return std::make_unique<ConstDate>(XBaseBlankDate, t.Pos);
        if (s[b] == '^') {  // {^YYYY-MM-DD}: independent of the date format
            unsigned y = 0, m = 0, d = 0;
            TDateTime v = 0;
            if (std::sscanf(s.c_str() + b + 1, "%u-%u-%u", &y, &m, &d) != 3 ||
                !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), v))
                Fail(t.Pos, "'{" + s + "}' is not a valid date");
            return std::make_unique<ConstDate>(static_cast<std::int32_t>(v), t.Pos);
        }
        // Depends on the date format in force while parsing; the resulting constant keeps its
        // value if the format changes later.
        std::int32_t v = CtodValue(s);
        if (v == XBaseBlankDate) Fail(t.Pos, "'{" + s + "}' is not a valid date");
        return std::make_unique<ConstDate>(v, t.Pos);
    }

    NodePtr FieldNode(const Token& t) {
        int index = -1;
        // Ignores ASCII case. If two fields have the same name, the first one in the list is used.
        for (size_t i = 0; i < FFields.size(); ++i)
            if (UpperText(FFields[i].Name) == UpperText(t.Text)) {
                index = static_cast<int>(i);
                break;
            }
        if (index < 0) Fail(t.Pos, "field '" + t.Text + "' not found");
        const TXBaseField& f = FFields[static_cast<size_t>(index)];
        TXBaseType type;
        if (!XBaseTypeOf(f.Slot.DataType, type)) {
            bool memo = f.Slot.DataType == ftMemo || f.Slot.DataType == ftFmtMemo || f.Slot.DataType == ftBlob ||
                        f.Slot.DataType == ftGraphic;
            Fail(t.Pos, "field '" + f.Name + (memo ? "' is a memo or blob and cannot be used in an expression"
                                                   : "' has a type that cannot be used in an expression"));
        }
        bool seen = false;
        for (int u : FUsed) seen = seen || u == index;
        // Keeps distinct fields in order of first appearance: 'B+A+B' gives B, A. Shape depends on
        // this order.
        if (!seen) FUsed.push_back(index);
        auto node = std::make_unique<FieldRef>(type, f, t.Pos);
        // The node's address serves as the key. It stays valid because moving a unique_ptr does
        // not move the node, and a tree that contains a field is not constant, so folding does not
        // replace it.
        FFieldIndex[node.get()] = index;
        return node;
    }

    NodePtr ParseCall(const Token& name) {
        const FnInfo* info = FindFunction(name.Text);
        if (!info) Fail(name.Pos, "unknown function '" + name.Text + "'");
        Take();  // (
        std::vector<NodePtr> args;
        // Separates an empty list such as DATE() from a list with arguments; after a comma another
        // argument is required.
        if (Peek().Kind != Tok::RParen) {
            do {
                args.push_back(ParseOr());
            } while (Accept(Tok::Comma));
        }
        if (!Accept(Tok::RParen))
            Fail(Peek().Pos, "expected ',' or ')' in the call of " + std::string(info->Name) + " but found " +
                                 Describe(Peek()));
        int n = static_cast<int>(args.size());
        if (n < info->MinArgs || n > info->MaxArgs) {
            std::string want = info->MinArgs == info->MaxArgs
                                   ? std::to_string(info->MinArgs)
                                   : std::to_string(info->MinArgs) + " to " + std::to_string(info->MaxArgs);
            Fail(name.Pos, std::string(info->Name) + "() takes " + want + " argument" +
                               (info->MaxArgs == 1 && info->MinArgs == 1 ? "" : "s") + ", not " + std::to_string(n));
        }
        for (int i = 0; i < n; ++i) {
            // In range because the count has been checked against MaxArgs above.
            char want = info->Args[i];
            TXBaseType have = args[static_cast<size_t>(i)]->Type;
            TXBaseType wantType = want == 'C' ? xtCharacter : want == 'N' ? xtNumeric : want == 'D' ? xtDate : xtLogical;
            if (want != '*' && have != wantType)
                Fail(args[static_cast<size_t>(i)]->Pos, "argument " + std::to_string(i + 1) + " of " + info->Name +
                                                            "() must be " + TypeName(wantType) + ", not " + TypeName(have));
        }
        TXBaseType result = xtCharacter;
        switch (info->Result) {
        case 'C': result = xtCharacter; break;
        case 'N': result = xtNumeric; break;
        case 'D': result = xtDate; break;
        case 'L': result = xtLogical; break;
        case 'A':
            result = args[0]->Type;
            // args[1] exists, since the functions with result 'A' require two arguments; likewise
            // those with 'B' require three.
            if (args[1]->Type != result)
                Fail(args[1]->Pos, std::string(info->Name) + "() needs two values of one type, not " + TypeName(result) +
                                       " and " + TypeName(args[1]->Type));
            if (result == xtLogical) Fail(args[0]->Pos, std::string(info->Name) + "() does not apply to logical values");
            break;
        case 'B':
            result = args[1]->Type;
            if (args[2]->Type != result)
                Fail(args[2]->Pos, "IIF() needs both results of one type, not " + std::string(TypeName(result)) + " and " +
                                       TypeName(args[2]->Type));
            break;
        }
        // Needs the arguments, so it runs before they are moved into the node. The type checks
        // must come first, because ResultWidth reads constant counts as numbers.
        std::int32_t width = ResultWidth(info->F, args);
        bool constant = info->Pure;
        for (const NodePtr& a : args) constant = constant && a->IsConstant();
        return MaybeFold(std::make_unique<Call>(result, width, name.Pos, info->F, std::move(args)), constant);
    }

    // Valid only for a constant numeric node; the cast itself checks nothing. Callers test
    // IsConstant, and ParseCall has already matched the argument's type.
    static double ConstNum(const NodePtr& n) { return static_cast<const ConstNumber&>(*n).Value; }

    // The most characters a character function can give, known before any record is read.
    static std::int32_t ResultWidth(Fn f, const std::vector<NodePtr>& args) {
        auto constCount = [&](size_t i, std::int32_t& out) {
            if (i >= args.size() || !args[i]->IsConstant()) return false;
            double v = ConstNum(args[i]);
            // Limits the count to 0..65535 before the conversion, since a double outside the range
            // of int32 has no defined result there. LEFT(NAME, -3) thus gets width 0.
            out = v > 0 ? static_cast<std::int32_t>(std::min(v, 65535.0)) : 0;
            return true;
        };
        std::int32_t w0 = args.empty() ? 0 : args[0]->Width;
        std::int32_t n = 0;
        switch (f) {
        case Fn::Upper: case Fn::Lower: case Fn::Trim: case Fn::LTrim: case Fn::AllTrim: return w0;
        case Fn::Str:
            // STR(x) gets 10 characters and STR(x, 12) gets 12. A constant length outside 1..255
            // falls back to 10, and a length that is not constant reserves 20.
            if (args.size() < 2) return 10;
            if (constCount(1, n)) return (n >= 1 && n <= 255) ? n : 10;
            return 20;
        case Fn::Dtos: return 8;
        case Fn::Dtoc: {
            const std::string& fmt = FormatSettings().ShortDateFormat;
            // One or two year letters mean a short year: 'mm/dd/yy' gives 8 characters,
            // 'dd.mm.yyyy' gives 10.
            int ys = 0;
            for (char ch : fmt) ys += (ch == 'y' || ch == 'Y');
            return (ys == 1 || ys == 2) ? 8 : 10;
        }
        case Fn::Substr: {
            std::int32_t start = 1;
            // A constant length settles the width even if the start varies. Otherwise a constant
            // start leaves the rest of the text: width 20 from position 5 gives 20 - 5 + 1 = 16.
            // Starts below 1 count as 1, and a start past the end gives 0.
            if (args.size() > 2 && constCount(2, n)) return std::min(n, w0);
            if (constCount(1, start)) return std::max(0, w0 - std::max(start, 1) + 1);
            return w0;
        }
        case Fn::Left: case Fn::Right: return constCount(1, n) ? std::min(n, w0) : w0;
        case Fn::Iif: return std::max(args[1]->Width, args[2]->Width);
        case Fn::Space: return constCount(0, n) ? n : 254;
        // Multiplied in 64 bits, because the product of two int32 values may overflow before the
        // limit applies. Width 100 repeated 1000 times is 100000 and is cut to 65535.
        case Fn::Replicate: return constCount(1, n) ? static_cast<std::int32_t>(std::min<Int64>(Int64{w0} * n, 65535)) : 254;
        case Fn::Max: case Fn::Min: return std::max(w0, args[1]->Width);
        default: return 0;
        }
    }

    // ---- what the caller learns about the shape ----
    void Terms(const Node* n, std::vector<const Node*>& out) const {
        auto* b = dynamic_cast<const Binary*>(n);
        if (b && b->Type == xtCharacter && b->Op == BinOp::Add) {
            Terms(b->A.get(), out);
            Terms(b->B.get(), out);
        } else {
            out.push_back(n);
        }
    }

    // Appends the indexes of the fields below a node, repeats included. A new node class with
    // operands must get a branch here, or its fields would be missing from the segments.
    void FieldsOf(const Node* n, std::vector<int>& out) const {
        if (auto it = FFieldIndex.find(n); it != FFieldIndex.end()) out.push_back(it->second);
        if (auto* b = dynamic_cast<const Binary*>(n)) {
            FieldsOf(b->A.get(), out);
            FieldsOf(b->B.get(), out);
        } else if (auto* c = dynamic_cast<const Compare*>(n)) {
            FieldsOf(c->A.get(), out);
            FieldsOf(c->B.get(), out);
        } else if (auto* x = dynamic_cast<const Negate*>(n)) {
            FieldsOf(x->A.get(), out);
        } else if (auto* y = dynamic_cast<const Not*>(n)) {
            FieldsOf(y->A.get(), out);
        } else if (auto* call = dynamic_cast<const Call*>(n)) {
            for (const NodePtr& a : call->Args) FieldsOf(a.get(), out);
        }
    }

    // Describes the result as consecutive segments, one per term. Each has its width and the
    // number of leading FieldsUsed entries that cover it and the terms before it. With A of 10
    // characters and B of 5, 'A+B+A' gives {10, 1}, {5, 2}, {10, 2}.
    void Shape(ParseResult& r) const {
        const Node* body = r.Root.get();
        if (auto* call = dynamic_cast<const Call*>(body); call && call->F == Fn::Upper) {
            r.IsUpper = true;
            // Looks through the outermost UPPER, so UPPER(A+B) is described by the fields A and B
            // plus the IsUpper flag.
            body = call->Args[0].get();
        }
        std::vector<const Node*> terms;
        if (r.Root->Type == xtCharacter) Terms(body, terms);
        else terms.push_back(body);
        bool fieldList = true;
        // Carried from term to term and never lowered: a literal between two fields keeps the
        // count of the field before it, and a leading literal has 0.
        int through = 0;
        for (const Node* t : terms) {
            std::vector<int> used;
            FieldsOf(t, used);
            for (int f : used)
                for (size_t k = 0; k < r.FieldsUsed.size(); ++k)
                    if (r.FieldsUsed[k] == f) through = std::max(through, static_cast<int>(k) + 1);
            r.Segments.push_back({t->Width, through});
            bool isField = FFieldIndex.count(t) != 0;
            // A list of several terms must consist of bare character fields. A field of another
            // type qualifies only when it is the whole expression.
            fieldList = fieldList && isField && (t->Type == xtCharacter || terms.size() == 1);
        }
        r.IsFieldList = fieldList;
        if (!fieldList && r.IsUpper && r.Root->Type == xtCharacter) {
            // UPPER around something other than fields is just an expression.
            r.IsUpper = false;
            // The segments gathered so far describe the argument of UPPER, so they are rebuilt
            // from the root. UPPER(TRIM(A)) then has one segment for the whole call.
            r.Segments.clear();
            terms.clear();
            Terms(r.Root.get(), terms);
            through = 0;
            for (const Node* t : terms) {
                std::vector<int> used;
                FieldsOf(t, used);
                for (int f : used)
                    for (size_t k = 0; k < r.FieldsUsed.size(); ++k)
                        if (r.FieldsUsed[k] == f) through = std::max(through, static_cast<int>(k) + 1);
                r.Segments.push_back({t->Width, through});
            }
        }
    }

    // The text, the fields and the kind are held by reference, so the caller's objects must
    // outlive the parser. Parse guarantees that by keeping the parser local to one call.
    const std::string& FText;
    const std::vector<TXBaseField>& FFields;
    TXBaseOptions FOptions;
    const std::string& FKind;
    std::vector<Token> FTokens;
    // Index of the next token to read; parsing does not step back.
    size_t FIndex = 0;
    std::vector<int> FUsed;
    std::unordered_map<const Node*, int> FFieldIndex;
};

} // namespace

ParseResult Parse(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options,
                  const std::string& kind) {
    // Tokenizing happens in this constructor, so either of these two lines can throw
    // EDatabaseError, and then no partial result is returned.
    Parser p(text, fields, options, kind);
    return p.Run();
}

} // namespace vcl::xbase
