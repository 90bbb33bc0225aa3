/*
 * Turns a component tree, or single values, into the text form of a component file. Text collects
 * in one buffer, and a finished root or a finished stand-alone value sends it to the stream. A
 * component writes its published properties, then those its DefineProperties adds, then its
 * children. Properties and values share a layout state that says whether a value follows "Name =",
 * opens a line inside a list or stands alone, so each value goes through BeginValue, its own text
 * and EndValue in that order.
 */
#include <algorithm>
#include <unordered_set>

#include "rtl/collection.h"
#include "rtl/filer.h"
#include "rtl/filer_parser.h"

namespace vcl {

namespace {
// Columns added per nesting level; BytesPerLine counts bytes before encoding, so a full line holds
// 64 hex digits.
constexpr int IndentStep = 2;
constexpr std::size_t BytesPerLine = 32;

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
} // namespace

struct TWriter::Impl {
    Impl(TWriter& self, TStream& stream) : Self(self), Stream(stream) {}

    TWriter& Self;
    TStream& Stream;
    // Text not yet handed to Stream. A root stays here until it is finished, so WriteRootComponent
    // can still drop it when a property fails.
    std::string Out;
    TComponent* Root = nullptr;
    // Children are written when this owns them: the root, or the `inline` object around them.
    TComponent* LookupRoot = nullptr;
    // Components already started for the current root. WriteComponent skips one it meets again, so
    // it appears once even when several parents report it as a child.
    std::unordered_set<const TComponent*> Written;

    // Where the next value goes.
    struct TLayout {
        bool InProperty = false;  // between "Name =" and the end of its line
        bool AtProperty = false;  // "Name =" written, its value not yet
        int PropIndent = 0;       // indent of the property's line
        std::string PropName;
        std::vector<int> Lists;   // indent of the items of each open list
    };
    // WriteProperty and WriteCollection replace this as a whole and put the old state back, which
    // lets properties nest inside collection items.
    TLayout Layout;

    // The object whose DefineProperties is running, and how its names are written.
    std::string DefinePrefix;
    // Both are set by WriteProperties around DefineProperties. A sub-object Font of a component
    // gives the prefix "Font.", so its defined property Data is written as "Font.Data".
    int DefineIndent = 0;

    void Flush();
    int BeginValue(bool ownLine = false);
    void EndValue();
    void WriteScalar(const std::string& text);
    template <typename F>
    void WriteProperty(const std::string& name, int indent, F&& writeValue);

    void WriteComponent(TComponent* c, int indent);
    void WriteProperties(TObject* instance, const std::string& prefix, int indent,
                         std::vector<const TObject*>& path);
    void WritePublished(TObject* instance, const TPropInfo* info, const std::string& prefix, int indent,
                        std::vector<const TObject*>& path);
    void WriteCollection(TCollection* collection, std::vector<const TObject*>& path);
    void WriteBinary(const std::string& bytes);
    std::string ReferenceName(const TComponent* c) const;
};

// Out is emptied before the stream is called, so text is not sent a second time if the stream
// throws.
void TWriter::Impl::Flush() {
    if (Out.empty()) return;
    std::string chunk;
    chunk.swap(Out);
    Stream.WriteString(chunk);
}

// Starts a value and returns the indent of the line it starts on. A value that `ownLine`
// (a string of several pieces) starts on a line of its own under its property.
int TWriter::Impl::BeginValue(bool ownLine) {
    // An open list comes first in this test: its items may repeat under one property, each on a
    // new line at the innermost list's indent.
    if (!Layout.Lists.empty()) {
        Out += "\n" + Spaces(Layout.Lists.back());
        return Layout.Lists.back();
    }
    if (Layout.AtProperty) {
        Layout.AtProperty = false;
        if (!ownLine) {
            Out += ' ';
            return Layout.PropIndent;
        }
        Out += "\n" + Spaces(Layout.PropIndent + IndentStep);
        return Layout.PropIndent + IndentStep;
    }
    // The first value cleared AtProperty, so a second one outside a list ends up here instead of
    // being glued to the first.
    if (Layout.InProperty) throw EWriteError("Property " + Layout.PropName + " has more than one value");
    return 0;
}

// A value inside a list or property leaves the line open for its holder to finish. A stand-alone
// value has no holder, so it ends its own line and goes to the stream at once.
void TWriter::Impl::EndValue() {
    if (Layout.Lists.empty() && !Layout.InProperty) {
        Out += '\n';
        Flush();
    }
}

void TWriter::Impl::WriteScalar(const std::string& text) {
    BeginValue();
    Out += text;
    EndValue();
}

template <typename F>
void TWriter::Impl::WriteProperty(const std::string& name, int indent, F&& writeValue) {
    // The outer layout is set aside and the property starts with no open lists, so WriteListEnd
    // cannot close a list that belongs to an outer value. Both ways out restore it, and the checks
    // after writeValue reject a callback that wrote nothing or left a list open.
    TLayout saved = std::move(Layout);
    Layout = TLayout{true, true, indent, name, {}};
    Out += Spaces(indent) + name + " =";
    try {
        writeValue();
        if (Layout.AtProperty) throw EWriteError("Property " + name + " has no value");
        if (!Layout.Lists.empty()) throw EWriteError("Property " + name + " has a list without an end");
    } catch (...) {
        Layout = std::move(saved);
        throw;
    }
    Out += '\n';
    Layout = std::move(saved);
}

// Gives the name under which a reference to `c` is stored. What the root or the current inline
// object owns needs its bare name; Query1 owned by Data1 of another root becomes "Data1.Query1".
// An empty result means there is no name to refer to, and WritePublished then leaves the property
// out.
std::string TWriter::Impl::ReferenceName(const TComponent* c) const {
    if (c->Name().empty()) return {};
    if (c == Root || c == LookupRoot || c->Owner() == Root || c->Owner() == LookupRoot) return c->Name();
    // Components of other roots: "Owner.Name", up to the first owner without a name.
    std::string name = c->Name();
    for (const TComponent* o = c->Owner(); o && o != Root && o != LookupRoot && !o->Name().empty(); o = o->Owner())
        name = o->Name() + "." + name;
    return name;
}

void TWriter::Impl::WriteComponent(TComponent* c, int indent) {
    if (!Written.insert(c).second) return;
    const TComponentState& state = c->ComponentState();
    // csInline wins over csAncestor when both are set.
    const char* keyword = state.Contains(csInline) ? "inline" : state.Contains(csAncestor) ? "inherited" : "object";
    Out += Spaces(indent) + keyword + " " + (c->Name().empty() ? "" : c->Name() + ": ") + c->ClassName() + "\n";
    std::vector<const TObject*> path;
    WriteProperties(c, "", indent + IndentStep, path);
    TComponent* savedLookup = LookupRoot;
    // The switch comes after the component's own properties, so these still name references as
    // seen from outside. From here an inline object's children are the ones it owns itself, and
    // the old value returns once they are written.
    if (c != Root && state.Contains(csInline)) LookupRoot = c;
    TComponent* lookup = LookupRoot;
    std::vector<TComponent*> children;
    c->GetChildren([&](TComponent* child) { children.push_back(child); }, lookup);
    // GetChildren may report children with another owner; these are left out here.
    for (TComponent* child : children)
        if (child->Owner() == lookup) WriteComponent(child, indent + IndentStep);
    LookupRoot = savedLookup;
    Out += Spaces(indent) + "end\n";
}

// `path` holds the objects being written, from the component down to this one. WritePublished
// consults it to stop at an object that leads back to one of its holders.
void TWriter::Impl::WriteProperties(TObject* instance, const std::string& prefix, int indent,
                                    std::vector<const TObject*>& path) {
    path.push_back(instance);
    for (const TPropInfo* info : instance->ClassType()->Properties()) WritePublished(instance, info, prefix, indent, path);
    if (auto* persistent = dynamic_cast<TPersistent*>(instance)) {
        // Sub-objects recurse through here, so the outer prefix and indent are kept and put back
        // for the DefineProperties call of the object around this one.
        std::string savedPrefix = std::move(DefinePrefix);
        int savedIndent = DefineIndent;
        DefinePrefix = prefix;
        DefineIndent = indent;
        persistent->DefineProperties(Self);
        DefinePrefix = std::move(savedPrefix);
        DefineIndent = savedIndent;
    }
    path.pop_back();
}

void TWriter::Impl::WritePublished(TObject* instance, const TPropInfo* info, const std::string& prefix, int indent,
                                   std::vector<const TObject*>& path) {
    const TTypeInfo* type = info->PropType;
    // A value without a setter could not be read back. Class properties pass even when read-only,
    // because the contents of the object they hold can be stored.
    if (type->Kind != TTypeKind::tkClass && !info->IsWritable()) return;
    if (!info->IsStored(instance)) return;
    const std::string name = prefix + info->Name;
    switch (type->Kind) {
    case TTypeKind::tkInteger: {
        Int64 n = info->GetOrd(instance);
        std::string ident;
        // A number with a registered name is written as that name, any other as digits.
        bool named = type->IntToIdent && type->IntToIdent(n, ident);
        WriteProperty(name, indent, [&] { named ? Self.WriteIdent(ident) : Self.WriteInteger(n); });
        return;
    }
    case TTypeKind::tkInt64: {
        Int64 n = info->GetOrd(instance);
        WriteProperty(name, indent, [&] { Self.WriteInteger(n); });
        return;
    }
    case TTypeKind::tkChar: {
        std::string s(1, static_cast<char>(info->GetOrd(instance)));
        WriteProperty(name, indent, [&] { Self.WriteString(s); });
        return;
    }
    case TTypeKind::tkEnumeration: {
        Int64 n = info->GetOrd(instance);
        std::string ident = type->EnumName(n);
        if (ident.empty())
            throw EWriteError("Property " + name + " holds " + std::to_string(n) + ", which is no value of " + type->Name);
        WriteProperty(name, indent, [&] { Self.WriteIdent(ident); });
        return;
    }
    case TTypeKind::tkSet: {
        // Bit i stands for the i-th name of the element type, so bits 5 (binary 101) give the
        // first and third names, as in "[A, C]". An empty set gives "[]".
        auto bits = static_cast<std::uint64_t>(info->GetOrd(instance));
        std::string text = "[";
        if (type->CompType)
            for (std::size_t i = 0; i < type->CompType->EnumNames.size() && i < 64; ++i)
                if ((bits >> i) & 1u) text += (text.size() > 1 ? ", " : "") + type->CompType->EnumNames[i];
        text += "]";
        WriteProperty(name, indent, [&] { WriteScalar(text); });
        return;
    }
    case TTypeKind::tkFloat: {
        std::string text = detail::FormatFloatValue(info->GetFloat(instance), type->FloatType);
        WriteProperty(name, indent, [&] { WriteScalar(text); });
        return;
    }
    case TTypeKind::tkString: {
        std::string s = info->GetStr(instance);
        WriteProperty(name, indent, [&] { Self.WriteString(s); });
        return;
    }
    case TTypeKind::tkMethod: {
        TMethodRef method = info->GetMethod(instance);
        if (method.Name.empty()) return;  // a handler set in code has no name to store
        WriteProperty(name, indent, [&] { Self.WriteIdent(method.Name); });
        return;
    }
    case TTypeKind::tkClass:
        break;
    case TTypeKind::tkUnknown:
        return;
    }
    TObject* value = info->GetObj ? info->GetObj(instance) : nullptr;
    // Null is left out, and so is an object already on the path, which would otherwise recurse
    // without end.
    if (!value || std::find(path.begin(), path.end(), value) != path.end()) return;
    auto* component = dynamic_cast<TComponent*>(value);
    // A read-only component property holding a component of its own is a part of it, like
    // a sub-object; a writable one is a reference.
    if (component && info->SetObj) {
        std::string ref = ReferenceName(component);
        if (!ref.empty()) WriteProperty(name, indent, [&] { Self.WriteIdent(ref); });
    } else if (component && component->Owner() != instance) {
        return;
    } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
        WriteProperty(name, indent, [&] { WriteCollection(collection, path); });
    } else if (Is<TPersistent>(value)) {
        // A sub-object gets no block of its own: its properties become dotted lines at the same
        // indent, such as "Font.Size = 8".
        WriteProperties(value, name + ".", indent, path);
    }
}

void TWriter::Impl::WriteCollection(TCollection* collection, std::vector<const TObject*>& path) {
    // With the property at indent 2, "item" and "end" stand at 4 and the item's properties at 6.
    // The closing '>' follows the last "end" on its line, and an empty collection gives "<>".
    int line = BeginValue();
    Out += '<';
    TLayout saved = std::move(Layout);
    // Items write whole property lines, so they start from a clean layout; the saved one returns
    // before EndValue, which must see the property or list around the collection.
    Layout = TLayout{};
    for (int i = 0; i < collection->Count(); ++i) {
        Out += "\n" + Spaces(line + IndentStep) + "item\n";
        WriteProperties(collection->Items(i), "", line + 2 * IndentStep, path);
        Out += Spaces(line + IndentStep) + "end";
    }
    Layout = std::move(saved);
    Out += '>';
    EndValue();
}

// Each byte becomes two digits, high half first, so 40 bytes give a line of 64 digits and one of
// 16. No bytes give "{}".
void TWriter::Impl::WriteBinary(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    int line = BeginValue();
    Out += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % BytesPerLine == 0) Out += "\n" + Spaces(line + IndentStep);
        auto b = static_cast<unsigned char>(bytes[i]);
        Out += hex[b >> 4];
        Out += hex[b & 0xF];
    }
    Out += '}';
    EndValue();
}

// ---- TWriter ----

TWriter::TWriter(TStream& stream) : FImpl(std::make_unique<Impl>(*this, stream)) {}
TWriter::~TWriter() = default;

TComponent* TWriter::Root() const { return FImpl->Root; }

void TWriter::WriteRootComponent(TComponent* root) {
    Impl& w = *FImpl;
    // The root is its own lookup root, so its direct components are written and named without an
    // owner.
    w.Root = w.LookupRoot = root;
    w.Written.clear();
    try {
        w.WriteComponent(root, 0);
    } catch (...) {
        // Drops the unfinished text and layout, so a later call does not start inside a broken
        // property.
        w.Out.clear();
        w.Layout = {};
        throw;
    }
    w.Flush();
}

void TWriter::WriteListBegin() {
    int line = FImpl->BeginValue();
    FImpl->Out += '(';
    // Items go one step deeper than the line holding '(': a list in a property at indent 2 has its
    // items at 4, and a list nested among these at 6.
    FImpl->Layout.Lists.push_back(line + IndentStep);
}

void TWriter::WriteListEnd() {
    if (FImpl->Layout.Lists.empty()) throw EWriteError("List end without a list begin");
    // The list must be popped before EndValue, which would otherwise take the finished list for an
    // open one and not end a stand-alone value's line.
    FImpl->Layout.Lists.pop_back();
    FImpl->Out += ')';
    FImpl->EndValue();
}

void TWriter::WriteString(const std::string& value) {
    std::vector<std::string> pieces = detail::QuoteString(value);
    // A string in several pieces starts on a line of its own, and the pieces after the first line
    // up under it, each joined by " +".
    int line = FImpl->BeginValue(pieces.size() > 1);
    std::string& out = FImpl->Out;
    out += pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i) out += " +\n" + Spaces(line) + pieces[i];
    FImpl->EndValue();
}

void TWriter::WriteInteger(Int64 value) { FImpl->WriteScalar(std::to_string(value)); }

void TWriter::WriteFloat(long double value) {
    FImpl->WriteScalar(detail::FormatFloatValue(value, TFloatType::ftExtended));
}

void TWriter::WriteBoolean(bool value) { FImpl->WriteScalar(value ? "True" : "False"); }

void TWriter::WriteIdent(const std::string& ident) { FImpl->WriteScalar(ident); }

void TWriter::DefineProperty(const std::string& name, const std::function<void(TReader&)>&,
                             const std::function<void(TWriter&)>& writeData, bool hasData) {
    // The reading callback is unused here. Without data nothing is written, not even the name,
    // since WriteProperty rejects a property without a value.
    if (!hasData || !writeData) return;
    FImpl->WriteProperty(FImpl->DefinePrefix + name, FImpl->DefineIndent, [&] { writeData(*this); });
}

void TWriter::DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>&,
                                   const std::function<void(TStream&)>& writeData, bool hasData) {
    if (!hasData || !writeData) return;
    TMemoryStream data;
    // The data is gathered in memory first, so the callback has finished before "Name =" is
    // written.
    writeData(data);
    std::string bytes(static_cast<const char*>(data.Memory()), static_cast<std::size_t>(data.Size()));
    FImpl->WriteProperty(FImpl->DefinePrefix + name, FImpl->DefineIndent, [&] { FImpl->WriteBinary(bytes); });
}

} // namespace vcl
