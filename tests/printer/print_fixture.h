#pragma once
// Test folders, environment overrides, and a printer of the test's own that writes PDF
// files with fixed dates into a fresh folder.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <cairo.h>

#include "ui/printer/jobfiles.h"
#include "ui/printer/printers.h"

namespace vcl::test {

class TTempFolder {
public:
    TTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-print-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = std::filesystem::canonical(pattern).string();
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return (std::filesystem::path(FPath) / name).string(); }

private:
    std::string FPath;
};

// Sets (or with nullopt removes) an environment variable for the scope.
class TScopedEnv {
public:
    TScopedEnv(const char* name, std::optional<std::string> value) : FName(name) {
        if (const char* old = getenv(name)) FOld = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~TScopedEnv() {
        if (FOld) setenv(FName, FOld->c_str(), 1);
        else unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// The names of the files in `folder`, sorted.
std::vector<std::string> FileNames(const std::string& folder);
std::string ReadFile(const std::string& file);

// A PNG loaded for pixel probes.
class TPng {
public:
    explicit TPng(const std::string& file);
    ~TPng() { cairo_surface_destroy(FSurface); }
    TPng(const TPng&) = delete;
    TPng& operator=(const TPng&) = delete;

    int Width() const { return cairo_image_surface_get_width(FSurface); }
    int Height() const { return cairo_image_surface_get_height(FSurface); }
    // True for a pixel darker than mid grey.
    bool Dark(int x, int y) const;
    // The smallest box holding every dark pixel of `area`; Right < 0 when there is none.
    TRect InkBox(const TRect& area) const;

private:
    cairo_surface_t* FSurface;
};

class PrintTest : public ::testing::Test {
protected:
    PrintTest() {
        SetPrinterOutputFolder(Folder / "out");
        Printer.SetPrinterIndex(0);
        Printer.SetPaper(ppA4);
        Printer.SetReproducibleOutput(true);
    }
    ~PrintTest() override { SetPrinterOutputFolder(""); }

    TTempFolder Folder;
    // Print jobs look for CUPS at a socket nobody listens on, unless a test starts a server.
    TScopedEnv NoCups{"CUPS_SERVER", Folder / "no-cups.sock"};
    TPrinter Printer;
};

// Runs `body` and returns the EPrinter message it raised ("" when it raised nothing).
template <typename F>
std::string PrinterErrorOf(F&& body) {
    try {
        body();
    } catch (const EPrinter& e) {
        return e.Message();
    }
    return "";
}

} // namespace vcl::test
