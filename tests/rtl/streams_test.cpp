/*
 * Exercises file, handle, memory and string streams through the reading, writing, seeking and
 * copying calls they have in common. File tests work in a temporary directory made for each test
 * and compare the stream's effect with what plain iostreams see on disk. Share locks are tried
 * from a forked child that reports its result back as text through a pipe, while the pipe tests
 * fork a slow partner and run the stream under a timer that keeps interrupting it. Expected
 * failures are matched by exception class and, in many cases, by exact message, so both count as
 * part of the contract.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rtl/streams.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class StreamFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards
        // it holds the directory's real name.
        std::string pattern = (fs::temp_directory_path() / "zorva-streams-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    // The temporary ofstream dies at the end of the statement, which flushes and closes the file
    // before a stream under test opens it.
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path FDir;
};

// Runs `body` in a forked child and returns what it wrote to the pipe (the parent's
// state, such as its locks, stays as it is).
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The body runs on the child's copy of memory, so changes it makes to captured variables
        // are lost; the returned string is the one result that travels back.
        std::string out = body();
        ssize_t ignored = write(fds[1], out.data(), out.size());
        (void)ignored;
        // _exit skips destructors and exit handlers, so the child neither removes the fixture's
        // directory nor flushes a copy of the test output buffered before the fork.
        _exit(0);
    }
    // The parent must drop its own write end, or ReadAll would wait forever for an end of file
    // that the child's exit alone cannot cause.
    close(fds[1]);
    THandleStream reader(fds[0]);
    // Reading comes before waitpid because a child with more output than the pipe holds would
    // block in write and not exit.
    std::string out = reader.ReadAll();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// "opened", or the class and message of what the open raised.
std::string TryOpen(const std::string& path, Word mode) {
    try {
        TFileStream f(path, mode);
        return "opened";
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

// Makes blocking calls return EINTR every millisecond while alive: the handler is
// installed without SA_RESTART.
class SignalStorm {
public:
    SignalStorm() {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        // The handler goes in before the timer starts, since the default action of SIGALRM ends
        // the process. The previous handler is kept for the destructor.
        sigaction(SIGALRM, &sa, &FOld);
        // Both the first delay and the repeat interval are 0 seconds and 1000 microseconds; a zero
        // interval would fire just once.
        itimerval t{{0, 1000}, {0, 1000}};
        setitimer(ITIMER_REAL, &t, nullptr);
    }
    // Stops the timer first and restores the old handler second; in the other order a late tick
    // could reach the default action and kill the test run.
    ~SignalStorm() {
        itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &FOld, nullptr);
    }

private:
    struct sigaction FOld {};
};

} // namespace

TEST_F(StreamFiles, AccessModesGovernWhatTheStreamMayDo) {
    WriteFile(Path("data"), "0123456789");

    {
        TFileStream f(Path("data"), fmOpenRead);
        EXPECT_EQ(f.Size(), 10);
        EXPECT_EQ(f.ReadAll(), "0123456789");
        try {
            f.WriteBuffer("x", 1);
            FAIL() << "wrote through a read-only open";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Stream write error");
        }
    }
    {
        // fmOpenWrite keeps the contents and writes over them from the start.
        TFileStream f(Path("data"), fmOpenWrite);
        // Two bytes go over "01" and the other eight stay, which gives "ab23456789" below.
        f.WriteString("ab");
        char c;
        EXPECT_THROW(f.ReadBuffer(&c, 1), EReadError);
    }
    EXPECT_EQ(ReadFile(Path("data")), "ab23456789");
    {
        TFileStream f(Path("data"), fmOpenReadWrite);
        // Two back from the end of ten bytes is position 8, so the three bytes written replace
        // "89" and extend the file to 11.
        f.Seek(-2, soEnd);
        f.WriteString("XYZ");
        f.SetPosition(0);
        EXPECT_EQ(f.ReadAll(), "ab234567XYZ");
        // ReadAll left the position at 11; cutting the file to 4 has to pull it back to the new
        // end.
        f.SetSize(4);
        EXPECT_EQ(f.Position(), 4);
    }
    EXPECT_EQ(ReadFile(Path("data")), "ab23");
    {
        // fmCreate truncates an existing file and can read back what it wrote.
        TFileStream f(Path("data"), fmCreate);
        EXPECT_EQ(f.Size(), 0);
        f.WriteString("new");
        f.SetPosition(0);
        EXPECT_EQ(f.ReadAll(), "new");
    }
    EXPECT_EQ(ReadFile(Path("data")), "new");
}

TEST_F(StreamFiles, SizeFindsTheEndWithoutMovingThePosition) {
    WriteFile(Path("data"), "abcdef");
    TFileStream f(Path("data"), fmOpenRead);
    f.SetPosition(2);
    EXPECT_EQ(f.Size(), 6);
    // A size found by seeking to the end must put the position back, or the ReadAll that follows
    // would return nothing instead of the four bytes from 2 on.
    EXPECT_EQ(f.Position(), 2);
    EXPECT_EQ(f.ReadAll(), "cdef");
}

TEST_F(StreamFiles, FailedOpensNameTheFileAndTheReason) {
    WriteFile(Path("plain"), "x");
    // Each row pairs a path and mode with the full text TryOpen should give, so class, quoted path
    // and system reason are checked together. The directory row matters because a plain POSIX open
    // for reading accepts a directory, so the stream has to detect that case itself.
    struct Case {
        std::string path;
        Word mode;
        std::string expected;
    } cases[] = {
        {Path("missing"), fmOpenRead,
         "EFOpenError: Cannot open file \"" + Path("missing") + "\". No such file or directory"},
        {Path("no/such/dir/new"), fmCreate,
         "EFCreateError: Cannot create file \"" + Path("no/such/dir/new") + "\". No such file or directory"},
        {Path("plain/child"), fmOpenReadWrite,
         "EFOpenError: Cannot open file \"" + Path("plain/child") + "\". Not a directory"},
        {FDir.string(), fmOpenRead, "EFOpenError: Cannot open file \"" + FDir.string() + "\". Is a directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(TryOpen(c.path, c.mode), c.expected) << c.path;
}

// Without the close-on-exec flag, a program started by this process would inherit the open file.
TEST_F(StreamFiles, DescriptorIsClosedOnExec) {
    TFileStream f(Path("data"), fmCreate);
    int flags = fcntl(f.Handle(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST_F(StreamFiles, ShareModesAreEnforcedAgainstAnotherProcess) {
    // This is the system text for EAGAIN, the error of a lock that is refused at once; an open
    // that waited for the lock would hang here, as the holder lives until the child has answered.
    const std::string refused =
        "EFOpenError: Cannot open file \"" + Path("shared") + "\". Resource temporarily unavailable";
    // The parent holds the file in mode `held` while the child tries `wanted`. The last row holds
    // it with no share bits, which must not hinder even an exclusive open.
    struct Case {
        const char* what;
        Word held;
        Word wanted;
        bool opens;
    } cases[] = {
        {"exclusive refuses exclusive", fmOpenReadWrite | fmShareExclusive, fmOpenRead | fmShareExclusive, false},
        {"exclusive refuses deny-write", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyWrite, false},
        {"exclusive refuses deny-none", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
        {"deny-write refuses exclusive", fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareExclusive, false},
        {"deny-read is exclusive", fmOpenRead | fmShareDenyRead, fmOpenRead | fmShareDenyWrite, false},
        {"deny-write shares with deny-write", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
        {"compat takes no lock", fmOpenRead, fmOpenReadWrite | fmShareExclusive, true},
    };
    WriteFile(Path("shared"), "contents");
    for (const auto& c : cases) {
        // Declared inside the loop so that its lock ends with each row and cannot affect the next
        // one.
        TFileStream held(Path("shared"), c.held);
        std::string got = InChild([&] { return TryOpen(Path("shared"), c.wanted); });
        EXPECT_EQ(got, c.opens ? "opened" : refused) << c.what;
    }
    // Once the holder is gone the lock goes with it.
    EXPECT_EQ(InChild([&] { return TryOpen(Path("shared"), fmOpenRead | fmShareExclusive); }), "opened");
}

// Truncation has to wait until the lock is granted: a create that emptied the file while opening
// it would destroy "precious" even though the open is then refused.
TEST_F(StreamFiles, RefusedCreateLeavesTheHoldersFileIntact) {
    WriteFile(Path("held"), "precious");
    TFileStream held(Path("held"), fmOpenRead | fmShareDenyWrite);
    std::string got = InChild([&] { return TryOpen(Path("held"), fmCreate | fmShareExclusive); });
    EXPECT_EQ(got, "EFCreateError: Cannot create file \"" + Path("held") + "\". Resource temporarily unavailable");
    EXPECT_EQ(ReadFile(Path("held")), "precious");
}

TEST(HandleStream, ReadBufferCollectsShortReadsAcrossSignals) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Ten pieces with pauses: each read in the parent sees only part of the data.
        for (int i = 0; i < 10; ++i) {
            char piece[100];
            std::memset(piece, 'a' + i, sizeof piece);
            if (write(fds[1], piece, sizeof piece) != sizeof piece) _exit(1);
            // Three milliseconds between pieces lets the parent's one-millisecond timer interrupt
            // a waiting read several times.
            usleep(3000);
        }
        _exit(0);
    }
    // With this copy closed, the child's exit is what ends the stream; otherwise the ReadAll below
    // would block.
    close(fds[1]);
    std::string got(1000, '\0');
    {
        SignalStorm storm;
        THandleStream in(fds[0]);
        // One call must gather all ten pieces of 100 bytes, carrying on after both short reads and
        // EINTR.
        in.ReadBuffer(got.data(), 1000);
        // At the end of the data ReadAll gives an empty string, while ReadBuffer, which promises
        // an exact count, raises.
        EXPECT_EQ(in.ReadAll(), "");
        char c;
        try {
            in.ReadBuffer(&c, 1);
            FAIL() << "read past the end of the pipe";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    // Piece i fills bytes i*100 to i*100+99, so piece 3 is 'd' at 300 to 399; a lost or repeated
    // part would shift the letters.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got.substr(i * 100, 100), std::string(100, 'a' + i));
}

TEST(HandleStream, WriteBufferFinishesShortWritesAcrossSignals) {
    // Far more than a pipe holds, read slowly, so writes return early or with EINTR.
    std::string payload(1 << 20, '\0');
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1 = 1793, which is 1 in its low eight bits. A dropped or doubled block therefore
    // shows up in the comparison.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 251);
    // `fds` carries the payload to the child and `back` carries its verdict to the parent.
    int fds[2];
    int back[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(back), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // The child's own copy of the write end must go, or its read would not return 0 when the
        // parent finishes.
        close(fds[1]);
        close(back[0]);
        std::string got;
        static char chunk[64 * 1024];
        for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;) {
            if (n < 0) _exit(1);
            got.append(chunk, n);
            usleep(5000);  // the writer blocks on a full pipe through several signals
        }
        const char* verdict = got == payload ? "same" : "different";
        ssize_t ignored = write(back[1], verdict, std::strlen(verdict));
        (void)ignored;
        _exit(0);
    }
    close(fds[0]);
    close(back[1]);
    {
        SignalStorm storm;
        THandleStream out(fds[1]);
        out.WriteBuffer(payload.data(), static_cast<Int64>(payload.size()));
    }
    // Ends the payload for the child, which compares only after end of file; reading the verdict
    // before this would leave both processes waiting for each other.
    close(fds[1]);
    THandleStream verdict(back[0]);
    EXPECT_EQ(verdict.ReadAll(), "same");
    close(back[0]);
    waitpid(pid, nullptr, 0);
}

TEST(HandleStream, FailuresOfTheDeviceRaiseWithTheClassicMessages) {
    // Linux's /dev/full opens normally but fails each write with "no space left", so the error
    // arises in the write itself.
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    THandleStream out(full);
    try {
        out.WriteBuffer("x", 1);
        FAIL() << "wrote to a full device";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    close(full);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    THandleStream pipeEnd(fds[0]);
    try {
        // Pipes cannot seek, so asking for the size raises. Unlike the write error above, this
        // message carries the system's reason after the general text.
        pipeEnd.Size();
        FAIL() << "a pipe has no size";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), "Stream seek error. Illegal seek");
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(MemoryStream, GrowsGeometricallyAndKeepsEveryByte) {
    TMemoryStream m;
    int reallocations = 0;
    Int64 capacity = m.Capacity();
    for (int i = 0; i < 200000; ++i) {
        char c = static_cast<char>(i % 251);
        m.WriteBuffer(&c, 1);
        if (m.Capacity() != capacity) {
            ++reallocations;
            capacity = m.Capacity();
        }
    }
    EXPECT_EQ(m.Size(), 200000);
    // Doubling from one byte reaches 200000 in about 19 changes of capacity, whereas fixed steps
    // of 4096 would need 49 and fail the limit.
    EXPECT_LE(reallocations, 30);
    // Unsigned bytes are needed because the pattern runs up to 250, which a signed char would show
    // as negative.
    const auto* bytes = static_cast<const unsigned char*>(m.Memory());
    for (int i = 0; i < 200000; i += 997) ASSERT_EQ(bytes[i], i % 251) << i;
}

TEST(MemoryStream, GapsAndRegrownTailsReadAsZeros) {
    TMemoryStream m;
    m.WriteString("abcdefgh");
    m.SetSize(2);
    EXPECT_EQ(m.Position(), 2);  // clamped to the new end
    m.SetSize(5);                // the old "cde" must not come back
    m.SetPosition(0);
    // The length is given explicitly because building a string from the literal alone would stop
    // at the first zero byte.
    EXPECT_EQ(m.ReadAll(), std::string("ab\0\0\0", 5));

    m.SetSize(1);
    // One byte remains, so this lands on 4; the write puts 'Z' there, bytes 1 to 3 become zeros
    // and the size becomes 5.
    m.Seek(3, soEnd);  // past the end
    m.WriteString("Z");
    m.SetPosition(0);
    EXPECT_EQ(m.ReadAll(), std::string("a\0\0\0Z", 5));

    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Capacity(), 0);
    EXPECT_EQ(m.Position(), 0);
    // The position is 0 after Clear, so one step back would be negative and must raise rather than
    // clamp.
    EXPECT_THROW(m.Seek(-1, soCurrent), EStreamError);
}

TEST_F(StreamFiles, MemoryStreamRoundTripsThroughAFile) {
    std::string bytes;
    // Since 31 is odd, the values run through all 256 bytes, including zero, CR and LF, which text
    // handling would cut or alter.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 31));
    {
        TMemoryStream m;
        m.WriteString(bytes);
        m.SetPosition(100);  // saving writes the whole block, whatever the position
        m.SaveToFile(Path("saved"));
    }
    EXPECT_EQ(ReadFile(Path("saved")), bytes);

    TMemoryStream loaded;
    // Longer contents are not needed here: any leftover text before or after the loaded bytes
    // would break the comparison.
    loaded.WriteString("old contents that must go");
    loaded.LoadFromFile(Path("saved"));
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_EQ(loaded.ReadAll(), bytes);

    try {
        loaded.LoadFromFile(Path("absent"));
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("absent") + "\". No such file or directory");
    }
}

TEST(MemoryStream, ReadBufferPastTheEndRaises) {
    TMemoryStream m;
    m.WriteString("abc");
    m.SetPosition(1);
    char buf[4];
    try {
        m.ReadBuffer(buf, 3);
        FAIL() << "read 3 bytes where 2 remain";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // The failed ReadBuffer still consumed the two bytes that remained, so the position is now at
    // the end. A caller that wants to retry must seek back itself.
    EXPECT_EQ(m.Read(buf, 4), 0);
}

TEST(StreamCopy, CopyFromTakesACountOrTheWholeSource) {
    TStringStream source("0123456789");
    TMemoryStream target;

    source.SetPosition(7);
    // Position 7 is ignored for a count of 0; the source ends at its own end, not where it stood
    // before.
    EXPECT_EQ(target.CopyFrom(source, 0), 10);  // 0: all of it, from the start
    EXPECT_EQ(source.Position(), 10);

    source.SetPosition(2);
    // Takes "234" from position 2 and appends it after the first ten bytes in the target.
    EXPECT_EQ(target.CopyFrom(source, 3), 3);  // n: from where the source stands
    target.SetPosition(0);
    EXPECT_EQ(target.ReadAll(), "0123456789234");

    source.SetPosition(8);
    // Only "89" is left from position 8, so a count of 5 cannot be met and raises instead of
    // returning a shorter count.
    EXPECT_THROW(target.CopyFrom(source, 5), EReadError);

    // Larger than one copy chunk, between two kinds of stream.
    TMemoryStream big;
    big.SetSize(300000);
    std::memset(big.Memory(), 'q', 300000);
    TStringStream sink;
    EXPECT_EQ(sink.CopyFrom(big, 0), 300000);
    EXPECT_EQ(sink.DataString(), std::string(300000, 'q'));
}

TEST(StringStream, WritesOverwriteAndExtendFromThePosition) {
    TStringStream s("hello world");
    s.SetPosition(6);
    // Ten bytes from position 6 replace "world" and extend the text from 11 to 16 bytes.
    s.WriteString("there, all");
    EXPECT_EQ(s.DataString(), "hello there, all");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadString(5), "hello");
    // Asking for more than is left returns the 11 remaining bytes without raising, unlike
    // ReadBuffer.
    EXPECT_EQ(s.ReadString(100), " there, all");
    EXPECT_EQ(s.ReadString(1), "");
    EXPECT_EQ(s.Size(), 16);

    s.SetSize(5);
    EXPECT_EQ(s.Position(), 5);
    // Moves from 5 to 7, beyond the end; writing '!' at 7 fills bytes 5 and 6 with zeros for a
    // total of 8.
    s.Seek(2, soCurrent);
    s.WriteString("!");
    EXPECT_EQ(s.DataString(), std::string("hello\0\0!", 8));
}
