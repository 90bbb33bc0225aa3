/*
 * Wraps a parsed xBase expression and offers typed evaluation of it. The constructor keeps the
 * parser's tree together with its field and segment data; the evaluators share one guard that
 * checks the type, runs the matching node method and turns run-time faults into EDatabaseError. A
 * filter is such an expression whose type is checked when it is built, so a wrong type shows up
 * before a record is read.
 */
#include "db/xbase/xbexpr.h"

#include "db/core/dberrors.h"
#include "db/xbase/xbparser.h"

namespace vcl {

namespace {
const char* TypeWord(TXBaseType t) {
    switch (t) {
    case xtCharacter: return "character";
    case xtNumeric: return "numeric";
    case xtDate: return "date";
    case xtLogical: return "logical";
    }
    return "?";
}
} // namespace

TXBaseExpression::TXBaseExpression(const std::string& text, const std::vector<TXBaseField>& fields,
                                   TXBaseOptions options, const std::string& kind)
    : FText(text), FKind(kind) {
    xbase::ParseResult r = xbase::Parse(text, fields, options, kind);
    FRoot = std::move(r.Root);
    FFieldsUsed = std::move(r.FieldsUsed);
    FSegments = std::move(r.Segments);
    FIsFieldList = r.IsFieldList;
    FIsUpper = r.IsUpper;
}

// Defined here because the header only forward-declares the node class, and unique_ptr needs the
// complete type to delete it.
TXBaseExpression::~TXBaseExpression() = default;

TXBaseType TXBaseExpression::ResultType() const { return FRoot->Type; }

std::int32_t TXBaseExpression::ResultWidth() const { return FRoot->Type == xtCharacter ? FRoot->Width : 0; }

namespace {
// The type check comes first, so a wrong evaluator gets a message naming both types, such as
// "Index expression '...' is numeric, not character", and never reaches the node. Only
// RuntimeFault is translated; other exceptions pass through unchanged.
template <typename Fn>
auto Guarded(const std::string& kind, const std::string& text, TXBaseType have, TXBaseType want, Fn fn) {
    if (have != want)
        throw EDatabaseError(kind + " expression '" + text + "' is " + TypeWord(have) + ", not " + TypeWord(want));
    try {
        return fn();
    } catch (const xbase::RuntimeFault& f) {
        throw EDatabaseError("Evaluating " + kind + " expression '" + text + "' failed: " + f.Why);
    }
}
} // namespace

std::string TXBaseExpression::EvaluateText(const TXBaseContext& context) const {
    return Guarded(FKind, FText, FRoot->Type, xtCharacter, [&] {
        std::string s;
        FRoot->Text(context, s);
        return s;
    });
}

double TXBaseExpression::EvaluateNumber(const TXBaseContext& context) const {
    return Guarded(FKind, FText, FRoot->Type, xtNumeric, [&] { return FRoot->Number(context); });
}

std::int32_t TXBaseExpression::EvaluateDate(const TXBaseContext& context) const {
    return Guarded(FKind, FText, FRoot->Type, xtDate, [&] { return FRoot->Date(context); });
}

bool TXBaseExpression::EvaluateLogical(const TXBaseContext& context) const {
    return Guarded(FKind, FText, FRoot->Type, xtLogical, [&] { return FRoot->Logical(context); });
}

TXBaseFilter::TXBaseFilter(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options)
    : FExpression(text, fields, options, "Filter") {
    if (FExpression.ResultType() != xtLogical)
        throw EDatabaseError("Filter expression '" + text + "' is invalid at position 1: the expression is not a "
                             "logical condition but " + TypeWord(FExpression.ResultType()));
}

bool TXBaseFilter::Evaluate(const std::uint8_t* record) const {
    TXBaseContext c;
    c.Record = record;
    // RecNo and Deleted keep their defaults, so RECNO() reads 0 and DELETED() reads .F. through
    // this overload.
    return Evaluate(c);
}

bool TXBaseFilter::Evaluate(const TXBaseContext& context) const { return FExpression.EvaluateLogical(context); }

} // namespace vcl
