// The main of the benchmarks that need widgets: an application object on the
// offscreen platform unless another is asked for.
#include <benchmark/benchmark.h>

#include <QApplication>

int main(int Argc, char **Argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
