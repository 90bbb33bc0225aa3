#include "db/engine/paradox/pxerror.h"

#include <cstring>

namespace vcl::paradox {

void PxRaise(TPxError kind, const std::string& fileName, const std::string& problem) {
    throw EPxError(kind, fileName, problem + ". File: " + fileName);
}

void PxCorrupt(const std::string& fileName, const std::string& problem) {
    PxRaise(TPxError::Corrupt, fileName, "Damaged file: " + problem);
}

void PxIoError(const std::string& fileName, const std::string& action, int error) {
    PxRaise(error == ENOENT ? TPxError::NotFound : TPxError::Io, fileName,
            "Cannot " + action + ": " + std::strerror(error));
}

} // namespace vcl::paradox
