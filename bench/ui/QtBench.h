#pragma once
// For the benchmarks of a program with Qt's widgets: its main (QtBenchMain.cpp) makes the one
// application object before the first benchmark and ends it after the last.
#include <functional>

namespace korvalin::bench {

/// Runs `end` after the last benchmark, while Qt's application object still stands (the last
/// given runs first).
void BeforeQtEnds(std::function<void()> end);

/// The program's one `T`, made at its first use and ended after the last benchmark, before Qt
/// is: a window that the benchmarks of one file share must not outlive Qt.
template <class T>
T& SharedUntilQtEnds()
{
    static T* const made = [] {
        auto* t = new T;
        BeforeQtEnds([t] { delete t; });
        return t;
    }();
    return *made;
}

}  // namespace korvalin::bench
