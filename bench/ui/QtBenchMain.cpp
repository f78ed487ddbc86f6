// The main of the benchmark programs with Qt's widgets: one application object for all their
// benchmarks, made before the first and ended after the last, while the program's static
// objects (Qt's own thread data among them) still stand.
#include "bench/ui/QtBench.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace korvalin::bench {
namespace {

std::vector<std::function<void()>>& Ends()
{
    static std::vector<std::function<void()>> ends;
    return ends;
}

}  // namespace

void BeforeQtEnds(std::function<void()> end) { Ends().push_back(std::move(end)); }

}  // namespace korvalin::bench

int main(int argc, char** argv)
{
    // The benchmarks draw offscreen unless told otherwise: they need no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        QApplication app(argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        auto& ends = korvalin::bench::Ends();
        while (!ends.empty()) {
            auto end = std::move(ends.back());
            ends.pop_back();
            end();
        }
    }
    benchmark::Shutdown();
    return 0;
}
