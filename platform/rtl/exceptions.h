#pragma once
// The root of the library's exceptions and the classic classes every layer raises.

#include <exception>
#include <string>

#include "rtl/types.h"

namespace vcl {

class Exception : public std::exception {
public:
    explicit Exception(String message) : FMessage(std::move(message)) {}
    ~Exception() override = default;

    const String& Message() const { return FMessage; }
    void SetMessage(String message) { FMessage = std::move(message); }
    Integer HelpContext() const { return FHelpContext; }
    void SetHelpContext(Integer context) { FHelpContext = context; }
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    String FMessage;
    Integer FHelpContext = 0;
};

// Declares an exception class with the classic name and an inherited constructor.
#define VCL_EXCEPTION(Name, Parent)                                  \
    class Name : public Parent {                                     \
    public:                                                          \
        using Parent::Parent;                                        \
        const char* ClassName() const override { return #Name; }     \
    }

// EAbort is the silent exception: handlers that show errors pass it by.
VCL_EXCEPTION(EAbort, Exception);
VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(EInOutError, Exception);
VCL_EXCEPTION(EInvalidCast, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EInvalidPointer, Exception);
VCL_EXCEPTION(EListError, Exception);
VCL_EXCEPTION(EStringListError, Exception);
VCL_EXCEPTION(EStreamError, Exception);
VCL_EXCEPTION(EFileStreamError, EStreamError);
VCL_EXCEPTION(EFCreateError, EFileStreamError);
VCL_EXCEPTION(EFOpenError, EFileStreamError);
VCL_EXCEPTION(EReadError, EStreamError);
VCL_EXCEPTION(EWriteError, EStreamError);
VCL_EXCEPTION(EFilerError, EStreamError);
VCL_EXCEPTION(EClassNotFound, EFilerError);
VCL_EXCEPTION(EMethodNotFound, EFilerError);
VCL_EXCEPTION(EInvalidImage, EFilerError);
VCL_EXCEPTION(EComponentError, Exception);
VCL_EXCEPTION(EPropertyError, Exception);
VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(ERegistryException, Exception);
VCL_EXCEPTION(EIniFileException, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
VCL_EXCEPTION(EVariantError, Exception);

// EInOutError also keeps the operating system's error number.
// Raises EAbort: ends the current operation without a message.
[[noreturn]] void Abort();

} // namespace vcl
