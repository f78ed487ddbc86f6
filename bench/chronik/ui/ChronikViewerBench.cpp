// The viewer as the designer and the operator meet it. Run under a session bus of its own:
//   dbus-run-session -- build/rel/bin/bench_chronik_viewer
// Aims: 2,000 AddEvent calls a second or more through the bus; 100,000 events listed in
// under one second; a sort by a column or a change of filter box over them in under 100 ms.
#include "chronik/CChronikDoc.h"
#include "chronik/ChronikAutomation.h"
#include "chronik/ChronikClock.h"
#include "chronik/CChronikView.h"
#include "chronik/ChronikSchema.h"
#include "chronik/ChronikSettings.h"
#include "chronik/ui/ChronikDBus.h"
#include "chronik/ui/ChronikMainWindow.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

using namespace korvalin;

namespace {

/// The events the list benchmarks show.
const int kEvents = bench::SmokeSize(100'000, 100);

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

struct Scratch {
    std::filesystem::path folder;
    std::string path;
    Scratch(const char* name, int events)
    {
        folder = std::filesystem::temp_directory_path() / ("kv_chronik_viewer_" + std::to_string(::getpid()) + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "Chronik.sqlite").string();
        ChronikSchema::CreateDatabase(path);
        std::ostringstream sql;
        sql.precision(12);
        sql << kReferenceRows << "BEGIN;";
        for (int i = 0; i < events; ++i)
            sql << R"(INSERT INTO "Events" ("SubtypeId", "KDFId", "Device", "TimeDate", "Details", "Read") VALUES ()"
                << (i % 2 ? 10 : 20) << ", 7, 'Device " << i % 12 << "', " << 45000.0 + i / 86400.0 << ", 'Level "
                << i << "', 1);";
        sql << "COMMIT;";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
};

/// 10,000 stored events from a client thread through the bus to the viewer's object, beside
/// 10,000 calls that do nothing over the same bus, so that the figure reads against the bus.
void BM_AddEventThroughTheBus(benchmark::State& state)
{
    const int kCalls = bench::SmokeSize(10'000, 20);
    Scratch scratch("bus", 0);
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    CChronikDoc doc(settings, clock, scratch.path);
    doc.OnNewDocument();
    ChronikAutomation object(doc, {});
    ui::ChronikDBusService service(object, QDBusConnection::sessionBus());
    QString error;
    if (!service.Start(&error)) {
        state.SkipWithError(("no session bus: " + error.toStdString()).c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done{false};
    std::string failure;
    double emptySeconds = 0, eventSeconds = 0;
    for (auto _ : state) {
        done = false;
        std::thread client([&] {
            try {
                auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench"));
                {
                    ui::ChronikDBusClient c(bus);
                    c.AddKDF("show.kdf", 7);
                    const auto t0 = Clock::now();
                    for (int i = 0; i < kCalls; ++i)
                        c.SetVisible(false);
                    const auto t1 = Clock::now();
                    for (int i = 0; i < kCalls; ++i)
                        c.AddEvent(10, 45000.0 + i / 86400.0, i % 1000, "Device", "Level " + std::to_string(i), 7);
                    const auto t2 = Clock::now();
                    emptySeconds += std::chrono::duration<double>(t1 - t0).count();
                    eventSeconds += std::chrono::duration<double>(t2 - t1).count();
                }
                QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
            } catch (const std::exception& e) {
                failure = e.what();
            }
            done = true;
        });
        // The viewer waits in its event loop, as the program does, until the client is done.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
        });
        poll.start(50);
        loop.exec();
        client.join();
    }
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["events/s"] = kCalls * runs / eventSeconds;
    state.counters["empty calls/s"] = kCalls * runs / emptySeconds;
    // An event costs this many empty calls: what storing adds to the bus.
    state.counters["event/empty"] = eventSeconds / emptySeconds;
}
BENCHMARK(BM_AddEventThroughTheBus)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ShowHundredThousandEvents(benchmark::State& state)
{
    Scratch scratch("fill", kEvents);
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    CChronikDoc doc(settings, clock, scratch.path);
    doc.OnNewDocument();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CChronikView>(doc, clock);
        auto window = std::make_unique<ui::ChronikMainWindow>(doc, *list, settings, false);
        state.ResumeTiming();
        // The first showing: the query, the filter boxes and the list's rows in the window.
        window->InitialUpdate();
        state.PauseTiming();
        if (list->Rows().size() != static_cast<std::size_t>(kEvents))
            state.SkipWithError("not every event listed");
        window.reset();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = kEvents;
}
BENCHMARK(BM_ShowHundredThousandEvents)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Filling afresh from the database, as Update and a change of mode do: requery and rows,
// without the boxes. (A sort or a filter change sorts or filters the records already read.)
void BM_FillListOfHundredThousand(benchmark::State& state)
{
    Scratch scratch("fillonly", kEvents);
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    CChronikDoc doc(settings, clock, scratch.path);
    doc.OnNewDocument();
    CChronikView list(doc, clock);
    list.OnInitialUpdate();
    for (auto _ : state)
        list.FillList();
    state.counters["rows"] = static_cast<double>(list.Rows().size());
}
BENCHMARK(BM_FillListOfHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// The viewer's window showing 100,000 events, for the operator's commands on them.
struct ShownHundredThousand {
    Scratch scratch{"shown", kEvents};
    MemoryChronikSettings settings;
    SystemChronikClock clock;
    CChronikDoc doc{settings, clock, scratch.path};
    CChronikView list{doc, clock};
    std::unique_ptr<ui::ChronikMainWindow> window;
    ShownHundredThousand()
    {
        doc.OnNewDocument();
        window = std::make_unique<ui::ChronikMainWindow>(doc, list, settings, false);
        window->InitialUpdate();
    }
};

// A click on a column's heading, the window's list following: each column in turn, twice
// over so that each direction is timed.
void BM_SortHundredThousandByColumn(benchmark::State& state)
{
    ShownHundredThousand shown;
    const int columns[] = {CChronikView::kDevice, CChronikView::kInfo, CChronikView::kType, CChronikView::kEvent,
                           CChronikView::kTime};
    std::size_t click = 0;
    for (auto _ : state)
        shown.list.OnColumnClick(columns[click++ % std::size(columns)]);
    state.counters["rows"] = static_cast<double>(shown.list.Rows().size());
}
BENCHMARK(BM_SortHundredThousandByColumn)->Unit(benchmark::kMillisecond)->Iterations(10);

// A choice in the device box, then back to all devices.
void BM_FilterHundredThousandByDevice(benchmark::State& state)
{
    ShownHundredThousand shown;
    int entry = 0;
    for (auto _ : state) {
        entry = entry == 0 ? 1 : 0;
        shown.list.SelectFilter(CChronikView::kDeviceBox, entry);
    }
    state.counters["rows"] = static_cast<double>(shown.list.Rows().size());
}
BENCHMARK(BM_FilterHundredThousandByDevice)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
