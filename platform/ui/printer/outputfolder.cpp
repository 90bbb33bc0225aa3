/*
 * Keeps one process-wide choice of output folder behind a mutex and turns job titles into file
 * names. The chosen folder is resolved when it is set, while the default is worked out anew at
 * each query, so a later change of the environment shows up. The naming half shares no state with
 * this: it copies the title character by character, trims it, then settles the extension.
 */
#include "ui/printer/outputfolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "rtl/files.h"

namespace vcl {

namespace {

std::mutex& FolderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// The length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past U+10FFFF: C0 AF would decode to 0x2F, a
    // '/', but lies below the two-byte minimum 0x80.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool EndsWithPdf(const std::string& s) {
    if (s.size() < 4) return false;
    std::string ext = s.substr(s.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".pdf";
}

} // namespace

std::string PrinterOutputFolder() {
    {
        std::lock_guard lock(FolderMutex());
        if (!ChosenFolder().empty()) return ChosenFolder();
    }
    if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs && *docs == '/') return docs;
    return IncludeTrailingPathDelimiter(HomeFolder()) + "Documents";
}

void SetPrinterOutputFolder(const std::string& folder) {
    std::string expanded = folder.empty() ? std::string() : ExpandFileName(folder);
    // Leaves "/" whole: an empty string here would mean the default folder.
    if (expanded.size() > 1) expanded = ExcludeTrailingPathDelimiter(expanded);
    std::lock_guard lock(FolderMutex());
    ChosenFolder() = expanded;
}

std::string PrintJobFileName(const std::string& title) {
    constexpr size_t kMaxBytes = 200;  // room below NAME_MAX for " (n)" and ".pdf"
    std::string name;
    for (size_t i = 0; i < title.size();) {
        size_t n = Utf8Length(title, i);
        unsigned char c = static_cast<unsigned char>(title[i]);
        bool replace = n == 0 || c < 0x20 || c == 0x7F || c == '/';
        // Counts the whole sequence before it is added, so the cut never splits a character: at
        // 199 bytes a two-byte one ends the loop.
        if (name.size() + (replace ? 1 : n) > kMaxBytes) break;
        if (replace) name += '_';
        else name.append(title, i, n);
        i += n ? n : 1;
    }
    size_t start = name.find_first_not_of(". _-");
    name.erase(0, start == std::string::npos ? name.size() : start);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // The title ".pdf" has lost its dot above and is "pdf" here, so it counts as having no name.
    if (name.empty() || name == "pdf") name = "Document";
    // "report.pdf" keeps its extension; "report." lost its dot above.
    if (!EndsWithPdf(name)) name += ".pdf";
    return name;
}

} // namespace vcl
