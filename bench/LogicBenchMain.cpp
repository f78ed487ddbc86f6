// The main of the benchmark programs without Qt: they measure the designer's model as the
// designer runs it, so they start again with the allocator the designer asks for (a heap of huge
// pages where the kernel gives them only on request).
#include "platform/HeapPages.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    korvalin::platform::RestartWithHugePageHeapIfUseful(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
