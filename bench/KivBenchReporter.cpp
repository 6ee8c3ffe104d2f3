// SPDX-FileCopyrightText: 2026 The kivrichtextedit developers
// SPDX-License-Identifier: MIT

#include "KivBenchReporter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <regex>

namespace {

// Collects one figure per benchmark while the normal console report is printed, then adds two
// tables at the end. ReportRuns() filters the runs and stores them through record(); Finalize()
// pairs them by the parts of their names and calls printScaling() for the cases measured at
// several lengths. The names are the only link between a case and its baselines, so they must keep
// their pattern.
struct Name
{
    std::string group; // B<n>_<case>
    std::string side;
};

// Splits at the last underscore, so the case may contain others: "B10_scrollpaint_1k_ours" gives
// "B10_scrollpaint_1k" and "ours". On false, the output is untouched.
bool splitName(const std::string &name, Name *out)
{
    const std::size_t last = name.rfind('_');
    if (last == std::string::npos || name.compare(0, 1, "B") != 0)
        return false;
    out->group = name.substr(0, last);
    out->side = name.substr(last + 1);
    return true;
}

// Takes nanoseconds and picks the largest unit that gives at least 1: 1500 becomes "1.500 us", 999
// stays "999.0 ns".
std::string formatTime(double ns)
{
    char text[32];
    if (ns >= 1e9)
        std::snprintf(text, sizeof text, "%.3f s", ns / 1e9);
    else if (ns >= 1e6)
        std::snprintf(text, sizeof text, "%.3f ms", ns / 1e6);
    else if (ns >= 1e3)
        std::snprintf(text, sizeof text, "%.3f us", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f ns", ns);
    return text;
}

} // namespace

void KivBenchReporter::ReportRuns(const std::vector<Run> &reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        // With repetitions the median stands for the case; a single run stands for itself.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        // The bare function name lacks suffixes such as "/real_time", which would otherwise end up
        // in the side that splitName() returns.
        if (median || single)
            record(run.run_name.function_name, run);
    }
}

void KivBenchReporter::record(const std::string &name, const Run &run)
{
    Figure figure;
    // The adjusted time is in the run's own unit; dividing by the units per second gives seconds
    // first. 2.5 ms / 1000 * 1e9 is 2500000 ns.
    figure.realTimeNs = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    for (const auto &counter : run.counters)
        figure.counters[counter.first] = counter.second.value;
    // A name enters the order once, while a later run of the same name replaces its figure.
    if (figures.find(name) == figures.end())
        order.push_back(name);
    figures[name] = figure;
}

void KivBenchReporter::Finalize()
{
    std::ostream &out = GetOutputStream();
    out << "\nOurs beside the baselines of the same run (medians; ratio = ours / baseline)\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-28s %14s  %-7s %14s  %8s  %s\n", "case", "ours", "side", "baseline",
                  "ratio", "speed-up");
    out << line;
    for (const std::string &name : order) {
        Name ours;
        if (!splitName(name, &ours) || ours.side != "ours")
            continue;
        const Figure &mine = figures.at(name);
        // Each baseline of the case gets its own row. Ours at 2 ms against 8 ms prints ratio 0.250
        // and speed-up 4.00x.
        for (const std::string &other : order) {
            Name base;
            if (!splitName(other, &base) || base.group != ours.group || base.side == "ours")
                continue;
            const Figure &theirs = figures.at(other);
            const double ratio = mine.realTimeNs / theirs.realTimeNs;
            std::snprintf(line, sizeof line, "%-28s %14s  %-7s %14s  %8.3f  %.2fx\n", ours.group.c_str(),
                          formatTime(mine.realTimeNs).c_str(), base.side.c_str(),
                          formatTime(theirs.realTimeNs).c_str(), ratio, 1.0 / ratio);
            out << line;
            for (const auto &counter : mine.counters) {
                // A counter is compared only if the baseline has it too and it is not zero, as it
                // is the divisor.
                const auto it = theirs.counters.find(counter.first);
                if (it == theirs.counters.end() || it->second == 0)
                    continue;
                std::snprintf(line, sizeof line, "%-28s %14.2f  %-7s %14.2f  %8.3f  (%s)\n", "",
                              counter.second, base.side.c_str(), it->second, counter.second / it->second,
                              counter.first.c_str());
                out << line;
            }
        }
    }
    printScaling(out);
    ConsoleReporter::Finalize();
}

// Cases measured at several history lengths (a "<n>k" token in the name): the
// cost at the longest history against the cost at the shortest, per side.
void KivBenchReporter::printScaling(std::ostream &out) const
{
    // The lazy prefix leaves the whole number to the second group: "B10_scrollpaint_50k_ours"
    // yields 50, where a greedy prefix would swallow the 5 and yield 0.
    static const std::regex sized("^(B[0-9]+_.*?)([0-9]+)k(_.*)$");
    std::map<std::string, std::vector<std::pair<int, double>>> series;
    std::vector<std::string> seriesOrder;
    for (const std::string &name : order) {
        std::smatch match;
        if (!std::regex_match(name, match, sized))
            continue;
        // The side stays in the key, so ours and stock form separate series.
        const std::string key = match[1].str() + "<n>k" + match[3].str();
        if (series.find(key) == series.end())
            seriesOrder.push_back(key);
        series[key].emplace_back(std::stoi(match[2].str()), figures.at(name).realTimeNs);
    }
    if (seriesOrder.empty())
        return;
    out << "\nGrowth with the history (cost at the longest history / cost at the shortest)\n";
    char line[256];
    for (const std::string &key : seriesOrder) {
        auto points = series.at(key);
        if (points.size() < 2)
            continue;
        // Pairs sort by length first, which puts the shortest history in front and the longest at
        // the back, whatever order the cases ran in.
        std::sort(points.begin(), points.end());
        std::snprintf(line, sizeof line, "%-30s %3dk / %3dk  %8.3f\n", key.c_str(), points.back().first,
                      points.front().first, points.back().second / points.front().second);
        out << line;
    }
}
