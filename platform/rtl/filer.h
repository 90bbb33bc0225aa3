#pragma once
// TReader and TWriter: the text form description format.
//
//   object Form1: TForm1
//     Caption = 'Customers'
//     Font.Height = -11
//     OnCreate = FormCreate
//     object ListBox1: TListBox
//       Items.Strings = (
//         'one'
//         'two')
//     end
//   end
//
// Values: integers, floats, 'strings' (with #nn character codes), identifiers (enums,
// booleans, colour names, component references), sets [a, b], lists ( ... ),
// collections < item ... end >, binary data { hex }.
//
// Reading errors raise EReadError (EClassNotFound for an unknown class) with a message
// that starts with the line: "Line 7: property 'Widht' does not exist in TForm1.Button1".

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component.h"
#include "rtl/streams.h"

namespace vcl {

VCL_ENUM(TValueType, vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
         vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String)

// Reads a text form description into components.
class TReader : public TFiler {
public:
    explicit TReader(TStream& stream);
    ~TReader() override;

    // Reads the top-level object into `root` (whose class must match the description's class,
    // or be a descendant) and returns it. With a null root, creates one of the registered class
    // with `owner` as owner. References are resolved and Loaded is called on every component
    // read, once, after the whole tree is read.
    //
    // Nested objects are created with the root as owner (inside an `inline` object: with that
    // object) and get SetParentComponent(enclosing component) before their properties are
    // read; `inherited` objects are found by name instead of created. Every component read
    // has csLoading and csReading while it is read; after the references are fixed up,
    // csReading is cleared on all of them and Loaded is called on each in the order they were
    // read, the root first. On an error, the components this call created are freed (a root
    // it created too) and the exception propagates. The stream is left just past the object.
    TComponent* ReadRootComponent(TComponent* root, TComponent* owner = nullptr);

    // Values inside DefineProperty callbacks and lists; outside them, the values of the
    // stream one after another. A value of another type than asked raises EReadError
    // "Line n: expected a string but found 12".
    // The type of the next value; vaNull at the end of a list or of the stream.
    TValueType NextValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    std::string ReadString();
    // Raises EReadError when the value does not fit an Integer.
    Integer ReadInteger();
    Int64 ReadInt64();
    // A float or an integer.
    long double ReadFloat();
    bool ReadBoolean();
    // An identifier (also True, False and nil); dotted names come back whole.
    std::string ReadIdent();

    TComponent* Root() const;
    TComponent* Owner() const;
    // The component whose `object` block encloses the one being read (the root for the
    // root's direct children); null outside ReadRootComponent.
    TComponent* Parent() const;
    // Called for a class name that is not registered; may return a class to use instead.
    std::function<TClass(const std::string& className)> OnFindComponentClass;
    // Called when a property cannot be read (it does not exist, its value is invalid, its
    // method or component is not found, its setter raised); setting `handled` skips the
    // property and reading goes on. Syntax errors and unknown classes cannot be skipped.
    std::function<void(const std::string& message, bool& handled)> OnError;

    void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                        const std::function<void(TWriter&)>& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Writes components as a text form description; only properties that are stored
// (different from their default, or by their stored-test) are written.
class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream);
    ~TWriter() override;

    // Writes `root` and, through GetChildren, the components it owns, indented by two
    // spaces a level. Per object: the stored published properties in published order
    // (read-only ones only when they hold a sub-object), sub-objects as dotted names
    // (Font.Height) when they have anything stored, collections, component references by
    // name (Owner.Name for components of other roots), events by method name, then the
    // DefineProperties data, then the children. Components read from `inherited` or
    // `inline` blocks are written so again.
    void WriteRootComponent(TComponent* root);

    // Values of a DefineProperty callback; outside one, each value goes on a line of its own.
    // Raises EWriteError for a second value of one property, or a list end without a begin.
    void WriteListBegin();
    void WriteListEnd();
    void WriteString(const std::string& value);
    void WriteInteger(Int64 value);
    // The shortest text that reads back as the same Extended value.
    void WriteFloat(long double value);
    void WriteBoolean(bool value);
    void WriteIdent(const std::string& ident);

    TComponent* Root() const;

    void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                        const std::function<void(TWriter&)>& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Convenience: a component to and from form description text.
std::string ComponentToString(TComponent* root);
TComponent* ReadComponentFromString(const std::string& text, TComponent* root, TComponent* owner = nullptr);
// The same with a file holding the text; returns the component read (created when `root`
// is null). File errors raise EFOpenError / EFCreateError.
TComponent* ReadComponentResFile(const std::string& fileName, TComponent* root);
void WriteComponentResFile(const std::string& fileName, TComponent* root);

// Roots outside the one being read (data modules, other forms) that references like
// "DataModule1.Table1" name: the reader asks each registered function, in registration
// order, for a component by name, after the root itself and the root's owner.
using TFindGlobalComponent = TComponent* (*)(const std::string& name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
// The first component a registered function returns for `name`, or null.
TComponent* FindGlobalComponent(const std::string& name);

} // namespace vcl
