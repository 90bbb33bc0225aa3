/*
 * Runs the poppler command line tools on a PDF file and turns what they print into page sizes,
 * texts and word boxes, or has them write page images. RunTool starts a program, collects both of
 * its output streams and waits for its end; RunChecked turns a nonzero exit status into an
 * EPrinter. The reading functions pass an absolute file name to RunChecked and then parse the
 * output. Nothing is cached, so each call runs its tools again.
 */
#include "ui/printer/jobfiles.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ui/printer/printers.h"

// POSIX leaves this declaration to the program; RunTool passes it on so that the tool inherits the
// environment.
extern char** environ;

namespace vcl {

namespace {

namespace fs = std::filesystem;

// Owns one descriptor. Close may be called early and repeatedly, because it resets the field to
// -1.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    ~TFd() { Close(); }
    int Get() const { return FFd; }
    void Close() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
};

class TSpawnActions {
public:
    TSpawnActions() { posix_spawn_file_actions_init(&FActions); }
    TSpawnActions(const TSpawnActions&) = delete;
    ~TSpawnActions() { posix_spawn_file_actions_destroy(&FActions); }
    posix_spawn_file_actions_t* Get() { return &FActions; }

private:
    posix_spawn_file_actions_t FActions;
};

// Reads both pipes until the program closes them, so that neither can fill up and stall it.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    // poll skips entries with a negative descriptor, so setting fd to -1 below retires a pipe
    // while the other is still read.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // A pipe closed with no data left may report only POLLHUP; read then returns 0, which
            // ends that pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) sinks[i]->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// Poppler tools take options before file names; an absolute name never starts with '-'.
std::string AbsoluteName(const std::string& file) { return fs::absolute(file).lexically_normal().string(); }

// Uses the tool's stderr without its trailing line breaks as the message, or "exit status 3" and
// the like when the tool said nothing.
TToolResult RunChecked(const std::vector<std::string>& argv, const std::string& pdfFile) {
    TToolResult result = RunTool(argv);
    if (result.ExitCode != 0) {
        std::string message = result.Errors;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        if (message.empty()) message = "exit status " + std::to_string(result.ExitCode);
        throw EPrinter(argv[0] + " failed on \"" + pdfFile + "\": " + message);
    }
    return result;
}

// Numbers as the tools print them, whatever the process locale says about decimal points.
double Number(std::string_view text) {
    // Stays 0 when the text does not start with a number; anything after the number is ignored.
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string XmlAttribute(const std::string& tag, const std::string& name) {
    // The leading space keeps the name from matching the tail of a longer one. In a tag holding
    // xMin="72.5" the value runs from behind the opening quote to the next quote, giving 72.5; a
    // missing attribute gives "".
    std::string key = " " + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    size_t end = tag.find('"', at);
    return end == std::string::npos ? std::string() : tag.substr(at, end - at);
}

// Decodes in a single pass, so "&amp;lt;" becomes "&lt;" and not "<": the produced '&' is never
// looked at again. Unknown entities are copied unchanged.
std::string XmlText(std::string_view s) {
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&')
            for (const auto& [entity, c] : entities)
                if (s.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += s[i++];
    }
    return out;
}

} // namespace

TToolResult RunTool(const std::vector<std::string>& argv) {
    if (argv.empty()) throw EPrinter("Cannot run a program without a name");
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the original pipe ends out of the program; the copies dup2 makes on stdout
    // and stderr do not carry the flag and stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw EPrinter("Cannot run " + argv[0] + ": " + std::strerror(errno));
    // Wrapped before the second pipe is made, so that the first is closed if that one fails.
    TFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw EPrinter("Cannot run " + argv[0] + ": " + std::strerror(errno));
    TFd errRead(errPipe[0]), errWrite(errPipe[1]);

    TSpawnActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.Get(), outWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), errWrite.Get(), STDERR_FILENO);
    std::vector<char*> args;
    // These pointers lead into the strings of `argv`, which outlive the call. The list has to end
    // with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error is the return value here, not errno.
    int rc = ::posix_spawnp(&pid, args[0], actions.Get(), nullptr, args.data(), environ);
    if (rc != 0) throw EPrinter("Cannot run " + argv[0] + ": " + std::strerror(rc));
    // The parent's write ends must go before Drain: while they are open, the pipes never report
    // their end and the read would wait forever.
    outWrite.Close();
    errWrite.Close();

    TToolResult result;
    // Reading comes before waiting, because a program blocked on a full pipe would never exit.
    Drain(outRead.Get(), errRead.Get(), result.Output, result.Errors);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by signal 9 reports 137, as shells do.
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.ExitCode = 128 + WTERMSIG(status);
    return result;
}

std::vector<TJobPage> JobPages(const std::string& pdfFile) {
    std::string file = AbsoluteName(pdfFile);
    // pdfinfo lists per-page sizes only for an explicit page range; a large last page
    // number stands for "all of them" and is cut to the page count.
    TToolResult info = RunChecked({"pdfinfo", "-f", "1", "-l", "2147483647", file}, pdfFile);
    std::vector<TJobPage> pages;
    std::istringstream lines(info.Output);
    std::string line;
    while (std::getline(lines, line)) {
        // "Page    1 size: 595.276 x 841.89 pts (A4)" and "Page    1 rot:  0"
        std::vector<std::string_view> fields;
        std::string_view rest(line);
        while (!rest.empty()) {
            size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            size_t end = std::min(rest.find(' '), rest.size());
            fields.push_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        // The sample line splits into "Page", "1", "size:", "595.276", "x", "841.89", "pts",
        // "(A4)", which puts the width in field 3 and the height in field 5. The rotation line has
        // just four fields. A summary line such as "Pages: 3" fails the comparison with "Page".
        if (fields.size() < 4 || fields[0] != "Page") continue;
        size_t number = static_cast<size_t>(Number(fields[1]));
        if (number == 0) continue;
        // Numbers start at 1. Size and rotation arrive on separate lines and meet in the same
        // element; a page without one of them keeps the default.
        if (pages.size() < number) pages.resize(number);
        TJobPage& page = pages[number - 1];
        if (fields[2] == "size:" && fields.size() >= 6) {
            page.Width = Number(fields[3]);
            page.Height = Number(fields[5]);
        } else if (fields[2] == "rot:") {
            page.Rotate = static_cast<int>(Number(fields[3]));
        }
    }
    return pages;
}

std::vector<std::string> JobPagesAsPng(const std::string& pdfFile, int dpi, const std::string& folder) {
    std::string file = AbsoluteName(pdfFile);
    size_t count = JobPages(pdfFile).size();
    std::vector<std::string> pngs;
    for (size_t page = 1; page <= count; ++page) {
        std::string prefix = AbsoluteName((fs::path(folder) / ("page-" + std::to_string(page))).string());
        // One run per page: with -singlefile the tool adds only ".png" to the prefix and no page
        // number, so the resulting name is known in advance.
        RunChecked({"pdftoppm", "-png", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                    std::to_string(page), "-singlefile", file, prefix},
                   pdfFile);
        pngs.push_back(prefix + ".png");
    }
    return pngs;
}

std::vector<std::string> JobPagesText(const std::string& pdfFile) {
    TToolResult text = RunChecked({"pdftotext", "-enc", "UTF-8", AbsoluteName(pdfFile), "-"}, pdfFile);
    // Every page ends with a form feed.
    std::vector<std::string> pages;
    // The form feed ends a page and is not a separator: "a\fb\f" gives "a" and "b", and an empty
    // page gives "". Text behind the last form feed is not returned.
    size_t start = 0;
    for (size_t ff; (ff = text.Output.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(text.Output.substr(start, ff - start));
    return pages;
}

std::vector<TJobWord> JobWords(const std::string& pdfFile) {
    TToolResult html = RunChecked({"pdftotext", "-bbox", "-enc", "UTF-8", AbsoluteName(pdfFile), "-"}, pdfFile);
    std::vector<TJobWord> words;
    int page = 0;
    const std::string& s = html.Output;
    // Walks from tag to tag instead of parsing the markup. Words belong to the latest page tag
    // seen, so the order of the output matters. An unclosed tag or word ends the scan and keeps
    // the words found so far.
    for (size_t at = 0; (at = s.find('<', at)) != std::string::npos;) {
        size_t close = s.find('>', at);
        if (close == std::string::npos) break;
        std::string tag = s.substr(at, close - at + 1);
        if (tag.starts_with("<page ")) {
            ++page;
        } else if (tag.starts_with("<word ")) {
            size_t end = s.find("</word>", close);
            if (end == std::string::npos) break;
            TJobWord w;
            w.Page = page;
            // The text lies between the '>' of the opening tag and the '<' of the closing one, and
            // is decoded only after it has been cut out.
            w.Text = XmlText(std::string_view(s).substr(close + 1, end - close - 1));
            w.XMin = Number(XmlAttribute(tag, "xMin"));
            w.YMin = Number(XmlAttribute(tag, "yMin"));
            w.XMax = Number(XmlAttribute(tag, "xMax"));
            w.YMax = Number(XmlAttribute(tag, "yMax"));
            words.push_back(std::move(w));
            // Continues inside the closing tag, so the word's text is not scanned for tags.
            close = end;
        }
        at = close + 1;
    }
    return words;
}

} // namespace vcl
