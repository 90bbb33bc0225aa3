#pragma once
// A private Xvfb per test suite, other programs as X clients (xdotool, xprop, import, the
// helper tools) and pumping a display until the events a test waits for have come.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/x11/x11display.h"
#include "backend/x11/x11window.h"

namespace x11test {

// Whether `program` is on PATH.
bool HaveProgram(const std::string& program);

struct TRunResult {
    int ExitCode = -1;      // -1 when the program could not start or was killed on timeout
    std::string Output;     // stdout and stderr together
};

// Runs a program (argument vector, no shell) to its end.
TRunResult RunProgram(const std::vector<std::string>& argv, int timeoutMs = 10000);

// A program running beside the test; the test pumps its display meanwhile.
class TChild {
public:
    explicit TChild(const std::vector<std::string>& argv);
    ~TChild();
    bool Finished();
    // Waits for the end (killing the program after `timeoutMs`).
    TRunResult Wait(int timeoutMs = 10000);

private:
    void Drain();
    int FPid = -1;
    int FOut = -1;
    std::string FOutput;
    std::optional<int> FStatus;
};

// Xvfb -displayfd on a display number the server picks.
class TXvfb {
public:
    // Starts the server; false with `error` set when it cannot.
    bool Start(std::string& error);
    void Stop();
    ~TXvfb() { Stop(); }
    const std::string& Name() const { return FName; }

private:
    int FPid = -1;
    std::string FName;
};

// Starts one Xvfb for the suite and points DISPLAY at it; skips when Xvfb is missing.
class X11Test : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // The display under test (opened in SetUp), collecting every event it delivers.
    vcl::x11::TX11Display& Display() { return *FDisplay; }
    std::vector<vcl::x11::TX11Event>& Events() { return FEvents; }
    // Pumps until `done` holds for the events collected so far (true) or `timeoutMs` passes.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    bool PumpUntil(vcl::x11::TX11Display& display, const std::function<bool()>& done, int timeoutMs = 5000);
    // Pumps while `child` runs, then waits for it.
    TRunResult PumpWhile(TChild& child, int timeoutMs = 10000);
    // Pumps for a while, for events that must not come.
    void PumpFor(int ms);
    // The events of one kind collected so far.
    std::vector<vcl::x11::TX11Event> EventsOf(vcl::x11::TX11EventKind kind) const;
    bool HaveEvent(vcl::x11::TX11EventKind kind) const { return !EventsOf(kind).empty(); }

    // A form (or popup) window, shown and viewable on return.
    std::unique_ptr<vcl::x11::TX11Window> ShowWindow(const vcl::x11::TX11WindowParams& params, std::uintptr_t id = 1,
                                                     bool activate = false);
    bool WaitViewable(::Window window, int timeoutMs = 5000);
    // Gives the window the keyboard focus (there is no window manager to do it).
    void Focus(::Window window);

    // "xprop -id W NAME" output after a sync, or "" when it fails.
    std::string Xprop(::Window window, const std::string& property);
    static std::string Hex(::Window window);
    // A folder of its own for the test's files, removed afterwards.
    const std::string& TempDir();

private:
    static inline TXvfb* Server = nullptr;
    static inline std::string ServerError;
    std::unique_ptr<vcl::x11::TX11Display> FDisplay;
    std::vector<vcl::x11::TX11Event> FEvents;
    std::string FTempDir;
};

} // namespace x11test
