/*
 * Compiles the text of a record filter into a tree of nodes and runs that tree against raw record
 * buffers. The text passes through three stages: it is split into tokens, parsed by recursive
 * descent into an untyped syntax tree, and then bound to the field list, which picks a node class
 * by field type and converts literals once. Syntax and type errors therefore surface while the
 * expression is built, through DatabaseError, and not while records are tested. Evaluation has two
 * outcomes, not three: a comparison that meets a null field value gives false, and NOT turns that
 * false into true.
 */
#include "db/filter/filterexpr.h"

#include <cmath>
#include <cstring>

#include "db/core/dberrors.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"

namespace vcl {
namespace filter {

// ---- evaluation nodes ----

class Node {
public:
    // Nodes are owned and deleted through std::unique_ptr<Node>, so the destructor must be virtual
    // for the members of derived nodes to be released.
    virtual ~Node() = default;
    // Tests one record buffer. The nodes carry their own field slots, so rec must have the layout
    // those slots describe.
    virtual bool Eval(const std::uint8_t* rec) const = 0;
};

namespace {

enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// Gives the operator that keeps a comparison true to its meaning once the operands are swapped: 5
// < Qty becomes Qty > 5. Eq and Ne are symmetric and come back unchanged.
Op Mirror(Op op) {
    switch (op) {
    case Op::Lt: return Op::Gt;
    case Op::Le: return Op::Ge;
    case Op::Gt: return Op::Lt;
    case Op::Ge: return Op::Le;
    default: return op;
    }
}

// Compares two values already converted to the same T. The choice of T by the binding code decides
// how exact the comparison is.
template <typename T>
bool Apply(Op op, const T& a, const T& b) {
    switch (op) {
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Le: return a <= b;
    case Op::Gt: return a > b;
    case Op::Ge: return a >= b;
    }
    return false;
}

// Applies an operator to a three-way result, of which just the sign counts, because strcmp
// promises no more than a sign.
bool ApplyOrder(Op op, int cmp) {
    switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Le: return cmp <= 0;
    case Op::Gt: return cmp > 0;
    case Op::Ge: return cmp >= 0;
    }
    return false;
}

// Folds ASCII letters without consulting the locale. Bytes from 0x80 up pass through unchanged, so
// accented letters stay case-sensitive even when case is ignored.
inline unsigned char Up(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Ordinal comparison of two NUL-terminated texts; a proper prefix is the smaller.
int CompareText(const char* a, const char* b, bool caseInsensitive) {
    auto* x = reinterpret_cast<const unsigned char*>(a);
    auto* y = reinterpret_cast<const unsigned char*>(b);
    // strcmp compares bytes as unsigned char, as the loop below does, so bytes above 127 sort
    // after ASCII in both modes.
    if (!caseInsensitive) return std::strcmp(a, b);
    for (;; ++x, ++y) {
        unsigned char p = Up(*x), q = Up(*y);
        if (p != q) return p < q ? -1 : 1;
        // Reached when both bytes are equal, so one zero check covers both texts ending together.
        // If just one text ends, its zero byte has already differed above and made it the smaller.
        if (!p) return 0;
    }
}

// An empty prefix matches whatever the text is, which is how a lone '*' in a filter accepts each
// non-null value.
bool StartsWith(const char* text, const std::string& prefix, bool caseInsensitive) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Stops at the end of a text shorter than the prefix; without this the next index would
        // read past its terminator.
        if (!c) return false;
        unsigned char p = static_cast<unsigned char>(prefix[i]);
        if (caseInsensitive ? Up(c) != Up(p) : c != p) return false;
    }
    return true;
}

class AndNode final : public Node {
public:
    AndNode(std::unique_ptr<Node> a, std::unique_ptr<Node> b) : FA(std::move(a)), FB(std::move(b)) {}
    // The right side is skipped when the left is false. Both sides just read the record, so
    // skipping one has no effect beyond the time saved.
    bool Eval(const std::uint8_t* rec) const override { return FA->Eval(rec) && FB->Eval(rec); }
private:
    std::unique_ptr<Node> FA, FB;
};

class OrNode final : public Node {
public:
    OrNode(std::unique_ptr<Node> a, std::unique_ptr<Node> b) : FA(std::move(a)), FB(std::move(b)) {}
    bool Eval(const std::uint8_t* rec) const override { return FA->Eval(rec) || FB->Eval(rec); }
private:
    std::unique_ptr<Node> FA, FB;
};

class NotNode final : public Node {
public:
    explicit NotNode(std::unique_ptr<Node> a) : FA(std::move(a)) {}
    // A plain inversion, with no third state for null. For a record where Qty is null, NOT (Qty =
    // 5) is true, while Qty <> 5 is false.
    bool Eval(const std::uint8_t* rec) const override { return !FA->Eval(rec); }
private:
    std::unique_ptr<Node> FA;
};

// Holds a result known at compile time: a bare TRUE or FALSE, or a comparison between two
// literals.
class ConstNode final : public Node {
public:
    explicit ConstNode(bool v) : FValue(v) {}
    bool Eval(const std::uint8_t*) const override { return FValue; }
private:
    bool FValue;
};

// The one leaf for which a null field can give true. It serves IS NULL and IS NOT NULL as well as
// = NULL and <> NULL.
class NullTestNode final : public Node {
public:
    NullTestNode(TFieldSlot s, bool wantNull) : FSlot(s), FWantNull(wantNull) {}
    bool Eval(const std::uint8_t* rec) const override { return record::IsNull(rec, FSlot) == FWantNull; }
private:
    TFieldSlot FSlot;
    bool FWantNull;
};

class TextConstNode final : public Node {
public:
    TextConstNode(TFieldSlot s, Op op, std::string value, bool ci)
        : FSlot(s), FOp(op), FValue(std::move(value)), FCaseInsensitive(ci) {}
    bool Eval(const std::uint8_t* rec) const override {
        // The null test comes before the operator is applied, so <> also rejects a null field.
        if (record::IsNull(rec, FSlot)) return false;
        return ApplyOrder(FOp, CompareText(record::Text(rec, FSlot), FValue.c_str(), FCaseInsensitive));
    }
private:
    TFieldSlot FSlot;
    Op FOp;
    std::string FValue;
    bool FCaseInsensitive;
};

// Implements = and <> against a text ending in '*'; the star has been removed before the prefix
// gets here.
class PrefixNode final : public Node {
public:
    PrefixNode(TFieldSlot s, std::string prefix, bool ci, bool negate)
        : FSlot(s), FPrefix(std::move(prefix)), FCaseInsensitive(ci), FNegate(negate) {}
    bool Eval(const std::uint8_t* rec) const override {
        // Has to come before the negation below, or a null field would satisfy <> 'Sm*' while
        // failing an ordinary <>.
        if (record::IsNull(rec, FSlot)) return false;
        return StartsWith(record::Text(rec, FSlot), FPrefix, FCaseInsensitive) != FNegate;
    }
private:
    TFieldSlot FSlot;
    std::string FPrefix;
    bool FCaseInsensitive;
    bool FNegate;
};

class TextFieldsNode final : public Node {
public:
    TextFieldsNode(TFieldSlot a, Op op, TFieldSlot b, bool ci) : FA(a), FB(b), FOp(op), FCaseInsensitive(ci) {}
    bool Eval(const std::uint8_t* rec) const override {
        if (record::IsNull(rec, FA) || record::IsNull(rec, FB)) return false;
        return ApplyOrder(FOp, CompareText(record::Text(rec, FA), record::Text(rec, FB), FCaseInsensitive));
    }
private:
    TFieldSlot FA, FB;
    Op FOp;
    bool FCaseInsensitive;
};

// Reads a numeric, boolean, date or time value of a record as `T`.
template <typename Stored, typename T>
struct Reader {
    static T Read(const std::uint8_t* rec, const TFieldSlot& s) { return static_cast<T>(record::Get<Stored>(rec, s)); }
};

// Stored is the type held in the record and T the type compared in. Keeping them apart lets a
// 16-bit field be compared with a literal such as 70000 that its own type could not hold.
template <typename Stored, typename T>
class ValueConstNode final : public Node {
public:
    ValueConstNode(TFieldSlot s, Op op, T value) : FSlot(s), FOp(op), FValue(value) {}
    bool Eval(const std::uint8_t* rec) const override {
        if (record::IsNull(rec, FSlot)) return false;
        return Apply(FOp, Reader<Stored, T>::Read(rec, FSlot), FValue);
    }
private:
    TFieldSlot FSlot;
    Op FOp;
    T FValue;
};

// Two non-text fields compared as long double (every numeric, date and time type fits).
class ValueFieldsNode final : public Node {
public:
    using ReadFn = long double (*)(const std::uint8_t*, const TFieldSlot&);
    ValueFieldsNode(TFieldSlot a, ReadFn ra, Op op, TFieldSlot b, ReadFn rb) : FA(a), FB(b), FReadA(ra), FReadB(rb), FOp(op) {}
    bool Eval(const std::uint8_t* rec) const override {
        if (record::IsNull(rec, FA) || record::IsNull(rec, FB)) return false;
        return Apply(FOp, FReadA(rec, FA), FReadB(rec, FB));
    }
private:
    TFieldSlot FA, FB;
    ReadFn FReadA, FReadB;
    Op FOp;
};

// ---- lexer ----

enum class Tok { End, Name, String, Number, LParen, RParen, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Null, True, False, Is };

// Text holds the decoded content, not the source spelling, for strings and delimited names: quotes
// and brackets are gone and doubled quotes are reduced to one.
struct Token {
    Tok Kind = Tok::End;
    std::string Text;
    int Pos = 0;  // 1-based position in the expression
};

// Compares the whole word, ignoring ASCII case, so Orders is not mistaken for OR.
bool SameWord(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Up(static_cast<unsigned char>(a[i])) != Up(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

class Parser;

// K tells which members are meaningful: FieldIndex for Field, Value for Text and Number, BoolValue
// for Bool. Numbers stay as text here because the field type that decides their conversion is not
// known until binding.
struct Operand {
    enum Kind { Field, Text, Number, Bool, Null } K = Null;
    int FieldIndex = -1;
    std::string Value;  // text of a literal
    bool BoolValue = false;
    int Pos = 0;
};

// And and Or use the children A and B, and Not uses A alone. Compare uses L, Cmp and R, while Bare
// and the two null tests use L alone.
struct Ast {
    enum Kind { And, Or, Not, Compare, Bare, IsNull, IsNotNull } K = Compare;
    std::unique_ptr<Ast> A, B;
    Operand L, R;
    Op Cmp = Op::Eq;
    int Pos = 0;
};

// Single use: the constructor tokenizes, then Compile consumes the tokens. Text and field list are
// held by reference and must outlive the parser, but the nodes it returns keep their own slots and
// literals.
class Parser {
public:
    Parser(const std::string& text, const std::vector<TFilterField>& fields, TFilterOptions options)
        : FText(text), FFields(fields), FOptions(options) {
        Lex();
    }

    std::unique_ptr<Node> Compile() {
        if (Peek().Kind == Tok::End) Fail(1, "the expression is empty");
        auto ast = ParseOr();
        // ParseOr stops at the first token it cannot use, so leftovers must be rejected here. In A
        // = 1 B = 2 the second field is reported as unexpected.
        if (Peek().Kind != Tok::End) Fail(Peek().Pos, "unexpected '" + Peek().Text + "'");
        return Bind(*ast);
    }

private:
    // Declared noreturn, so DatabaseError has to throw. Several callers end with this call and
    // have no return value after it.
    [[noreturn]] void Fail(int pos, const std::string& why) const {
        DatabaseError("Filter expression '" + FText + "' is invalid at position " + std::to_string(pos) + ": " + why);
    }

    void Lex() {
        const std::string& s = FText;
        size_t i = 0;
        while (true) {
            while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
            Token t;
            // Taken after the blanks are skipped, so error messages point at the token itself.
            t.Pos = static_cast<int>(i) + 1;
            if (i >= s.size()) {
                // The End token closes the list, which gives Peek something valid to look at after
                // the last real token.
                t.Kind = Tok::End;
                t.Text = "end of expression";
                FTokens.push_back(t);
                return;
            }
            char c = s[i];
            if (c == '\'') {
                ++i;
                while (true) {
                    if (i >= s.size()) Fail(t.Pos, "the string is not terminated");
                    if (s[i] == '\'') {
                        // A doubled quote stands for one quote inside the string: 'it''s' yields
                        // it's. The bounds check keeps a closing quote at the very end of the text
                        // from reading further.
                        if (i + 1 < s.size() && s[i + 1] == '\'') { t.Text += '\''; i += 2; continue; }
                        ++i;
                        break;
                    }
                    t.Text += s[i++];
                }
                t.Kind = Tok::String;
            } else if (c == '[' || c == '"') {
                // Text between the delimiters is taken as it stands, without escapes or a keyword
                // check. A field named And or one containing spaces can be reached this way, as
                // [And] or "Unit Price".
                char close = c == '[' ? ']' : '"';
                size_t end = s.find(close, i + 1);
                if (end == std::string::npos) Fail(t.Pos, std::string("the field name is not closed with ") + close);
                t.Text = s.substr(i + 1, end - i - 1);
                t.Kind = Tok::Name;
                i = end + 1;
            } else if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') ||
                       (c == '-' && i + 1 < s.size() && ((s[i + 1] >= '0' && s[i + 1] <= '9') || s[i + 1] == '.'))) {
                // Steps over the first character, which may be a minus sign. The sign belongs to
                // the number and there is no arithmetic: Qty-1 becomes Qty and -1, and parsing
                // then stops at the unexpected '-1'.
                size_t start = i++;
                while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
                if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                    size_t save = i++;
                    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
                    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
                    } else {
                        // An 'e' without digits after it is no exponent, so the scan goes back to
                        // it. 12e gives the number 12 followed by the name e.
                        i = save;
                    }
                }
                t.Text = s.substr(start, i - start);
                t.Kind = Tok::Number;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
                size_t start = i;
                // Bytes from 0x80 up count as letters, which keeps names with multibyte characters
                // in one token.
                while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' ||
                                        static_cast<unsigned char>(s[i]) >= 0x80))
                    ++i;
                t.Text = s.substr(start, i - start);
                // Words on this list become keywords in whatever case they are written; a field
                // with such a name has to be put in brackets or double quotes.
                t.Kind = SameWord(t.Text, "and")     ? Tok::And
                         : SameWord(t.Text, "or")    ? Tok::Or
                         : SameWord(t.Text, "not")   ? Tok::Not
                         : SameWord(t.Text, "null")  ? Tok::Null
                         : SameWord(t.Text, "true")  ? Tok::True
                         : SameWord(t.Text, "false") ? Tok::False
                         : SameWord(t.Text, "is")    ? Tok::Is
                                                     : Tok::Name;
            } else {
                // Two-character operators are tried first; otherwise <= would be split into < and
                // =. At the end of the text substr gives one character, which matches none of the
                // three pairs.
                auto two = s.substr(i, 2);
                if (two == "<>") { t.Kind = Tok::Ne; i += 2; }
                else if (two == "<=") { t.Kind = Tok::Le; i += 2; }
                else if (two == ">=") { t.Kind = Tok::Ge; i += 2; }
                else if (c == '=') { t.Kind = Tok::Eq; ++i; }
                else if (c == '<') { t.Kind = Tok::Lt; ++i; }
                else if (c == '>') { t.Kind = Tok::Gt; ++i; }
                else if (c == '(') { t.Kind = Tok::LParen; ++i; }
                else if (c == ')') { t.Kind = Tok::RParen; ++i; }
                else Fail(t.Pos, std::string("unexpected character '") + c + "'");
                // Cuts the operator's spelling out of the source, for use in error messages.
                t.Text = s.substr(static_cast<size_t>(t.Pos - 1), i - static_cast<size_t>(t.Pos - 1));
            }
            FTokens.push_back(t);
        }
    }

    const Token& Peek() const { return FTokens[FPos]; }
    // Does not move beyond the closing End token, so Peek stays in range even after an operand was
    // expected at the end of the text. The token is returned by value and does not depend on later
    // moves.
    Token Next() { return FTokens[FPos < FTokens.size() - 1 ? FPos++ : FPos]; }

    // The lowest precedence level. Each operand is a full AND chain, so A OR B AND C groups as A
    // OR (B AND C), and the loop makes chains associate to the left.
    std::unique_ptr<Ast> ParseOr() {
        auto left = ParseAnd();
        while (Peek().Kind == Tok::Or) {
            Next();
            auto node = std::make_unique<Ast>();
            node->K = Ast::Or;
            node->A = std::move(left);
            node->B = ParseAnd();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Ast> ParseAnd() {
        auto left = ParseNot();
        while (Peek().Kind == Tok::And) {
            Next();
            auto node = std::make_unique<Ast>();
            node->K = Ast::And;
            node->A = std::move(left);
            node->B = ParseNot();
            left = std::move(node);
        }
        return left;
    }

    // Binds tighter than AND but looser than a comparison: NOT A = 1 AND B = 2 means (NOT (A = 1))
    // AND (B = 2). The recursion permits repeated NOT.
    std::unique_ptr<Ast> ParseNot() {
        if (Peek().Kind == Tok::Not) {
            Next();
            auto node = std::make_unique<Ast>();
            node->K = Ast::Not;
            node->A = ParseNot();
            return node;
        }
        return ParsePrimary();
    }

    // Parses a parenthesized condition, a null test, a comparison or a lone operand. Parentheses
    // group conditions, not values, so (A) = 1 fails at the '='.
    std::unique_ptr<Ast> ParsePrimary() {
        if (Peek().Kind == Tok::LParen) {
            Token open = Next();
            auto inner = ParseOr();
            if (Peek().Kind != Tok::RParen)
                Fail(Peek().Pos, "expected ')' for the '(' at position " + std::to_string(open.Pos) + " but found " +
                                     Describe(Peek()));
            Next();
            return inner;
        }
        auto node = std::make_unique<Ast>();
        node->Pos = Peek().Pos;
        node->L = ParseOperand();
        Tok k = Peek().Kind;
        if (k == Tok::Is) {
            Next();
            bool negate = false;
            if (Peek().Kind == Tok::Not) { Next(); negate = true; }
            if (Peek().Kind != Tok::Null) Fail(Peek().Pos, "expected NULL after IS but found " + Describe(Peek()));
            Next();
            node->K = negate ? Ast::IsNotNull : Ast::IsNull;
            return node;
        }
        if (k >= Tok::Eq && k <= Tok::Ge) {
            Next();
            // The table follows the order of Eq to Ge in Tok, and those six must stay adjacent
            // there, since both the range test above and this index rely on it. Tok::Le, for
            // example, is three past Eq and picks Op::Le.
            static const Op ops[] = {Op::Eq, Op::Ne, Op::Lt, Op::Le, Op::Gt, Op::Ge};
            node->Cmp = ops[static_cast<int>(k) - static_cast<int>(Tok::Eq)];
            node->K = Ast::Compare;
            node->R = ParseOperand();
            return node;
        }
        // A lone operand is accepted here whatever it is; BindBare decides later whether it can
        // stand as a condition.
        node->K = Ast::Bare;
        return node;
    }

    static std::string Describe(const Token& t) {
        return t.Kind == Tok::End ? "the end of the expression" : "'" + t.Text + "'";
    }

    Operand ParseOperand() {
        Token t = Next();
        Operand o;
        o.Pos = t.Pos;
        switch (t.Kind) {
        case Tok::Name: {
            o.K = Operand::Field;
            // Names are resolved during parsing, so an unknown field is reported before type
            // errors elsewhere in the expression.
            o.FieldIndex = FindField(t.Text);
            if (o.FieldIndex < 0) Fail(t.Pos, "field '" + t.Text + "' not found");
            break;
        }
        case Tok::String: o.K = Operand::Text; o.Value = t.Text; break;
        case Tok::Number: o.K = Operand::Number; o.Value = t.Text; break;
        case Tok::True: o.K = Operand::Bool; o.BoolValue = true; break;
        case Tok::False: o.K = Operand::Bool; o.BoolValue = false; break;
        case Tok::Null: o.K = Operand::Null; break;
        default: Fail(t.Pos, "expected a field name or a value but found " + Describe(t));
        }
        return o;
    }

    // Returns the first match, so if two fields share a name the later one cannot be reached.
    int FindField(const std::string& name) const {
        for (size_t i = 0; i < FFields.size(); ++i)
            if (SameText(FFields[i].Name, name)) return static_cast<int>(i);
        return -1;
    }

    // ---- binding: typed nodes ----

    std::unique_ptr<Node> Bind(const Ast& a) {
        switch (a.K) {
        // C++ does not fix which of the two Bind calls runs first, so when both sides contain
        // errors either one may be reported.
        case Ast::And: return std::make_unique<AndNode>(Bind(*a.A), Bind(*a.B));
        case Ast::Or: return std::make_unique<OrNode>(Bind(*a.A), Bind(*a.B));
        case Ast::Not: return std::make_unique<NotNode>(Bind(*a.A));
        case Ast::IsNull:
        case Ast::IsNotNull:
            if (a.L.K != Operand::Field) Fail(a.L.Pos, "IS NULL needs a field on its left");
            return std::make_unique<NullTestNode>(FFields[static_cast<size_t>(a.L.FieldIndex)].Slot, a.K == Ast::IsNull);
        case Ast::Bare: return BindBare(a.L);
        case Ast::Compare: return BindCompare(a);
        }
        Fail(a.Pos, "unsupported expression");
    }

    std::unique_ptr<Node> BindBare(const Operand& o) {
        if (o.K == Operand::Bool) return std::make_unique<ConstNode>(o.BoolValue);
        if (o.K != Operand::Field) Fail(o.Pos, "expected a comparison");
        const TFilterField& f = FFields[static_cast<size_t>(o.FieldIndex)];
        if (f.Slot.DataType != ftBoolean) Fail(o.Pos, "field '" + f.Name + "' is not boolean; expected a comparison");
        // Builds the same node as a comparison with TRUE, so Active and Active = TRUE accept the
        // same records: those whose stored byte is exactly 1.
        return std::make_unique<ValueConstNode<std::uint8_t, int>>(f.Slot, Op::Eq, 1);
    }

    std::unique_ptr<Node> BindCompare(const Ast& a) {
        Operand l = a.L, r = a.R;
        Op op = a.Cmp;
        // Puts the field on the left so that the code below handles one arrangement. Two fields
        // keep their order, as do two literals, which are evaluated at once.
        if (l.K != Operand::Field && r.K == Operand::Field) {
            std::swap(l, r);
            op = Mirror(op);
        }
        if (l.K != Operand::Field) return std::make_unique<ConstNode>(CompareLiterals(l, op, r));
        const TFilterField& f = FFields[static_cast<size_t>(l.FieldIndex)];
        if (r.K == Operand::Null) {
            if (op != Op::Eq && op != Op::Ne) Fail(r.Pos, "NULL can only be compared with = or <>");
            // Unlike SQL, where = NULL is never true, this treats = NULL as IS NULL and <> NULL as
            // IS NOT NULL.
            return std::make_unique<NullTestNode>(f.Slot, op == Op::Eq);
        }
        if (r.K == Operand::Field) return BindFields(f, op, FFields[static_cast<size_t>(r.FieldIndex)], r.Pos);
        return BindFieldLiteral(f, op, r);
    }

    bool CaseInsensitive() const { return FOptions.Contains(foCaseInsensitive); }

    std::unique_ptr<Node> BindFieldLiteral(const TFilterField& f, Op op, const Operand& v) {
        TFieldType t = f.Slot.DataType;
        if (IsStringType(t)) {
            if (v.K == Operand::Bool) Fail(v.Pos, "field '" + f.Name + "' is a string; expected a quoted value");
            // An unquoted number is accepted for a string field and compared as the text typed:
            // Code = 10 matches "10" but not "10.0".
            std::string text = v.Value;
            // Just a final '*' in a quoted value, with = or <>, asks for a prefix match: 'Sm*'
            // tests for "Sm". In 'a*b', or with an ordering operator, the star is an ordinary
            // character.
            bool partial = !FOptions.Contains(foNoPartialCompare) && v.K == Operand::Text && !text.empty() &&
                           text.back() == '*' && (op == Op::Eq || op == Op::Ne);
            if (partial) {
                text.pop_back();
                return std::make_unique<PrefixNode>(f.Slot, text, CaseInsensitive(), op == Op::Ne);
            }
            return std::make_unique<TextConstNode>(f.Slot, op, text, CaseInsensitive());
        }
        if (t == ftBoolean) {
            bool b;
            // TRUE and FALSE are accepted bare or quoted, but the number 1 is not. Ordering
            // operators compare the stored byte with 0 or 1, so FALSE sorts below TRUE.
            if (v.K == Operand::Bool) b = v.BoolValue;
            else if (v.K == Operand::Text && SameText(v.Value, "TRUE")) b = true;
            else if (v.K == Operand::Text && SameText(v.Value, "FALSE")) b = false;
            else Fail(v.Pos, "field '" + f.Name + "' is boolean; expected TRUE or FALSE");
            return std::make_unique<ValueConstNode<std::uint8_t, int>>(f.Slot, op, b ? 1 : 0);
        }
        if (v.K == Operand::Bool) Fail(v.Pos, "field '" + f.Name + "' is not boolean; TRUE and FALSE do not apply");
        switch (t) {
        case ftSmallint: return IntNode<std::int16_t>(f, op, v);
        case ftInteger:
        case ftAutoInc: return IntNode<std::int32_t>(f, op, v);
        case ftWord: return IntNode<std::uint16_t>(f, op, v);
        case ftLargeint: return IntNode<std::int64_t>(f, op, v);
        case ftFloat:
        // The literal is narrowed to double, the precision of the stored value. Left as a wider
        // long double, 0.1 would not equal a stored 0.1.
        case ftCurrency: return std::make_unique<ValueConstNode<double, double>>(f.Slot, op, ToNumber(f, v));
        // These fields are read as 64-bit integers scaled by 10000, so the literal is scaled to
        // match: 12.5 becomes 125000. Digits past the fourth decimal are rounded, which makes
        // 1.23456 compare as 1.2346.
        case ftBCD:
            return std::make_unique<ValueConstNode<std::int64_t, std::int64_t>>(
                f.Slot, op, static_cast<std::int64_t>(std::llround(ToNumber(f, v) * 10000.0L)));
        // Stored as a whole day number, so a time given along with the date is dropped by the
        // floor.
        case ftDate: {
            TDateTime d = ToDateTime(f, v, ftDate);
            return std::make_unique<ValueConstNode<std::int32_t, std::int32_t>>(f.Slot, op,
                                                                                 static_cast<std::int32_t>(std::floor(d)));
        }
        // Stored as milliseconds since midnight. The floor removes the day part, and 06:00, a
        // fraction of 0.25, becomes 21600000.
        case ftTime: {
            TDateTime d = ToDateTime(f, v, ftTime);
            auto ms = static_cast<std::int32_t>(std::llround((d - std::floor(d)) * 86400000.0));
            return std::make_unique<ValueConstNode<std::int32_t, std::int32_t>>(f.Slot, op, ms);
        }
        case ftDateTime: return std::make_unique<ValueConstNode<double, double>>(f.Slot, op, ToDateTime(f, v, ftDateTime));
        default: Fail(v.Pos, "field '" + f.Name + "' cannot be compared in a filter");
        }
    }

    template <typename Stored>
    std::unique_ptr<Node> IntNode(const TFilterField& f, Op op, const Operand& v) {
        long double n = ToNumber(f, v);
        // Whole literals are compared exactly as int64; the bound lies just under the int64
        // maximum, so the cast cannot overflow. A fraction goes to the long double node instead of
        // being truncated: Qty > 2.5 accepts 3, and Qty = 2.5 matches nothing.
        if (n == std::floor(n) && std::fabs(n) < 9.2e18L)
            return std::make_unique<ValueConstNode<Stored, std::int64_t>>(f.Slot, op, static_cast<std::int64_t>(n));
        return std::make_unique<ValueConstNode<Stored, long double>>(f.Slot, op, n);
    }

    long double ToNumber(const TFilterField& f, const Operand& v) {
        // Number tokens use '.'; quoted numbers are read with the current decimal separator.
        if (v.K == Operand::Number) {
            char* end = nullptr;
            long double n = std::strtold(v.Value.c_str(), &end);
            // Accepts the number if strtold consumed the whole text; a token such as 1.2.3 stops
            // at the second dot and falls through to the error.
            if (end && *end == '\0') return n;
        } else {
            long double n;
            if (TryStrToFloat(v.Value, n)) return n;
        }
        Fail(v.Pos, "'" + v.Value + "' is not a valid value for field '" + f.Name + "'");
    }

    // Tries the form that suits the field first and the other second, so a date field also takes a
    // full date-time text and a date-time field takes a plain date.
    TDateTime ToDateTime(const TFilterField& f, const Operand& v, TFieldType kind) {
        TDateTime d;
        bool ok = kind == ftDate   ? (TryStrToDate(v.Value, d) || TryStrToDateTime(v.Value, d))
                  : kind == ftTime ? (TryStrToTime(v.Value, d) || TryStrToDateTime(v.Value, d))
                                   : (TryStrToDateTime(v.Value, d) || TryStrToDate(v.Value, d));
        // The literal must have been quoted: a bare number is refused here even if its text
        // happened to parse as a date.
        if (!ok || v.K != Operand::Text) Fail(v.Pos, "'" + v.Value + "' is not a valid value for field '" + f.Name + "'");
        return d;
    }

    // Matches the ReadFn signature and brings both fields of a comparison to a common scale. Types
    // without a case, such as float, currency and date-time, are read as double.
    static long double ReadAny(const std::uint8_t* rec, const TFieldSlot& s) {
        switch (s.DataType) {
        case ftSmallint: return record::Get<std::int16_t>(rec, s);
        case ftInteger:
        case ftAutoInc:
        case ftDate:
        case ftTime: return record::Get<std::int32_t>(rec, s);
        case ftWord: return record::Get<std::uint16_t>(rec, s);
        case ftLargeint: return static_cast<long double>(record::Get<std::int64_t>(rec, s));
        // Undoes the scale of 10000, so that a stored 125000 compares as 12.5 with other numeric
        // types.
        case ftBCD: return static_cast<long double>(record::Get<std::int64_t>(rec, s)) / 10000.0L;
        case ftBoolean: return record::Get<std::uint8_t>(rec, s);
        default: return record::Get<double>(rec, s);
        }
    }

    // A date against a date-time compares day numbers: day 45000 equals 45000.0, which is
    // midnight, and is less than 45000.5, which is noon. Times count milliseconds and would be
    // meaningless against days.
    std::unique_ptr<Node> BindFields(const TFilterField& a, Op op, const TFilterField& b, int pos) {
        TFieldType ta = a.Slot.DataType, tb = b.Slot.DataType;
        if (IsStringType(ta) && IsStringType(tb)) return std::make_unique<TextFieldsNode>(a.Slot, op, b.Slot, CaseInsensitive());
        // Dates are whole days and date-times TDateTime, so both compare as days; times only
        // compare with times.
        bool comparable = (IsNumericType(ta) && IsNumericType(tb)) || (ta == ftBoolean && tb == ftBoolean) ||
                          (IsDateTimeType(ta) && IsDateTimeType(tb) && (ta == ftTime) == (tb == ftTime));
        if (!comparable) Fail(pos, "fields '" + a.Name + "' and '" + b.Name + "' cannot be compared");
        return std::make_unique<ValueFieldsNode>(a.Slot, &ReadAny, op, b.Slot, &ReadAny);
    }

    bool CompareLiterals(const Operand& l, Op op, const Operand& r) {
        if (l.K == Operand::Null || r.K == Operand::Null) {
            if (op != Op::Eq && op != Op::Ne) Fail(r.Pos, "NULL can only be compared with = or <>");
            // Two NULLs are equal, and NULL differs from a non-null literal: NULL = 5 gives false
            // and NULL <> 5 gives true.
            bool same = (l.K == Operand::Null) == (r.K == Operand::Null);
            return op == Op::Eq ? same : !same;
        }
        if (l.K == Operand::Number && r.K == Operand::Number)
            return Apply(op, std::strtold(l.Value.c_str(), nullptr), std::strtold(r.Value.c_str(), nullptr));
        if (l.K == Operand::Bool && r.K == Operand::Bool) return Apply(op, l.BoolValue, r.BoolValue);
        if (l.K == Operand::Text && r.K == Operand::Text)
            return ApplyOrder(op, CompareText(l.Value.c_str(), r.Value.c_str(), CaseInsensitive()));
        // Literals of different kinds are not converted to one another, so '5' = 5 ends here as an
        // error.
        Fail(r.Pos, "the values cannot be compared");
    }

    const std::string& FText;
    const std::vector<TFilterField>& FFields;
    TFilterOptions FOptions;
    std::vector<Token> FTokens;
    size_t FPos = 0;
};

} // namespace
} // namespace filter

TFilterExpression::TFilterExpression(const std::string& text, const std::vector<TFilterField>& fields,
                                     TFilterOptions options)
    : FText(text), FOptions(options) {
    // Parses the member copy of the text. A failure throws out of the constructor, so no object
    // exists without a complete tree.
    filter::Parser parser(FText, fields, options);
    FRoot = parser.Compile();
}

// Defined where Node is a complete type, which std::unique_ptr<Node> requires in order to delete
// the tree.
TFilterExpression::~TFilterExpression() = default;

// Walks the finished tree without changing it. The record must use the layout of the field slots
// given to the constructor, since those were copied into the nodes.
bool TFilterExpression::Evaluate(const std::uint8_t* record) const { return FRoot->Eval(record); }

} // namespace vcl
