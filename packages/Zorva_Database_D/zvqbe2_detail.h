#pragma once
// What the sources of unit zvqbe2 share and nobody else uses.

#include <utility>

#include "db/core/fieldtypes.h"
#include "ui/core/paint.h"
#include "ui/forms/form.h"

namespace zorva::zvqbe2::detail {

// Runs a cleanup when the scope ends, however it ends.
template <typename F>
class TScopeGuard {
public:
    explicit TScopeGuard(F f) : FCleanup(std::move(f)) {}
    ~TScopeGuard() { FCleanup(); }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

private:
    F FCleanup;
};

template <typename F>
TScopeGuard<F> MakeScopeGuard(F f) {
    return TScopeGuard<F>(std::move(f));
}

// Suspends the painting of a form while its rows are rebuilt.
class TUpdateLock {
public:
    explicit TUpdateLock(vcl::TCustomForm* form) : FLocked(form && form->HandleAllocated()) {
        if (FLocked) vcl::LockWindowUpdate(form->Handle());
    }
    ~TUpdateLock() {
        if (FLocked) vcl::LockWindowUpdate(nullptr);
    }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    bool FLocked;
};

// The field types the dialog offers.
inline bool IsOfferedType(vcl::TFieldType type) {
    switch (type) {
    case vcl::ftString: case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftBoolean:
    case vcl::ftFloat: case vcl::ftCurrency: case vcl::ftDate: case vcl::ftTime: case vcl::ftDateTime:
        return true;
    default:
        return false;
    }
}

// Types whose values the expression writes in quotes.
inline bool IsQuotedType(vcl::TFieldType type) {
    return type == vcl::ftString || type == vcl::ftDate || type == vcl::ftTime || type == vcl::ftDateTime;
}

} // namespace zorva::zvqbe2::detail
