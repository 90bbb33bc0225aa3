/*
 * Builds the tree of objects, properties and values by recursive descent over TFormLexer, looking
 * one token ahead. ParseObject reads the header and passes to ParseBody, which calls ParseProperty
 * for the properties and ParseObject again for nested objects; ParseValue recurses through lists
 * and collection items. Tokens are checked with Peek before they are taken, so a message from
 * Unexpected names the offending token and its line. The nodes hold their own copies of the text,
 * so they do not depend on the lexer afterwards.
 */
#include "rtl/filer_parser.h"

namespace vcl::detail {

namespace {
// The comparison ignores case, and these words end the property list in ParseBody, so an object's
// property path cannot begin with one of them.
bool IsObjectKeyword(const TFormToken& t) { return t.IsWord("object") || t.IsWord("inherited") || t.IsWord("inline"); }
} // namespace

TValueType IntegerValueType(Int64 value) {
    // The smallest signed type that holds the value wins: 127 is vaInt8, 128 is vaInt16 and 40000
    // is vaInt32.
    if (value >= -128 && value <= 127) return vaInt8;
    if (value >= -32768 && value <= 32767) return vaInt16;
    if (value >= INT32_MIN && value <= INT32_MAX) return vaInt32;
    return vaInt64;
}

std::string TValueNode::Describe() const {
    if (Type == vaString) return Source;
    return "'" + Source + "'";
}

void TFormParser::Unexpected(const std::string& expected, const TFormToken& found) const {
    throw EFormError(found.Line, "expected " + expected + " but found " + TFormLexer::Describe(found));
}

TFormToken TFormParser::Expect(char symbol) {
    if (!FLexer.Peek().Is(symbol)) Unexpected(std::string("'") + symbol + "'", FLexer.Peek());
    return FLexer.Take();
}

TFormToken TFormParser::ExpectIdent(const char* what) {
    if (FLexer.Peek().Kind != TFormTokenKind::Ident) Unexpected(what, FLexer.Peek());
    return FLexer.Take();
}

// The first token is taken unchecked, so callers must have seen an identifier. Blanks around the
// points are dropped, as the lexer skips them.
std::string TFormParser::ParseDottedName() {
    std::string name = FLexer.Take().Text;
    while (FLexer.Peek().Is('.')) {
        FLexer.Take();
        name += '.';
        name += ExpectIdent("identifier").Text;
    }
    return name;
}

TObjectNode TFormParser::ParseObject() {
    // This reference points at the lexer's lookahead token, so line and kind are read from it
    // before Take empties that slot.
    const TFormToken& head = FLexer.Peek();
    if (!IsObjectKeyword(head)) Unexpected("'object'", head);
    TObjectNode node;
    node.Line = head.Line;
    node.Kind = head.IsWord("inherited") ? TObjectKind::Inherited
                : head.IsWord("inline")  ? TObjectKind::Inline
                                         : TObjectKind::Object;
    FLexer.Take();
    std::string first = ExpectIdent("component name").Text;
    // One token of lookahead decides what the first identifier was. In Button1: TButton it is the
    // name; in a bare TButton it is the class, and the name stays empty.
    if (FLexer.Peek().Is(':')) {
        FLexer.Take();
        node.Name = first;
        node.ClassName = ExpectIdent("class name").Text;
    } else {
        node.ClassName = first;
    }
    ParseBody(node);
    return node;
}

void TFormParser::ParseBody(TObjectNode& node) {
    // Properties first, then nested objects, as the writer puts them.
    for (;;) {
        const TFormToken& t = FLexer.Peek();
        if (t.IsWord("end") || IsObjectKeyword(t)) break;
        if (t.Kind != TFormTokenKind::Ident) Unexpected("property name or 'end'", t);
        node.Props.push_back(ParseProperty());
    }
    while (IsObjectKeyword(FLexer.Peek())) node.Children.push_back(ParseObject());
    // A property after a nested object ends up here as an error, because the property loop is not
    // entered again.
    if (!FLexer.Peek().IsWord("end")) Unexpected("'end'", FLexer.Peek());
    // Nothing is peeked after 'end', so the lexer stands right behind the object and TakeLineEnd
    // can still do its work.
    FLexer.Take();
}

TPropNode TFormParser::ParseProperty() {
    TPropNode prop;
    prop.Line = FLexer.Peek().Line;
    prop.Path = ParseDottedName();
    Expect('=');
    prop.Value = ParseValue();
    return prop;
}

// Scalars return from the switch; brackets fall through to the part below. The line and source are
// copied first, because t refers to the lookahead token and is gone once that is taken.
TValueNode TFormParser::ParseValue() {
    const TFormToken& t = FLexer.Peek();
    TValueNode v;
    v.Line = t.Line;
    v.Source = t.Source;
    switch (t.Kind) {
    case TFormTokenKind::Integer:
        v.Int = t.Int;
        v.Type = IntegerValueType(t.Int);
        v.Text = t.Text;
        FLexer.Take();
        return v;
    case TFormTokenKind::Float:
        v.Type = t.FloatSuffix == 's' ? vaSingle : t.FloatSuffix == 'c' ? vaCurrency : t.FloatSuffix == 'd' ? vaDate : vaExtended;
        v.Text = t.Text;
        FLexer.Take();
        return v;
    case TFormTokenKind::String:
        v.Type = vaString;
        v.Text = t.Text;
        FLexer.Take();
        return v;
    case TFormTokenKind::Ident:
        // The type has to be settled before ParseDottedName takes the token t refers to.
        v.Type = t.IsWord("True") ? vaTrue : t.IsWord("False") ? vaFalse : t.IsWord("nil") ? vaNil : vaIdent;
        v.Text = ParseDottedName();
        // Replaces the first identifier with the whole dotted name, so messages show
        // DataModule1.Table1 in full.
        v.Source = v.Text;
        return v;
    case TFormTokenKind::EndOfFile:
        Unexpected("a value", t);
    case TFormTokenKind::Symbol:
        break;
    }
    const char symbol = t.Symbol;
    FLexer.Take();
    if (symbol == '[') {
        v.Type = vaSet;
        // An empty set is allowed, but a comma must be followed by another identifier, so [a,] is
        // an error.
        if (!FLexer.Peek().Is(']')) {
            for (;;) {
                v.Names.push_back(ExpectIdent("identifier").Text);
                if (FLexer.Peek().Is(']')) break;
                if (!FLexer.Peek().Is(',')) Unexpected("',' or ']'", FLexer.Peek());
                FLexer.Take();
            }
        }
        v.EndLine = FLexer.Take().Line;
    } else if (symbol == '(') {
        v.Type = vaList;
        while (!FLexer.Peek().Is(')')) {
            // Checked here so that the message asks for the missing bracket; ParseValue would
            // report a missing value instead.
            if (FLexer.Peek().Kind == TFormTokenKind::EndOfFile) Unexpected("')'", FLexer.Peek());
            // List elements have no separators and may themselves be lists, sets or collections.
            v.Items.push_back(ParseValue());
        }
        v.EndLine = FLexer.Take().Line;
    } else if (symbol == '<') {
        v.Type = vaCollection;
        while (!FLexer.Peek().Is('>')) {
            if (!FLexer.Peek().IsWord("item")) Unexpected("'item' or '>'", FLexer.Peek());
            TItemNode item;
            item.Line = FLexer.Take().Line;
            // An item has properties but no nested objects, and its own 'end' closes it before the
            // next 'item' or '>'.
            while (!FLexer.Peek().IsWord("end")) {
                if (FLexer.Peek().Kind != TFormTokenKind::Ident) Unexpected("property name or 'end'", FLexer.Peek());
                item.Props.push_back(ParseProperty());
            }
            FLexer.Take();
            v.Collection.push_back(std::move(item));
        }
        v.EndLine = FLexer.Take().Line;
    } else if (symbol == '{') {
        v.Type = vaBinary;
        // Must follow the taking of '{' directly: a Peek in between would lex the first hex digits
        // as a token and move past them.
        v.Text = FLexer.TakeBinary(v.Line);
    } else {
        // The symbol has already been taken, so a token is rebuilt from the saved line and source
        // for the message.
        Unexpected("a value", TFormToken{TFormTokenKind::Symbol, v.Line, {}, v.Source, 0, 0, symbol});
    }
    return v;
}

std::optional<TValueNode> TFormParser::ParseLooseValue() {
    // The end of the text is tested first, because ParseValue treats it as an error.
    if (FLexer.Peek().Kind == TFormTokenKind::EndOfFile) return std::nullopt;
    return ParseValue();
}

} // namespace vcl::detail
