// Tables shared between processes: exclusive opens, record locks, writers in two
// processes, and a writer killed after Flush.

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "support.h"

using namespace tables_test;

namespace {

// Runs a dBASE table from several processes at once and checks that opens, record locks, appended
// data and indexes hold up. The fixture creates an empty table with two indexes, and the tests
// then open it in the parent and in forked children, which build table objects of their own.
// Children started through InChild send text back over a pipe, with engine errors turned into
// strings by Outcome, so the parent compares whole messages. The gtest checks stay in the parent,
// because a failure recorded in a child's copy of the framework would vanish with it. Append
// writes the test records and CheckedCodes verifies table and indexes together.
struct ChildResult {
    // Stays -1 when no child could be started through the pipe, a value no real exit status (0 to
    // 255) can take.
    int Status = -1;
    std::string Output;
};

// Runs `body(out)` in a forked child; its return value is the exit status and what it
// appends to `out` comes back to the parent.
template <typename F>
ChildResult InChild(F body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        // 91 and 92 mark an exception that left the body, so the parent can tell it from the 0
        // that the bodies here return.
        int rc = 90;
        try {
            rc = body(out);
        } catch (const std::exception& e) {
            out += std::string("exception: ") + e.what();
            rc = 91;
        } catch (...) {
            rc = 92;
        }
        // Sent in one go after the body has ended, so a child that dies earlier delivers nothing.
        // Leaving through _exit then skips the fixture's destructors and the rest of the test run,
        // which belong to the parent.
        ssize_t ignored = ::write(fds[1], out.data(), out.size());
        (void)ignored;
        ::_exit(rc);
    }
    ::close(fds[1]);
    ChildResult r;
    char buf[4096];
    // The loop ends only when no write end of the pipe is open, hence the parent's own close just
    // before. Reading comes before waitpid, since a child with more output than the pipe holds
    // would otherwise block in write while the parent waits for it.
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.Output.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as -1.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// "code: message" of the engine error `f` raises, or "ok".
template <typename F>
std::string Outcome(F&& f) {
    try {
        f();
    } catch (const EDBEngineError& e) {
        // Other exception types pass through, and in a child they end up in InChild's handlers as
        // status 91 or 92.
        return std::to_string(e.ErrorCode()) + ": " + e.Message();
    }
    return "ok";
}

// Gives the same prefix as Outcome, so expected texts are built from the DBIERR constant and not
// from its number.
std::string Code(DBIResult code) { return std::to_string(code) + ": "; }

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = FDir / "shared.dbf";
        TEngineIndexDesc pk = Index("PK", "CODE");
        pk.Primary = true;
        dbase::TDbfTable t;
        // The field order matters to the tests: NOTES is field 2, counted from 0, and is addressed
        // by that number in Append's blob list, in slots[2] and in ReadBlob(i, 2).
        t.Create(FPath, {Field("CODE", 'N', 8), Field("NAME", 'C', 16), Field("NOTES", 'M')}, {pk, Index("BYNAME", "NAME")}, {});
    }

    static std::int32_t Append(TEngineTable& t, int code, const std::string& notes = "") {
        Rec r(t.Fields());
        r.Num("CODE", code).Str("NAME", "name " + std::to_string(code));
        // One entry per field, in field order. Null means no memo, so empty notes write none.
        std::vector<const std::string*> blobs = {nullptr, nullptr, notes.empty() ? nullptr : &notes};
        return t.AppendRecord(r.Data(), r.Slots(), blobs);
    }

    // Every record once in each index, in order, and the codes the table holds.
    static std::vector<int> CheckedCodes(TEngineTable& t) {
        std::vector<int> codes;
        Rec r(t.Fields());
        for (int i = 1; i <= t.PhysicalRecordCount(); ++i) {
            // Record numbers start at 1, so record i ends up in codes[i - 1].
            t.ReadRecord(i, r.Data(), r.Slots());
            codes.push_back(static_cast<int>(r.GetNum("CODE")));
        }
        auto pk = t.OpenIndex("PK");
        // Each index entry is turned back into the code of the record it points to. For codes {1,
        // 2, 30} the walk must give 1, 2, 30: a missing, doubled or misplaced entry makes the list
        // differ from the sorted codes.
        std::vector<int> inOrder;
        while (pk->Next()) inOrder.push_back(codes[static_cast<size_t>(pk->RecNo() - 1)]);
        std::vector<int> sorted = codes;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(inOrder, sorted);
        auto byName = t.OpenIndex("BYNAME");
        // For the name index only the number of entries is compared, not their order.
        int n = 0;
        while (byName->Next()) ++n;
        EXPECT_EQ(n, t.PhysicalRecordCount());
        return codes;
    }

    TempDir FDir;
    std::string FPath;
};

TEST_F(ProcessTest, AnExclusiveOpenMakesTheTableBusyForOtherProcesses) {
    dbase::TDbfTable t;
    t.Open(FPath, Exclusive());
    ChildResult r = InChild([&](std::string& out) {
        dbase::TDbfTable other;
        // The parent still holds its exclusive open here, because InChild returns only after the
        // child has ended.
        out = Outcome([&] { other.Open(FPath, Shared()); });
        return 0;
    });
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Output, Code(DBIERR_FILEBUSY) + "Table '" + FPath + "' is busy: it is open exclusively elsewhere");
    t.Close();

    t.Open(FPath, Shared());
    r = InChild([&](std::string& out) {
        dbase::TDbfTable other;
        out = Outcome([&] { other.Open(FPath, Exclusive()); }) + "\n";
        // The same object tries again after the refusal, so a failed exclusive open must leave it
        // able to open the table shared.
        out += Outcome([&] { other.Open(FPath, Shared()); });
        return 0;
    });
    EXPECT_EQ(r.Output, Code(DBIERR_FILEBUSY) + "Table '" + FPath +
                            "' is busy: it is open elsewhere, so it cannot be opened exclusively\nok");
    // Maintenance needs the table to itself.
    EXPECT_EQ(Outcome([&] { t.Pack(); }),
              Code(DBIERR_NEEDEXCLACCESS) + "Pack needs table '" + FPath + "' opened exclusively");
}

TEST_F(ProcessTest, ARecordLockedInOneProcessCannotBeChangedFromAnother) {
    dbase::TDbfTable t;
    t.Open(FPath, Shared());
    // Record 3 stays unlocked, to show that the lock on record 2 covers that record alone.
    for (int i = 1; i <= 3; ++i) Append(t, i);
    t.LockRecord(2);
    EXPECT_TRUE(t.IsRecordLocked(2));
    std::string locked = Code(DBIERR_RECLOCKED) + "Record 2 of table '" + FPath + "' is locked by another user";
    ChildResult r = InChild([&](std::string& out) {
        dbase::TDbfTable other;
        other.Open(FPath, Shared());
        Rec rec(other.Fields());
        rec.Num("CODE", 20).Str("NAME", "changed");
        // The slots are copied so that the changed type of the NOTES slot does not touch the
        // layout held by rec.
        std::vector<TFieldSlot> slots(rec.Slots().begin(), rec.Slots().end());
        slots[2].DataType = ftUnknown;
        out += Outcome([&] { other.LockRecord(2); }) + "\n";
        out += Outcome([&] { other.UpdateRecord(2, rec.Data(), slots); }) + "\n";
        out += Outcome([&] { other.DeleteRecord(2); }) + "\n";
        out += Outcome([&] { other.LockRecord(3); }) + "\n";
        rec.Num("CODE", 30);
        // The child holds its own lock on record 3 by now, and that lock must not stop its own
        // update.
        out += Outcome([&] { other.UpdateRecord(3, rec.Data(), slots); });
        return 0;
    });
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Output, locked + "\n" + locked + "\n" + locked + "\nok\nok");
    // The other process's change is visible here, in the index too.
    EXPECT_EQ(CheckedCodes(t), (std::vector<int>{1, 2, 30}));
    // A second open in this process is another user as well.
    dbase::TDbfTable second;
    second.Open(FPath, Shared());
    EXPECT_EQ(Outcome([&] { second.LockRecord(2); }), locked);
    t.UnlockRecord(2);
    EXPECT_EQ(Outcome([&] { second.LockRecord(2); }), "ok");
    // Record 2 is locked at this point, but by second. The unlock fails because t gave up its own
    // lock above.
    EXPECT_EQ(Outcome([&] { t.UnlockRecord(2); }),
              Code(DBIERR_UNLOCKFAILED) + "Record 2 of table '" + FPath + "' is not locked");
}

TEST_F(ProcessTest, WritersInTwoProcessesKeepEveryRecordAndIndexEntry) {
    auto writer = [&](int first) {
        // first is captured by value, since it is a parameter of the outer lambda and gone when
        // the inner one runs.
        return [&, first](std::string& out) {
            dbase::TDbfTable t;
            t.Open(FPath, Shared());
            // The starts 1000, 2000 and 5000 keep the three code ranges apart. They are multiples
            // of 10, so i % 10 == 0 picks the same records as the code % 10 == 0 used for checking
            // later, 15 memos per writer.
            for (int i = 0; i < 150; ++i) Append(t, first + i, i % 10 == 0 ? "memo of " + std::to_string(first + i) : "");
            out = "done";
            return 0;
        };
    };
    // Two children write at the same time while the parent writes too.
    pid_t kids[2];
    // Forked by hand because InChild waits for its child, which would make the writers run one
    // after another.
    for (int k = 0; k < 2; ++k) {
        kids[k] = ::fork();
        // The child leaves through _exit inside the loop, otherwise the first child would go on to
        // fork another one.
        if (kids[k] == 0) {
            std::string out;
            int rc = 1;
            try {
                rc = writer(1000 * (k + 1))(out);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", k, e.what());
                rc = 2;
            }
            ::_exit(rc);
        }
    }
    std::string out;
    writer(5000)(out);
    for (pid_t k : kids) {
        int status = 0;
        ::waitpid(k, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    dbase::TDbfTable t;
    t.Open(FPath, Shared());
    std::vector<int> codes = CheckedCodes(t);
    EXPECT_EQ(codes.size(), 450u);
    // 3 writers times 150 records make 450. The set has the same size only if no code was stored
    // twice in place of another.
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()).size(), 450u);
    for (int i = 1; i <= t.PhysicalRecordCount(); ++i) {
        int code = codes[static_cast<size_t>(i - 1)];
        EXPECT_EQ(t.ReadBlob(i, 2), code % 10 == 0 ? "memo of " + std::to_string(code) : "") << code;
    }
}

TEST_F(ProcessTest, ASharedReaderSeesAnotherProcesssWritesAtTheEndAndAtTheNextFirst) {
    dbase::TDbfTable t;
    t.Open(FPath, Shared());
    for (int i = 1; i <= 400; ++i) Append(t, i);  // several read-ahead blocks
    auto scan = [&](TEngineCursor& c) {
        std::vector<int> codes;
        Rec r(t.Fields());
        while (c.Next()) {
            t.ReadRecord(c.RecNo(), r.Data(), r.Slots());
            codes.push_back(static_cast<int>(r.GetNum("CODE")));
        }
        return codes;
    };
    auto cursor = t.OpenCursor();
    // Puts the cursor on record 1 before the child writes, so the scan is already under way when
    // the file changes.
    ASSERT_TRUE(cursor->Next());
    ChildResult r = InChild([&](std::string& out) {
        dbase::TDbfTable other;
        other.Open(FPath, Shared());
        Rec rec(other.Fields());
        rec.Num("CODE", 9002).Str("NAME", "changed");
        std::vector<TFieldSlot> slots(rec.Slots().begin(), rec.Slots().end());
        slots[2].DataType = ftUnknown;
        other.UpdateRecord(2, rec.Data(), slots);
        other.UpdateRecord(399, rec.Num("CODE", 9399).Data(), slots);
        other.DeleteRecord(3);
        Append(other, 401);
        Append(other, 402);
        out = "ok";
        return 0;
    });
    ASSERT_EQ(r.Output, "ok");
    // Going on, the scan reaches the appended records (what it had read ahead may be older).
    std::vector<int> rest = scan(*cursor);
    // Guards the index rest.size() - 2 below. Only the last two codes are checked, as earlier ones
    // may come from blocks read before the child's changes.
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest[rest.size() - 2], 401);
    EXPECT_EQ(rest.back(), 402);
    // From First on, every change is there.
    cursor->First();
    std::vector<int> all = scan(*cursor);
    std::vector<int> expected = {1, 9002};
    // Starts at 4 because record 3 was deleted. With 1 and 9002 in front, 401 codes are expected.
    for (int i = 4; i <= 402; ++i) expected.push_back(i == 399 ? 9399 : i);
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(t.IsDeleted(3));
    // The deleted record still counts: 400 from the parent plus 2 from the child.
    EXPECT_EQ(t.PhysicalRecordCount(), 402);
}

TEST_F(ProcessTest, AWriterKilledAfterFlushLosesNothingFlushed) {
    int notify[2];
    ASSERT_EQ(::pipe(notify), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(notify[0]);
        try {
            dbase::TDbfTable t;
            t.Open(FPath, Exclusive());
            // The fill letter depends on the record, so a memo attached to the wrong one is likely
            // to show: record 3 gets 'd', record 300 gets 'o' (300 % 26 = 14).
            for (int i = 1; i <= 300; ++i) Append(t, i, i % 3 == 0 ? std::string(700, static_cast<char>('a' + i % 26)) : "");
            t.Flush();
            ssize_t ignored = ::write(notify[1], "F", 1);
            (void)ignored;
            // Has no end of its own, so the kill always interrupts a process that is still
            // appending.
            for (int i = 301;; ++i) Append(t, i, i % 3 == 0 ? std::string(700, 'z') : "");
        } catch (...) {
            ::_exit(3);
        }
    }
    ::close(notify[1]);
    char c = 0;
    // Blocks until the child has flushed. If the child fails first, its write end closes and read
    // returns 0, which fails the test instead of hanging it.
    ASSERT_EQ(::read(notify[0], &c, 1), 1);
    ::close(notify[0]);
    ::usleep(20000);  // let it get well into further writes
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that had left through _exit(3) would not count as signalled, so this proves it was
    // still running when killed.
    ASSERT_TRUE(WIFSIGNALED(status));

    dbase::TDbfTable t;
    // An exclusive open also shows that the dead process's hold on the table is gone.
    t.Open(FPath, Exclusive());
    // How many of the later appends reached the file depends on timing, so only the lower bound is
    // fixed.
    ASSERT_GE(t.PhysicalRecordCount(), 300);
    std::vector<int> codes = CheckedCodes(t);  // the index was rebuilt on open
    for (int i = 1; i <= 300; ++i) {
        EXPECT_EQ(codes[static_cast<size_t>(i - 1)], i);
        EXPECT_EQ(t.ReadBlob(i, 2), i % 3 == 0 ? std::string(700, static_cast<char>('a' + i % 26)) : "");
    }
    EXPECT_EQ(ReadFile(FPath)[14], 0);  // the transaction mark is gone after the rebuild
}

} // namespace
