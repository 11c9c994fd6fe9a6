#pragma once
// A console reporter that also keeps each run's time, so main() can print every figure against
// its anchor from the same process run. Header-only on purpose: using it links nothing else (in
// particular not the counting operator new of bench_support).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace VelmoraBench {

class RunTimes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Iteration) {
                m_samples[run.benchmark_name()].push_back(run.GetAdjustedRealTime());
                m_cpuSamples[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
    }
    // Adjusted real time per iteration of "BM_Name" or "BM_Name/arg", in the benchmark's unit;
    // 0 when it did not run or failed.
    double operator[](const std::string& name) const { return Find(m_times, name); }

    // The same for the calling thread's CPU time (stable on a busy machine; leaves out waits).
    double Cpu(const std::string& name) const { return Find(m_cpu, name); }
    // Every repetition's time of that name, sorted; empty when it did not run.
    std::vector<double> Samples(const std::string& name) const { return Sorted(m_samples, name); }
    // The same for CPU time.
    std::vector<double> CpuSamples(const std::string& name) const { return Sorted(m_cpuSamples, name); }
    static double Median(const std::vector<double>& sorted) {
        if (sorted.empty()) return 0.0;
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

private:
    static std::vector<double> Sorted(const std::map<std::string, std::vector<double>>& samples, const std::string& name) {
        const auto it = samples.find(name);
        if (it == samples.end()) return {};
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // The exact name first, then the first "name/..." (a benchmark's options follow its name).
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        if (const auto it = times.find(name); it != times.end()) return it->second;
        const auto it = times.lower_bound(name + "/");
        return it != times.end() && it->first.rfind(name + "/", 0) == 0 ? it->second : 0.0;
    }

    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu;
    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, std::vector<double>> m_cpuSamples;
};

}  // namespace VelmoraBench
