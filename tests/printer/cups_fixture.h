#pragma once
// A private CUPS server for one test: its configuration, spool and log in a temporary
// folder, listening only on a socket there, with queues of the Generic PDF driver whose
// file:// devices write into out/. CUPS_SERVER points at it while it runs.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

#include "print_fixture.h"

namespace vcl::test {

class TPrivateCups {
public:
    TPrivateCups();
    // Stops the server (SIGTERM, then SIGKILL after 5 s) and restores CUPS_SERVER.
    ~TPrivateCups();
    TPrivateCups(const TPrivateCups&) = delete;
    TPrivateCups& operator=(const TPrivateCups&) = delete;

    // Empty when the server runs, else why it could not be started.
    const std::string& Failure() const { return FFailure; }
    const std::string& Socket() const { return FSocket; }

    // Adds an enabled queue printing into OutputOf(name); "" on success, else lpadmin's message.
    std::string AddQueue(const std::string& name);
    // The file a queue's jobs arrive in (each job replaces the last).
    std::string OutputOf(const std::string& queue) const;
    // Runs an administration program (lpadmin, cupsreject ...) against this server; "" on
    // success, else its message.
    std::string Admin(const std::vector<std::string>& argv);

    // Waits up to 20 s for the job to end; its final state (IPP_JSTATE_COMPLETED ...) or 0.
    int WaitForJob(int jobId);
    // Attributes of a job as text ("copies" -> "2").
    std::map<std::string, std::string> JobAttributes(int jobId, const std::vector<std::string>& names);
    // The server's error log, for failure messages.
    std::string ErrorLog() const;

private:
    std::string Start();

    TTempFolder FFolder;
    std::string FSocket;
    pid_t FPid = -1;
    std::string FFailure;
    std::optional<TScopedEnv> FServerEnv;
};

} // namespace vcl::test
