/*
 * Converts property values to editable text and back, for one or several selected instances at
 * once. An edit goes through SetValue, which parses and checks the text before handing the result
 * to an inherited setter such as SetOrdValue, so text that fails to parse raises before anything
 * is written. GetValue is the way back, and AllEqual tells whether the instances agree. Sets work
 * on two levels: TSetProperty treats the ordinal as a bit mask of up to 64 elements, and its
 * GetProperties creates TSetElementProperty editors that each read and write one bit of that same
 * ordinal.
 */
#include "design/propeditors.h"

#include <cstdint>

#include "design/detail/valuetext.h"

namespace vcl {

// ---- ordinals ----

TPropertyAttributes TOrdinalProperty::GetAttributes() const { return {paMultiSelect, paRevertable}; }

// Compares instances 1 and up with GetOrdValue(); with a single instance the loop does not run and
// the result is true.
bool TOrdinalProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValueAt(i) != GetOrdValue()) return false;
    return true;
}

std::string TIntegerProperty::GetValue() const { return std::to_string(GetOrdValue()); }

// Throws on bad text or an out-of-range number, so SetValue reaches SetOrdValue only with a value
// the type can hold.
Int64 TIntegerProperty::ParseValue(const std::string& text) const {
    Int64 value = 0;
    if (!detail::TryTextToInt64(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
    Int64 low = 0, high = 0;
    detail::IntegerRange(GetPropType(), low, high);
    // $FFFFFFFF of an unsigned type is its largest value, not -1.
    const std::size_t first = text.find_first_not_of(" \t");
    // A lower bound of 0 marks the type as unsigned. For $FFFFFFFF parsed as -1, adding 4294967296
    // gives 4294967295. A decimal "-1" lacks the $ and stays negative, so the range check below
    // refuses it.
    if (value < 0 && low == 0 && first != std::string::npos && text[first] == '$')
        value += Int64{1} << 32;
    if (value < low || value > high)
        throw EPropertyError("Value must be between " + std::to_string(low) + " and " + std::to_string(high));
    return value;
}

void TIntegerProperty::SetValue(const std::string& value) { SetOrdValue(ParseValue(value)); }

std::string TCharProperty::GetValue() const {
    Int64 c = GetOrdValue();
    // The space is excluded because it would be invisible in an editor: 65 shows as "A", but 32
    // shows as "#32".
    if (c > ' ' && c < 127) return std::string(1, static_cast<char>(c));
    return "#" + std::to_string(c);
}

void TCharProperty::SetValue(const std::string& value) {
    // A single character is taken literally before "#n" is considered, so "#" means code 35 and
    // "7" means code 55, not 7.
    if (value.size() == 1) {
        // Going through unsigned char keeps bytes above 127 positive where char is signed; byte
        // 200 is stored as 200, not -56.
        SetOrdValue(static_cast<unsigned char>(value[0]));
        return;
    }
    Int64 code = 0;
    if (value.size() > 1 && value[0] == '#' && detail::TryTextToInt64(value.substr(1), code) && code >= 0 && code <= 255) {
        SetOrdValue(code);
        return;
    }
    InvalidValue(value);
}

// ---- enumerations ----

TPropertyAttributes TEnumProperty::GetAttributes() const { return {paMultiSelect, paValueList, paSortList, paRevertable}; }

// An ordinal without a name is shown as its number, so a value outside the declared names still
// has visible text.
std::string TEnumProperty::GetValue() const {
    Int64 value = GetOrdValue();
    std::string name = GetPropType()->EnumName(value);
    return name.empty() ? std::to_string(value) : name;
}

void TEnumProperty::GetValues(const TGetStrProc& proc) const {
    for (const std::string& name : GetPropType()->EnumNames) proc(name);
}

void TEnumProperty::SetValue(const std::string& value) {
    int ordinal = GetPropType()->EnumValue(value);
    // A negative ordinal marks an unknown name, and InvalidValue must not return here, or that
    // ordinal would be stored.
    if (ordinal < 0) InvalidValue(value);
    SetOrdValue(ordinal);
}

// ---- sets ----

namespace {
// The enumeration behind a set type, or null when there is no type information; callers have to
// handle the null.
const TTypeInfo* ElementType(const TPropertyEditor& editor) {
    const TTypeInfo* type = editor.GetPropType();
    return type ? type->CompType : nullptr;
}
} // namespace

TPropertyAttributes TSetProperty::GetAttributes() const {
    return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
}

// Walks the bits from 0 to 63, so elements appear in ordinal order whatever order they were typed
// in. A mask of 5 has bits 0 and 2 set and lists those two elements; a bit without a name is
// written as its number.
std::string TSetProperty::GetValue() const {
    const TTypeInfo* element = ElementType(*this);
    auto bits = static_cast<std::uint64_t>(GetOrdValue());
    std::string text = "[";
    for (int i = 0; i < 64; ++i) {
        if (!((bits >> i) & 1u)) continue;
        // A length above 1 means an element already follows the opening bracket.
        if (text.size() > 1) text += ',';
        std::string name = element ? element->EnumName(i) : std::string();
        text += name.empty() ? std::to_string(i) : name;
    }
    return text + "]";
}

// Builds a whole new mask, so elements left out of the text are cleared. With ordinals 0 and 2 for
// a and c, "[a, c]" gives 1 | 4 = 5. Naming an element twice sets the same bit again and does no
// harm.
void TSetProperty::SetValue(const std::string& value) {
    const TTypeInfo* element = ElementType(*this);
    std::string_view text = value;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The later steps depend on InvalidValue not returning: past this point element is
    // dereferenced and the text has both brackets.
    if (text.size() < 2 || text.front() != '[' || text.back() != ']' || !element) InvalidValue(value);
    text = text.substr(1, text.size() - 2);
    std::uint64_t bits = 0;
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        std::string name(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty()) {
            // A blank entry is accepted only as the sole content of the brackets; "[,a]" is
            // refused because a comma follows the blank.
            if (comma == std::string_view::npos && bits == 0) break;  // "[]" or "[ ]"
            InvalidValue(value);
        }
        int ordinal = element->EnumValue(name);
        // The upper bound keeps the shift below within the 64 bits of the mask.
        if (ordinal < 0 || ordinal >= 64) InvalidValue(value);
        bits |= std::uint64_t{1} << ordinal;
    }
    SetOrdValue(static_cast<Int64>(bits));
}

void TSetProperty::GetProperties(const TGetPropEditProc& proc) const {
    const TTypeInfo* element = ElementType(*this);
    if (!element) return;
    std::vector<TInstProp> props;
    // Every selected instance goes into the list, so each element editor acts on the same
    // selection as the set itself.
    for (int i = 0; i < PropCount(); ++i) props.push_back({GetComponent(i), GetPropInfo()});
    for (int e = 0; e < static_cast<int>(element->EnumNames.size()) && e < 64; ++e) {
        auto editor = std::make_unique<TSetElementProperty>();
        editor->SetUp(Designer(), props);
        // FElement defaults to 0, so it must be set before the editor is handed to proc, which
        // takes ownership.
        editor->SetElement(e);
        editor->Initialize();
        proc(std::move(editor));
    }
}

std::string TSetElementProperty::GetName() const {
    const TTypeInfo* element = ElementType(*this);
    return element ? element->EnumName(FElement) : std::string();
}

TPropertyAttributes TSetElementProperty::GetAttributes() const { return {paMultiSelect, paValueList, paSortList}; }

// Tests one bit of one instance's mask. FElement must stay below 64, which the loop in
// TSetProperty::GetProperties ensures.
bool TSetElementProperty::Holds(int index) const {
    return (static_cast<std::uint64_t>(GetOrdValueAt(index)) >> FElement) & 1u;
}

// Compares only this element's bit: masks 3 and 1 agree on element 0 and differ on element 1.
bool TSetElementProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (Holds(i) != Holds(0)) return false;
    return true;
}

std::string TSetElementProperty::GetValue() const { return Holds(0) ? "True" : "False"; }

void TSetElementProperty::GetValues(const TGetStrProc& proc) const {
    proc("False");
    proc("True");
}

void TSetElementProperty::SetValue(const std::string& value) {
    bool on = false;
    if (detail::SameText(value, "True")) on = true;
    else if (detail::SameText(value, "False")) on = false;
    else InvalidValue(value);
    // Each instance keeps its other elements.
    const std::uint64_t bit = std::uint64_t{1} << FElement;
    // Runs ahead of the first SetOrd, so an exception from the check leaves no instance half way
    // through the change.
    for (int i = 0; i < PropCount(); ++i) CheckWritable(static_cast<bool>(GetPropInfo()->SetOrd));
    for (int i = 0; i < PropCount(); ++i) {
        // Each instance's own mask is read again and only one bit altered. Turning element 1 on
        // takes masks 1 and 4 to 3 and 6; writing a single common value would overwrite their
        // other elements.
        auto bits = static_cast<std::uint64_t>(GetOrdValueAt(i));
        bits = on ? bits | bit : bits & ~bit;
        GetPropInfo()->SetOrd(GetComponent(i), static_cast<Int64>(bits));
    }
    // Called once after all instances are written, not once per instance.
    Modified();
}

// ---- 64-bit integers, floats, strings ----

bool TInt64Property::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (GetOrdValueAt(i) != GetOrdValue()) return false;
    return true;
}

std::string TInt64Property::GetValue() const { return std::to_string(GetOrdValue()); }

// Any number that parses is accepted; unlike TIntegerProperty there is no narrower type range to
// check.
void TInt64Property::SetValue(const std::string& value) {
    Int64 n = 0;
    if (!detail::TryTextToInt64(value, n)) throw EConvertError("'" + value + "' is not a valid integer value");
    SetOrdValue(n);
}

// Compares the stored values, not their text, so two floats that display alike can still count as
// different.
bool TFloatProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (GetFloatValueAt(i) != GetFloatValue()) return false;
    return true;
}

std::string TFloatProperty::GetValue() const {
    // The precision comes from the property's float type, so a Single is not shown with digits it
    // cannot hold.
    return detail::FloatToText(GetFloatValue(), detail::FloatPrecision(GetPropType()->FloatType));
}

void TFloatProperty::SetValue(const std::string& value) {
    long double x = 0;
    if (!detail::TryTextToFloat(value, x)) throw EConvertError("'" + value + "' is not a valid floating point value");
    SetFloatValue(x);
}

bool TStringProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (GetStrValueAt(i) != GetStrValue()) return false;
    return true;
}

std::string TStringProperty::GetValue() const { return GetStrValue(); }

void TStringProperty::SetValue(const std::string& value) { SetStrValue(value); }

} // namespace vcl
