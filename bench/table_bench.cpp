// A million records in table files through TTable (dBASE and Paradox) beside SQLite on
// the same rows in a database file of the same folder: appending, scanning, filtering and
// looking up by an index.
//
//   build/release/bench/bench_table [--rows=N] [--drivers=dbase,paradox] [--benchmark_filter=...]
//
// --rows sets the number of records (1 000 000 unless given), --drivers the table types
// measured (both unless given).
//
// Prints Google Benchmark's table (items_per_second = rows or look-ups per second), then a
// summary with the ratios to SQLite, the memory the open TTable holds for records, and the
// index pages each FindKey read beside log2 of the record count.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "db/tables/session.h"
#include "db/tables/table.h"

namespace {
using namespace vcl;

// Set by ReadOptions before anything is registered or created. IdOf gives each id exactly once
// only while this number shares no factor with 611953, as a million does not; its first ids are
// then 1, 611954 and 223907. The look-ups rely on that, since they expect every id from 1 to kRows
// to exist.
int kRows = 1'000'000;
// Look-ups in one timed iteration; a single one would be too short to time by itself.
constexpr int kLookups = 20'000;
const char* const kNames[] = {"Smith", "Jones", "Smythe", "Brown", "Small", "Taylor", "Smart", "Wilson"};

std::string NameOf(int i) { return std::string(kNames[i % 8]) + std::to_string(i % 1000); }
int QtyOf(int i) { return (i * 7) % 11; }
// Ids are a permutation of 1..kRows, so that index inserts do not all land at the end.
int IdOf(int i) { return static_cast<int>((static_cast<long long>(i) * 611953 % kRows) + 1); }

// Recounts from the generators on each call, so the benchmarks call it after their timed loops.
// Half the names and five of eleven quantities pass, about 22.7% of the rows.
long long ExpectedMatches() {
    long long n = 0;
    for (int i = 0; i < kRows; ++i)
        if (NameOf(i).rfind("Sm", 0) == 0 && QtyOf(i) > 5) ++n;
    return n;
}

struct TFolder {
    std::string Path;
    TFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        // The trailing slash lets callers append a bare file name.
        Path = pattern + "/";
        // Tables are opened by file name alone, so the session's work directory has to point here
        // first.
        Session().SetWorkDir(Path);
    }
    // Runs at exit, after main has closed the SQLite file.
    ~TFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

// Created on the first call, which main makes before any benchmark runs.
TFolder& Folder() {
    static TFolder f;
    return f;
}

// Driver 0 is dBASE and 1 is Paradox throughout. No table type is set anywhere here; the extension
// is what tells the two apart. SQLite's file is bench.sqlite, so it does not clash with bench.db.
std::string TableFile(int driver) { return driver == 0 ? "bench.dbf" : "bench.db"; }
const char* DriverName(int driver) { return driver == 0 ? "dBASE" : "Paradox"; }

struct TFigures {
    double BufferBytes = 0;
    double PagesPerFindKey = 0;
    double FileBytes = 0;
};
// Figures the reporter does not carry, keyed by driver: the benchmarks fill them in and main
// prints them. A driver whose benchmark did not run prints zeros.
std::map<int, TFigures> gFigures;

// The table of `driver`, open, in natural order unless `indexed`.
std::unique_ptr<TTable> OpenTable(int driver, bool indexed, const std::string& filter = "") {
    // Opens the file that BM_TableAppend left behind, so that benchmark has to have run before.
    // Index and filter are set before Open, so the table already opens with them.
    auto t = std::make_unique<TTable>(nullptr);
    t->SetTableName(TableFile(driver));
    t->SetDefaultIndex(indexed);
    if (!filter.empty()) {
        t->SetFilter(filter);
        t->SetFiltered(true);
    }
    t->Open();
    return t;
}

// ---- TTable ----

void BM_TableAppend(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Creating the table is part of the timed work, as CREATE TABLE is on the SQLite side.
        auto t = std::make_unique<TTable>(nullptr);
        t->SetTableName(TableFile(driver));
        // The last argument makes the field required, matching NOT NULL in the SQLite table.
        t->FieldDefs().Add("ID", ftInteger, 0, true);
        t->FieldDefs().Add("NAME", ftString, 20);
        t->FieldDefs().Add("QTY", ftInteger);
        // The index is kept up to date while the records go in, as SQLite's is.
        if (driver == 1) t->IndexDefs().Add("", "ID", {ixPrimary, ixUnique});
        else t->IndexDefs().Add("ID", "ID", {});
        t->CreateTable();
        // Exclusive use has to be chosen while the table is still closed.
        t->SetExclusive(true);
        t->Open();
        TField* id = t->FieldByName("ID");
        TField* name = t->FieldByName("NAME");
        TField* qty = t->FieldByName("QTY");
        for (int i = 0; i < kRows; ++i) {
            t->Append();
            id->SetAsInteger(IdOf(i));
            name->SetAsString(NameOf(i));
            qty->SetAsInteger(QtyOf(i));
            t->Post();
        }
        // Inside the timed loop, so that writing out the last buffers counts, as COMMIT does for
        // SQLite.
        t->FlushBuffers();
    }
    // The size of the table file alone; an index kept in a file of its own is not included.
    gFigures[driver].FileBytes = static_cast<double>(std::filesystem::file_size(Folder().Path + TableFile(driver)));
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel(DriverName(driver));
}

void BM_TableScan(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    // Natural order: the records are read as they lie in the file, without going through the
    // index.
    auto t = OpenTable(driver, false);
    TField* name = t->FieldByName("NAME");
    TField* qty = t->FieldByName("QTY");
    long long rows = 0, sum = 0;
    for (auto _ : state) {
        // Reset on each pass, so the check after the loop sees the count of the last pass and not
        // a total.
        rows = sum = 0;
        for (t->First(); !t->Eof(); t->Next()) {
            sum += qty->AsInteger();
            benchmark::DoNotOptimize(name->AsString());
            ++rows;
        }
    }
    if (rows != kRows) state.SkipWithError("wrong number of rows");
    // Read while the table is still open and after complete scans, so it shows what the table
    // holds on to, however many records went by.
    gFigures[driver].BufferBytes = static_cast<double>(t->BufferMemory());
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel(DriverName(driver));
}

void BM_TableFilter(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    auto t = OpenTable(driver, false, "NAME = 'Sm*' and QTY > 5");
    long long matches = 0;
    for (auto _ : state) {
        matches = 0;
        // Next passes over the records the filter rejects, so the loop body runs for matches only.
        for (t->First(); !t->Eof(); t->Next()) ++matches;
    }
    if (matches != ExpectedMatches()) state.SkipWithError("wrong number of matches");
    // Rows examined, not matches, as in BM_SqliteFilter.
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel(DriverName(driver));
}

void BM_TableFindKey(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    auto t = OpenTable(driver, true);
    // The index names follow BM_TableAppend: the dBASE index is called ID, the Paradox one is the
    // primary key and has no name.
    t->SetIndexName(driver == 1 ? "" : "ID");
    TField* id = t->FieldByName("ID");
    // The same seed as in BM_SqliteFindKey, so both look for the same sequence of ids. It stands
    // outside the loop, so later passes go on to new keys instead of repeating the first ones.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, kRows);
    long long found = 0, lookups = 0;
    for (auto _ : state) {
        for (int k = 0; k < kLookups; ++k) {
            int wanted = pick(random);
            // Checks the id as well as the result, so landing on a wrong record counts as a miss.
            if (t->FindKey({wanted}) && id->AsInteger() == wanted) ++found;
        }
        lookups += kLookups;
    }
    if (found != lookups) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(lookups);
    state.SetLabel(DriverName(driver));
}

// Index pages read by FindKey, measured apart from the timing loop.
double PagesPerFindKey(int driver) {
    auto t = OpenTable(driver, true);
    t->SetIndexName(driver == 1 ? "" : "ID");
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(1, kRows);
    constexpr int kSample = 2000;
    // Read after the table is open, so pages read by opening it are left out. 6000 pages over the
    // 2000 look-ups would give 3.00.
    std::int64_t before = t->EngineStats().IndexPageReads;
    for (int k = 0; k < kSample; ++k) t->FindKey({pick(random)});
    return static_cast<double>(t->EngineStats().IndexPageReads - before) / kSample;
}

// ---- SQLite ----

sqlite3* gDb = nullptr;

// Leaves gDb open for the other SQLite benchmarks, which have no connection of their own; main
// closes it at the end.
void BM_SqliteAppend(benchmark::State& state) {
    for (auto _ : state) {
        // An earlier connection has to let go of the file before it is deleted.
        if (gDb) sqlite3_close(gDb);
        std::string file = Folder().Path + "bench.sqlite";
        std::filesystem::remove(file);
        sqlite3_open(file.c_str(), &gDb);
        // The index exists before the first insert, so it is maintained row by row like the table
        // files' own. As id is not the primary key, a look-up goes through t_id and then to the
        // row.
        sqlite3_exec(gDb, "CREATE TABLE t(id INTEGER NOT NULL, name TEXT, qty INTEGER); CREATE INDEX t_id ON t(id); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(gDb, "INSERT INTO t VALUES(?, ?, ?)", -1, &ins, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string n = NameOf(i);
            sqlite3_bind_int(ins, 1, IdOf(i));
            sqlite3_bind_text(ins, 2, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 3, QtyOf(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // Timed along with the inserts, since the commit is what makes the rows part of the file.
        sqlite3_exec(gDb, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel("SQLite");
}

void BM_SqliteScan(benchmark::State& state) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(gDb, "SELECT name, qty FROM t", -1, &q, nullptr);
    long long rows = 0, sum = 0;
    for (auto _ : state) {
        rows = sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            sum += sqlite3_column_int(q, 1);
            // Copied into a std::string, so that this scan builds a string for each row, as the
            // TTable scan does with AsString.
            benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))));
            ++rows;
        }
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    if (rows != kRows) state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel("SQLite");
}

void BM_SqliteFilter(benchmark::State& state) {
    sqlite3_stmt* q = nullptr;
    // GLOB is SQLite's case-sensitive prefix test, like 'Sm*' in the filter.
    sqlite3_prepare_v2(gDb, "SELECT name, qty FROM t WHERE name GLOB 'Sm*' AND qty > 5", -1, &q, nullptr);
    long long matches = 0;
    for (auto _ : state) {
        matches = 0;
        while (sqlite3_step(q) == SQLITE_ROW) ++matches;
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    if (matches != ExpectedMatches()) state.SkipWithError("wrong number of matches");
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel("SQLite");
}

void BM_SqliteFindKey(benchmark::State& state) {
    sqlite3_stmt* q = nullptr;
    // Prepared once; each look-up just binds a new id.
    sqlite3_prepare_v2(gDb, "SELECT id, name, qty FROM t WHERE id = ?", -1, &q, nullptr);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, kRows);
    long long found = 0, lookups = 0;
    for (auto _ : state) {
        for (int k = 0; k < kLookups; ++k) {
            int wanted = pick(random);
            sqlite3_bind_int(q, 1, wanted);
            if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) == wanted) ++found;
            // Needed before the next bind, which SQLite refuses on a statement that has been
            // stepped and not reset.
            sqlite3_reset(q);
        }
        lookups += kLookups;
    }
    sqlite3_finalize(q);
    if (found != lookups) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(lookups);
    state.SetLabel("SQLite");
}

std::vector<int> gDrivers = {0, 1};

void RegisterBenchmarks() {
    // Registers one benchmark with a run for each chosen driver. The argument becomes part of the
    // name, as in "BM_TableScan/1", which is how main finds the rates.
    auto table = [](const char* name, void (*fn)(benchmark::State&)) {
        auto* b = benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
        for (int d : gDrivers) b->Arg(d);
        return b;
    };
    // Benchmarks run in the order they are registered, so both appends come first and leave the
    // files the others read. One iteration is enough to build them, and fixing it adds
    // "/iterations:1" to the name.
    benchmark::RegisterBenchmark("BM_SqliteAppend", BM_SqliteAppend)->Unit(benchmark::kMillisecond)->Iterations(1);
    table("BM_TableAppend", BM_TableAppend)->Iterations(1);
    benchmark::RegisterBenchmark("BM_SqliteScan", BM_SqliteScan)->Unit(benchmark::kMillisecond);
    table("BM_TableScan", BM_TableScan);
    benchmark::RegisterBenchmark("BM_SqliteFilter", BM_SqliteFilter)->Unit(benchmark::kMillisecond);
    table("BM_TableFilter", BM_TableFilter);
    benchmark::RegisterBenchmark("BM_SqliteFindKey", BM_SqliteFindKey)->Unit(benchmark::kMillisecond);
    table("BM_TableFindKey", BM_TableFindKey);
}

// Takes --rows=N and --drivers=... out of the arguments.
void ReadOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--rows=", 0) == 0) {
            kRows = std::max(1000, std::atoi(a.c_str() + 7));
        } else if (a.rfind("--drivers=", 0) == 0) {
            gDrivers.clear();
            // Looks for the word anywhere in the argument, so "--drivers=paradox,dbase" still runs
            // dBASE first.
            if (a.find("dbase") != std::string::npos) gDrivers.push_back(0);
            if (a.find("paradox") != std::string::npos) gDrivers.push_back(1);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end()) Rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> Rates;
};

long PeakRssKb() {
    // VmHWM is the highest resident size the process has reached. The key is 6 characters long;
    // atol skips the blanks after it and stops at "kB". Without such a line the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, because RegisterBenchmarks reads gDrivers and the benchmarks read kRows.
    ReadOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterBenchmarks();
    Folder();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const std::string& name) { return reporter.Rates[name]; };
    auto line = [&](const char* what, const std::string& peer, const std::string& mine, const char* goal) {
        // Rate over rate, so above 1 means faster than SQLite: 400,000 against 800,000 prints
        // 0.50x. If either side did not run, the line is left out.
        double p = rate(peer), m = rate(mine);
        if (p <= 0 || m <= 0) return;
        std::printf("  %-22s %12.0f /s  SQLite %12.0f /s  %5.2fx  (goal %s)\n", what, m, p, m / p, goal);
    };
    std::printf("\n%d records (ID, NAME, QTY) in table files of one folder\n", kRows);
    for (int driver : gDrivers) {
        std::string arg = "/" + std::to_string(driver);
        std::printf("%s (%s, %.1f MB):\n", DriverName(driver), TableFile(driver).c_str(), gFigures[driver].FileBytes / 1e6);
        // Both names have to carry the suffix that Iterations(1) adds, or the rates are not found.
        line("append", "BM_SqliteAppend/iterations:1", "BM_TableAppend" + arg + "/iterations:1", ">= 0.5x");
        line("full scan", "BM_SqliteScan", "BM_TableScan" + arg, ">= 1x");
        line("filter", "BM_SqliteFilter", "BM_TableFilter" + arg, ">= 1x");
        line("FindKey on ID", "BM_SqliteFindKey", "BM_TableFindKey" + arg, "-");
        // There is no table to open if the append benchmark was filtered out.
        if (std::filesystem::exists(Folder().Path + TableFile(driver))) {
            double pages = PagesPerFindKey(driver);
            // For a million records log2 is 19.9, about the steps of a plain binary search, to set
            // beside the pages read.
            std::printf("  index pages per FindKey: %.2f (log2 n = %.1f)\n", pages, std::log2(double(kRows)));
        }
        std::printf("  record buffers of the open table: %.0f bytes\n", gFigures[driver].BufferBytes);
    }
    // Covers the whole process, SQLite's share included, so it cannot be put down to TTable alone.
    std::printf("peak resident memory of the whole run: %ld kB\n", PeakRssKb());
    if (gDb) sqlite3_close(gDb);
    benchmark::Shutdown();
    return 0;
}
