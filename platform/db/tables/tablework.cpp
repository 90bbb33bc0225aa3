/*
 * Makes scratch folders inside a database's folder and uses one to swap a finished table in over
 * an old one. The swap renames whole file families, so the old table can be put back if the new
 * one cannot take its name. A folder object deletes its directory, with whatever is left in it,
 * when it goes out of scope.
 */
#include "db/tables/detail/tablework.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "db/engine/engine.h"
#include "db/tables/tablefiles.h"
#include "rtl/files.h"

namespace vcl::dbi {

namespace fs = std::filesystem;

TWorkFolder::TWorkFolder(const std::string& database, const char* purpose) {
    static std::atomic<int> counter{0};
    FPath = IncludeTrailingPathDelimiter(database) + "." + purpose + "-" + std::to_string(::getpid()) + "-" +
            std::to_string(++counter);
    if (::mkdir(FPath.c_str(), 0700) != 0)
        DBIError(DBIERR_WRITEERR, "Cannot make the folder '" + FPath + "': " + std::strerror(errno));
}

TWorkFolder::~TWorkFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

std::string TWorkFolder::File(const std::string& path) const {
    return FPath + "/" + fs::path(path).filename().string();
}

void ReplaceTable(const std::string& newPath, const std::string& target, const std::string& driver,
                  const std::string& database) {
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        RenameTableFamily(newPath, target, driver);
        return;
    }
    TWorkFolder backup(database, "backup");
    std::string aside = backup.File(target);
    RenameTableFamily(target, aside, driver);
    try {
        RenameTableFamily(newPath, target, driver);
    } catch (...) {
        // Must run before `backup` is destroyed, because its destructor deletes the folder that
        // holds the old files.
        RenameTableFamily(aside, target, driver);
        throw;
    }
}

} // namespace vcl::dbi
