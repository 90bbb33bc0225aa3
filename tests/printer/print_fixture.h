#pragma once
// A printer of the test's own writing into a fresh folder, with fixed PDF dates.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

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
    TPrinter Printer;
};

} // namespace vcl::test
