// Files we write, read by independent readers: Debian's python3-dbfread and Perl's XBase
// module (libdbd-xbase-perl). Each test skips, saying why, when its reader is missing.

#include <cstdio>
#include <sys/wait.h>

#include "support.h"

using namespace tables_test;

namespace {

// Runs a shell command and returns its standard output; `status` gets the exit status.
std::string RunCommand(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the command. The output was read to its end before this, so the command
    // cannot be stuck on a full pipe.
    int rc = ::pclose(p);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool Available(const std::string& probe) {
    int status = 0;
    // The probe's own output is thrown away, and only the exit status counts. A missing program
    // makes the shell return 127, which reads as not available.
    RunCommand(probe + " >/dev/null 2>&1", status);
    return status == 0;
}

// Writes one small table with our engine and leaves its files for an outside program. The four
// tests differ in table level and reader but share these rows, so their expected texts can be
// compared with each other.
class ReadersTest : public ::testing::Test {
protected:
    // A dBASE IV table with a memo, a null of each kind and a deleted record.
    void WriteFixture(int level) {
        FPath = FDir / "fixture.dbf";
        dbase::TDbfTable t;
        TEngineCreateOptions o;
        // Level 4 yields a file that dbfread names dBASE IV, level 3 one that it names
        // FoxBASE+/dBASE III PLUS.
        o.TableLevel = level;
        t.Create(FPath, {Field("NAME", 'C', 10), Field("PRICE", 'N', 8, 2), Field("ACTIVE", 'L'), Field("BORN", 'D'),
                         Field("NOTES", 'M'), Field("QTY", 'N', 4)},
                 {}, o);
        t.Open(FPath, Exclusive());
        Rec r(t.Fields());
        // Special arguments stand for nulls: an empty name, a negative active and year 0. Empty
        // notes mean no memo, while price and qty are always written.
        auto add = [&](const char* name, double price, int active, int y, int m, int d, const char* notes, double qty) {
            // The same record buffer serves all rows, so values and nulls of the previous row must
            // go first.
            r.Clear();
            if (*name) r.Str("NAME", name);
            else r.Null("NAME");
            r.Num("PRICE", price).Num("QTY", qty);
            if (active < 0) r.Null("ACTIVE");
            else r.Bool("ACTIVE", active);
            if (y) r.Date("BORN", y, m, d);
            else r.Null("BORN");
            std::string memo = notes;
            std::vector<const std::string*> blobs(6, nullptr);
            // NOTES is field 4 of the six, counted from 0. memo is a local that outlives the
            // AppendRecord call, so the pointer stays valid for it.
            if (!memo.empty()) blobs[4] = &memo;
            t.AppendRecord(r.Data(), r.Slots(), blobs);
        };
        add("Smith", 12.5, 1, 1970, 1, 31, "first line\r\nsecond line, café", 3);
        add("Café", -0.25, 0, 2024, 2, 29, "", 0);
        add("Gone", 1, 1, 2000, 1, 1, "deleted memo", 7);
        add("", 0, -1, 0, 0, 0, "", -12);
        // Deletion only marks the record. Both readers still find "Gone", dbfread in its separate
        // deleted list and XBase through a flag.
        t.DeleteRecord(3);
        // Closed before an outside program opens the files.
        t.Close();
    }

    TempDir FDir;
    std::string FPath;
};

// Strict decoding makes a byte that is invalid in cp1252 raise an error instead of slipping
// through. repr keeps None, '' and 0.0 apart in the output. Deleted records are printed in a
// second loop, so record 3 appears last.
const char* kDbfRead =
    "import dbfread, sys\n"
    "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
    "print(t.dbversion)\n"
    "for r in t:\n"
    "    print('|'.join(repr(v) for v in r.values()))\n"
    "for r in t.deleted:\n"
    "    print('deleted ' + '|'.join(repr(v) for v in r.values()))\n";

TEST_F(ReadersTest, DbfreadReadsOurDbaseIVTable) {
    if (!Available("/usr/bin/python3 -c 'import dbfread'")) GTEST_SKIP() << "python3-dbfread is not installed";
    WriteFixture(4);
    WriteFile(FDir / "read.py", kDbfRead);
    int status = 0;
    // The / binds tighter than +, so the script path is complete before the command is joined.
    // Error output is merged in, so a Python traceback appears in the failure message.
    std::string out = RunCommand("/usr/bin/python3 " + FDir / "read.py" + " " + FPath + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // The null name comes back as '' and not None, while the null logical, date and memo are None.
    // Prices arrive as floats because they are stored with decimals, quantities as integers.
    EXPECT_EQ(out,
              "dBASE IV with memo\n"
              "'Smith'|12.5|True|datetime.date(1970, 1, 31)|'first line\\r\\nsecond line, café'|3\n"
              "'Café'|-0.25|False|datetime.date(2024, 2, 29)|None|0\n"
              "''|0.0|None|None|None|-12\n"
              "deleted 'Gone'|1.0|True|datetime.date(2000, 1, 1)|'deleted memo'|7\n");
}

TEST_F(ReadersTest, DbfreadReadsOurDbaseIIITable) {
    if (!Available("/usr/bin/python3 -c 'import dbfread'")) GTEST_SKIP() << "python3-dbfread is not installed";
    WriteFixture(3);
    WriteFile(FDir / "read.py", kDbfRead);
    int status = 0;
    std::string out = RunCommand("/usr/bin/python3 " + FDir / "read.py" + " " + FPath + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // Apart from the version line this must equal the level 4 result, so the older format loses
    // none of the values.
    EXPECT_EQ(out,
              "FoxBASE+/dBASE III PLUS, with memo\n"
              "'Smith'|12.5|True|datetime.date(1970, 1, 31)|'first line\\r\\nsecond line, café'|3\n"
              "'Café'|-0.25|False|datetime.date(2024, 2, 29)|None|0\n"
              "''|0.0|None|None|None|-12\n"
              "deleted 'Gone'|1.0|True|datetime.date(2000, 1, 1)|'deleted memo'|7\n");
}

// XBase counts records from 0 and puts the deleted flag in front of the fields, so a line starts
// with 0 or 1 and deleted records keep their place.
const char* kXBase =
    "use XBase; my $t = XBase->new(shift) or die XBase->errstr;\n"
    "print join(',', $t->field_names), \"\\n\";\n"
    "for my $i (0 .. $t->last_record) {\n"
    "  my @r = $t->get_record($i) or die $t->errstr;\n"
    "  print join('|', map { defined $_ ? $_ : 'undef' } @r), \"\\n\";\n"
    "}\n";

TEST_F(ReadersTest, PerlXBaseReadsOurDbaseIVTable) {
    if (!Available("perl -MXBase -e 1")) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    WriteFixture(4);
    WriteFile(FDir / "read.pl", kXBase);
    int status = 0;
    std::string out = RunCommand("perl " + FDir / "read.pl" + " " + FPath + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // Perl passes the stored bytes through unchanged, so é is the single cp1252 byte E9 here,
    // whereas Python prints it as UTF-8.
    EXPECT_EQ(out,
              "NAME,PRICE,ACTIVE,BORN,NOTES,QTY\n"
              "0|Smith|12.5|1|19700131|first line\r\nsecond line, caf\xE9|3\n"
              "0|Caf\xE9|-0.25|0|20240229|undef|0\n"
              "1|Gone|1|1|20000101|deleted memo|7\n"
              "0||0|undef|undef|undef|-12\n");
}

TEST_F(ReadersTest, PerlXBaseReadsOurDbaseIIITable) {
    if (!Available("perl -MXBase -e 1")) GTEST_SKIP() << "Perl XBase (libdbd-xbase-perl) is not installed";
    WriteFixture(3);
    WriteFile(FDir / "read.pl", kXBase);
    int status = 0;
    std::string out = RunCommand("perl " + FDir / "read.pl" + " " + FPath + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    // Identical to the level 4 text, as the script prints no version.
    EXPECT_EQ(out,
              "NAME,PRICE,ACTIVE,BORN,NOTES,QTY\n"
              "0|Smith|12.5|1|19700131|first line\r\nsecond line, caf\xE9|3\n"
              "0|Caf\xE9|-0.25|0|20240229|undef|0\n"
              "1|Gone|1|1|20000101|deleted memo|7\n"
              "0||0|undef|undef|undef|-12\n");
}

} // namespace
