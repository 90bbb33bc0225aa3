// A TDBGrid over a million records of a TMemoryDataSet, scrolled from the first record to
// the last with PgDn (painting on the way): the grid keeps one screen of records, so the
// heap must stay flat however far it scrolls.
//
//   build/release/bench/bench_dbgrid [--rows=N] [--benchmark_filter=...]
//
// Prints Google Benchmark's table (items_per_second = records scrolled per second) and the
// heap in use after each 100 000 records, with the growth per 100 000 records.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "db/controls/dbgrid.h"
#include "db/core/datasource.h"
#include "db/memory/memdataset.h"

namespace {
using namespace vcl;
namespace tk = vcl::testkit;

int kRows = 1'000'000;
constexpr int kSampleEvery = 100'000;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

struct TWorld {
    tk::TTestSession Session;
    TForm* Form = nullptr;
    TMemoryDataSet* Data = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;

    TWorld() {
        Form = new TForm(nullptr);
        Form->SetPosition(poDesigned);
        Form->SetBounds(0, 0, 640, 480);
        Data = new TMemoryDataSet(Form);
        Data->FieldDefs().Add("ID", ftInteger);
        Data->FieldDefs().Add("NAME", ftString, 20);
        Data->FieldDefs().Add("PRICE", ftFloat);
        Data->CreateDataSet();
        Data->DisableControls();
        for (int i = 1; i <= kRows; ++i)
            Data->AppendRecord({Variant(i), Variant("Customer " + std::to_string(i)), Variant(i * 0.25)});
        Data->First();
        Data->EnableControls();
        Source = new TDataSource(Form);
        Source->SetDataSet(Data);
        Grid = new TDBGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(8, 8, 600, 420);
        Grid->SetDataSource(Source);
        Form->Show();
        tk::ProcessMessages();
    }
    ~TWorld() { Form->Free(); }
};

std::vector<std::size_t> gSamples;  // heap in use after each kSampleEvery records
int gVisibleRows = 0;
int gBuffers = 0;

void BM_ScrollFirstToLast(benchmark::State& state) {
    TWorld world;
    gVisibleRows = world.Grid->VisibleRowCount();
    for (auto _ : state) {
        world.Data->First();
        tk::ProcessMessages();
        gSamples.assign(1, HeapInUse());
        int pages = 0;
        Integer next = kSampleEvery;
        while (!world.Data->Eof()) {
            world.Grid->Perform(WM_KEYDOWN, VK_NEXT, 0);
            if (++pages % 64 == 0) tk::ProcessMessages();  // paint now and then, as a user sees it
            if (world.Data->RecNo() >= next) {
                gSamples.push_back(HeapInUse());
                next += kSampleEvery;
            }
        }
        tk::ProcessMessages();
        gBuffers = world.Data->BufferCount();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ScrollFirstToLast)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            kRows = std::atoi(argv[i] + 7);
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSamples.size() < 2) return 0;
    std::printf("\nrecords %d, visible rows %d, dataset buffers %d\n", kRows, gVisibleRows, gBuffers);
    std::printf("heap in use at the first record: %zu bytes\n", gSamples.front());
    for (std::size_t i = 1; i < gSamples.size(); ++i)
        std::printf("after %7zu records: %zu bytes (%+lld)\n", i * kSampleEvery, gSamples[i],
                    static_cast<long long>(gSamples[i]) - static_cast<long long>(gSamples[i - 1]));
    long long growth = static_cast<long long>(gSamples.back()) - static_cast<long long>(gSamples.front());
    std::printf("heap growth per 100k records scrolled: %.1f bytes\n",
                static_cast<double>(growth) / static_cast<double>(gSamples.size() - 1));
    // The first stretch also fills one-time caches (text rendering of the digits shown).
    if (gSamples.size() > 2) {
        long long settled = static_cast<long long>(gSamples.back()) - static_cast<long long>(gSamples[1]);
        std::printf("after the first 100k: %.1f bytes per 100k records\n",
                    static_cast<double>(settled) / static_cast<double>(gSamples.size() - 2));
    }
    return 0;
}
