#pragma once
// Events: small callables that can be empty, be copied away and put back, compare
// equal when they call the same method of the same object, and remember the name of
// the published method they are bound to (so a form file can store "OnClick = Btn1Click").

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace vcl {

class TObject;

namespace detail {
// Identity of a bound handler: the object and the bytes of the member pointer, or a
// unique number for a free callable (its copies share it).
struct EventIdentity {
    const void* Data = nullptr;
    unsigned char Code[2 * sizeof(void*)] = {};
    std::uint64_t Serial = 0;
    friend bool operator==(const EventIdentity& a, const EventIdentity& b) {
        return a.Data == b.Data && a.Serial == b.Serial && std::memcmp(a.Code, b.Code, sizeof a.Code) == 0;
    }
};
std::uint64_t NextEventSerial();
} // namespace detail

template <typename Sig>
class TEvent;

template <typename R, typename... A>
class TEvent<R(A...)> {
public:
    using Signature = R(A...);

    TEvent() = default;
    TEvent(std::nullptr_t) {}

    // A free callable (lambda, function). Copies of this event compare equal.
    template <typename F>
        requires(!std::is_same_v<std::decay_t<F>, TEvent> && !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<R, F&, A...>)
    TEvent(F&& f) : FFn(std::forward<F>(f)) {
        FId.Serial = detail::NextEventSerial();
    }

    // A method of an object: TEvent(this, &TForm1::Button1Click).
    template <typename C, typename M>
    TEvent(C* object, R (M::*method)(A...)) {
        static_assert(std::is_base_of_v<M, C>, "method must belong to the object's class");
        FFn = [object, method](A... args) -> R { return (object->*method)(std::forward<A>(args)...); };
        FId.Data = object;
        static_assert(sizeof method <= sizeof FId.Code);
        std::memcpy(FId.Code, &method, sizeof method);
        if constexpr (std::is_base_of_v<TObject, C>) FData = object;
    }

    explicit operator bool() const { return static_cast<bool>(FFn); }
    bool Assigned() const { return static_cast<bool>(FFn); }

    // Calling an empty event does nothing and returns a default value.
    R operator()(A... args) const {
        if (!FFn) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return FFn(std::forward<A>(args)...);
    }

    friend bool operator==(const TEvent& a, const TEvent& b) {
        if (!a.FFn || !b.FFn) return !a.FFn && !b.FFn;
        return a.FId == b.FId;
    }
    friend bool operator==(const TEvent& a, std::nullptr_t) { return !a.FFn; }

    // The object whose method this event calls, when it is a TObject.
    TObject* Data() const { return FData; }
    // The published method name this event is bound to, or empty.
    const std::string& MethodName() const { return FMethodName; }
    void SetMethodName(std::string name) { FMethodName = std::move(name); }

private:
    std::function<R(A...)> FFn;
    detail::EventIdentity FId;
    TObject* FData = nullptr;
    std::string FMethodName;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

} // namespace vcl
