/*
 * Lists the destinations of the default CUPS server, finds a destination's default media and
 * submits PDF files as jobs. Calls that need the destination list fetch their own through
 * TDestList, which frees it at the end of the scope. The TCupsDestination values handed out are
 * copies, so they outlive that list and are matched against a newer one by name through Find.
 */
#include "ui/printer/detail/cupsqueues.h"

#include <cups/cups.h>

namespace vcl::detail {

namespace {

// Pointers from Dests and Find lead into the list and end with it. Copying is disabled so that the
// list is freed once.
class TDestList {
public:
    explicit TDestList(bool rereadServer = false) {
        // Forgetting the server makes libcups read CUPS_SERVER and client.conf again, so a
        // refresh sees a server that was set or started after the first look.
        if (rereadServer) cupsSetServer(nullptr);
        FCount = cupsGetDests2(CUPS_HTTP_DEFAULT, &FDests);
    }
    TDestList(const TDestList&) = delete;
    ~TDestList() { cupsFreeDests(FCount, FDests); }
    int Count() const { return FCount; }
    cups_dest_t* Dests() const { return FDests; }
    cups_dest_t* Find(const TCupsDestination& d) const {
        // The instance is what follows the slash: Queue "lab" and Name "lab/duplex" give
        // substr(4), "duplex". Equal lengths mean no instance, which libcups expects as a null
        // pointer.
        std::string instance = d.Name.size() > d.Queue.size() ? d.Name.substr(d.Queue.size() + 1) : std::string();
        return cupsGetDest(d.Queue.c_str(), instance.empty() ? nullptr : instance.c_str(), FCount, FDests);
    }

private:
    int FCount = 0;
    cups_dest_t* FDests = nullptr;
};

// Opens a connection just to see whether one is possible, waiting up to five seconds.
bool ServerAnswers() {
    constexpr int kTimeoutMs = 5000;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kTimeoutMs, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
}

} // namespace

std::vector<TCupsDestination> CupsDestinations() {
    TDestList list(true);
    std::vector<TCupsDestination> result;
    for (int i = 0; i < list.Count(); ++i) {
        const cups_dest_t& dest = list.Dests()[i];
        TCupsDestination d;
        d.Queue = dest.name;
        d.Name = dest.instance ? d.Queue + "/" + dest.instance : d.Queue;
        d.IsDefault = dest.is_default != 0;
        if (const char* media = cupsGetOption("media", dest.num_options, dest.options)) d.Media = media;
        result.push_back(std::move(d));
    }
    return result;
}

std::string CupsDefaultMedia(const TCupsDestination& destination) {
    // A saved option answers without asking the server.
    if (!destination.Media.empty()) return destination.Media;
    TDestList list;
    cups_dest_t* dest = list.Find(destination);
    if (!dest) return {};
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) return {};
    cups_size_t size{};
    std::string media;
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) media = size.media;
    cupsFreeDestInfo(info);
    return media;
}

TCupsSubmission CupsSubmit(const TCupsDestination& destination, const std::string& pdfFile, const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& options) {
    int count = 0;
    cups_option_t* opts = nullptr;
    for (const auto& [name, value] : options) count = cupsAddOption(name.c_str(), value.c_str(), count, &opts);
    // An instance's saved options (lpoptions) apply where the job sets nothing, as lp does.
    TDestList list;
    // cupsAddOption replaces an option of the same name, so the check keeps the job's own value:
    // with media=A4 in the job, a saved media=Letter is ignored, but a saved sides option is
    // added. An unknown destination adds nothing.
    if (cups_dest_t* dest = list.Find(destination))
        for (int i = 0; i < dest->num_options; ++i)
            if (!cupsGetOption(dest->options[i].name, count, opts))
                count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &opts);
    TCupsSubmission result;
    // Only the queue name is passed, without the instance, which is why its saved options were
    // merged above.
    result.JobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, destination.Queue.c_str(), pdfFile.c_str(), title.c_str(), count, opts);
    if (result.JobId == 0) {
        // Copied before ServerAnswers runs, since further libcups calls can replace the last
        // error.
        const char* error = cupsLastErrorString();
        result.Error = error && *error ? error : "the server refused the job";
        // libcups reports a lost server as an internal error; asking it again tells them apart.
        result.Unreachable = !ServerAnswers();
    }
    cupsFreeOptions(count, opts);
    return result;
}

} // namespace vcl::detail
