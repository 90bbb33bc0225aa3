/*
 * Maps a failure kind, and for some kinds the file's extension, to a DBIERR code and throws it as
 * an EPxError through PxRaise, where the damage and operating-system helpers also end.
 */
#include "db/engine/paradox/pxerror.h"

#include <cctype>
#include <cstring>

namespace vcl::paradox {

DBIResult EPxError::PxErrorCode(TPxError kind, const std::string& fileName) {
    auto dot = fileName.rfind('.');
    // Only the first letter after the last dot counts, so X02 and XG0 both give 'X'. A name
    // without a dot, or with nothing after it, gives 0 and falls to the table codes below.
    char ext = dot == std::string::npos || dot + 1 >= fileName.size() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(fileName[dot + 1])));
    switch (kind) {
    case TPxError::Corrupt:
        if (ext == 'M') return DBIERR_MEMOCORRUPT;
        if (ext == 'P' || ext == 'X' || ext == 'Y') return DBIERR_INDEXCORRUPT;
        return DBIERR_FILECORRUPT;
    case TPxError::Unsupported: return DBIERR_NOTSUPPORTED;
    case TPxError::NotFound: return ext == 'M' ? DBIERR_BLOBFILEMISSING : DBIERR_NOSUCHTABLE;
    case TPxError::Io: return DBIERR_FILENOACCESS;
    case TPxError::Busy: return DBIERR_FILEBUSY;
    case TPxError::RecordLocked: return DBIERR_RECLOCKED;
    case TPxError::KeyViolation: return DBIERR_KEYVIOL;
    case TPxError::Password: return DBIERR_INVALIDPASSWORD;
    case TPxError::InvalidRequest: return DBIERR_INVALIDPARAM;
    }
    return DBIERR_INVALIDPARAM;
}

void PxRaise(TPxError kind, const std::string& fileName, const std::string& problem) {
    throw EPxError(kind, fileName, problem + ". File: " + fileName);
}

void PxCorrupt(const std::string& fileName, const std::string& problem) {
    PxRaise(TPxError::Corrupt, fileName, "Damaged file: " + problem);
}

void PxIoError(const std::string& fileName, const std::string& action, int error) {
    // ENOENT alone counts as a missing file, so a missing .MB ends as DBIERR_BLOBFILEMISSING;
    // other errno values become DBIERR_FILENOACCESS.
    PxRaise(error == ENOENT ? TPxError::NotFound : TPxError::Io, fileName,
            "Cannot " + action + ": " + std::strerror(error));
}

} // namespace vcl::paradox
