#pragma once
// What the benchmarks share: a count of heap allocations (a replaced operator new, linked into
// any benchmark that uses the count) and a console reporter that keeps each run's time so
// main() can print ratios against the anchor.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace VelmoraBench {

// Allocations through operator new since the process started, all threads.
long AllocationCount();

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Adjusted real time by benchmark name ("BM_Ours/20"), in the run's unit; 0 if absent.
    double Time(const std::string& name) const;

private:
    std::map<std::string, double> m_times;
};

}  // namespace VelmoraBench
