// Filtering a million in-memory records: the dataset's filter expression and an
// OnFilterRecord handler, beside SQLite evaluating the same predicate over the same rows.
//
//   build/release/bench/bench_filter
//
// Prints Google Benchmark's table (items_per_second = rows per second), then a summary
// with the ratios and the memory figures.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "db/memory/memdataset.h"

namespace {
// Counts calls to the operator new below. It is constant-initialized, so allocations made by
// static constructors already find it ready, and atomic because allocations may come from several
// threads.
std::atomic<long long> gAllocations{0};
}

// Replaces the global operator for the whole program; the default new[] forwards here, so arrays
// count too, while code calling malloc directly does not. malloc(0) may return null, which would
// read as a failure, so a zero size asks for one byte.
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The memory came from malloc, so both forms have to hand it back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace vcl;

constexpr int kRows = 1'000'000;
constexpr int kNameSize = 20;
const char* const kNames[] = {"Smith", "Jones", "Smythe", "Brown", "Small", "Taylor", "Smart", "Wilson"};

// 8 divides 1000, so the suffix settles the name and there are 1000 distinct values: rows 1 and
// 1001 both give "Jones1". The longest have 9 characters, within kNameSize.
std::string NameOf(int i) { return std::string(kNames[i % 8]) + std::to_string(i % 1000); }
// Cycles through 0..10 every 11 rows (0, 7, 3, 10, 6, ...), five of them above 5. Four of the
// eight names start with "Sm", so 20 rows in 88 match, about 227,000 in a million.
int QtyOf(int i) { return (i * 7) % 11; }

struct Data {
    std::unique_ptr<TMemoryDataSet> DataSet;
    sqlite3* Db = nullptr;
    std::size_t DataBytes = 0;     // the values themselves: name bytes + terminator, 4-byte qty
    std::size_t DataSetBytes = 0;  // what the dataset holds for them
    long long ExpectedMatches = 0;
};

// Built on the first call, which main makes before the benchmarks so that loading is not timed.
// The benchmarks share this one dataset, so each sets the filter state it needs and switches
// filtering off afterwards.
Data& Fixture() {
    static Data d = [] {
        Data data;
        data.DataSet = std::make_unique<TMemoryDataSet>(nullptr);
        auto& ds = *data.DataSet;
        ds.FieldDefs().Add("NAME", ftString, kNameSize);
        ds.FieldDefs().Add("QTY", ftInteger);
        ds.CreateDataSet();
        TField* name = ds.FieldByName("NAME");
        TField* qty = ds.FieldByName("QTY");
        for (int i = 0; i < kRows; ++i) {
            ds.Append();
            name->SetAsString(NameOf(i));
            qty->SetAsInteger(QtyOf(i));
            ds.Post();
            // rfind limited to position 0 is a prefix test. Counting from the generators gives a
            // figure that depends on neither engine, against which the benchmarks check their
            // results.
            if (NameOf(i).rfind("Sm", 0) == 0 && QtyOf(i) > 5) ++data.ExpectedMatches;
        }
        // 1,000,000 * (20 + 1 + 4) = 25,000,000 bytes: names count at their declared width, not
        // their actual length.
        data.DataBytes = static_cast<std::size_t>(kRows) * (kNameSize + 1 + 4);
        data.DataSetBytes = ds.MemoryUsage();

        sqlite3_open(":memory:", &data.Db);
        sqlite3_exec(data.Db, "CREATE TABLE t(name TEXT, qty INTEGER); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(data.Db, "INSERT INTO t VALUES(?, ?)", -1, &ins, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string n = NameOf(i);
            // n is gone after this pass of the loop, so SQLite has to take its own copy.
            // Parameters are numbered from 1, result columns from 0.
            sqlite3_bind_text(ins, 1, n.c_str(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 2, QtyOf(i));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(data.Db, "COMMIT", nullptr, nullptr, nullptr);
        return data;
    }();
    return d;
}

// Reads no field, so the time is that of First and Next moving from one accepted record to the
// next.
long long CountFiltered(TMemoryDataSet& ds) {
    long long n = 0;
    ds.First();
    while (!ds.Eof()) {
        ++n;
        ds.Next();
    }
    return n;
}

// Stays -1 in the summary if BM_FilterExpression was not run.
long long gFilterAllocationsPerPass = -1;

void BM_FilterExpression(benchmark::State& state) {
    auto& ds = *Fixture().DataSet;
    // Removes any handler so that the expression alone decides.
    ds.SetOnFilterRecord(nullptr);
    ds.SetFilter("NAME = 'Sm*' and QTY > 5");
    ds.SetFiltered(true);
    long long matches = 0;
    for (auto _ : state) {
        // Taken inside the loop so that setup is left out; the figure of the last pass is the one
        // that stays.
        long long before = gAllocations.load();
        matches = CountFiltered(ds);
        gFilterAllocationsPerPass = gAllocations.load() - before;
    }
    ds.SetFiltered(false);
    if (matches != Fixture().ExpectedMatches) state.SkipWithError("wrong number of matches");
    // Counts the rows examined, not the matches, as the other two benchmarks do; otherwise the
    // ratios would not compare.
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["allocs_per_pass"] = static_cast<double>(gFilterAllocationsPerPass);
}

void BM_FilterRecordEvent(benchmark::State& state) {
    auto& ds = *Fixture().DataSet;
    TField* name = ds.FieldByName("NAME");
    TField* qty = ds.FieldByName("QTY");
    ds.SetFilter("");
    ds.SetOnFilterRecord([name, qty](TDataSet*, bool& accept) {
        // The handler an application would write, through the field objects.
        accept = qty->AsInteger() > 5 && std::strncmp(name->AsString().c_str(), "Sm", 2) == 0;
    });
    ds.SetFiltered(true);
    long long matches = 0;
    for (auto _ : state) matches = CountFiltered(ds);
    ds.SetFiltered(false);
    ds.SetOnFilterRecord(nullptr);
    if (matches != Fixture().ExpectedMatches) state.SkipWithError("wrong number of matches");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteSamePredicate(benchmark::State& state) {
    sqlite3* db = Fixture().Db;
    sqlite3_stmt* q = nullptr;
    // GLOB is SQLite's case-sensitive prefix test, like 'Sm*' in the filter.
    sqlite3_prepare_v2(db, "SELECT name, qty FROM t WHERE name GLOB 'Sm*' AND qty > 5", -1, &q, nullptr);
    long long matches = 0;
    for (auto _ : state) {
        matches = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(q, 0));
            ++matches;
        }
        // Rewinds the statement; the next pass steps from the first row again.
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    if (matches != Fixture().ExpectedMatches) state.SkipWithError("wrong number of matches");
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_FilterExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRecordEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteSamePredicate)->Unit(benchmark::kMillisecond);

// Collects rows per second for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            // The names stored here are the keys main looks up; a later run of the same name
            // replaces the earlier rate.
            if (it != r.counters.end()) Rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> Rates;
};
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Fixture();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, hence the test of sqlite before each
    // division.
    double expr = reporter.Rates["BM_FilterExpression"];
    double event = reporter.Rates["BM_FilterRecordEvent"];
    double sqlite = reporter.Rates["BM_SqliteSamePredicate"];
    const Data& d = Fixture();
    std::printf("\nFiltering %d in-memory records, NAME = 'Sm*' and QTY > 5 (%lld match)\n", kRows, d.ExpectedMatches);
    std::printf("  filter expression : %12.0f rows/s  %.2fx SQLite\n", expr, sqlite > 0 ? expr / sqlite : 0);
    std::printf("  OnFilterRecord    : %12.0f rows/s  %.2fx SQLite\n", event, sqlite > 0 ? event / sqlite : 0);
    std::printf("  SQLite (peer)     : %12.0f rows/s\n", sqlite);
    std::printf("  dataset memory    : %zu bytes for %zu bytes of data (%.2fx; goal <= 1.30x)\n", d.DataSetBytes,
                d.DataBytes, static_cast<double>(d.DataSetBytes) / static_cast<double>(d.DataBytes));
    std::printf("  allocations per filtered pass over all records: %lld\n", gFilterAllocationsPerPass);
    benchmark::Shutdown();
    return 0;
}
