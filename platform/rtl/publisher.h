/*
 * Turns pointers to getters and setters into accessors that work on a plain TObject pointer.
 * Property deduces the value type from the getter, picks one family of accessors for it (event,
 * object, string, float or ordinal) and fills a TPropInfo, which the returned builder can refine.
 * Method records a signature and a Bind function; an event property's SetMethod compares that
 * signature before it lets Bind write into an event. PublishOf is the entry point that TClassInfo
 * reaches through its Publish pointer, and the table owns the entries.
 */
#pragma once
// TPublisher: builds a class's published table from its getters and setters.
// Included by object.h; not meant to be included on its own.

#include <concepts>
#include <type_traits>

namespace vcl {

namespace detail {
template <typename T>
struct IsEvent : std::false_type {};
template <typename Sig>
struct IsEvent<TEvent<Sig>> : std::true_type {};
template <typename T>
struct IsSet : std::false_type {};
template <typename E>
struct IsSet<TSet<E>> : std::true_type {};

template <typename G>
struct GetterTraits;
// Matches only a const getter without parameters; other getters find the undefined primary
// template and do not compile. References and const are stripped, so a getter returning const
// std::string& counts as std::string.
template <typename C, typename T>
struct GetterTraits<T (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<T>;
};

template <typename T>
const TTypeInfo* ClassTypeInfo() {
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkClass;
        t.ClassType = T::StaticClass();
        t.Name = t.ClassType->Name;
        return t;
    }();
    return &info;
}

template <typename Sig>
struct SignatureResult;
template <typename R, typename... A>
struct SignatureResult<R(A...)> {
    using Type = R;
};

// Gives the event a method name without a method: the handler ignores its arguments and returns a
// default R. The cast is unchecked, so event must point to a TEvent<Sig>.
template <typename Sig>
void MakeNamedEvent(void* event, const std::string& name) {
    using R = typename SignatureResult<Sig>::Type;
    auto& e = *static_cast<TEvent<Sig>*>(event);
    e = TEvent<Sig>([](auto&&...) -> R {
        if constexpr (!std::is_void_v<R>) return R{};
    });
    // Set after the assignment, which replaces the whole event.
    e.SetMethodName(name);
}

template <typename Sig>
const TTypeInfo* MethodTypeInfo() {
    static const TTypeInfo info = [] {
        TTypeInfo t;
        t.Kind = TTypeKind::tkMethod;
        t.Name = "event";
        t.MethodSignature = &typeid(Sig);
        t.MakeNamedEvent = &MakeNamedEvent<Sig>;
        return t;
    }();
    return &info;
}

// Sets travel as their bit mask, other ordinals as their number; FromOrd reverses this.
template <typename V>
Int64 ToOrd(const V& v) {
    if constexpr (IsSet<V>::value) return static_cast<Int64>(v.Bits());
    else return static_cast<Int64>(v);
}
template <typename V>
V FromOrd(Int64 n) {
    if constexpr (IsSet<V>::value) return V::FromBits(static_cast<std::uint64_t>(n));
    else return static_cast<V>(n);
}
} // namespace detail

template <typename C>
class TPublisher {
public:
    explicit TPublisher(TPublishTable& table) : FTable(table) {}

    // Refines an entry already in the table through a reference, which stays valid when the vector
    // grows because each TPropInfo is a separate heap object.
    class TPropBuilder {
    public:
        explicit TPropBuilder(TPropInfo& info) : FInfo(info) {}
        // The default of an ordinal property: the writer leaves it out when equal.
        template <typename V>
        TPropBuilder& Default(V value) {
            FInfo.Default = detail::ToOrd(value);
            return *this;
        }
        TPropBuilder& NoDefault() {
            // Without a default, IsStored keeps an ordinal at every value, 0 included, unless a
            // StoredTest refuses.
            FInfo.Default.reset();
            return *this;
        }
        TPropBuilder& Stored(bool (C::*test)() const) {
            FInfo.StoredTest = [test](const TObject* o) { return (static_cast<const C*>(o)->*test)(); };
            return *this;
        }
        // Stored(true) does not force writing: IsStored still compares the value with the default.
        // Stored(false) does rule it out.
        TPropBuilder& Stored(bool stored) {
            FInfo.StoredTest = [stored](const TObject*) { return stored; };
            return *this;
        }
        // Replaces the type information (TColor and other integers with names).
        TPropBuilder& Type(const TTypeInfo* type) {
            // Only the description changes, not the accessors. IsStored picks the getter by this
            // Kind, so an ordinal property needs an ordinal type here.
            FInfo.PropType = type;
            return *this;
        }

    private:
        TPropInfo& FInfo;
    };

    // Publishes a property with a getter `V Name() const` and a setter `void SetName(V)`
    // (or nullptr for a read-only property such as an owned sub-object).
    template <typename G, typename S>
    TPropBuilder Property(const char* name, G getter, S setter) {
        using Traits = detail::GetterTraits<G>;
        using V = typename Traits::Value;
        auto info = std::make_unique<TPropInfo>();
        info->Name = name;
        info->Owner = C::StaticClass();
        // With nullptr as the setter, the property's Set function stays empty.
        constexpr bool hasSetter = !std::is_same_v<S, std::nullptr_t>;
        // decltype(auto) keeps a returned reference a reference, so a string or event is not
        // copied on the way.
        auto get = [getter](const TObject* o) -> decltype(auto) { return (static_cast<const C*>(o)->*getter)(); };

        if constexpr (detail::IsEvent<V>::value) {
            info->PropType = detail::MethodTypeInfo<typename V::Signature>();
            info->GetMethod = [get](const TObject* o) {
                const V& e = get(o);
                return TMethodRef{e.Data(), e.MethodName(), e.Assigned()};
            };
            if constexpr (hasSetter) {
                info->SetMethod = [setter](TObject* o, TObject* instance, const TMethodEntry* entry) {
                    // Without an entry e stays empty, and passing it on clears the event.
                    V e;
                    if (entry) {
                        // Bind writes through an untyped pointer as its own event type, so a
                        // differing signature must be refused before it runs.
                        if (*entry->Signature != typeid(typename V::Signature))
                            throw EPropertyError("Method " + entry->Name + " has an incompatible parameter list");
                        entry->Bind(instance, &e);
                    }
                    (static_cast<C*>(o)->*setter)(e);
                };
            }
        } else if constexpr (std::is_pointer_v<V>) {
            using T = std::remove_cv_t<std::remove_pointer_t<V>>;
            static_assert(std::is_base_of_v<TObject, T>, "object properties hold TObject descendants");
            info->PropType = detail::ClassTypeInfo<T>();
            info->GetObj = [get](const TObject* o) -> TObject* { return const_cast<T*>(get(o)); };
            if constexpr (hasSetter) {
                info->SetObj = [setter](TObject* o, TObject* v) {
                    // Null passes through to the setter; only a non-null object of the wrong class
                    // is refused.
                    T* typed = v ? dynamic_cast<T*>(v) : nullptr;
                    if (v && !typed) throw EInvalidCast("Invalid class typecast");
                    (static_cast<C*>(o)->*setter)(typed);
                };
            }
        } else if constexpr (std::is_same_v<V, std::string>) {
            info->PropType = TypeInfo<std::string>();
            info->GetStr = [get](const TObject* o) { return std::string(get(o)); };
            if constexpr (hasSetter)
                info->SetStr = [setter](TObject* o, const std::string& v) { (static_cast<C*>(o)->*setter)(v); };
        } else if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, Currency>) {
            info->PropType = TypeInfo<V>();
            if constexpr (std::is_same_v<V, Currency>) {
                info->GetFloat = [get](const TObject* o) { return get(o).ToExtended(); };
                if constexpr (hasSetter)
                    info->SetFloat = [setter](TObject* o, long double v) {
                        (static_cast<C*>(o)->*setter)(Currency::FromDouble(v));
                    };
            } else {
                info->GetFloat = [get](const TObject* o) { return static_cast<long double>(get(o)); };
                if constexpr (hasSetter)
                    info->SetFloat = [setter](TObject* o, long double v) {
                        (static_cast<C*>(o)->*setter)(static_cast<V>(v));
                    };
            }
        } else {
            static_assert(std::is_integral_v<V> || std::is_enum_v<V> || detail::IsSet<V>::value,
                          "unsupported published property type");
            info->PropType = TypeInfo<V>();
            info->GetOrd = [get](const TObject* o) { return detail::ToOrd<V>(get(o)); };
            if constexpr (hasSetter)
                info->SetOrd = [setter](TObject* o, Int64 v) { (static_cast<C*>(o)->*setter)(detail::FromOrd<V>(v)); };
            // Classic ordinals default to 0 (False, the first enumeration value, the empty set).
            info->Default = 0;
        }
        // Taken before the move, which hands over the pointer and leaves the object where it is.
        TPropInfo& ref = *info;
        FTable.Properties.push_back(std::move(info));
        return TPropBuilder(ref);
    }

    // Publishes a method so that form files can bind events to it by name.
    template <typename R, typename M, typename... A>
    void Method(const char* name, R (M::*method)(A...)) {
        // The method may come from an ancestor M, while Bind still demands an instance of C.
        static_assert(std::is_base_of_v<M, C>);
        auto entry = std::make_unique<TMethodEntry>();
        entry->Name = name;
        entry->Signature = &typeid(R(A...));
        std::string bound = name;
        entry->Bind = [method, bound](TObject* instance, void* event) {
            auto* typed = dynamic_cast<C*>(instance);
            if (!typed) throw EInvalidCast("Invalid class typecast");
            auto& e = *static_cast<TEvent<R(A...)>*>(event);
            e = TEvent<R(A...)>(typed, method);
            e.SetMethodName(bound);
        };
        FTable.Methods.push_back(std::move(entry));
    }

private:
    TPublishTable& FTable;
};

namespace detail {
template <typename T>
void PublishOf(TPublishTable& table) {
    // An inherited Publish takes the ancestor's TPublisher and does not count. Such a class adds
    // nothing of its own, and TClassInfo::Build takes the ancestor's properties from the parent,
    // so they are not published twice.
    if constexpr (HasOwnPublish<T>) {
        TPublisher<T> p(table);
        T::Publish(p);
    }
}
} // namespace detail

} // namespace vcl
