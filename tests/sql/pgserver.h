/*
 * Runs a throwaway PostgreSQL server for as long as a TPgServer object lives. The constructor does
 * all the work in order: find the binaries, write the password file, choose the user to run as,
 * create the cluster, pick a port and start. A step that fails leaves its reason and ends the
 * sequence, so callers must check Started() before they connect. The destructor stops only a
 * server that did start.
 */
#pragma once
// A PostgreSQL server of its own for a test binary: a new cluster in a temporary folder,
// on a free local port and a socket in that folder, with user "zorva" (password kPassword)
// and the C locale. Started(); otherwise Reason() says why it could not start, and tests
// skip with it.

#include <glob.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "sqlfixtures.h"

namespace sqltest {

// Holds both kinds of quote, so a login works only if each layer on the way passes them on
// unchanged.
inline const char* const kPassword = "Zorva-test-pw'\"";

class TPgServer {
public:
    TPgServer() { Start(); }
    ~TPgServer() {
        // Runs before the members are destroyed, so the data folder is still there. Fast mode ends
        // open sessions instead of waiting for them, and -w returns only once the server is down.
        if (FStarted) Server({FBin + "/pg_ctl", "-D", FData, "-m", "fast", "-w", "stop"});
    }
    bool Started() const { return FStarted; }
    const std::string& Reason() const { return FReason; }
    const std::string& SocketDir() const { return FFolder.Path(); }
    const std::string& Port() const { return FPort; }
    const std::string& Folder() const { return FFolder.Path(); }

private:
    TRunResult Server(std::vector<std::string> argv) {
        // As root, "initdb -D x" becomes "runuser -u postgres -- initdb -D x". The "--" keeps
        // runuser from reading the server's options as its own.
        if (!FRunAs.empty()) argv.insert(argv.begin(), {"runuser", "-u", FRunAs, "--"});
        return Run(argv);
    }

    void Start() {
        glob_t found{};
        if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
            globfree(&found);
            FReason = "no PostgreSQL server binaries in /usr/lib/postgresql/*/bin";
            return;
        }
        // glob sorts by name, so this takes the last match in text order. The path is copied, as
        // globfree releases the list.
        FBin = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path().string();
        globfree(&found);

        std::string pwfile = FFolder.Path() + "/pw";
        {
            std::ofstream out(pwfile);
            out << kPassword << "\n";
        }
        chmod(pwfile.c_str(), 0600);
        // The server refuses to run as root: it runs as the postgres user then.
        if (geteuid() == 0) {
            passwd* pw = getpwnam("postgres");
            if (!pw) {
                FReason = "running as root and there is no 'postgres' user to run the server as";
                return;
            }
            FRunAs = "postgres";
            // The server's user has to create the data folder in here and read a password file
            // that only its owner can read, so both change hands before initdb runs.
            chown(FFolder.Path().c_str(), pw->pw_uid, pw->pw_gid);
            chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid);
        }
        FData = FFolder.Path() + "/data";
        // The scram-sha-256 method also covers local connections, so a wrong password is refused
        // on the socket too.
        auto init = Server({FBin + "/initdb", "-D", FData, "-U", "zorva", "--pwfile=" + pwfile, "-A", "scram-sha-256",
                            "-E", "UTF8", "--locale=C", "--no-sync"});
        if (init.ExitCode != 0) {
            FReason = "initdb failed: " + init.Output;
            return;
        }
        FPort = FreePort();
        auto start = Server({FBin + "/pg_ctl", "-D", FData, "-l", FFolder.Path() + "/server.log", "-w", "-t", "60", "-o",
                             "-p " + FPort + " -k " + FFolder.Path() + " -c listen_addresses=127.0.0.1 -c fsync=off",
                             "start"});
        if (start.ExitCode != 0) {
            // pg_ctl sends the server's own messages to this log, so its text is added to the
            // reason.
            std::ifstream log(FFolder.Path() + "/server.log");
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            FReason = "the server did not start: " + start.Output + text;
            return;
        }
        FStarted = true;
    }

    static std::string FreePort() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in addr is 0, which lets the system choose a free one, and getsockname then
        // reads it back. The socket is closed so that the server can bind the port.
        bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        close(s);
        return std::to_string(ntohs(addr.sin_port));
    }

    TTempFolder FFolder;
    std::string FBin, FData, FPort, FRunAs, FReason;
    bool FStarted = false;
};

} // namespace sqltest
