#pragma once
// Calling an event through a copy: a handler that frees the object it belongs to (a
// control freed in its own OnClick) keeps running on the copy instead of on freed memory.

#include <utility>

namespace vcl::detail {

template <typename E, typename... A>
auto Fire(const E& event, A&&... args) {
    E copy = event;
    return copy(std::forward<A>(args)...);
}

} // namespace vcl::detail
