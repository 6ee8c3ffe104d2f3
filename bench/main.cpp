// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include <QApplication>

#include <benchmark/benchmark.h>

#include "KivBenchInputs.h"
#include "KivBenchReporter.h"

void registerThumbnailBenchmarks();
void registerHistoryBenchmarks();
void registerCopyBenchmarks();
void registerPasteBenchmarks();
void registerChatBenchmarks();
void registerStateBenchmarks();
void registerMessageHistoryBenchmarks();

int main(int argc, char **argv)
{
    // Widgets need an application before any benchmark runs; the offscreen
    // platform keeps the figures free of a display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    registerThumbnailBenchmarks();
    registerHistoryBenchmarks();
    registerCopyBenchmarks();
    registerPasteBenchmarks();
    registerChatBenchmarks();
    registerStateBenchmarks();
    registerMessageHistoryBenchmarks();

    KivBenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Widgets kept between benchmarks go before the application does.
    KivBench::releaseAll();
    benchmark::Shutdown();
    return 0;
}
