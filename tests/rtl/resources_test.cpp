/*
 * Tests the resource table linked into a module and rescomp, the tool that generates its source.
 * The Resources tests look up entries in the running program and in a shared library loaded on
 * demand, and compare their bytes with the fixture files. The Rescomp tests run the tool as a
 * child process on files in a temporary folder and check its exit code, messages and output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rtl/resources.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

const std::string FixtureDir = ZORVA_FIXTURES_DIR "/rtl/resources/";

std::string FileBytes(const std::string& path) {
    // Binary mode and stream buffer iterators keep each byte, white space included.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string ResourceBytes(HMODULE module, HRSRC res) {
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
    // The explicit length matters, since resources may contain zero bytes.
    return {data, SizeofResource(module, res)};
}

std::vector<std::string> Names(HMODULE module, const std::string& type) {
    std::vector<std::string> names;
    EnumResourceNames(module, type, [&](const std::string& name) {
        names.push_back(name);
        // Returning true asks for the next name.
        return true;
    });
    return names;
}

// Runs rescomp with `args`; returns its exit code and what it wrote to stderr.
std::pair<int, std::string> RunRescomp(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The first argument is the program's own path by convention, and execv needs the closing
        // null pointer. args is a by-value copy, so its strings may be handed over as mutable.
        std::vector<char*> argv{const_cast<char*>(ZORVA_RESCOMP)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(ZORVA_RESCOMP, argv.data());
        // Reached when execv fails; 127 is the shell's code for a command that was not found.
        _exit(127);
    }
    // The parent has to give up its write end, or ReadAll would not see the end of the data once
    // the child exits.
    close(fds[1]);
    THandleStream err(fds[0]);
    // Reads before waiting: a child with more output than the pipe holds would otherwise block,
    // and both processes would wait for each other.
    std::string text = err.ReadAll();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

} // namespace

TEST(Resources, ProgramResourcesMatchTheirFilesWhateverTheCaseOfTheLookup) {
    struct Case {
        const char* name;
        const char* type;
        const char* file;
    } cases[] = {
        {"GREETING", RT_RCDATA, "greeting.txt"},
        {"greeting", "rcdata", "greeting.txt"},
        {"ALLBYTES", RT_RCDATA, "allbytes.bin"},  // every byte value, both ways round
        {"Smiley", "Bitmap", "smiley.png"},
    };
    for (const auto& c : cases) {
        HRSRC res = FindResource(HInstance(), c.name, c.type);
        ASSERT_NE(res, nullptr) << c.name;
        std::string expected = FileBytes(FixtureDir + c.file);
        EXPECT_EQ(ResourceBytes(HInstance(), res), expected) << c.name;
        // The same handle is expected, not merely equal contents.
        EXPECT_EQ(FindResource(0, c.name, c.type), res) << "0 stands for the program";

        TResourceStream stream(HInstance(), c.name, c.type);
        EXPECT_EQ(stream.Size(), static_cast<Int64>(expected.size()));
        EXPECT_EQ(stream.ReadAll(), expected) << c.name;
    }
}

TEST(Resources, LookupsThatMissFindNothingAndTheStreamSaysWhich) {
    EXPECT_EQ(FindResource(HInstance(), "GREETING", RT_BITMAP), nullptr);
    // One name is a prefix of GREETING and the next extends it, so a comparison of unequal lengths
    // would be noticed.
    EXPECT_EQ(FindResource(HInstance(), "GREET", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResource(HInstance(), "GREETINGS", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResource(HInstance(), "", RT_RCDATA), nullptr);
    // A failed lookup may be passed straight on: a null handle loads as null and has size 0.
    EXPECT_EQ(LoadResource(HInstance(), nullptr), nullptr);
    EXPECT_EQ(SizeofResource(HInstance(), nullptr), 0u);
    try {
        TResourceStream stream(HInstance(), "NoSuchForm", RT_FORM);
        FAIL() << "opened a resource that does not exist";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource NoSuchForm not found");
    }
}

TEST(Resources, ResourceStreamReadsButNeverWrites) {
    TResourceStream stream(HInstance(), "allbytes", RT_RCDATA);
    // The file ends with its descending run of byte values, so the last two bytes are 1 and 0.
    stream.Seek(-2, soEnd);
    unsigned char tail[2];
    stream.ReadBuffer(tail, 2);
    EXPECT_EQ(tail[0], 1);
    EXPECT_EQ(tail[1], 0);
    try {
        stream.WriteBuffer("x", 1);
        FAIL() << "wrote into a resource";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Can't write to a read-only resource stream");
    }
    EXPECT_THROW(stream.SetSize(0), EStreamError);
    // Looks the resource up afresh to show that the refused write and resize changed nothing.
    EXPECT_EQ(ResourceBytes(HInstance(), FindResource(HInstance(), "ALLBYTES", RT_RCDATA)),
              FileBytes(FixtureDir + "allbytes.bin"));
}

TEST(Resources, EnumerationListsOneTypeInOrderAndStopsWhenAsked) {
    // The table's own order and spelling: sorted by name, AllBytes would come first.
    EXPECT_EQ(Names(HInstance(), RT_RCDATA), (std::vector<std::string>{"GREETING", "AllBytes"}));
    EXPECT_EQ(Names(HInstance(), "bitmap"), (std::vector<std::string>{"SMILEY"}));
    // False means that there was no resource of this type. A callback that stops early, as below,
    // still gives true.
    EXPECT_FALSE(EnumResourceNames(HInstance(), RT_FORM, [](const std::string&) { return true; }));

    int calls = 0;
    EXPECT_TRUE(EnumResourceNames(HInstance(), RT_RCDATA, [&](const std::string& name) {
        ++calls;
        // Looking up from inside the callback must work.
        EXPECT_NE(FindResource(HInstance(), name, RT_RCDATA), nullptr);
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

TEST(Resources, ASharedLibraryHasItsOwnTableUntilItIsUnloaded) {
    // RTLD_LOCAL keeps the library's symbols out of global lookup, so its function has to be
    // fetched with dlsym.
    void* lib = dlopen(ZORVA_RESMODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto instanceOf = reinterpret_cast<HINSTANCE (*)()>(dlsym(lib, "resmodule_instance"));
    ASSERT_NE(instanceOf, nullptr);

    // HInstance() inside the library is the library, not the program that exports rtl.
    HMODULE module = instanceOf();
    EXPECT_NE(module, 0u);
    // A module can also be found from any address inside it, here that of its own function.
    EXPECT_EQ(module, ModuleFromAddress(reinterpret_cast<const void*>(instanceOf)));
    EXPECT_NE(module, HInstance());
    EXPECT_EQ(HInstance(), MainInstance());

    HRSRC panel = FindResource(module, "panel", "form");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ResourceBytes(module, panel), FileBytes(FixtureDir + "module/panel.zfm"));
    EXPECT_EQ(TResourceStream(module, "PANEL", RT_FORM).ReadAll(), FileBytes(FixtureDir + "module/panel.zfm"));
    EXPECT_EQ(FindResource(HInstance(), "PANEL", RT_FORM), nullptr);

    // The same name in both modules: each handle sees its own.
    EXPECT_EQ(TResourceStream(module, "GREETING", RT_RCDATA).ReadAll(), "Hello from the package.\n");
    EXPECT_EQ(TResourceStream(HInstance(), "GREETING", RT_RCDATA).ReadAll(), "Hello from the program.\n");
    EXPECT_EQ(Names(module, RT_FORM), (std::vector<std::string>{"PANEL"}));

    // Receives the module in which the resource was found, and 0 when the search misses.
    HMODULE where = 0;
    EXPECT_EQ(FindResourceAnyModule("Panel", RT_FORM, &where), panel);
    EXPECT_EQ(where, module);
    EXPECT_NE(FindResourceAnyModule("GREETING", RT_RCDATA, &where), nullptr);
    EXPECT_EQ(where, MainInstance()) << "the program is searched first";

    ASSERT_EQ(dlclose(lib), 0);
    // dlclose merely drops a reference. RTLD_NOLOAD returns a handle if the library is still
    // mapped, so null proves that it is gone and the checks below are meaningful.
    ASSERT_EQ(dlopen(ZORVA_RESMODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";

    // module is now a stale number. Lookups with it must miss instead of reading the unmapped
    // table, so unloading has to remove the library's entries.
    EXPECT_EQ(FindResource(module, "PANEL", RT_FORM), nullptr);
    EXPECT_EQ(FindResourceAnyModule("PANEL", RT_FORM, &where), nullptr);
    EXPECT_EQ(where, 0u);
    EXPECT_TRUE(Names(module, RT_RCDATA).empty());
    try {
        TResourceStream stream(module, "PANEL", RT_FORM);
        FAIL() << "found a resource of an unloaded library";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource PANEL not found");
    }
    // The program's own resources are untouched.
    EXPECT_NE(FindResource(HInstance(), "GREETING", RT_RCDATA), nullptr);
}

class Rescomp : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so FDir can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "zorva-rescomp-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
        Put("text.txt", "plain text\n");
        // Starts with a UTF-8 byte order mark, which the form check has to skip before it looks
        // for "object".
        Put("form.zfm", "\xEF\xBB\xBFobject Form1: TForm1\nend\n");
        // The letters BM are enough to pass as a bitmap here; the 60 zero bytes are no real
        // picture.
        Put("picture.bmp", std::string("BM") + std::string(60, '\0'));
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // rescomp reads it.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    fs::path FDir;
};

TEST_F(Rescomp, EntriesThatDoNotFitTheirTypeFailWithoutOutput) {
    const std::string png = FixtureDir + "smiley.png";
    // Entries are triples of name, type and file. In the duplicate case "A" and "a" collide
    // because case is ignored; the message quotes the second spelling and the type in upper case.
    struct Case {
        std::vector<std::string> entries;
        std::string message;
    } cases[] = {
        {{"DLG", "FORM", png},
         png + ": resource DLG is not a text form description (it must start with object, inherited or inline)"},
        {{"DLG", "FORM", Path("text.txt")},
         Path("text.txt") + ": resource DLG is not a text form description (it must start with object, "
                            "inherited or inline)"},
        {{"PIC", "BITMAP", Path("text.txt")}, Path("text.txt") + ": resource PIC of type BITMAP must be a PNG or BMP file"},
        {{"ICO", "ICON", Path("form.zfm")}, Path("form.zfm") + ": resource ICO of type ICON must be a PNG or BMP file"},
        {{"CUR", "CURSOR", png}, "unknown resource type \"CURSOR\" for CUR (RCDATA, BITMAP, ICON or FORM)"},
        {{"A", "RCDATA", png, "a", "rcdata", Path("text.txt")}, "duplicate resource a of type RCDATA"},
        {{"GONE", "RCDATA", Path("missing.bin")}, "cannot read " + Path("missing.bin") + ": No such file or directory"},
        {{"two words", "RCDATA", png}, "invalid resource name \"two words\" (letters, digits, '_', '.' and '-' only)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"-o", Path("out.cpp")};
        args.insert(args.end(), c.entries.begin(), c.entries.end());
        auto [code, err] = RunRescomp(args);
        EXPECT_EQ(code, 1) << c.message;
        EXPECT_EQ(err, "rescomp: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(Path("out.cpp")));
        // The temporary output must not be left behind after a failure either.
        EXPECT_FALSE(fs::exists(Path("out.cpp.tmp")));
    }
    // The entry lacks its file, which is a usage error with code 2, unlike the code 1 for bad
    // contents above.
    auto [code, err] = RunRescomp({"-o", Path("out.cpp"), "ONLY", "RCDATA"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("usage: rescomp"), std::string::npos);
}

TEST_F(Rescomp, EveryTypeAcceptsWhatItShould) {
    Put("empty.bin", "");
    auto [code, err] = RunRescomp({"-o", Path("out.cpp"), "-n", "checks", "F", "form", Path("form.zfm"), "B", "BITMAP",
                                   Path("picture.bmp"), "I", "ICON", FixtureDir + "smiley.png", "E", "RCDATA",
                                   Path("empty.bin")});
    EXPECT_EQ(code, 0) << err;
    std::ifstream in(Path("out.cpp"));
    std::string source{std::istreambuf_iterator<char>(in), {}};
    // The size includes the byte order mark: 3 + 21 for the object line + 4 for the end line = 28.
    EXPECT_NE(source.find("{\"F\", \"FORM\", Data0, 28}"), std::string::npos) << source;
    // An empty file still gets its entry, with size 0, and is counted among the 4.
    EXPECT_NE(source.find("{\"E\", \"RCDATA\", Data3, 0}"), std::string::npos);
    EXPECT_NE(source.find("vcl::detail::RegisterResources(Entries, 4)"), std::string::npos);
}
