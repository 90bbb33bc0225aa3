/*
 * Builds a component tree from form text held in a stream, and also serves single values from that
 * text. A read parses one whole object into nodes, then creates or finds the components, sets
 * their properties and recurses into the children. References to other components are queued as
 * fixups and set once the whole tree exists, after which the components are told they are loaded.
 * Properties the type information doesn't know go to the object's DefineProperties, whose
 * callbacks pull values through a stack of frames. That same stack serves callers reading loose
 * values straight from the stream.
 */
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "rtl/collection.h"
#include "rtl/filer.h"
#include "rtl/filer_parser.h"

namespace vcl {

using detail::EFormError;
using detail::SameIdent;
using detail::TFormLexer;
using detail::TFormParser;
using detail::TObjectKind;
using detail::TObjectNode;
using detail::TPropNode;
using detail::TValueNode;

namespace {
// Whether `c` is, or descends from, a class named `name`: descriptions name classes that
// need not be registered (TForm1 of a form read into its own instance).
bool ClassMatches(TClass c, std::string_view name) {
    // The walk starts at the class itself and ends at a null Parent, so a null class simply yields
    // false.
    for (; c; c = c->Parent)
        if (SameIdent(c->Name, name)) return true;
    return false;
}

// Splits at every dot, so "Font.Size" gives "Font" and "Size". A path without dots, even an empty
// one, gives one part, which is why callers may use parts[0] and parts.back() unchecked.
std::vector<std::string> SplitDotted(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        // With no dot left, dot is npos and the count is huge; substr clamps it to the end of the
        // path.
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// The range an integer property's type can hold, known by the names of the built-in types;
// other integer types (TColor ...) are 32-bit signed.
bool FitsIntegerType(const TTypeInfo* type, Int64 value) {
    // The name comparison here is case-sensitive, unlike SameIdent; a name outside this list gets
    // the signed 32-bit range.
    const std::string& n = type->Name;
    if (n == "Byte") return value >= 0 && value <= UINT8_MAX;
    if (n == "Word") return value >= 0 && value <= UINT16_MAX;
    if (n == "Smallint") return value >= INT16_MIN && value <= INT16_MAX;
    if (n == "Cardinal") return value >= 0 && value <= UINT32_MAX;
    return value >= INT32_MIN && value <= INT32_MAX;
}
// Types listed here keep a large hex literal as it is; SetValue turns it negative for the others.
bool IsUnsignedIntegerType(const TTypeInfo* type) {
    return type->Name == "Byte" || type->Name == "Word" || type->Name == "Cardinal";
}
} // namespace

// State of one reader. The tree members are set up by ReadRoot for each object, while Lexer and
// StreamStart live as long as the reader, so successive reads continue in the same text.
struct TReader::Impl {
    Impl(TReader& self, TStream& stream) : Self(self), Stream(stream) {}

    TReader& Self;
    TStream& Stream;
    std::unique_ptr<TFormLexer> Lexer;
    Int64 StreamStart = -1;  // where the text began, to leave the stream just past what was read

    TComponent* Root = nullptr;
    TComponent* Owner = nullptr;
    TComponent* Parent = nullptr;
    // Where nested names are looked up and created: the root, or the `inline` object around them.
    TComponent* LookupRoot = nullptr;
    // Components in the order their reading began, parents before children and without duplicates;
    // Loaded is called in this order.
    std::vector<TComponent*> ReadOrder;
    // The child components this read made itself, which Abandon must free when the root was
    // supplied by the caller.
    std::vector<TComponent*> Created;
    // An error was reported and not handled: outer levels let it pass instead of reporting again.
    bool Unwinding = false;

    // A component reference waiting for the whole tree. LookupRoot is the one in force when the
    // property was read, since it has changed by the time the name is resolved; the line, path and
    // context serve error messages.
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Prop;
        std::string Name;
        int Line;
        std::string Path;
        std::string Context;
        TComponent* LookupRoot;
    };
    // Filled by SetValue and emptied by ResolveFixups or Abandon.
    std::vector<TFixup> Fixups;

    // The defined property that ApplyProperty asks DefineProperties for.
    struct TWanted {
        // A view into the split path held by ApplyProperty, so it must not outlive that call.
        std::string_view Name;
        const TPropNode* Prop;
        const std::string* Context;
        bool Found = false;
    };
    // Non-null only while DefineProperties is being asked for a property; ReadDefined clears it
    // during the callback.
    TWanted* Wanted = nullptr;

    // Value cursors: a property's value, the items of an open list, or the loose values of
    // the stream (read on demand when no property is being read).
    struct TFrame {
        // Points into the parsed nodes or into the Loose member, never to a copy, so those must
        // stay in place while the frame is on the stack.
        const TValueNode* Nodes;
        std::size_t Count;
        std::size_t Index;
        bool IsList;
        bool Loose;
        int EndLine;
    };
    std::vector<TFrame> Frames;
    // Storage behind the loose frame; replacing it invalidates that frame, so Current drops the
    // frames first.
    std::optional<TValueNode> Loose;

    TFormLexer& Lex();
    void SyncStream();

    TComponent* ReadRoot(TComponent* root, TComponent* owner);
    void Abandon(TComponent* createdRoot);
    TClass FindComponentClass(const std::string& name, int line);
    TComponent* CreateComponent(TClass cls, TComponent* owner, int line);
    void BeginReading(TComponent* c);
    void ReadBody(TComponent* c, const TObjectNode& node);
    void ReadChild(const TObjectNode& node, TComponent* enclosing);
    std::string ContextOf(const TComponent* c) const;

    template <typename F>
    void Guarded(int line, const std::string& path, const std::string& context, F&& apply);
    void Report(const std::string& message);
    void ApplyProperties(TObject* instance, const std::vector<TPropNode>& props, const std::string& context);
    void ApplyProperty(TObject* instance, const TPropNode& prop, const std::string& context);
    void SetValue(TObject* target, const TPropInfo* info, const TPropNode& prop, const std::string& context);
    void ReadCollection(TObject* target, const TPropInfo* info, const TPropNode& prop, const std::string& context);
    void ResolveFixups();
    TComponent* Resolve(const std::string& name, TComponent* lookupRoot) const;
    TComponent* ResolveFirst(const std::string& name, TComponent* lookupRoot) const;

    template <typename F>
    void ReadDefined(F&& read);
    const TValueNode* Current();
    const TValueNode& Expect(const char* what, bool (*accepts)(const TValueNode&));
};

// ---- stream and tree ----

TFormLexer& TReader::Impl::Lex() {
    // The first use reads the entire remaining stream into the lexer. Later calls reuse it, so
    // moving the stream in between does not change what is read next.
    if (!Lexer) {
        try {
            StreamStart = Stream.Position();
        } catch (const EStreamError&) {
            StreamStart = -1;  // cannot seek: the stream is used up
        }
        Lexer = std::make_unique<TFormLexer>(Stream.ReadAll());
    }
    return *Lexer;
}

void TReader::Impl::SyncStream() {
    // Lex() has taken everything up to the end, so the position is put back to the start plus the
    // characters consumed: text starting at 100 with 40 consumed leaves the stream at 140. Lexer
    // must exist already.
    if (StreamStart >= 0) Stream.Seek(StreamStart + static_cast<Int64>(Lexer->Consumed()), soBeginning);
}

// Builds the location shown in error messages, such as TForm1.Frame1.Edit1: the root's class name,
// then the chain of owners below the root. A component without a name appears as its class in
// angle brackets. Root must be set.
std::string TReader::Impl::ContextOf(const TComponent* c) const {
    if (c == Root) return Root->ClassName();
    std::string path = c->Name().empty() ? "<" + c->ClassName() + ">" : c->Name();
    for (TComponent* o = c->Owner(); o && o != Root; o = o->Owner()) path = o->Name() + "." + path;
    return Root->ClassName() + "." + path;
}

TClass TReader::Impl::FindComponentClass(const std::string& name, int line) {
    TClass cls = GetClass(name);
    // The event is a fallback, asked only when the registry does not know the name.
    if (!cls && Self.OnFindComponentClass) cls = Self.OnFindComponentClass(name);
    if (!cls) throw EClassNotFound("Line " + std::to_string(line) + ": Class " + name + " not found");
    return cls;
}

TComponent* TReader::Impl::CreateComponent(TClass cls, TComponent* owner, int line) {
    // This test must precede the static_cast below, which checks nothing itself.
    if (!cls->InheritsFrom(TComponent::StaticClass()))
        throw EFormError(line, std::string(cls->Name) + " is not a component class");
    TObject* made = cls->Create ? cls->Create(owner) : nullptr;
    if (!made) throw EFormError(line, std::string("cannot create an instance of ") + cls->Name);
    return static_cast<TComponent*>(made);
}

// Marks a component as being read. An inherited component can be described more than once, and the
// search keeps it to one entry so Loaded runs once for it.
void TReader::Impl::BeginReading(TComponent* c) {
    c->SetLoading();
    c->SetReading(true);
    if (std::find(ReadOrder.begin(), ReadOrder.end(), c) == ReadOrder.end()) ReadOrder.push_back(c);
}

namespace {
// Runs `f`, giving errors of components (a taken name, a parent that refuses) the line.
template <typename F>
void AtLine(int line, F&& f) {
    // The specific handlers come first because the first match wins: a form error already carries
    // its own line, and aborts and other filer errors must keep their type. What remains is
    // rewrapped with the line.
    try {
        f();
    } catch (const EFormError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const EFilerError&) {
        throw;
    } catch (const Exception& e) {
        throw EFormError(line, e.Message());
    }
}
} // namespace

// Reads the next object into root, or into a new component of the described class when root is
// null, and returns it. On any exception after parsing, Abandon undoes the construction and the
// exception goes on to the caller.
TComponent* TReader::Impl::ReadRoot(TComponent* root, TComponent* owner) {
    TFormParser parser(Lex());
    // The whole object is parsed before any component is touched, so a syntax error leaves the
    // given root unchanged. The stream is also moved past the object before building starts, so a
    // later failure does not shift its position.
    TObjectNode node = parser.ParseObject();
    Lexer->TakeLineEnd();
    SyncStream();

    ReadOrder.clear();
    Created.clear();
    Fixups.clear();
    Unwinding = false;
    TComponent* createdRoot = nullptr;
    try {
        if (!root) {
            TClass cls = FindComponentClass(node.ClassName, node.Line);
            // createdRoot is set only here. It tells Abandon that the root belongs to this read; a
            // root passed in by the caller is never freed.
            AtLine(node.Line, [&] { root = createdRoot = CreateComponent(cls, owner, node.Line); });
        } else if (!ClassMatches(root->ClassType(), node.ClassName)) {
            throw EFormError(node.Line, "cannot read a " + node.ClassName + " into a " + root->ClassName());
        }
        // These must be set before ReadBody, because contexts, name lookup and event methods all
        // depend on Root.
        Root = LookupRoot = root;
        Owner = root->Owner();
        Parent = nullptr;
        BeginReading(root);
        root->SetAncestor(node.Kind == TObjectKind::Inherited);
        if (!node.Name.empty()) AtLine(node.Line, [&] { root->SetName(node.Name); });
        ReadBody(root, node);
        // References wait until the body is complete, so a property may name a component that is
        // described further down.
        ResolveFixups();
        // Reading ends for the whole list before the first Loaded runs, so no component sees
        // another from this list still marked as reading.
        for (TComponent* c : ReadOrder) c->SetReading(false);
        // Loaded may change the list (a component creating others); walk a copy.
        std::vector<TComponent*> loaded = ReadOrder;
        for (TComponent* c : loaded) c->Loaded();
    } catch (...) {
        Abandon(createdRoot);
        throw;
    }
    Parent = nullptr;
    return root;
}

// Undoes a failed read, then empties the lists so no pointers remain for the next one.
void TReader::Impl::Abandon(TComponent* createdRoot) {
    Fixups.clear();
    Frames.clear();
    if (createdRoot) {
        // Cleared before the free, so Root() does not return a component that is going away.
        Root = LookupRoot = nullptr;
        createdRoot->Free();  // and with it everything it owns
    } else {
        // Newest first: an inline object enters the list before the components it owns, so these
        // are freed before their owner would free them a second time.
        for (auto it = Created.rbegin(); it != Created.rend(); ++it) (*it)->Free();
        for (TComponent* c : ReadOrder)
            if (std::find(Created.begin(), Created.end(), c) == Created.end()) c->SetReading(false);
    }
    ReadOrder.clear();
    Created.clear();
    Parent = nullptr;
}

// Applies the object's own properties first and then reads its children, each of which comes back
// here through ReadChild.
void TReader::Impl::ReadBody(TComponent* c, const TObjectNode& node) {
    ApplyProperties(c, node.Props, ContextOf(c));
    TComponent* savedLookup = LookupRoot;
    // Switched only after the properties, so references set on the inline object itself are looked
    // up outside it, while those of its children are looked up inside it first.
    if (c != Root && node.Kind == TObjectKind::Inline) LookupRoot = c;
    for (const TObjectNode& child : node.Children) ReadChild(child, c);
    LookupRoot = savedLookup;
}

// Finds or creates one child, names it, attaches it to its parent and reads its body. Errors in
// these steps are not offered to OnError, only property errors are; they end the whole read.
void TReader::Impl::ReadChild(const TObjectNode& node, TComponent* enclosing) {
    TComponent* c = nullptr;
    if (node.Kind == TObjectKind::Inherited) {
        // An inherited child must already exist. Inside an inline object the search covers that
        // object's components and not those of the outer root.
        c = LookupRoot->FindComponent(node.Name);
        if (!c) throw EFormError(node.Line, "inherited component '" + node.Name + "' not found in " + ContextOf(LookupRoot));
        if (!ClassMatches(c->ClassType(), node.ClassName))
            throw EFormError(node.Line,
                             "inherited component '" + node.Name + "' is a " + c->ClassName() + ", not a " + node.ClassName);
        c->SetAncestor(true);
    } else {
        TClass cls = FindComponentClass(node.ClassName, node.Line);
        // The owner is the lookup root, not the enclosing component: a button on a panel of a form
        // is owned by the form and gets the panel as parent.
        AtLine(node.Line, [&] { c = CreateComponent(cls, LookupRoot, node.Line); });
        // Recorded before naming and parenting, which may throw, so that Abandon can still free
        // the component.
        Created.push_back(c);
        if (node.Kind == TObjectKind::Inline) {
            c->SetInline(true);
            // What an embedded root makes itself comes from its own class: `inherited` inside it.
            for (int i = 0; i < c->ComponentCount(); ++i) c->Components(i)->SetAncestor(true);
        }
    }
    BeginReading(c);
    // An inherited component was found by its name and keeps it.
    if (node.Kind != TObjectKind::Inherited && !node.Name.empty()) AtLine(node.Line, [&] { c->SetName(node.Name); });
    TComponent* savedParent = Parent;
    // While this child's properties and own children are read, Parent() starts from the enclosing
    // component; each nested child saves and restores it in turn.
    Parent = enclosing;
    // The parent is set before the properties, so setters run on a component that already has its
    // place.
    AtLine(node.Line, [&] { c->SetParentComponent(enclosing); });
    ReadBody(c, node);
    Parent = savedParent;
}

// ---- properties ----

void TReader::Impl::Report(const std::string& message) {
    // Without a handler, or when the handler leaves the flag false, the error ends the read.
    // Unwinding then keeps the outer Guarded levels, such as the one around a collection, from
    // reporting it again.
    bool handled = false;
    if (Self.OnError) Self.OnError(message, handled);
    if (handled) return;
    Unwinding = true;
    throw EReadError(message);
}

template <typename F>
void TReader::Impl::Guarded(int line, const std::string& path, const std::string& context, F&& apply) {
    // If the error is handled, only this one property is skipped and its caller carries on with
    // the next. An exception thrown by Report inside a handler is not caught by the sibling
    // handlers here.
    try {
        apply();
    } catch (const EReadError& e) {
        if (Unwinding) throw;
        // A form error already names its line and property, so its text is passed on unchanged;
        // other errors get the line, path and context in front.
        if (dynamic_cast<const EFormError*>(&e)) Report(e.Message());
        else Report("Line " + std::to_string(line) + ": cannot set property '" + path + "' of " + context + ": " + e.Message());
    } catch (const EAbort&) {
        throw;
    } catch (const EFilerError&) {
        throw;
    } catch (const Exception& e) {
        Report("Line " + std::to_string(line) + ": cannot set property '" + path + "' of " + context + ": " + e.Message());
    }
}

void TReader::Impl::ApplyProperties(TObject* instance, const std::vector<TPropNode>& props, const std::string& context) {
    // Each property is guarded by itself and applied in the order of the text.
    for (const TPropNode& prop : props)
        Guarded(prop.Line, prop.Path, context, [&] { ApplyProperty(instance, prop, context); });
}

// Follows a dotted path to the object holding the last part: for Font.Size it fetches the Font
// object and sets Size on it. A last part without type information is offered to DefineProperties,
// and if nobody claims it the property is reported as missing.
void TReader::Impl::ApplyProperty(TObject* instance, const TPropNode& prop, const std::string& context) {
    auto missing = [&] { return EFormError(prop.Line, "property '" + prop.Path + "' does not exist in " + context); };
    std::vector<std::string> parts = SplitDotted(prop.Path);
    TObject* target = instance;
    std::string walked;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const TPropInfo* info = target->ClassType()->FindProperty(parts[i]);
        // Only object properties with a getter can be walked through; anything else counts as a
        // missing property.
        if (!info || info->PropType->Kind != TTypeKind::tkClass || !info->GetObj) throw missing();
        walked += (i ? "." : "") + parts[i];
        TObject* sub = info->GetObj(target);
        if (!sub) throw EFormError(prop.Line, "property '" + walked + "' of " + context + " holds no object");
        target = sub;
    }
    if (const TPropInfo* info = target->ClassType()->FindProperty(parts.back())) {
        SetValue(target, info, prop, context);
        return;
    }
    if (auto* persistent = dynamic_cast<TPersistent*>(target)) {
        TWanted want{parts.back(), &prop, &context};
        // The previous request is put back on both the normal and the throwing path, because want
        // is a local that Wanted must not outlive.
        TWanted* saved = Wanted;
        Wanted = &want;
        try {
            persistent->DefineProperties(Self);
        } catch (...) {
            Wanted = saved;
            throw;
        }
        Wanted = saved;
        if (want.Found) return;
    }
    throw missing();
}

// Converts the parsed value to the property's type and calls the matching setter. Except for
// methods, the value is checked before the setter, so a bad value for a read-only property is
// reported as a bad value.
void TReader::Impl::SetValue(TObject* target, const TPropInfo* info, const TPropNode& prop, const std::string& context) {
    const TValueNode& v = prop.Value;
    const TTypeInfo* type = info->PropType;
    const std::string of = "property '" + prop.Path + "' of " + context;
    auto invalid = [&] { return EFormError(v.Line, "invalid value " + v.Describe() + " for " + of); };
    auto need = [&](bool hasSetter) {
        if (!hasSetter) throw EFormError(prop.Line, of + " is read-only");
    };
    switch (type->Kind) {
    case TTypeKind::tkInteger: {
        Int64 n = 0;
        if (v.IsInteger()) n = v.Int;
        else if (v.Type == vaIdent && type->IdentToInt && type->IdentToInt(v.Text, n)) {}
        else throw invalid();
        // $FFFFFFFF is -1 for a signed 32-bit type: hex literals are bit patterns.
        if (v.IsInteger() && v.Source.find('$') != std::string::npos && !IsUnsignedIntegerType(type) &&
            n > INT32_MAX && n <= UINT32_MAX)
            n -= Int64{1} << 32;
        // The range check follows the conversion: $FFFFFFFF is 4294967295, minus 4294967296 gives
        // -1, which fits a signed type but would have failed before.
        if (!FitsIntegerType(type, n)) throw EFormError(v.Line, "value " + v.Source + " is out of range for " + of);
        need(static_cast<bool>(info->SetOrd));
        info->SetOrd(target, n);
        return;
    }
    case TTypeKind::tkInt64:
        if (!v.IsInteger()) throw invalid();
        need(static_cast<bool>(info->SetOrd));
        info->SetOrd(target, v.Int);
        return;
    case TTypeKind::tkChar:
        // Exactly one byte is accepted, so a character taking several bytes in UTF-8 is refused.
        if (v.Type != vaString || v.Text.size() != 1) throw invalid();
        need(static_cast<bool>(info->SetOrd));
        info->SetOrd(target, static_cast<Int64>(v.Text[0]));
        return;
    case TTypeKind::tkEnumeration: {
        // A negative value stands for both a value that is no identifier and a name the type
        // doesn't have.
        int value = v.IsIdent() ? type->EnumValue(v.Text) : -1;
        if (value < 0) throw invalid();
        need(static_cast<bool>(info->SetOrd));
        info->SetOrd(target, value);
        return;
    }
    case TTypeKind::tkSet: {
        if (v.Type != vaSet) throw invalid();
        // Each element sets the bit of its ordinal: ordinals 0 and 3 give 1 + 8 = 9, and naming
        // one twice changes nothing. Ordinals of 64 and more are refused because they have no bit
        // in the mask.
        std::uint64_t bits = 0;
        for (const std::string& name : v.Names) {
            int element = type->CompType ? type->CompType->EnumValue(name) : -1;
            if (element < 0 || element >= 64) throw EFormError(v.Line, "invalid value '" + name + "' for " + of);
            bits |= std::uint64_t{1} << element;
        }
        need(static_cast<bool>(info->SetOrd));
        info->SetOrd(target, static_cast<Int64>(bits));
        return;
    }
    case TTypeKind::tkFloat: {
        long double x = 0;
        // A whole number is written as an integer token, so 12 must be accepted for a float
        // property as well.
        if (v.IsInteger()) x = static_cast<long double>(v.Int);
        else if (!v.IsFloat() || !detail::ParseFloatValue(v.Text, type->FloatType, x)) throw invalid();
        need(static_cast<bool>(info->SetFloat));
        info->SetFloat(target, x);
        return;
    }
    case TTypeKind::tkString:
        if (v.Type != vaString) throw invalid();
        need(static_cast<bool>(info->SetStr));
        info->SetStr(target, v.Text);
        return;
    case TTypeKind::tkClass:
        if (v.Type == vaCollection) {
            // No setter is needed here: the items go into the collection the object already holds.
            ReadCollection(target, info, prop, context);
        } else if (v.Type == vaNil) {
            need(static_cast<bool>(info->SetObj));
            info->SetObj(target, nullptr);
        } else if (v.Type == vaIdent && type->ClassType && type->ClassType->InheritsFrom(TComponent::StaticClass())) {
            need(static_cast<bool>(info->SetObj));
            // The setter is checked now, and ResolveFixups then calls it without checking again.
            Fixups.push_back({target, info, v.Text, v.Line, prop.Path, context, LookupRoot});
        } else {
            throw invalid();
        }
        return;
    case TTypeKind::tkMethod: {
        need(static_cast<bool>(info->SetMethod));
        if (v.Type == vaNil) {
            // Nil clears the handler by passing a null method entry.
            info->SetMethod(target, Root, nullptr);
            return;
        }
        if (v.Type != vaIdent || v.Text.find('.') != std::string::npos) throw invalid();
        // Event methods are looked up on the root's class and bound to the root, even for a
        // property of a component inside an inline object.
        const TMethodEntry* entry = Root->ClassType()->FindMethod(v.Text);
        if (!entry) throw EFormError(v.Line, "method '" + v.Text + "' not found in " + Root->ClassName() + " for " + of);
        info->SetMethod(target, Root, entry);
        return;
    }
    case TTypeKind::tkUnknown:
        break;
    }
    throw EFormError(prop.Line, of + " cannot be read");
}

// Replaces the contents of an existing collection with the items described. Each item goes through
// ApplyProperties, so items can hold collections of their own, and a handled error costs one
// property, not the item.
void TReader::Impl::ReadCollection(TObject* target, const TPropInfo* info, const TPropNode& prop,
                                   const std::string& context) {
    auto* collection = dynamic_cast<TCollection*>(info->GetObj ? info->GetObj(target) : nullptr);
    if (!collection)
        throw EFormError(prop.Value.Line, "invalid value '<' for property '" + prop.Path + "' of " + context);
    // Every path out must reach EndUpdate once, hence the catch that calls it and rethrows.
    collection->BeginUpdate();
    try {
        collection->Clear();
        const auto& items = prop.Value.Collection;
        for (std::size_t i = 0; i < items.size(); ++i) {
            TCollectionItem* item = collection->Add();
            // The index becomes part of the context, as in TForm1.Grid.Columns[0], so a message
            // tells which item failed.
            ApplyProperties(item, items[i].Props, context + "." + prop.Path + "[" + std::to_string(i) + "]");
        }
    } catch (...) {
        collection->EndUpdate();
        throw;
    }
    collection->EndUpdate();
}

// ---- references ----

TComponent* TReader::Impl::ResolveFirst(const std::string& name, TComponent* lookupRoot) const {
    // The nearest scope wins: a name found in the inline object hides the same name in the root.
    // Each scope also matches its own name, then come the root's owner and the global components.
    for (TComponent* r : {lookupRoot, Root}) {
        if (TComponent* c = r->FindComponent(name)) return c;
        if (SameIdent(r->Name(), name)) return r;
    }
    if (Owner)
        if (TComponent* c = Owner->FindComponent(name)) return c;
    return FindGlobalComponent(name);
}

TComponent* TReader::Impl::Resolve(const std::string& name, TComponent* lookupRoot) const {
    std::vector<std::string> parts = SplitDotted(name);
    TComponent* c = ResolveFirst(parts[0], lookupRoot);
    // Only the first part uses the wide search; for Frame1.Edit1, Edit1 must belong to Frame1. A
    // miss makes c null and ends the loop.
    for (std::size_t i = 1; c && i < parts.size(); ++i) c = c->FindComponent(parts[i]);
    return c;
}

void TReader::Impl::ResolveFixups() {
    // The queue is moved out first, so the list being walked stays fixed while setters run.
    std::vector<TFixup> fixups = std::move(Fixups);
    Fixups.clear();
    for (const TFixup& f : fixups) {
        // A reference that fails and is handled stays unset, and the remaining ones are still
        // resolved.
        Guarded(f.Line, f.Path, f.Context, [&] {
            const std::string of = "property '" + f.Path + "' of " + f.Context;
            TComponent* target = Resolve(f.Name, f.LookupRoot);
            if (!target) throw EFormError(f.Line, "component '" + f.Name + "' not found for " + of);
            // The name alone does not prove the type, so the component found is checked against
            // the class of the property before it is set.
            TClass wanted = f.Prop->PropType->ClassType;
            if (wanted && !target->InheritsFrom(wanted))
                throw EFormError(f.Line, "invalid value '" + f.Name + "' for " + of + ": " + target->ClassName() +
                                             " is not a " + wanted->Name);
            f.Prop->SetObj(f.Instance, target);
        });
    }
}

// ---- values ----

const TValueNode* TReader::Impl::Current() {
    // A new loose value is parsed only when nothing is open or the last loose one is used up.
    // Inside a list or a property value, running out gives null instead, so a callback cannot read
    // on into the following text.
    if (Frames.empty() || (Frames.back().Loose && Frames.back().Index >= Frames.back().Count)) {
        Frames.clear();
        TFormParser parser(Lex());
        Loose = parser.ParseLooseValue();
        SyncStream();
        // Null with no frames left means the end of the text; Expect relies on this to choose its
        // message.
        if (!Loose) return nullptr;
        Frames.push_back({&*Loose, 1, 0, false, true, Loose->Line});
    }
    const TFrame& f = Frames.back();
    return f.Index < f.Count ? &f.Nodes[f.Index] : nullptr;
}

// Returns the next value and steps past it if accepts agrees; otherwise it throws and the value
// stays unread. The reference points into the parsed nodes, and for a loose value it holds only
// until the next one is parsed.
const TValueNode& TReader::Impl::Expect(const char* what, bool (*accepts)(const TValueNode&)) {
    const TValueNode* node = Current();
    if (!node || !accepts(*node)) {
        if (node) throw EFormError(node->Line, std::string("expected ") + what + " but found " + node->Describe());
        if (Frames.empty()) throw EFormError(Lex().Peek().Line, std::string("expected ") + what + " but found end of file");
        const TFrame& f = Frames.back();
        throw EFormError(f.EndLine, std::string("expected ") + what + " but found " +
                                        (f.IsList ? "')'" : "the end of the property value"));
    }
    ++Frames.back().Index;
    return *node;
}

template <typename F>
void TReader::Impl::ReadDefined(F&& read) {
    // Taken as a reference before Wanted is cleared, as the final check still needs the path and
    // context.
    const TWanted& want = *Wanted;
    const TValueNode& value = want.Prop->Value;
    const std::size_t depth = Frames.size();
    Frames.push_back({&value, 1, 0, false, false, value.Line});
    TWanted* saved = Wanted;
    // While the callback runs, calls to DefineProperty find no request and do nothing.
    Wanted = nullptr;
    try {
        read(value);
    } catch (...) {
        Frames.resize(depth);
        Wanted = saved;
        throw;
    }
    // The callback must consume the value exactly: a list left open leaves an extra frame, and a
    // value never read leaves Index at 0.
    bool complete = Frames.size() == depth + 1 && Frames.back().Index == 1;
    Frames.resize(depth);
    Wanted = saved;
    if (!complete)
        throw EFormError(value.Line, "the value of property '" + want.Prop->Path + "' of " + *want.Context +
                                         " was not read completely");
}

// ---- TReader ----

TReader::TReader(TStream& stream) : FImpl(std::make_unique<Impl>(*this, stream)) {}
TReader::~TReader() = default;

TComponent* TReader::ReadRootComponent(TComponent* root, TComponent* owner) { return FImpl->ReadRoot(root, owner); }

TComponent* TReader::Root() const { return FImpl->Root; }
TComponent* TReader::Owner() const { return FImpl->Owner; }
TComponent* TReader::Parent() const { return FImpl->Parent; }

void TReader::DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                             const std::function<void(TWriter&)>&, bool) {
    Impl::TWanted* want = FImpl->Wanted;
    // DefineProperties offers all its names in turn, and only the one asked for gets past this
    // test. Once Found is set, a second definition of the same name is ignored.
    if (!want || want->Found || !readData || !SameIdent(name, want->Name)) return;
    want->Found = true;
    FImpl->ReadDefined([&](const TValueNode&) { readData(*this); });
}

void TReader::DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                                   const std::function<void(TStream&)>&, bool) {
    Impl::TWanted* want = FImpl->Wanted;
    if (!want || want->Found || !readData || !SameIdent(name, want->Name)) return;
    want->Found = true;
    const TValueNode& value = want->Prop->Value;
    if (value.Type != vaBinary)
        throw EFormError(value.Line, "invalid value " + value.Describe() + " for property '" + want->Prop->Path +
                                         "' of " + *want->Context);
    FImpl->ReadDefined([&](const TValueNode& v) {
        // The callback reads from a memory stream and not from this reader, so the value is marked
        // as consumed here for ReadDefined's completeness check.
        ++FImpl->Frames.back().Index;
        TMemoryStream data;
        if (!v.Text.empty()) data.WriteBuffer(v.Text.data(), static_cast<Int64>(v.Text.size()));
        // Writing left the position at the end; the callback has to start at the first byte.
        data.SetPosition(0);
        readData(data);
    });
}

TValueType TReader::NextValue() {
    // Only looks ahead, so repeated calls give the same answer. vaNull stands for the end of the
    // list, of the property value or of the text.
    const TValueNode* node = FImpl->Current();
    return node ? node->Type : vaNull;
}

bool TReader::EndOfList() { return FImpl->Current() == nullptr; }

void TReader::ReadListBegin() {
    const TValueNode& list = FImpl->Expect("'('", [](const TValueNode& v) { return v.Type == vaList; });
    // Expect has already stepped past the list in the outer frame, so reading resumes after it
    // once ReadListEnd pops this one.
    FImpl->Frames.push_back({list.Items.data(), list.Items.size(), 0, true, false, list.EndLine});
}

void TReader::ReadListEnd() {
    auto& frames = FImpl->Frames;
    if (frames.empty() || !frames.back().IsList) {
        const TValueNode* node = FImpl->Current();
        int line = node ? node->Line : FImpl->Lex().Peek().Line;
        throw EFormError(line, "expected ')' but found " + (node ? node->Describe() : std::string("no open list")));
    }
    // Items still unread are an error and are not skipped.
    if (const TValueNode* node = FImpl->Current())
        throw EFormError(node->Line, "expected ')' but found " + node->Describe());
    frames.pop_back();
}

std::string TReader::ReadString() {
    return FImpl->Expect("a string", [](const TValueNode& v) { return v.Type == vaString; }).Text;
}

Int64 TReader::ReadInt64() {
    return FImpl->Expect("an integer", [](const TValueNode& v) { return v.IsInteger(); }).Int;
}

Integer TReader::ReadInteger() {
    const TValueNode& v = FImpl->Expect("an integer", [](const TValueNode& n) { return n.IsInteger(); });
    // The value is parsed as 64 bits, so it is checked before narrowing; 2147483648 is refused.
    if (v.Int < std::numeric_limits<Integer>::min() || v.Int > std::numeric_limits<Integer>::max())
        throw EFormError(v.Line, "value " + v.Source + " is out of range for an Integer");
    return static_cast<Integer>(v.Int);
}

long double TReader::ReadFloat() {
    const TValueNode& v = FImpl->Expect("a number", [](const TValueNode& n) { return n.IsInteger() || n.IsFloat(); });
    if (v.IsInteger()) return static_cast<long double>(v.Int);
    long double x = 0;
    // The target type is unknown here, so the text is parsed with the full precision of long
    // double.
    if (!detail::ParseFloatValue(v.Text, TFloatType::ftExtended, x))
        throw EFormError(v.Line, "value " + v.Source + " is out of range for a float");
    return x;
}

bool TReader::ReadBoolean() {
    return FImpl->Expect("True or False", [](const TValueNode& v) { return v.Type == vaTrue || v.Type == vaFalse; })
               .Type == vaTrue;
}

std::string TReader::ReadIdent() {
    return FImpl->Expect("an identifier", [](const TValueNode& v) { return v.IsIdent(); }).Text;
}

} // namespace vcl
