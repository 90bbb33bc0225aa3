// One filtered, ordered query over a million rows, asked of a SQLite file and of a folder
// of dBASE files (the same rows in t.dbf, read through the zorva_table virtual table), each
// through sqlite3 directly and through TQuery; and what opening a large result costs in
// memory before the first record shows.
//
//   build/release/bench/bench_query [--rows=N] [--benchmark_filter=...]
//
// Prints Google Benchmark's table (items_per_second = rows the query returns per second),
// then a summary with the ratios and the memory figures.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "db/engine/engine.h"
#include "db/sql/database.h"
#include "db/sql/query.h"
#include "db/sql/tablemodule.h"

namespace {
using namespace vcl;

// Not const, because ReadOptions may change it. It has to be final before the first call of
// Fixture, which builds both databases with this many rows.
int kRows = 1'000'000;
// Six of the eight names sort at or after 'S' and five of eleven quantities exceed 5, so 30 rows
// in 88 qualify, about 341,000 in a million. Names repeat every 1000 rows; id as the second key
// makes the order unambiguous.
const char* const kQuery = "SELECT id, name, qty, price FROM t WHERE qty > 5 AND name >= 'S' ORDER BY name, id";
const char* const kNames[] = {"Smith", "Jones", "Smythe", "Brown", "Small", "Taylor", "Smart", "Wilson"};

struct Data {
    std::string Folder;
    std::string Path;    // the SQLite file
    std::string Tables;  // the folder database: t.dbf
    long long ExpectedRows = 0;
    // Runs at exit, since the fixture is static. An empty Folder means no directory was made, and
    // the error_code overload keeps a failed removal from throwing out of a destructor.
    ~Data() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
};

std::string NameOf(int i) { return std::string(kNames[i % 8]) + std::to_string(i % 1000); }
// i * 7 fits an int up to i = 306,783,378, which bounds a usable --rows.
int QtyOf(int i) { return (i * 7) % 11; }
// Multiples of 1/8 from 0 to 124.875 are exact in binary and need three decimals at most, so the
// PRICE column of the .dbf, with its 3 decimals, holds the same values as SQLite's REAL.
double PriceOf(int i) { return (i % 1000) / 8.0; }

TEngineFieldDesc DbfField(const char* name, char type, int width, int decimals = 0) {
    TEngineFieldDesc f;
    f.Name = name;
    f.NativeType = type;
    f.Width = width;
    f.Decimals = decimals;
    return f;
}

// The rows as a dBASE table, written through the engine (no index: the SQLite table has
// none on these columns either).
void WriteDbf(const std::string& path) {
    auto t = NewEngineTable("DBASE");
    t->Create(path, {DbfField("ID", 'N', 10), DbfField("NAME", 'C', 20), DbfField("QTY", 'N', 5), DbfField("PRICE", 'N', 10, 3)},
              {}, {});
    TEngineOpenOptions exclusive;
    exclusive.ShareMode = dbiOPENEXCL;
    t->Open(path, exclusive);
    std::vector<TFieldSlot> slots;
    // LayoutEngineRecord returns the record size and fills slots in the field order given to
    // Create, so slots[0] to slots[3] are ID, NAME, QTY and PRICE. The one buffer serves every
    // row, which works because each pass overwrites all four fields.
    std::vector<std::uint8_t> rec(static_cast<size_t>(LayoutEngineRecord(t->Fields(), slots)), 0);
    for (int i = 1; i <= kRows; ++i) {
        record::Put<double>(rec.data(), slots[0], i);
        record::PutText(rec.data(), slots[1], NameOf(i));
        record::Put<double>(rec.data(), slots[2], QtyOf(i));
        record::Put<double>(rec.data(), slots[3], PriceOf(i));
        t->AppendRecord(rec.data(), slots);
    }
    t->Flush();
    t->Close();
}

Data& Fixture() {
    static Data d = [] {
        Data data;
        // mkdtemp writes the unique name over the X's in place, so the pattern has to be a
        // modifiable string; afterwards it is the folder's path.
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        data.Folder = pattern;
        data.Path = pattern + "/bench.db";
        data.Tables = pattern + "/tables";
        // A folder of its own keeps bench.db out of the folder database, and it has to exist
        // before WriteDbf creates t.dbf in it.
        std::filesystem::create_directory(data.Tables);
        sqlite3* db = nullptr;
        sqlite3_open(data.Path.c_str(), &db);
        // With no index on name or qty, the query has to read the whole table and sort. The open
        // transaction spares a commit for each insert.
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL); BEGIN", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?)", -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            std::string name = NameOf(i);
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 3, QtyOf(i));
            sqlite3_bind_double(ins, 4, PriceOf(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
            // std::string compares bytes, as SQLite's default collation does, so this agrees with
            // name >= 'S' in kQuery.
            if (QtyOf(i) > 5 && name >= "S") ++data.ExpectedRows;
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        WriteDbf(data.Tables + "/t.dbf");
        return data;
    }();
    return d;
}

// Reads every row and field the way an application would.
long long ReadAll(TQuery& q, double& checksum) {
    // Looked up once a pass, so the search by name is not paid on each row.
    TField* id = q.FieldByName("id");
    TField* name = q.FieldByName("name");
    TField* qty = q.FieldByName("qty");
    TField* price = q.FieldByName("price");
    long long rows = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        // Every field goes into the sum, so no read can be left out. The sum runs on over all
        // passes and is not checked; the row count is.
        checksum += id->AsInteger() + qty->AsInteger() + price->AsFloat() + static_cast<double>(name->AsString().size());
        ++rows;
    }
    return rows;
}

// Takes the SQLite file or the folder as the database. Preparing stays outside the timing; each
// timed pass opens the query, reads it to the end and closes it, so the sort is included.
void RunTQuery(benchmark::State& state, const std::string& database) {
    TQuery q(nullptr);
    q.SetDatabaseName(database);
    q.SQL()->SetText(kQuery);
    q.Prepare();
    long long rows = 0;
    double checksum = 0;
    for (auto _ : state) {
        q.Open();
        rows = ReadAll(q, checksum);
        q.Close();
    }
    benchmark::DoNotOptimize(checksum);
    if (rows != Fixture().ExpectedRows) state.SkipWithError("wrong number of rows");
    // Counts the rows returned, not the rows scanned: 340,000 rows in half a second make 680,000 a
    // second.
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_TQuery(benchmark::State& state) { RunTQuery(state, Fixture().Path); }
void BM_TQueryFolder(benchmark::State& state) { RunTQuery(state, Fixture().Tables); }

// The query through the sqlite3 API on `db`, reading every column of every row.
void RunSqlite(benchmark::State& state, sqlite3* db) {
    sqlite3_stmt* q = nullptr;
    // Fails, for instance, if table t could not be attached to the connection; the benchmark then
    // reports SQLite's message and runs no pass.
    if (sqlite3_prepare_v2(db, kQuery, -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    long long rows = 0;
    double checksum = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            // The same four columns as in ReadAll. The name is copied into a std::string so that
            // this side, too, builds a string for each row.
            checksum += sqlite3_column_int(q, 0) + sqlite3_column_int(q, 2) + sqlite3_column_double(q, 3) +
                        static_cast<double>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))).size());
            ++rows;
        }
        sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(checksum);
    sqlite3_finalize(q);
    if (rows != Fixture().ExpectedRows) state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Sqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    // Opened as TDatabase opens its connections: one thread at a time, no locking per call.
    sqlite3_open_v2(Fixture().Path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    RunSqlite(state, db);
    // sqlite3_close refuses while a statement is still open; RunSqlite has finalized its own by
    // now.
    sqlite3_close(db);
}

// The same API on a connection whose table t is the folder's t.dbf, as a folder database
// makes it.
void BM_SqliteFolder(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The module has to be registered on this connection before a virtual table can be made from
    // it. The in-memory database holds no rows of its own; they come from t.dbf.
    RegisterTableModule(db, Fixture().Tables);
    AttachFolderTable(db, Fixture().Tables, "t");
    RunSqlite(state, db);
    sqlite3_close(db);
}

// The function names double as the keys main passes to rate(); renaming one here without the other
// prints a rate of 0.
BENCHMARK(BM_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TQueryFolder)->Unit(benchmark::kMillisecond);

// ---- memory ----

std::size_t HeapInUse() {
    // glibc counts blocks it maps separately in hblkhd, not in uordblks, so large buffers would be
    // missed without the sum. mallinfo2 has size_t fields, where the older mallinfo wraps at int.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // For a line such as "VmRSS:    5120 kB", strtol starts one character past the key, skips the
    // blanks and stops at "kB", giving 5120. A key that is not found gives -1.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
    return -1;
}

// Starts a new peak for VmHWM.
void ResetPeak() {
    // The stream is flushed when it closes at the end of the function, so the new peak is in force
    // on return. Without it, PeakGrowthKb would still carry the peak of building the fixture.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The cost of one TQuery.Open, then of fetching the rest. Growth is signed because memory in use
// can also shrink between two readings.
struct OpenCost {
    long long Fetched = 0;
    long RssGrowthKb = 0;   // resident memory added by the open
    long PeakGrowthKb = 0;  // highest resident memory during the open, above the start
    long long HeapGrowth = 0;
    long long HeapAfterLast = 0;
    std::size_t CacheAfterLast = 0;
    long long Rows = 0;
};

// Takes a baseline, opens the query, reads the figures, then goes to the last record and reads
// them again against the same baseline. The query is destroyed on return, before the next
// measurement starts.
OpenCost MeasureOpen(const std::string& database, const char* sql) {
    OpenCost cost;
    TQuery q(nullptr);
    q.SetDatabaseName(database);
    q.SQL()->SetText(sql);
    // Prepared before the baseline, so that the statement's own memory is not charged to the open.
    q.Prepare();
    // Gives free heap pages back to the system. Otherwise the open could reuse pages that are
    // already resident, and RSS would show too little growth.
    malloc_trim(0);
    std::size_t heap = HeapInUse();
    long rss = StatusKb("VmRSS:");
    ResetPeak();
    q.Open();
    cost.RssGrowthKb = StatusKb("VmRSS:") - rss;
    cost.PeakGrowthKb = StatusKb("VmHWM:") - rss;
    cost.HeapGrowth = static_cast<long long>(HeapInUse()) - static_cast<long long>(heap);
    // Has to be read before Last, which makes the query fetch the remaining rows.
    cost.Fetched = q.FetchedRowCount();
    q.Last();
    cost.Rows = q.FetchedRowCount();
    cost.HeapAfterLast = static_cast<long long>(HeapInUse()) - static_cast<long long>(heap);
    cost.CacheAfterLast = q.CacheMemoryUsage();
    return cost;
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

void PrintOpen(const char* title, const OpenCost& c) {
    std::printf("  %s\n", title);
    std::printf("    before the first record: %lld rows fetched, heap +%lld KB, RSS +%ld KB (peak +%ld KB)\n", c.Fetched,
                c.HeapGrowth / 1024, c.RssGrowthKb, c.PeakGrowthKb);
    // A cache of 10,240,000 bytes for 100,000 rows prints as 10000 KB and 102.4 bytes a row; with
    // no rows the average is 0.0 instead of a division by zero.
    std::printf("    after Last: %lld rows cached in %zu KB (%.1f bytes a row), heap +%lld KB\n", c.Rows,
                c.CacheAfterLast / 1024, c.Rows ? static_cast<double>(c.CacheAfterLast) / static_cast<double>(c.Rows) : 0.0,
                c.HeapAfterLast / 1024);
}

// Takes --rows=N out of the arguments.
void ReadOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so "--rows=abc" and "--rows=50" both end up
        // as 1000. Other arguments move down over the ones taken out, keeping their order.
        if (std::strncmp(argv[i], "--rows=", 7) == 0) kRows = std::max(1000, std::atoi(argv[i] + 7));
        else argv[kept++] = argv[i];
    }
    argc = kept;
}
} // namespace

int main(int argc, char** argv) {
    // Has to come before Fixture, which uses kRows.
    ReadOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Data& d = Fixture();
    // Memory first, before the timing runs have grown the heap.
    OpenCost streaming = MeasureOpen(d.Path, "SELECT id, name, qty, price FROM t");
    OpenCost ordered = MeasureOpen(d.Path, kQuery);
    OpenCost folderStreaming = MeasureOpen(d.Tables, "SELECT id, name, qty, price FROM t");
    OpenCost folderOrdered = MeasureOpen(d.Tables, kQuery);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by --benchmark_filter has no entry and reads as 0.
    auto rate = [&](const char* name) { return reporter.Rates[name]; };
    // Turns two rates into a ratio of times, hence peer over mine: 2 million rows/s against the
    // peer's 3 million takes 1.50x its time. If either did not run, the result is 0.
    auto ratio = [](double mine, double peer) { return peer > 0 && mine > 0 ? peer / mine : 0.0; };
    std::printf("\n%s\n  over %d rows, %lld match\n", kQuery, kRows, d.ExpectedRows);
    std::printf("  sqlite3, SQLite file (peer)  : %12.0f rows/s\n", rate("BM_Sqlite"));
    std::printf("  sqlite3, folder of .dbf      : %12.0f rows/s  takes %.2fx the peer's time (goal <= 1.50x)\n",
                rate("BM_SqliteFolder"), ratio(rate("BM_SqliteFolder"), rate("BM_Sqlite")));
    std::printf("  TQuery, SQLite file          : %12.0f rows/s  takes %.2fx the peer's time\n", rate("BM_TQuery"),
                ratio(rate("BM_TQuery"), rate("BM_Sqlite")));
    std::printf("  TQuery, folder of .dbf       : %12.0f rows/s  takes %.2fx the peer's time, %.2fx TQuery's on the file\n",
                rate("BM_TQueryFolder"), ratio(rate("BM_TQueryFolder"), rate("BM_Sqlite")),
                ratio(rate("BM_TQueryFolder"), rate("BM_TQuery")));
    std::printf("\nOpening a large result (TQuery)\n");
    std::printf(" SQLite file:\n");
    PrintOpen("every row, no order (the engine streams them):", streaming);
    PrintOpen("the filtered, ordered query (the engine sorts before its first row):", ordered);
    std::printf(" folder of .dbf:\n");
    PrintOpen("every row, no order (records are read as the rows are fetched):", folderStreaming);
    PrintOpen("the filtered, ordered query (the engine sorts before its first row):", folderOrdered);
    benchmark::Shutdown();
    return 0;
}
