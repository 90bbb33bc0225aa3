#pragma once
// Internal: reads xBase expression text into a typed node tree.

#include <string>
#include <vector>

#include "db/xbase/xbnodes.h"

namespace vcl::xbase {

struct ParseResult {
    NodePtr Root;
    std::vector<int> FieldsUsed;
    std::vector<TXBaseExpression::Segment> Segments;
    bool IsFieldList = false;
    bool IsUpper = false;
};

// Raises EDatabaseError "<kind> expression '<text>' is invalid at position N: <why>".
ParseResult Parse(const std::string& text, const std::vector<TXBaseField>& fields, TXBaseOptions options,
                  const std::string& kind);

} // namespace vcl::xbase
