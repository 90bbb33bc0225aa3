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
    TComponent* ReadRootComponent(TComponent* root, TComponent* owner = nullptr);

    // Values inside DefineProperty callbacks and lists.
    TValueType NextValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    std::string ReadString();
    Integer ReadInteger();
    Int64 ReadInt64();
    long double ReadFloat();
    bool ReadBoolean();
    std::string ReadIdent();

    TComponent* Root() const;
    TComponent* Owner() const;
    // Called for a class name that is not registered; may return a class to use instead.
    std::function<TClass(const std::string& className)> OnFindComponentClass;
    // Called when a reading error occurs; setting `handled` skips the property.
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

    void WriteRootComponent(TComponent* root);

    void WriteListBegin();
    void WriteListEnd();
    void WriteString(const std::string& value);
    void WriteInteger(Int64 value);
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
void ReadComponentResFile(const std::string& fileName, TComponent* root);
void WriteComponentResFile(const std::string& fileName, TComponent* root);

} // namespace vcl
