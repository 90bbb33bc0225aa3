// One filtered, ordered query over 500,000 rows of a SQLite file, read through TQuery and
// through sqlite3 directly; and what opening a large result costs in memory before the
// first record shows.
//
//   build/release/bench/bench_query
//
// Prints Google Benchmark's table (items_per_second = rows read per second), then a
// summary with the ratio and the memory figures.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "db/sql/database.h"
#include "db/sql/query.h"

namespace {
using namespace vcl;

constexpr int kRows = 500'000;
const char* const kQuery = "SELECT id, name, qty, price FROM t WHERE qty > 5 AND name >= 'S' ORDER BY name, id";
const char* const kNames[] = {"Smith", "Jones", "Smythe", "Brown", "Small", "Taylor", "Smart", "Wilson"};

struct Data {
    std::string Folder;
    std::string Path;
    long long ExpectedRows = 0;
    ~Data() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
};

Data& Fixture() {
    static Data d = [] {
        Data data;
        std::string pattern = (std::filesystem::temp_directory_path() / "zorva-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        data.Folder = pattern;
        data.Path = pattern + "/bench.db";
        sqlite3* db = nullptr;
        sqlite3_open(data.Path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL); BEGIN", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?)", -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            std::string name = std::string(kNames[i % 8]) + std::to_string(i % 1000);
            int qty = (i * 7) % 11;
            sqlite3_bind_int(ins, 1, i);
            sqlite3_bind_text(ins, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 3, qty);
            sqlite3_bind_double(ins, 4, (i % 1000) / 8.0);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            if (qty > 5 && name >= "S") ++data.ExpectedRows;
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return data;
    }();
    return d;
}

// Reads every row and field the way an application would.
long long ReadAll(TQuery& q, double& checksum) {
    TField* id = q.FieldByName("id");
    TField* name = q.FieldByName("name");
    TField* qty = q.FieldByName("qty");
    TField* price = q.FieldByName("price");
    long long rows = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        checksum += id->AsInteger() + qty->AsInteger() + price->AsFloat() + static_cast<double>(name->AsString().size());
        ++rows;
    }
    return rows;
}

void BM_TQuery(benchmark::State& state) {
    TQuery q(nullptr);
    q.SetDatabaseName(Fixture().Path);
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
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Sqlite(benchmark::State& state) {
    sqlite3* db = nullptr;
    // Opened as TDatabase opens its connections: one thread at a time, no locking per call.
    sqlite3_open_v2(Fixture().Path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, kQuery, -1, &q, nullptr);
    long long rows = 0;
    double checksum = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            checksum += sqlite3_column_int(q, 0) + sqlite3_column_int(q, 2) + sqlite3_column_double(q, 3) +
                        static_cast<double>(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))).size());
            ++rows;
        }
        sqlite3_reset(q);
    }
    benchmark::DoNotOptimize(checksum);
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (rows != Fixture().ExpectedRows) state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_TQuery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Unit(benchmark::kMillisecond);

// ---- memory ----

std::size_t HeapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
    return -1;
}

// Starts a new peak for VmHWM.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct OpenCost {
    long long Fetched = 0;
    long RssGrowthKb = 0;   // resident memory added by the open
    long PeakGrowthKb = 0;  // highest resident memory during the open, above the start
    long long HeapGrowth = 0;
    long long HeapAfterLast = 0;
    std::size_t CacheAfterLast = 0;
    long long Rows = 0;
};

OpenCost MeasureOpen(const char* sql) {
    OpenCost cost;
    TQuery q(nullptr);
    q.SetDatabaseName(Fixture().Path);
    q.SQL()->SetText(sql);
    q.Prepare();
    malloc_trim(0);
    std::size_t heap = HeapInUse();
    long rss = StatusKb("VmRSS:");
    ResetPeak();
    q.Open();
    cost.RssGrowthKb = StatusKb("VmRSS:") - rss;
    cost.PeakGrowthKb = StatusKb("VmHWM:") - rss;
    cost.HeapGrowth = static_cast<long long>(HeapInUse()) - static_cast<long long>(heap);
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
    std::printf("    after Last: %lld rows cached in %zu KB (%.1f bytes a row), heap +%lld KB\n", c.Rows,
                c.CacheAfterLast / 1024, c.Rows ? static_cast<double>(c.CacheAfterLast) / static_cast<double>(c.Rows) : 0.0,
                c.HeapAfterLast / 1024);
}
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Fixture();
    // Memory first, before the timing runs have grown the heap.
    OpenCost streaming = MeasureOpen("SELECT id, name, qty, price FROM t");
    OpenCost ordered = MeasureOpen(kQuery);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double mine = reporter.Rates["BM_TQuery"];
    double peer = reporter.Rates["BM_Sqlite"];
    std::printf("\n%s\n  over %d rows, %lld match\n", kQuery, kRows, Fixture().ExpectedRows);
    std::printf("  TQuery          : %12.0f rows/s  %.2fx sqlite3\n", mine, peer > 0 ? mine / peer : 0);
    std::printf("  sqlite3 (peer)  : %12.0f rows/s\n", peer);
    std::printf("\nOpening a large result\n");
    PrintOpen("all 500000 rows, no order (the engine streams them):", streaming);
    PrintOpen("the filtered, ordered query (the engine sorts before its first row):", ordered);
    benchmark::Shutdown();
    return 0;
}
