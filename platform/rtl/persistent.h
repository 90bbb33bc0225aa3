#pragma once
// TPersistent: objects that can be assigned to each other and streamed.

#include <functional>
#include <string>

#include "rtl/object.h"

namespace vcl {

class TReader;
class TWriter;
class TStream;

// Custom data of a persistent object that is not a published property, such as the lines
// of a string list ("Strings") or the bytes of a picture ("Data").
class TFiler {
public:
    virtual ~TFiler() = default;
    virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                                const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
    virtual void DefineBinaryProperty(const std::string& name, const std::function<void(TStream&)>& readData,
                                      const std::function<void(TStream&)>& writeData, bool hasData) = 0;
};

class TPersistent : public TObject {
    VCL_CLASS(TPersistent, TObject)
public:
    // Copies `source` into this object: source->AssignTo(this) unless overridden; raises
    // EConvertError "Cannot assign a TX to a TY" when neither side knows the other.
    virtual void Assign(TPersistent* source);
    virtual std::string GetNamePath() const;
    virtual TPersistent* GetOwner() const { return nullptr; }
    virtual void DefineProperties(TFiler& filer);

protected:
    virtual void AssignTo(TPersistent* dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

} // namespace vcl
