/*
 * Gives each suite a private Xvfb and each test its own connection to it, with the delivered
 * events collected in a list. DISPLAY is set while the suite starts, before SetUp opens the
 * connection. Other programs run as child processes whose output comes through a non-blocking
 * pipe, so a test can keep pumping X events while one works. Every wait has a deadline on the
 * steady clock, which changes to the system time do not affect.
 */
#include "x11_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "rtl/clock.h"

namespace x11test {

using namespace vcl;
using namespace vcl::x11;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Clamped to 0 because poll takes a negative timeout as endless. Fractions are cut off, so less
// than a millisecond left already counts as expired.
int MsLeft(SteadyClock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// fork + exec with the child's output on a pipe (or, without `outFd`, thrown away); the
// child dies with the test.
int Spawn(const std::vector<std::string>& argv, int* outFd, int extraFd = -1) {
    int pipeFds[2];
    // Both ends close on exec, but the copies dup2 makes on 1 and 2 stay open, so the program
    // inherits just those.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The setting survives exec, so the program is killed when the thread that forked it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(outFd ? pipeFds[1] : devNull, 1);
        dup2(outFd ? pipeFds[1] : devNull, 2);
        // The descriptor keeps its number across exec, which is why the arguments can name it as
        // text.
        if (extraFd >= 0) fcntl(extraFd, F_SETFD, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if exec fails. _exit skips the exit handlers inherited from the test
        // process, and Wait reports the 127 as the exit code.
        _exit(127);
    }
    // While the parent held a write end, reading would never reach the end of the output.
    close(pipeFds[1]);
    if (outFd) {
        *outFd = pipeFds[0];
        fcntl(*outFd, F_SETFL, O_NONBLOCK);
    } else {
        close(pipeFds[0]);
    }
    return pid;
}

} // namespace

bool HaveProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // For "/usr/bin:/bin" the entries start at 0 and 9; start then becomes 14, past the length of
    // 13, and the loop ends.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// ---- TChild ----

TChild::TChild(const std::vector<std::string>& argv) { FPid = Spawn(argv, &FOut); }

TChild::~TChild() {
    // A set status means the child has been reaped and its pid may belong to another process, so
    // it must not be signalled.
    if (FPid > 0 && !FStatus) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0) close(FOut);
}

void TChild::Drain() {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(FOut, buffer, sizeof buffer);
        // End of output, nothing to read yet and an error all stop the loop; none of them blocks.
        if (n <= 0) break;
        FOutput.append(buffer, static_cast<std::size_t>(n));
    }
}

bool TChild::Finished() {
    if (FPid <= 0) return true;
    // Emptying the pipe comes first, since a child blocked on a full pipe would never exit.
    Drain();
    if (FStatus) return true;
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) FStatus = status;
    return FStatus.has_value();
}

TRunResult TChild::Wait(int timeoutMs) {
    TRunResult result;
    // A child that never started gives the default result, exit code -1 and no output.
    if (FPid <= 0) return result;
    auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Finished()) {
        if (MsLeft(end) == 0) {
            kill(FPid, SIGKILL);
            int status = 0;
            waitpid(FPid, &status, 0);
            FStatus = status;
            Drain();
            result.Output = FOutput;
            return result;
        }
        pollfd fd{FOut, POLLIN, 0};
        // The cap of 20 ms has the exit status checked again even when the pipe stays silent.
        poll(&fd, 1, std::min(MsLeft(end), 20));
    }
    // Picks up what the child wrote between the last read and its exit.
    Drain();
    result.Output = FOutput;
    result.ExitCode = WIFEXITED(*FStatus) ? WEXITSTATUS(*FStatus) : -1;
    return result;
}

TRunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
    TChild child(argv);
    return child.Wait(timeoutMs);
}

// ---- TXvfb ----

bool TXvfb::Start(std::string& error) {
    if (!HaveProgram("Xvfb")) {
        error = "Xvfb is not installed";
        return false;
    }
    int readyFds[2];
    if (pipe(readyFds) != 0) {
        error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(readyFds[1]), "-screen", "0", "1024x768x24",
                                     "-dpi", "96", "-nolisten", "tcp", "-noreset"};
    FPid = Spawn(argv, nullptr, readyFds[1]);
    // With the parent's write end closed, a server that dies early shows as end of file instead of
    // using up the 20 seconds.
    close(readyFds[1]);
    if (FPid < 0) {
        close(readyFds[0]);
        error = "cannot start Xvfb";
        return false;
    }
    std::string number;
    auto end = SteadyClock::now() + std::chrono::seconds(20);
    // The number may arrive in pieces and is complete only at the newline; "99\n" becomes the name
    // ":99".
    while (number.find('\n') == std::string::npos && MsLeft(end) > 0) {
        pollfd fd{readyFds[0], POLLIN, 0};
        if (poll(&fd, 1, MsLeft(end)) <= 0) break;
        char buffer[32];
        ssize_t n = read(readyFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(readyFds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb did not report a display";
        Stop();
        return false;
    }
    FName = ":" + number.substr(0, number.find('\n'));
    return true;
}

void TXvfb::Stop() {
    if (FPid <= 0) return;
    // SIGTERM lets the server remove its lock file and socket; SIGKILL follows after five seconds.
    // Resetting the pid makes a second Stop, such as the destructor's, do nothing.
    kill(FPid, SIGTERM);
    auto end = SteadyClock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(FPid, &status, WNOHANG) == 0) {
        if (MsLeft(end) == 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FPid = -1;
}

// ---- X11Test ----

void X11Test::SetUpTestSuite() {
    Server = new TXvfb;
    ServerError.clear();
    // On failure DISPLAY is removed, so nothing connects to the user's own desktop by accident.
    if (Server->Start(ServerError)) setenv("DISPLAY", Server->Name().c_str(), 1);
    else unsetenv("DISPLAY");
}

void X11Test::TearDownTestSuite() {
    delete Server;
    Server = nullptr;
}

void X11Test::SetUp() {
    if (!ServerError.empty()) {
        if (!HaveProgram("Xvfb")) GTEST_SKIP() << ServerError;
        FAIL() << ServerError;
    }
    FDisplay = std::make_unique<TX11Display>();
    FDisplay->SetEventSink([this](const TX11Event& e) { FEvents.push_back(e); });
}

void X11Test::TearDown() {
    // The sink writes into this object's event list, so the display goes while the list still
    // exists. Windows refer to the display and must be destroyed before this point, as locals of a
    // test body are.
    FDisplay.reset();
    if (!FTempDir.empty()) std::filesystem::remove_all(FTempDir);
}

const std::string& X11Test::TempDir() {
    if (FTempDir.empty()) {
        // mkdtemp writes the final name into the pattern, so it has to be a modifiable array.
        char pattern[] = "/tmp/zorva-x11-XXXXXX";
        FTempDir = mkdtemp(pattern);
    }
    return FTempDir;
}

bool X11Test::PumpUntil(TX11Display& display, const std::function<bool()>& done, int timeoutMs) {
    auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    display.PollEvents();
    while (!done()) {
        if (MsLeft(end) == 0) return false;
        // The deadline is an absolute tick count. Waiting at most 50 ms at a time rechecks
        // conditions that no event announces, such as the map state in WaitViewable.
        display.WaitEvents(GetTickCount() + static_cast<std::uint64_t>(std::min(MsLeft(end), 50)));
    }
    return true;
}

bool X11Test::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return PumpUntil(*FDisplay, done, timeoutMs);
}

TRunResult X11Test::PumpWhile(TChild& child, int timeoutMs) {
    auto end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!child.Finished() && MsLeft(end) > 0) FDisplay->WaitEvents(GetTickCount() + 10);
    // The extra millisecond keeps the timeout above zero when the time is used up; a child still
    // running is then killed.
    TRunResult result = child.Wait(MsLeft(end) + 1);
    FDisplay->PollEvents();
    return result;
}

void X11Test::PumpFor(int ms) {
    auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (MsLeft(end) > 0) FDisplay->WaitEvents(GetTickCount() + static_cast<std::uint64_t>(MsLeft(end)));
}

std::vector<TX11Event> X11Test::EventsOf(TX11EventKind kind) const {
    std::vector<TX11Event> found;
    for (const TX11Event& e : FEvents)
        if (e.Kind == kind) found.push_back(e);
    return found;
}

bool X11Test::WaitViewable(::Window window, int timeoutMs) {
    return PumpUntil(
        [&] {
            XWindowAttributes attrs{};
            return XGetWindowAttributes(FDisplay->Handle(), window, &attrs) && attrs.map_state == IsViewable;
        },
        timeoutMs);
}

std::unique_ptr<TX11Window> X11Test::ShowWindow(const TX11WindowParams& params, std::uintptr_t id, bool activate) {
    auto window = std::make_unique<TX11Window>(*FDisplay, id, params);
    window->Show(activate);
    // A fatal assertion needs a function returning void, so a failure is recorded here and the
    // window is returned anyway.
    EXPECT_TRUE(WaitViewable(window->Handle())) << "the window never became viewable";
    return window;
}

void X11Test::Focus(::Window window) {
    // The server rejects focus on a window that is not viewable, so it must be shown first.
    XSetInputFocus(FDisplay->Handle(), window, RevertToParent, CurrentTime);
    FDisplay->Sync();
}

std::string X11Test::Hex(::Window window) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(window));
    return buffer;
}

std::string X11Test::Xprop(::Window window, const std::string& property) {
    FDisplay->Sync();
    TRunResult r = RunProgram({"xprop", "-id", Hex(window), property});
    return r.ExitCode == 0 ? r.Output : std::string();
}

} // namespace x11test
