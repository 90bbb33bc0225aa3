/*
 * Looks up a user's password for one server and database in an INI file under the user's
 * configuration folder. FindStoredPassword opens the file, checks type, owner and mode on the open
 * descriptor, reads it whole and parses it in memory. A missing file or entry gives false, while a
 * file that fails a check raises an error.
 */
#include "db/sql/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "db/core/dberrors.h"
#include "db/sql/sqlconsts.h"
#include "rtl/files.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace vcl {

namespace {
// Closes a file descriptor at scope end.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return FFd; }

private:
    int FFd;
};

// Overwrites text that held a secret before it is freed.
void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}
} // namespace

// Nothing is put between the two parts, so UserConfigDir() has to end with a slash.
std::string CredentialsFileName() { return UserConfigDir() + "zorva/db-credentials"; }

bool FindStoredPassword(const std::string& host, const std::string& port, const std::string& database,
                        const std::string& user, std::string& password) {
    std::string path = CredentialsFileName();
    // Checked on the open file itself, so the file read is the file checked.
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        // Having no credentials file is an ordinary case, not an error. ELOOP is what O_NOFOLLOW
        // gives when the file itself is a symbolic link.
        if (errno == ENOENT || errno == ENOTDIR) return false;
        if (errno == ELOOP) DatabaseError(Format(sqlconsts::SCredentialsNotFile, {path}));
        DatabaseError(Format(sqlconsts::SCredentialsUnreadable, {path, std::strerror(errno)}));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) DatabaseError(Format(sqlconsts::SCredentialsUnreadable, {path, std::strerror(errno)}));
    if (!S_ISREG(st.st_mode)) DatabaseError(Format(sqlconsts::SCredentialsNotFile, {path}));
    if (st.st_uid != ::geteuid()) DatabaseError(Format(sqlconsts::SCredentialsNotOwned, {path}));
    // Mode 0600 leaves no bits under the mask 077; 0640 leaves 040 and is refused, with "0640" in
    // the message.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        DatabaseError(Format(sqlconsts::SCredentialsUnsafe, {path, std::string(mode)}));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before any data arrives; the same read is then tried
            // again.
            if (errno == EINTR) continue;
            Wipe(text);
            DatabaseError(Format(sqlconsts::SCredentialsUnreadable, {path, std::strerror(errno)}));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    std::memset(buffer, 0, sizeof buffer);

    TStringList lines;
    lines.SetText(text);
    Wipe(text);
    // Parsed in memory: an INI object without a file name reads no file.
    TMemIniFile ini(std::string{});
    ini.SetStrings(lines);
    for (int i = 0; i < lines.Count(); ++i) lines.SetStrings(i, std::string());
    std::string section = (host.empty() ? std::string("localhost") : host) + ":" + (port.empty() ? "5432" : port) + "/" + database;
    // Tested apart from reading, so that an entry with an empty value still counts as found. On
    // false, `password` is left untouched.
    if (!ini.ValueExists(section, user)) {
        ini.Clear();
        return false;
    }
    password = ini.ReadString(section, user, "");
    ini.Clear();
    return true;
}

} // namespace vcl
