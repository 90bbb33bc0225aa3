#pragma once
// xBase expressions: the language of dBASE index keys and of the filters of the
// Advantage-style tables.
//
//   TRIM(UPPER(Name)) == 'SMITH' .AND. Qty > 5
//   UPPER(NAME) + DTOS(BORN)
//   Born > CTOD('01/02/2020') .OR. 'x' $ Notes
//
// An expression is parsed once against a list of fields (name plus where the value is in a
// record buffer, see fieldtypes.h), type-checked, and compiled into a tree of typed nodes
// that reads values straight from record buffers.
//
// Values have four types: character, numeric (double), date (whole days of TDateTime, or
// blank) and logical. Character values are UTF-8; widths and positions count characters.
// A character field reads as its text padded with blanks to the field's width, as in a
// .dbf record; a null value reads as blanks, 0, a blank date or .F.
//
// Operators, loosest first: .OR.; .AND.; .NOT. (also !; with WordOperators also OR, AND,
// NOT); comparisons = == <> # != < <= > >=
// and $ (substring); + and -; * / %; ^ and **; unary - +. For character values + joins and
// - joins with the left side's trailing blanks moved to the end; a date plus or minus a
// number is a date, a date minus a date the days between.
// String comparison follows xBase rules: `=` is true when the left side starts with the
// right side (an empty right side matches everything) unless the Exact option is set, in
// which case trailing blanks are ignored; `==` compares exactly; ordering pads the shorter
// side with blanks. Comparisons are case-sensitive.
// Literals: numbers, 'text' "text" [text], .T. .F. (.Y. .N.), {MM/DD/YYYY} dates (read as
// CTOD). Functions (names may be shortened to their first four letters): UPPER LOWER TRIM
// RTRIM LTRIM ALLTRIM STR VAL DTOS DTOC CTOD SUBSTR LEFT RIGHT IIF LEN SPACE REPLICATE AT
// EMPTY DATE YEAR MONTH DAY RECNO DELETED ABS INT ROUND MAX MIN.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/core/fieldtypes.h"

namespace vcl {

VCL_ENUM(TXBaseType, xtCharacter, xtNumeric, xtDate, xtLogical)

// The value of a blank date.
inline constexpr std::int32_t XBaseBlankDate = INT32_MIN;

// A field an expression may name.
struct TXBaseField {
    std::string Name;
    TFieldSlot Slot;
    // Width in characters that character values are padded to; 0 takes Slot.Size.
    std::int32_t Width = 0;
};

// What an expression may ask about the record besides its values.
struct TXBaseContext {
    const std::uint8_t* Record = nullptr;
    std::int32_t RecNo = 0;   // RECNO()
    bool Deleted = false;     // DELETED()
};

struct TXBaseOptions {
    bool Exact = false;  // SET EXACT ON: `=` compares whole strings, ignoring trailing blanks
    // AND, OR and NOT also as plain words (any case), as the Advantage-style filters allow;
    // a field of such a name cannot be named then.
    bool WordOperators = false;
};

namespace xbase {
class Node;
}

class TXBaseExpression {
public:
    // Parses and type-checks `text`. Raises EDatabaseError "<kind> expression '<text>' is
    // invalid at position N: <why>" (N 1-based) naming the kind given (e.g. "Index").
    TXBaseExpression(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options = {},
                     const std::string& kind = "xBase");
    ~TXBaseExpression();
    TXBaseExpression(const TXBaseExpression&) = delete;
    TXBaseExpression& operator=(const TXBaseExpression&) = delete;

    const std::string& Text() const { return FText; }
    TXBaseType ResultType() const;
    // The most characters a character result can have (keys are padded to it).
    std::int32_t ResultWidth() const;

    // Typed evaluation; each raises EDatabaseError when ResultType() differs, and on a
    // run-time fault (division by zero) with a message naming the expression.
    std::string EvaluateText(const TXBaseContext& context) const;
    double EvaluateNumber(const TXBaseContext& context) const;
    std::int32_t EvaluateDate(const TXBaseContext& context) const;
    bool EvaluateLogical(const TXBaseContext& context) const;

    // Indexes (into the field list given) of the fields the expression reads, in order of
    // first appearance.
    const std::vector<int>& FieldsUsed() const { return FFieldsUsed; }

    // The top-level terms of a character expression joined by + (one term otherwise): the
    // width of each and how many of FieldsUsed() the terms up to it read. Lets a caller
    // compare keys on the part made from the first fields only.
    struct Segment {
        std::int32_t Width = 0;
        int FieldsThrough = 0;
    };
    const std::vector<Segment>& Segments() const { return FSegments; }

    // True when the expression is a field or fields joined by +, possibly inside one
    // UPPER(...): a plain field-list key.
    bool IsFieldList() const { return FIsFieldList; }
    bool IsUpperCased() const { return FIsUpper; }

private:
    friend class TXBaseFilter;
    std::string FText;
    std::string FKind;
    std::unique_ptr<xbase::Node> FRoot;
    std::vector<int> FFieldsUsed;
    std::vector<Segment> FSegments;
    bool FIsFieldList = false;
    bool FIsUpper = false;
};

// A filter in the xBase dialect: an expression that must be logical.
class TXBaseFilter {
public:
    // Raises EDatabaseError "Filter expression '...' is invalid at position N: ..."; a
    // well-formed expression of another type fails at position 1 with "the expression is
    // not a logical condition".
    TXBaseFilter(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options = {});

    bool Evaluate(const std::uint8_t* record) const;
    bool Evaluate(const TXBaseContext& context) const;
    const std::string& Text() const { return FExpression.Text(); }

private:
    TXBaseExpression FExpression;
};

} // namespace vcl
