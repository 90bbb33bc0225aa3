/*
 * Implements the editors that show object, component reference, colour, font and event properties
 * as text and turn edited text or a dialog's result back into values. Display text comes from
 * GetValue, choices from GetValues, and a change goes through SetValue or Edit to the setters of
 * the base editor. An editor can cover several selected instances, indexed 0 to PropCount() - 1,
 * and the unindexed getters supply the value that is shown. Names of components and methods are
 * resolved by the designer, which may be null, so each use of it is guarded.
 */
#include "design/classprops.h"

#include <cstdio>

#include "design/detail/valuetext.h"
#include "design/registration.h"
#include "graphics/canvas.h"
#include "graphics/colors.h"

namespace vcl {

// ---- objects ----

TPropertyAttributes TClassProperty::GetAttributes() const { return {paMultiSelect, paSubProperties, paReadOnly}; }

// Without an object the declared type's name stands in, so an empty property still shows what it
// can hold.
std::string TClassProperty::GetValue() const {
    TObject* value = GetObjValue();
    const TTypeInfo* type = GetPropType();
    return "(" + (value ? value->ClassName() : type->Name) + ")";
}

// Collects the object held by each selected instance and lets GetComponentProperties build editors
// over the whole set, so editing a sub-property reaches all of them.
void TClassProperty::GetProperties(const TGetPropEditProc& proc) const {
    TDesignerSelections parts;
    for (int i = 0; i < PropCount(); ++i) {
        auto* part = dynamic_cast<TPersistent*>(GetObjValueAt(i));
        if (!part) return;  // some instance holds nothing: no common parts to edit
        parts.push_back(part);
    }
    // The editors arrive as owned pointers: those passed on belong to proc, and those marked
    // paNotNestable are destroyed when the callback returns.
    GetComponentProperties(parts, AllTypeKinds(), Designer(), [&](std::unique_ptr<TPropertyEditor> editor) {
        if (!editor->GetAttributes().Contains(paNotNestable)) proc(std::move(editor));
    });
}

// ---- component references ----

TPropertyAttributes TComponentProperty::GetAttributes() const {
    return {paMultiSelect, paValueList, paSortList, paRevertable};
}

// Compares object identity, not contents: two instances agree only when they refer to the very
// same component, or both to none.
bool TComponentProperty::AllEqual() const {
    for (int i = 1; i < PropCount(); ++i)
        if (GetObjValueAt(i) != GetObjValue()) return false;
    return true;
}

std::string TComponentProperty::GetValue() const {
    auto* component = dynamic_cast<TComponent*>(GetObjValue());
    if (!component) return {};
    return Designer() ? Designer()->GetComponentName(component) : component->Name();
}

void TComponentProperty::GetValues(const TGetStrProc& proc) const {
    if (Designer()) Designer()->GetComponentNames(GetPropType(), proc);
}

void TComponentProperty::SetValue(const std::string& value) {
    if (value.empty()) {
        SetObjValue(nullptr);
        return;
    }
    // Everything is checked before SetObjValue, so a rejected name leaves the property as it was.
    // Without a designer no name can be resolved, and any text but the empty one is invalid.
    TComponent* component = Designer() ? Designer()->GetComponent(value) : nullptr;
    TClass wanted = GetPropType()->ClassType;
    if (!component || (wanted && !component->InheritsFrom(wanted))) InvalidValue(value);
    SetObjValue(component);
}

// ---- colours ----

TPropertyAttributes TColorProperty::GetAttributes() const {
    TPropertyAttributes attributes{paMultiSelect, paValueList, paRevertable};
    if (Designer() && Designer()->HasDialog(ddColor)) attributes.Include(paDialog);
    return attributes;
}

std::string TColorProperty::GetValue() const {
    Int64 value = GetOrdValue();
    const TTypeInfo* type = GetPropType();
    std::string ident;
    if (type->IntToIdent && type->IntToIdent(value, ident)) return ident;
    char hex[16];
    // The cast to 32 bits keeps negative values to eight digits: 255 gives "$000000FF" and -1
    // gives "$FFFFFFFF".
    std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return hex;
}

void TColorProperty::GetValues(const TGetStrProc& proc) const { GetIdentValues(GetPropType(), proc); }

// Names are tried first and anything else falls through to the integer parser, so the text from
// GetValue follows the same name-or-number split on its way back.
Int64 TColorProperty::ParseValue(const std::string& text) const {
    const TTypeInfo* type = GetPropType();
    Int64 value = 0;
    if (type->IdentToInt && type->IdentToInt(text, value)) return value;
    return TIntegerProperty::ParseValue(text);
}

void TColorProperty::ListMeasureWidth(const std::string&, TCanvas* canvas, Integer& width) {
    if (canvas) width += canvas->TextHeight("M");
}

// Draws in three steps: clear the square, paint the swatch inside it, write the text beside it.
// For a rect from 0,0 to 100,16 the square spans x 0 to 16, the swatch 1 to 15, and the text
// starts at 17.
void TColorProperty::ListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect, bool selected) {
    if (!canvas) return;
    Int64 color = 0;
    try {
        color = ParseValue(value);
    } catch (const Exception&) {
        canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, value);  // no colour: the text alone
        return;
    }
    const Integer swatchRight = rect.Left + rect.Height();
    TColor oldPen = canvas->Pen()->Color();
    TColor oldBrush = canvas->Brush()->Color();
    // Giving the pen the brush's colour makes the outline vanish into the fill, so the whole
    // square is cleared to the background.
    canvas->Pen()->SetColor(oldBrush);
    canvas->Rectangle(rect.Left, rect.Top, swatchRight, rect.Bottom);
    // ColorToRGB resolves system colours to real channels before they are summed. The limit is
    // 192: a blue of 128 alone counts as dark, a full red of 255 does not.
    TColor rgb = ColorToRGB(static_cast<TColor>(color));
    // On the highlight a black frame around a dark swatch would not show.
    bool dark = GetRValue(rgb) + GetGValue(rgb) + GetBValue(rgb) < 3 * 0x40;
    canvas->Pen()->SetColor(selected && dark ? clWhite : clBlack);
    canvas->Brush()->SetColor(static_cast<TColor>(color));
    canvas->Rectangle(rect.Left + 1, rect.Top + 1, swatchRight - 1, rect.Bottom - 1);
    // The caller's colours go back before the text is drawn; otherwise TextRect would work with
    // the swatch's brush.
    canvas->Pen()->SetColor(oldPen);
    canvas->Brush()->SetColor(oldBrush);
    TRect text{swatchRight, rect.Top, rect.Right, rect.Bottom};
    canvas->TextRect(text, text.Left + 1, text.Top + 1, value);
}

void TColorProperty::PropDrawValue(TCanvas* canvas, const TRect& rect, bool selected) {
    std::string value = GetValue();
    if (!value.empty()) ListDrawValue(value, canvas, rect, true);
    else TIntegerProperty::PropDrawValue(canvas, rect, selected);
}

void TColorProperty::Edit() {
    if (!Designer() || !Designer()->HasDialog(ddColor)) {
        TIntegerProperty::Edit();
        return;
    }
    // The dialog takes the colour by reference, as both starting value and result, and the
    // property is written only when it reports true.
    auto color = static_cast<Integer>(GetOrdValue());
    if (Designer()->ExecuteColorDialog(color)) SetOrdValue(color);
}

// ---- fonts ----

TPropertyAttributes TFontProperty::GetAttributes() const {
    TPropertyAttributes attributes = TClassProperty::GetAttributes();
    if (Designer() && Designer()->HasDialog(ddFont)) attributes.Include(paDialog);
    return attributes;
}

// Works on a separate copy so that cancelling the dialog leaves every instance's font untouched.
void TFontProperty::Edit() {
    auto* font = dynamic_cast<TPersistent*>(GetObjValue());
    if (!font || !Designer() || !Designer()->HasDialog(ddFont)) return;
    auto free = [](TPersistent* p) { p->Free(); };
    // The copy is made from the font's runtime class, so a descendant's own data can be carried
    // along, and the deleter releases it through Free on each way out.
    std::unique_ptr<TPersistent, decltype(free)> copy(dynamic_cast<TPersistent*>(font->ClassType()->Create(nullptr)),
                                                      free);
    if (!copy) return;  // a font class that cannot be made on its own cannot be edited apart
    copy->Assign(font);
    if (!Designer()->ExecuteFontDialog(copy.get())) return;
    // The copy is freed when this method returns, so a property's setter must take over its
    // contents and not keep the pointer.
    if (GetPropInfo()->SetObj) {
        SetObjValue(copy.get());
        return;
    }
    // With no setter the fonts are changed in place, past the editor's own value setters, so
    // Modified has to be called here. Instances that hold no font are skipped.
    for (int i = 0; i < PropCount(); ++i)
        if (auto* target = dynamic_cast<TPersistent*>(GetObjValueAt(i))) target->Assign(copy.get());
    Modified();
}

// ---- events ----

TPropertyAttributes TMethodProperty::GetAttributes() const {
    return {paMultiSelect, paValueList, paSortList, paRevertable};
}

// Instances agree when all are unbound or all are bound to the same name, ignoring case as method
// lookup does.
bool TMethodProperty::AllEqual() const {
    TMethodRef first = GetMethodValue();
    for (int i = 1; i < PropCount(); ++i) {
        TMethodRef other = GetMethodValueAt(i);
        if (other.Assigned != first.Assigned || !detail::SameText(other.Name, first.Name)) return false;
    }
    return true;
}

std::string TMethodProperty::GetValue() const {
    TMethodRef method = GetMethodValue();
    return method.Assigned ? method.Name : std::string();
}

void TMethodProperty::GetValues(const TGetStrProc& proc) const {
    if (Designer()) Designer()->GetMethods(GetPropType(), proc);
}

void TMethodProperty::SetValue(const std::string& value) {
    if (value.empty()) {
        SetMethodValue(nullptr);
        return;
    }
    if (!Designer()) throw EPropertyError("Events can only be bound in a designer");
    if (!IsValidIdent(value)) throw EPropertyError("'" + value + "' is not a valid method name");
    const TMethodEntry* method = Designer()->FindMethod(value);
    // Remembered before the method is created, because only a new handler is brought into view;
    // binding to an existing one leaves the code view alone.
    const bool created = !method;
    if (created) method = Designer()->CreateMethod(value, GetPropType());
    SetMethodValue(method);
    if (created) Designer()->ShowMethod(method->Name);
}

// For a component Button1 and the event OnClick this gives "Button1Click". The size check keeps an
// event named just "On" from losing its whole name.
std::string TMethodProperty::GetFormMethodName() const {
    std::string object = Designer() ? Designer()->GetObjectName(GetComponent(0)) : std::string();
    if (object.empty()) throw EPropertyError("Cannot create a method for an unnamed component");
    std::string event = GetName();
    if (event.size() > 2 && detail::SameText(event.substr(0, 2), "On")) event.erase(0, 2);
    return object + event;
}

// A bound event goes straight to its handler. An unbound one first gets a name, then a method,
// then the binding, and is shown last.
void TMethodProperty::Edit() {
    if (!Designer()) return;
    std::string current = GetValue();
    if (current.empty()) {
        std::string base = GetFormMethodName();
        current = base;
        // A method of that name with another signature is taken: number the new one.
        const std::type_info* wanted = GetPropType()->MethodSignature;
        // Stops at the first name that is free or already has the event's signature, so a fitting
        // method is reused. If Button1Click has other parameters, Button1Click1 is tried next,
        // then Button1Click2. A method without a recorded signature counts as taken.
        for (int i = 1;; ++i) {
            const TMethodEntry* existing = Designer()->FindMethod(current);
            if (!existing || (existing->Signature && wanted && *existing->Signature == *wanted)) break;
            current = base + std::to_string(i);
        }
        // The loop may have ended on an existing method, so it is looked up again and created only
        // when absent.
        const TMethodEntry* method = Designer()->FindMethod(current);
        if (!method) method = Designer()->CreateMethod(current, GetPropType());
        SetMethodValue(method);
        current = method->Name;
    }
    Designer()->ShowMethod(current);
}

} // namespace vcl
