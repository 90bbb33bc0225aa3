#pragma once
// Filter expressions in the classic dialect, parsed once into a tree of typed tests and
// evaluated per record buffer:
//
//   Name = 'Sm*' and (Qty > 5 or Active = TRUE) and not (City = NULL)
//
// Comparisons = <> < <= > >= between a field and a literal or two fields; and, or, not,
// parentheses; 'strings' with doubled quotes; numbers; TRUE/FALSE; NULL and IS [NOT] NULL;
// dates and times in quotes, read with the current formats; a trailing * in a string
// literal compared with = or <> means "starts with" unless foNoPartialCompare.
// A comparison with a null field value is false; only = NULL / IS NULL accept it.
// Field names with spaces are written [Name With Spaces] or "Name With Spaces".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/core/fieldtypes.h"

namespace vcl {

VCL_ENUM(TFilterOption, foCaseInsensitive, foNoPartialCompare)
using TFilterOptions = TSet<TFilterOption>;

// A field that an expression may name, and where its value is in a record.
struct TFilterField {
    std::string Name;
    TFieldSlot Slot;
};

namespace filter {
class Node;
}

class TFilterExpression {
public:
    // Parses `text` and checks it against `fields`. Raises EDatabaseError whose message quotes
    // the expression and gives the position (1-based) and the reason.
    TFilterExpression(const std::string& text, const std::vector<TFilterField>& fields, TFilterOptions options);
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&) = delete;
    TFilterExpression& operator=(const TFilterExpression&) = delete;

    // Whether the record passes. Allocates nothing.
    bool Evaluate(const std::uint8_t* record) const;
    const std::string& Text() const { return FText; }
    TFilterOptions Options() const { return FOptions; }

private:
    std::string FText;
    TFilterOptions FOptions;
    std::unique_ptr<filter::Node> FRoot;
};

} // namespace vcl
