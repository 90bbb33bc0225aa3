// Opens of one Paradox table from several processes: share modes, record locks, and what a
// killed writer leaves behind.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "paradox_fixtures.h"

using namespace vcl::paradox;
using pxtest::Int;

namespace {

// Runs `child` in a forked process that reports each step by writing a byte to a pipe, and
// gives the parent the read end. The child never returns into the test framework.
template <typename F>
pid_t Fork(int& reportFd, F child) {
    // The pipe carries both the reports and the end of the child: once the child is gone, no write
    // end is open and a waiting read returns, because the parent closes its own copy of that end.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int code = 0;
        // An exception must not leave this block, or the child would go on running the test
        // framework as a second copy of the parent.
        try {
            child(fds[1]);
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    reportFd = fds[0];
    return pid;
}

// One byte stands for one finished step. The odd cast discards the result of write without a
// compiler warning.
void Report(int fd) {
    char c = 1;
    (void)!::write(fd, &c, 1);
}

// Blocks until the child reports or its end of the pipe closes. Each call uses up one report, so
// calls must pair with the child's steps; a child that ended early gives false.
bool AwaitReport(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1;
}

// SIGKILL can't be caught, so no destructor in the child runs and the table isn't closed in an
// orderly way. That makes this both the clean-up and the simulated crash.
void Finish(pid_t pid, int fd) {
    ::close(fd);
    ::kill(pid, SIGKILL);
    // Waiting for the child ensures that it has ended, and its locks with it, before the caller
    // opens the table again.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::string MakeTable(const pxtest::TempDir& dir) {
    const std::string path = dir.File("shared.db");
    TPxTable::Create(path, {{"Id", 'I'}, {"Name", 'A', 20}, {"Memo", 'M', 10}}, 1);
    return path;
}

} // namespace

TEST(ParadoxProcess, AnExclusiveOpenInAnotherProcessMakesTheTableBusy) {
    pxtest::TempDir dir;
    const std::string path = MakeTable(dir);
    int fd = -1;
    // The fork comes before the parent opens a table, so the child doesn't inherit an open one.
    // The same order holds in the other tests.
    pid_t pid = Fork(fd, [&](int report) {
        TPxTable t;
        t.Open(path, pxtest::Exclusive());
        Report(report);
        ::pause();
    });
    // Without this wait the parent could open the table before the child has its lock.
    ASSERT_TRUE(AwaitReport(fd));
    TPxTable t;
    auto shared = pxtest::Raised([&] { t.Open(path); });
    EXPECT_EQ(shared.Message, "Table is busy. File: " + path);
    EXPECT_EQ(shared.Code, vcl::DBIERR_FILEBUSY);
    EXPECT_EQ(pxtest::Raised([&] { t.Open(path, pxtest::ReadOnly()); }).Code, vcl::DBIERR_FILEBUSY);
    // A refused open must leave the object closed and usable, since the same `t` is opened again
    // below.
    EXPECT_FALSE(t.Active());
    Finish(pid, fd);
    // The lock dies with the process.
    t.Open(path, pxtest::Exclusive());
    EXPECT_TRUE(t.Active());
}

TEST(ParadoxProcess, SharedOpensExcludeAnExclusiveOneAndSeeEachOthersChanges) {
    pxtest::TempDir dir;
    const std::string path = MakeTable(dir);
    int fd = -1;
    pid_t pid = Fork(fd, [&](int report) {
        TPxTable t;
        t.Open(path);
        Report(report);
        // The child writes the even ids and the parent the odd ones, at the same time, so their
        // records interleave in key order and neither can just append.
        for (int i = 0; i < 20; ++i) pxtest::Insert(t, {i * 2, std::string("child"), std::string(100, 'c')});
        Report(report);
        ::pause();
    });
    ASSERT_TRUE(AwaitReport(fd));
    TPxTable t;
    EXPECT_EQ(pxtest::Raised([&] { t.Open(path, pxtest::Exclusive()); }).Message, "Table is busy. File: " + path);
    t.Open(path);
    for (int i = 0; i < 20; ++i) pxtest::Insert(t, {i * 2 + 1, std::string("parent"), std::string(100, 'p')});
    // This second report means that all 20 of the child's inserts are done; only then is the count
    // of 40 certain.
    ASSERT_TRUE(AwaitReport(fd));
    ASSERT_EQ(t.RecordCount(), 40);
    for (int i = 0; i < 40; ++i) {
        TPxRecord r = t.Read(0, i);
        EXPECT_EQ(Int(t.Get(r, 0)), i);
        EXPECT_EQ(pxtest::Text(t.Get(r, 2)), std::string(100, i % 2 ? 'p' : 'c'));
    }
    Finish(pid, fd);
}

TEST(ParadoxProcess, ARecordLockedInAnotherProcessCannotBeLockedHere) {
    pxtest::TempDir dir;
    const std::string path = MakeTable(dir);
    {
        TPxTable t;
        t.Open(path);
        pxtest::Insert(t, {1, std::string("one"), {}});
        pxtest::Insert(t, {2, std::string("two"), {}});
    }
    int fd = -1;
    pid_t pid = Fork(fd, [&](int report) {
        TPxTable t;
        t.Open(path);
        // Reports only once the lock is held, so the parent's attempt on the same record is sure
        // to meet it.
        if (t.LockRecord(t.Read(0, 0))) Report(report);
        ::pause();
    });
    ASSERT_TRUE(AwaitReport(fd));
    TPxTable t;
    t.Open(path);
    EXPECT_FALSE(t.LockRecord(t.Read(0, 0)));
    // The lock covers a single record: the neighbour can still be locked while the first is held
    // elsewhere.
    EXPECT_TRUE(t.LockRecord(t.Read(0, 1)));
    Finish(pid, fd);
    EXPECT_TRUE(t.LockRecord(t.Read(0, 0)));
}

TEST(ParadoxProcess, EveryRecordPostedBeforeTheWriterIsKilledIsThere) {
    // Shared writers keep the indexes up to date with every record; an exclusive one lets
    // the trees wait until it closes, so its crash leaves them to be rebuilt.
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive writer" : "shared writer");
        pxtest::TempDir dir;
        const std::string path = MakeTable(dir);
        {
            TPxTable t;
            t.Open(path, pxtest::Exclusive());
            t.AddIndex({"", {"Name"}, false});
        }
        int fd = -1;
        pid_t pid = Fork(fd, [&](int report) {
            TPxTable t;
            t.Open(path, exclusive ? pxtest::Exclusive() : TPxOpenOptions{});
            // The loop has no end, so the kill can land at any point of an insert.
            for (int i = 0;; ++i) {
                // The ids jump about, such as 7919, 15838 and, for i = 13, 2947, so inserts hit
                // the middle of the table. The memo grows by one character each time, which lets
                // its length identify the record.
                pxtest::Insert(t, {(i * 7919) % 100000, "n" + std::to_string(i), std::string(300 + i, 'm')});
                Report(report);
            }
        });
        int posted = 0;
        while (posted < 150 && AwaitReport(fd)) ++posted;
        Finish(pid, fd);
        ASSERT_EQ(posted, 150);

        TPxTable t;
        t.Open(path);
        // The writer runs on after the last report that was read, so there may be more records
        // than were counted, but not fewer.
        ASSERT_GE(t.RecordCount(), posted);
        for (int i = 0; i < posted; ++i) {
            std::int64_t pos = t.Find(0, {(i * 7919) % 100000}, true);
            ASSERT_GE(pos, 0) << i;
            TPxRecord r = t.Read(0, pos);
            EXPECT_EQ(pxtest::Text(t.Get(r, 1)), "n" + std::to_string(i));
            EXPECT_EQ(pxtest::Text(t.Get(r, 2)).size(), static_cast<std::size_t>(300 + i));
            EXPECT_GE(t.Find(1, {"n" + std::to_string(i)}, true), 0) << i;
        }
    }
}
