/*
 * Runs a cupsd of its own out of a temporary folder and talks to it through the CUPS library and
 * the command line tools. The constructor calls Start, which writes two configuration files, has
 * cupsd check them, spawns it and polls its socket; an empty FFailure then means the server is up.
 * Only in that case is CUPS_SERVER set, which the tools and the library calls need to reach this
 * server. The destructor ends the process and takes the setting back.
 */
#include "cups_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <cups/cups.h>

extern char** environ;

namespace vcl::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

bool Answers(const std::string& socketPath) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed struct and the byte held back keep the path terminated. Start refuses folder
    // names over 80 characters, so with "/cups.sock" the path has at most 90, within the 108 bytes
    // Linux gives sun_path.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

} // namespace

TPrivateCups::TPrivateCups() {
    FFailure = Start();
    if (FFailure.empty()) {
        FServerEnv.emplace("CUPS_SERVER", FSocket);
        // Null puts the library back on its default server, which it takes from CUPS_SERVER, so
        // this has to follow the emplace.
        cupsSetServer(nullptr);
    }
}

TPrivateCups::~TPrivateCups() {
    // FPid is -1 when nothing was spawned or when Start has already reaped the process; kill with
    // -1 would signal every process this user may signal.
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (::waitpid(FPid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    // The variable has to be restored first, or the library would take up the stopped server's
    // socket again.
    FServerEnv.reset();
    cupsSetServer(nullptr);
}

std::string TPrivateCups::Start() {
    if (access("/usr/sbin/cupsd", X_OK) != 0) return "cupsd is not installed (package cups)";
    if (access(kPdfDriver, R_OK) != 0) return std::string("no Generic PDF driver at ") + kPdfDriver + " (package cups-filters)";
    const std::string d = FFolder.Path();
    if (d.size() > 80) return "the temporary folder's name is too long for a socket";
    // The filters run as lp and must reach the spool below this folder.
    ::chmod(d.c_str(), 0755);
    for (const char* sub : {"etc/ppd", "etc/ssl", "spool/tmp", "cache", "state", "log", "out"})
        fs::create_directories(fs::path(d) / sub);
    FSocket = d + "/cups.sock";
    const bool root = geteuid() == 0;
    {
        // The block closes the stream, so the text is in the file before cupsd reads it.
        std::ofstream files(d + "/etc/cups-files.conf");
        files << "ServerRoot " << d << "/etc\nRequestRoot " << d << "/spool\nTempDir " << d << "/spool/tmp\n"
              << "CacheDir " << d << "/cache\nStateDir " << d << "/state\nServerBin /usr/lib/cups\n"
              << "DataDir /usr/share/cups\nDocumentRoot /usr/share/cups/doc-root\n"
              << "AccessLog " << d << "/log/access_log\nErrorLog " << d << "/log/error_log\n"
              << "PageLog " << d << "/log/page_log\nFileDevice Yes\n";
        // Only a server started by root can switch to another account, so an ordinary user's file
        // leaves these lines out.
        if (root) files << "User lp\nGroup lp\nSystemGroup root\n";
    }
    {
        std::ofstream conf(d + "/etc/cupsd.conf");
        conf << "LogLevel debug\nListen " << FSocket << "\nBrowsing No\nWebInterface No\n"
             << "<Location />\nOrder allow,deny\nAllow localhost\n</Location>\n"
             << "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n";
    }
    const std::string conf = d + "/etc/cupsd.conf", files = d + "/etc/cups-files.conf";
    // With -t cupsd only checks the files and exits, so a mistake comes back as its own message
    // and not as a server that fails to answer.
    TToolResult check = RunTool({"/usr/sbin/cupsd", "-t", "-c", conf, "-s", files});
    if (check.ExitCode != 0) return "cupsd rejects its configuration: " + Trimmed(check.Errors + check.Output);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string console = d + "/log/console";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added: stdout must already be the console file when
    // stderr is duplicated from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // With -f cupsd stays in the foreground. If it detached, FPid would name a process that has
    // ended, and the loop below would report a stop.
    std::vector<std::string> args = {"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number as its result, hence strerror(rc). The pid is not to be
    // relied on after a failure, so it goes back to -1.
    if (rc != 0) {
        FPid = -1;
        return std::string("cannot start cupsd: ") + std::strerror(rc);
    }
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Answers(FSocket)) {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            // waitpid has reaped the child, and its pid may be given to another process; -1 keeps
            // the destructor from signalling that one.
            FPid = -1;
            return "cupsd stopped at start: " + Trimmed(ReadFile(console)) + Trimmed(ErrorLog());
        }
        // FPid is kept here, because the process still runs and the destructor has to stop it.
        if (std::chrono::steady_clock::now() > deadline) return "cupsd did not answer within 10 s";
        std::this_thread::sleep_for(10ms);
    }
    return "";
}

std::string TPrivateCups::Admin(const std::vector<std::string>& argv) {
    TToolResult result = RunTool(argv);
    return result.ExitCode == 0 ? "" : Trimmed(result.Errors + result.Output);
}

std::string TPrivateCups::AddQueue(const std::string& name) {
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, before -p it
    // would ask for encryption.
    return Admin({"lpadmin", "-p", name, "-E", "-v", "file://" + OutputOf(name), "-P", kPdfDriver});
}

std::string TPrivateCups::OutputOf(const std::string& queue) const { return FFolder / ("out/" + queue + ".pdf"); }

std::string TPrivateCups::ErrorLog() const { return ReadFile(FFolder / "log/error_log"); }

int TPrivateCups::WaitForJob(int jobId) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        int state = 0;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == jobId) state = jobs[i].state;
        cupsFreeJobs(count, jobs);
        // The states from canceled (7) through aborted (8) to completed (9) are final. A job that
        // is not listed leaves state at 0 and is looked for again.
        if (state >= IPP_JSTATE_CANCELED) return state;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

std::map<std::string, std::string> TPrivateCups::JobAttributes(int jobId, const std::vector<std::string>& names) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    // Job names are private to their owner.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    std::vector<const char*> requested;
    for (const std::string& n : names) requested.push_back(n.c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(requested.size()), nullptr, requested.data());
    // cupsDoRequest frees the request itself, so only the response is deleted below. Without a
    // response the loop does not run and the map stays empty.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::map<std::string, std::string> result;
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a; a = ippNextAttribute(response)) {
        // The separators between attribute groups come as attributes without a name.
        if (!ippGetName(a)) continue;
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        result[ippGetName(a)] = value;
    }
    ippDelete(response);
    return result;
}

} // namespace vcl::test
