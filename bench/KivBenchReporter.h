// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#ifndef KIVBENCHREPORTER_H
#define KIVBENCHREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console report, followed by a table that sets every "ours" figure beside
// the baselines of the same case (names read B<n>_<case>_<side>) with the ratio.
class KivBenchReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;
    void Finalize() override;

private:
    struct Figure
    {
        double realTimeNs = 0;
        std::map<std::string, double> counters;
    };

    void record(const std::string &name, const Run &run);
    void printScaling(std::ostream &out) const;

    // Registration order, so the table reads like the report above it.
    std::vector<std::string> order;
    std::map<std::string, Figure> figures;
};

#endif // KIVBENCHREPORTER_H
