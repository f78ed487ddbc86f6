// Storing designer events in the event database and reading them back through the list's query.
// Aim: 100,000 events stored in under 2 s, and a filtered read whose plan uses an index.
#include "chronik/CChronikDoc.h"
#include "chronik/CChronikViewRS.h"
#include "chronik/ChronikClock.h"
#include "chronik/ChronikSchema.h"
#include "chronik/ChronikSettings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace korvalin;

namespace {

const int kEvents = bench::SmokeSize(100'000, 1'000);
constexpr int kBatch = 1'000;  // events stored in one transaction

constexpr const char* kReferenceRows = R"sql(
INSERT INTO "Classes" VALUES (1, 'Audio'), (2, 'Network');
INSERT INTO "Types" VALUES (1, 'Fault', 1, 0), (2, 'Info', 2, 1);
INSERT INTO "Subtypes" VALUES
  (10, 1, 1, 'Clip', 'Input clipped', 5, 1, 0, 0, 'ch %d', '', 1),
  (11, 2, 1, 'Mute', 'Output muted', 3, 1, 1, 0, '', '', 0),
  (20, 2, 2, 'Link', 'Link up', 1, 0, 0, 1, '', '', 0);
INSERT INTO "StringGroups" VALUES (3, 'off|on|auto');
INSERT INTO "KDFs" VALUES (0, 'All design file'), (7, 'show.kdf');
)sql";

/// A fresh database in a folder of its own, removed afterwards.
struct Scratch {
    std::filesystem::path folder;
    std::string path;
    explicit Scratch(const char* name)
    {
        folder = std::filesystem::temp_directory_path() / ("kv_chronik_bench_" + std::to_string(::getpid()) + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "Chronik.sqlite").string();
        ChronikSchema::CreateDatabase(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, kReferenceRows, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
};

/// Stores the events through the document as the designer's calls would, a batch per transaction.
void StoreEvents(CChronikDoc& doc)
{
    static const int subtypes[] = {10, 11, 20};
    for (int i = 0; i < kEvents; i += kBatch) {
        doc.GetDatabase().BeginTrans();
        for (int k = i; k < i + kBatch; ++k)
            doc.AddEvent(subtypes[k % 3], 45000.0 + k / 8 / 86400.0, k % 1000, "Device " + std::to_string(k % 12),
                         "Level " + std::to_string(k), 7);
        doc.GetDatabase().CommitTrans();
    }
}

/// Times `store` on a fresh database per run; making and removing the database is not timed.
template <class Store>
void StoreIntoFreshDatabases(benchmark::State& state, const char* name, int events, Store store)
{
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        auto scratch = std::make_unique<Scratch>(name);
        auto doc = std::make_unique<CChronikDoc>(settings, clock, scratch->path);
        doc->OnNewDocument();
        state.ResumeTiming();
        store(*doc);
        state.PauseTiming();
        doc.reset();
        scratch.reset();
        state.ResumeTiming();
    }
    state.counters["events/s"] = benchmark::Counter(events, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StoreEvents(benchmark::State& state)
{
    StoreIntoFreshDatabases(state, "store", kEvents, StoreEvents);
}
BENCHMARK(BM_StoreEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The viewer's own path: every event stored and made lasting on its own, before its caller
// hears back (what a designer's AddEvent call waits for).
void BM_StoreEventsOneByOne(benchmark::State& state)
{
    static const int kSingles = bench::SmokeSize(5'000, 20);
    StoreIntoFreshDatabases(state, "single", kSingles, [](CChronikDoc& doc) {
        for (int k = 0; k < kSingles; ++k)
            doc.AddEvent(10, 45000.0 + k / 86400.0, k % 1000, "Device", "Level " + std::to_string(k), 7);
    });
}
BENCHMARK(BM_StoreEventsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ReadListFiltered(benchmark::State& state)
{
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    Scratch scratch("read");
    CChronikDoc doc(settings, clock, scratch.path);
    doc.OnNewDocument();
    StoreEvents(doc);
    // Every tenth event deleted, so that the undeleted filter has something to leave out.
    doc.GetDatabase().BeginTrans();
    for (int id = 1; id <= kEvents; id += 10)
        doc.MarkEventDeleted(id);
    doc.GetDatabase().CommitTrans();

    CChronikViewRS view(doc.GetDatabase());
    view.SetUndeletedOnly(true);
    view.Open();
    std::printf("Query: %s\nQuery plan:\n", view.QueryText().c_str());
    for (const auto& line : view.QueryPlan())
        std::printf("  %s\n", line.c_str());
    std::fflush(stdout);

    std::int64_t rows = 0;
    for (auto _ : state) {
        view.Requery();
        // The list walks the query from the last record to the first.
        for (view.MoveLast(); !view.IsBOF(); view.MovePrev()) {
            benchmark::DoNotOptimize(view.m_Details.size());
            ++rows;
        }
    }
    state.counters["events/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["rows"] = static_cast<double>(view.GetRecordCount());
}
BENCHMARK(BM_ReadListFiltered)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
