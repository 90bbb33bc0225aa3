// TTable across processes: an exclusive open shuts others out, and what a writer flushed
// survives its being killed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ttable_fixtures.h"

using namespace vcl;
using tabletest::Raised;

namespace {

// A child process that runs `body`, tells the parent through a pipe when it is done, and
// then waits to be told to exit (or to be killed).
class TChild {
public:
    // Runs body in a forked child and returns in the parent without waiting for it. Each side
    // closes the pipe ends it does not use; this matters because a read sees the end of a pipe
    // only when no write end is left open. The child leaves through _exit, so it runs no
    // destructors and never returns into the test framework.
    explicit TChild(const std::function<void()>& body) {
        if (::pipe(FReady) != 0 || ::pipe(FGo) != 0) throw std::runtime_error("pipe failed");
        FPid = ::fork();
        if (FPid == 0) {
            ::close(FReady[0]);
            ::close(FGo[1]);
            // The byte tells the parent how body ended, since an exception cannot cross the
            // process boundary.
            char status = 'y';
            try {
                body();
            } catch (...) {
                status = 'n';
            }
            if (::write(FReady[1], &status, 1) != 1) ::_exit(2);
            char go;
            // Blocks until Release writes a byte or the parent's end is closed. A closed pipe
            // gives 0, which also leads to a normal exit.
            if (::read(FGo[0], &go, 1) < 0) ::_exit(3);
            ::_exit(0);
        }
        ::close(FReady[1]);
        ::close(FGo[0]);
    }
    ~TChild() {
        // The check matters: after Release or Kill the value is -1, and kill with -1 would signal
        // every process the user may signal.
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        ::close(FReady[0]);
        ::close(FGo[1]);
    }
    // Waits for the body; true when it ran without raising.
    bool Ready() {
        // Blocks until the child reports. If the child dies first, read returns 0 and the result
        // is false.
        char status = 0;
        return ::read(FReady[0], &status, 1) == 1 && status == 'y';
    }
    // Waits for the exit as well, so whatever the child had open is closed when this returns.
    void Release() {
        char go = 'g';
        if (::write(FGo[1], &go, 1) != 1) return;
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
    // SIGKILL cannot be caught, so the child gets no chance to close or flush anything.
    void Kill() {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }

private:
    // Above 0 while there is a child to reap, and -1 when there is none.
    pid_t FPid = -1;
    // FReady carries the status from child to parent and FGo the permission to exit the other way;
    // index 0 is the read end and 1 the write end.
    int FReady[2] = {-1, -1};
    int FGo[2] = {-1, -1};
};

class TableProcesses : public ::testing::TestWithParam<const char*> {
protected:
    tabletest::TScratch Scratch;
};

} // namespace

TEST_P(TableProcesses, AnExclusiveOpenMakesOtherOpensFailAsBusy) {
    tabletest::CreatePeople(GetParam());
    {
        // Nothing is open in this process while the child is made.
        TChild child([&] {
            auto t = tabletest::Table(GetParam());
            t->SetExclusive(true);
            t->Open();
            // Stays open until the parent lets the child go.
            static std::unique_ptr<TTable> keep;
            // The local pointer would close the table when body returns, before the child waits.
            keep = std::move(t);
        });
        ASSERT_TRUE(child.Ready());
        // A shared open and an exclusive one must both be refused.
        for (bool exclusive : {false, true}) {
            auto t = tabletest::Table(GetParam());
            t->SetExclusive(exclusive);
            auto raised = Raised([&] { t->Open(); });
            EXPECT_EQ(raised.Code, DBIERR_FILEBUSY) << raised.Message;
            EXPECT_NE(raised.Message.find(Scratch.File(GetParam())), std::string::npos) << raised.Message;
            EXPECT_FALSE(t->Active());
        }
        child.Release();
    }
    auto t = tabletest::Table(GetParam());
    t->SetExclusive(true);
    t->Open();
    EXPECT_EQ(t->RecordCount(), 5);
}

TEST_P(TableProcesses, AWriterKilledAfterFlushBuffersLosesNothing) {
    tabletest::CreatePeople(GetParam());
    {
        TChild writer([&] {
            auto t = tabletest::Table(GetParam());
            t->Open();
            // The last record is ID 299, "w199" with QTY 199; with the five people that makes 205.
            for (int i = 0; i < 200; ++i) t->AppendRecord({100 + i, "w" + std::to_string(i), "Basel", i});
            t->First();
            t->Edit();
            t->FieldByName("NAME")->SetAsString("edited");
            t->Post();
            t->FlushBuffers();
            static std::unique_ptr<TTable> keep;
            keep = std::move(t);
        });
        ASSERT_TRUE(writer.Ready());
        writer.Kill();
    }
    auto t = tabletest::Table(GetParam());
    t->Open();
    EXPECT_EQ(t->RecordCount(), 205);
    // Searching by index shows that the flushed index entries survived along with the records.
    t->SetIndexName("ByName");
    EXPECT_TRUE(t->FindKey({"edited"}));
    EXPECT_TRUE(t->FindKey({"w199"}));
    EXPECT_EQ(t->FieldByName("QTY")->AsInteger(), 199);
}

TEST_P(TableProcesses, ASharedReaderSeesAnotherProcesssChangesOnRefreshAndFirst) {
    tabletest::CreatePeople(GetParam());
    auto t = tabletest::Table(GetParam());
    t->Open();
    // Reads the whole table before the writer starts, so stale data kept by this cursor would show
    // up later.
    std::vector<std::string> before = tabletest::Column(*t, "NAME");  // everything read once
    t->First();
    const int firstId = t->FieldByName("ID")->AsInteger();
    {
        TChild writer([&] {
            auto w = tabletest::Table(GetParam());
            w->Open();
            w->First();
            w->Edit();
            w->FieldByName("NAME")->SetAsString("changed");
            w->Post();
            w->AppendRecord({60, "Young", "Chur", 3});
        });
        ASSERT_TRUE(writer.Ready());
        writer.Release();
    }
    t->Refresh();
    EXPECT_EQ(t->FieldByName("ID")->AsInteger(), firstId);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "changed");
    EXPECT_EQ(t->RecordCount(), 6);
    std::vector<std::string> expected = before;
    // The edit hit the first record and the new one comes last.
    expected[0] = "changed";
    expected.push_back("Young");
    EXPECT_EQ(tabletest::Column(*t, "NAME"), expected);
}

// Drops the seven characters of "people.", giving the suffixes "db" and "dbf"; test names may not
// contain a dot.
INSTANTIATE_TEST_SUITE_P(BothDrivers, TableProcesses, ::testing::Values("people.db", "people.dbf"),
                         [](const auto& info) { return std::string(info.param).substr(7); });
