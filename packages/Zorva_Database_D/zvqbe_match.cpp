// TZVQBE: the record test of the record-test route.

#include <algorithm>

#include "zvqbe.h"

#include "rtl/datetime.h"
#include "rtl/sysutils.h"

using namespace vcl;

namespace zorva {

namespace {

// Operator positions in the order of the codes.
constexpr int kEquals = 0;
// Positions up to this one need only a three-way comparison and so work for several field types;
// the higher ones look inside the text and apply to strings alone.
constexpr int kLastOrdering = 5;   // "<>", "<", "<=", ">", ">=" are 1 to 5
constexpr int kStartsWith = 6;
constexpr int kContains = 7;
constexpr int kDoesNotContain = 8;

// Whether a three-way comparison result (< 0, 0, > 0) of the field against the value
// passes the operator at `position` (0 to 5).
bool Passes(int position, int comparison) {
    // For a field of 7 against a value of 10 the comparison is -1, which passes 1, 2 and 3 and
    // fails 0, 4 and 5. Position 0 is handled by the default.
    switch (position) {
    case 1: return comparison != 0;
    case 2: return comparison < 0;
    case 3: return comparison <= 0;
    case 4: return comparison > 0;
    case 5: return comparison >= 0;
    default: return comparison == 0;
    }
}

template <typename T>
int Compare(const T& a, const T& b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

// Starts from the answer that holds if no condition decides, then stops at the first one that
// does: a failure when all are required, a match otherwise. With no testable condition the record
// is accepted in the first mode and refused in the second.
void TZVQBE::FilterRecord(TDataSet* DataSet, bool& Accept) {
    (void)DataSet;
    const bool allRequired = FOptions.Contains(qbeAllValuesRequired);
    Accept = allRequired;
    // The shortest list sets the limit, so that Matches never indexes past the end of one of them.
    const int count = std::min({FConditionFields->Count(), FConditionValues->Count(), FConditionOperators->Count()});
    for (int i = 0; i < count; ++i) {
        const std::optional<bool> passed = Matches(i);
        if (!passed) continue;
        if (allRequired && !*passed) {
            Accept = false;
            return;
        }
        if (!allRequired && *passed) {
            Accept = true;
            return;
        }
    }
}

// Tests one condition against the current record. An empty result means that the condition has no
// say, as with a blank value, and FilterRecord passes over it.
std::optional<bool> TZVQBE::Matches(int index) const {
    const std::string value = FConditionValues->Strings(index);
    if (value.empty() || !FDataSet) return std::nullopt;
    TField* field = FDataSet->FieldByName(FConditionFields->Strings(index));
    int position = FOperatorCodes->IndexOf(FConditionOperators->Strings(index));
    // An unknown operator code counts as "equals".
    if (position < 0) position = kEquals;
    const TFieldType type = field->DataType();
    // The string operators say nothing about other types.
    if (position > kLastOrdering && type != ftString) return std::nullopt;

    switch (type) {
    case ftString: {
        std::string text = field->AsString();
        std::string wanted = value;
        if (FDataSet->FilterOptions().Contains(foCaseInsensitive)) {
            text = UpperCase(text);
            wanted = UpperCase(wanted);
        }
        switch (position) {
        case kEquals: return text == wanted;
        case kStartsWith: return text.compare(0, wanted.size(), wanted) == 0;
        case kContains: return text.find(wanted) != std::string::npos;
        case kDoesNotContain: return text.find(wanted) == std::string::npos;
        default: return Passes(position, CompareStr(text, wanted));
        }
    }
    case ftSmallint:
    case ftInteger:
    case ftWord: return Passes(position, Compare(field->AsInteger(), StrToInt(value)));
    case ftFloat: return Passes(position, Compare<Extended>(field->AsFloat(), StrToFloat(value)));
    case ftCurrency: return Passes(position, Compare(field->AsCurrency(), StrToCurr(value)));
    case ftDate:
    case ftDateTime:
        // Equality compares text, so the value must be spelled just as the field's AsString gives
        // it; the other operators convert the value to a date first.
        if (position == kEquals) return field->AsString() == value;
        return Passes(position, Compare(field->AsDateTime(), StrToDate(value)));
    case ftTime:
        if (position == kEquals) return field->AsString() == value;
        return Passes(position, Compare(field->AsDateTime(), StrToTime(value)));
    // Only the exact text "TRUE" asks for true. Any other value asks for false, which a null field
    // also satisfies.
    case ftBoolean: return value == "TRUE" ? field->AsBoolean() : !field->AsBoolean() || field->IsNull();
    default: return std::nullopt;
    }
}

} // namespace zorva
