#pragma once
// TObject, class information and the class registry.
//
// Every class that is streamed or shown in the designer declares itself with VCL_CLASS
// in its body and may publish properties and methods in a static Publish function:
//
//   class TMyButton : public TCustomControl {
//       VCL_CLASS(TMyButton, TCustomControl)
//   public:
//       static void Publish(vcl::TPublisher<TMyButton>& p) {
//           p.Property("Caption", &TMyButton::Caption, &TMyButton::SetCaption);
//           p.Property("Kind", &TMyButton::Kind, &TMyButton::SetKind).Default(bkCustom);
//       }
//   };

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/typinfo.h"

namespace vcl {

class TObject;
class TComponent;
class TCollection;
template <typename C>
class TPublisher;

// The published table of one class: its own properties and methods, in declaration order.
struct TPublishTable {
    std::vector<std::unique_ptr<TPropInfo>> Properties;
    std::vector<std::unique_ptr<TMethodEntry>> Methods;
};

struct TClassInfo {
    TClassInfo(const char* name, TClass parent, TObject* (*create)(TObject*), void (*publish)(TPublishTable&))
        : Name(name), Parent(parent), Create(create), Publish(publish) {}
    TClassInfo(const TClassInfo&) = delete;

    const char* Name = "";
    TClass Parent = nullptr;
    // Creates an instance: components get `owner` as their owner, collection items their
    // collection; null for classes that cannot be created by name.
    TObject* (*Create)(TObject* owner) = nullptr;
    void (*Publish)(TPublishTable&) = nullptr;

    bool InheritsFrom(TClass other) const;
    // Published properties, the ancestors' first; a descendant's redeclaration replaces
    // the ancestor's entry in its place.
    const std::vector<const TPropInfo*>& Properties() const;
    // Case-insensitive lookups; null when absent.
    const TPropInfo* FindProperty(std::string_view name) const;
    const TMethodEntry* FindMethod(std::string_view name) const;
    // Published methods of this class and its ancestors.
    std::vector<const TMethodEntry*> Methods() const;

private:
    void Build() const;
    mutable std::once_flag FBuilt;
    mutable TPublishTable FOwn;
    mutable std::vector<const TPropInfo*> FAll;
};

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }
    std::string ClassName() const { return ClassType()->Name; }
    TClass ClassParent() const { return ClassType()->Parent; }
    bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }

    // Frees the object after BeforeDestruction, so that a component can notify others while
    // its whole class is still alive. Safe on null.
    void Free();
    virtual void BeforeDestruction() {}

    static void Publish(TPublisher<TObject>&) {}
};

// A checked cast: raises EInvalidCast "Invalid class typecast" when `o` is not a T.
template <typename T>
T* As(TObject* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    throw EInvalidCast("Invalid class typecast");
}

template <typename T>
bool Is(const TObject* o) {
    return dynamic_cast<const T*>(o) != nullptr;
}

// Frees `p` and sets it to null.
template <typename T>
void FreeAndNil(T*& p) {
    T* q = p;
    p = nullptr;
    if (q) q->Free();
}

// The class registry used by the form reader. Registering the same class again is a no-op;
// another class under a registered name raises EFilerError.
void RegisterClass(TClass c);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass c);
TClass GetClass(std::string_view name);       // null when unknown
TClass FindClass(std::string_view name);      // raises EClassNotFound "Class X not found"

namespace detail {
TComponent* AsComponent(TObject* o);
TCollection* AsCollection(TObject* o);

template <typename T>
TObject* CreateInstance(TObject* owner) {
    if constexpr (std::is_abstract_v<T>) {
        return nullptr;
    } else if constexpr (std::is_constructible_v<T, TComponent*>) {
        return new T(AsComponent(owner));
    } else if constexpr (std::is_constructible_v<T, TCollection*>) {
        return new T(AsCollection(owner));
    } else if constexpr (std::is_default_constructible_v<T>) {
        return new T();
    } else {
        return nullptr;
    }
}

template <typename T>
void PublishOf(TPublishTable& table);

template <typename T>
constexpr bool HasOwnPublish = requires { static_cast<void (*)(TPublisher<T>&)>(&T::Publish); };
} // namespace detail

#define VCL_CLASS(Self, Parent)                                                           \
public:                                                                                   \
    using inherited = Parent;                                                             \
    static ::vcl::TClass StaticClass() {                                                  \
        static const ::vcl::TClassInfo info{#Self, Parent::StaticClass(),                 \
                                            &::vcl::detail::CreateInstance<Self>,         \
                                            &::vcl::detail::PublishOf<Self>};             \
        return &info;                                                                     \
    }                                                                                     \
    ::vcl::TClass ClassType() const override { return StaticClass(); }                    \
                                                                                          \
private:

} // namespace vcl

#include "rtl/publisher.h"
