#pragma once
// The CUPS side of the printer: the destinations of the default server and job submission.
// Internal to ui/printer.

#include <string>
#include <utility>
#include <vector>

namespace vcl::detail {

struct TCupsDestination {
    std::string Name;      // "queue" or "queue/instance", as lpstat names it
    std::string Queue;     // the queue alone
    bool IsDefault = false;
    std::string Media;     // the destination's default media option, if it has one
};

// The destinations of the server CUPS_SERVER or the client configuration names, read
// afresh (the server name too); empty when no server answers.
std::vector<TCupsDestination> CupsDestinations();

// The media the destination prints on unless told otherwise: its saved "media" option, else
// the server's default for the queue (a PWG name such as "na_letter_8.5x11in"); "" when
// neither is known.
std::string CupsDefaultMedia(const TCupsDestination& destination);

struct TCupsSubmission {
    int JobId = 0;             // 0 when refused
    std::string Error;         // the server's reason when refused
    bool Unreachable = false;  // refused because no server answered
};

// Sends `pdfFile` to the destination as one job with `options` (name, value) taking
// precedence over the destination's own settings.
TCupsSubmission CupsSubmit(const TCupsDestination& destination, const std::string& pdfFile, const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& options);

} // namespace vcl::detail
