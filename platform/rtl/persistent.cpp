/*
 * Assignment takes two steps: Assign asks the source to copy itself through AssignTo, and the
 * default AssignTo ends in the target's AssignError, which throws.
 */
#include "rtl/persistent.h"

namespace vcl {

void TPersistent::Assign(TPersistent* source) {
    if (source) source->AssignTo(this);
    else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
    std::string sourceName = source ? source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const {
    std::string result = ClassName();
    if (TPersistent* owner = GetOwner()) {
        std::string ownerPath = owner->GetNamePath();
        // An owner with an empty path adds nothing, so no leading dot appears.
        if (!ownerPath.empty()) result = ownerPath + "." + result;
    }
    return result;
}

void TPersistent::DefineProperties(TFiler&) {}

} // namespace vcl
