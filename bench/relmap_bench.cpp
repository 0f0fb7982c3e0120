// The mapping layer against the floor: the same statements sent by hand
// through Connector/C. A get by key and a page of 50 whole rows loaded into
// table objects, on t_client_group, against the private server that
// scripts/bench.sh starts (settings from KELVO_DB_* in the environment).
//
// Each pair is BM_Layer<Name> and BM_Hand<Name>. After the usual table the
// program prints one line per pair: the layer's wall and CPU time per
// iteration, the hand-written loop's, and their ratios, from the median of
// the repetitions (--benchmark_repetitions; a single run without them);
// then what an iteration of each allocates (operator new, counted by this
// program, in every library it loads: the calls and their bytes), also per
// row it loads. The client library's own malloc calls are not counted: the
// layer and the hand-written loop make the same ones.
//
// The library reports a benchmark's runs only once all its repetitions are
// done, which, interleaved, is near the end; so that minutes do not pass
// without a line, each run says on the standard error, as it ends, which
// benchmark it was, its iterations and how long it took (the first runs of
// each benchmark are the library's short ones that find the iteration count).
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/table_loading.h"
#include "bench_db.h"
#include "relmap/database.h"
#include "relmap/exception.h"
#include "relmap/sql.h"
#include "schema/client_tables.h"

extern const char* const kBenchDatabase = "kelvo_bench";

// ------------------------------------------------------------- allocations
//
// Every operator new of the process comes here (the program's definitions
// replace the library's for every shared object): each call and its bytes
// are counted on the calling thread.

namespace {

thread_local uint64_t allocationCalls = 0;
thread_local uint64_t allocatedBytes = 0;

void* counted(std::size_t size) {
    ++allocationCalls;
    allocatedBytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t size, std::align_val_t alignment) {
    ++allocationCalls;
    allocatedBytes += size;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // aligned_alloc takes a non-zero multiple of the alignment.
    if (void* p = std::aligned_alloc(a, std::max(a, (size + a - 1) / a * a))) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return countedAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return countedAligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

// The allocations of a benchmark's timed loop: made before the loop,
// finished after it; the counters show them per iteration and per row
// loaded (`rows` an iteration).
class Allocations {
public:
    explicit Allocations(benchmark::State& state, int rows)
        : state_(state), rows_(rows), calls_(allocationCalls), bytes_(allocatedBytes) {}
    ~Allocations() {
        const double calls = static_cast<double>(allocationCalls - calls_);
        const double bytes = static_cast<double>(allocatedBytes - bytes_);
        state_.counters["allocs"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
        state_.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
        state_.counters["allocs/row"] = benchmark::Counter(calls / rows_, benchmark::Counter::kAvgIterations);
    }
    Allocations(const Allocations&) = delete;
    Allocations& operator=(const Allocations&) = delete;

private:
    benchmark::State& state_;
    int rows_;
    uint64_t calls_;
    uint64_t bytes_;
};

// One line on the standard error as a run of a benchmark ends: its name,
// its iterations and its wall time, the timed loop's and what surrounds it.
class RunLine {
public:
    RunLine(const char* name, const benchmark::State& state)
        : name_(name), state_(state), begin_(std::chrono::steady_clock::now()) {}
    ~RunLine() {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin_;
        std::fprintf(stderr, "run of %-17s %9lld iterations %6.1f s\n", name_,
                     static_cast<long long>(state_.iterations()), took.count());
    }
    RunLine(const RunLine&) = delete;
    RunLine& operator=(const RunLine&) = delete;

private:
    const char* name_;
    const benchmark::State& state_;
    std::chrono::steady_clock::time_point begin_;
};

using cpp::lang::String;

constexpr int kRows = 1000;
constexpr int kPage = 50;

using bench::raw;
using bench::rawQuery;

// The schema with kRows client groups of account 1, made once per run.
tqorm::tqDatabase* layer() {
    static tqorm::tqDatabase* db = [] {
        tqorm::tqDatabase* d = bench::layer();
        d->execute(String(u"DELETE FROM t_client_group"), nullptr);
        for (int i = 0; i < kRows; ++i) {
            tqorm::tqTClientGroup g(d);
            g.f_account_id.setValue(int64_t{1});
            g.f_group.setValue(String::fromUtf8("group " + std::to_string(i)));
            g.f_description.setValue(String::fromUtf8("a group of the benchmark, number " + std::to_string(i)));
            g.insert();
        }
        return d;
    }();
    return db;
}

std::vector<int64_t> keys() {
    static std::vector<int64_t> ids = [] {
        std::vector<tqorm::tqRecord> rows;
        layer()->execute(String(u"SELECT f_client_group_id FROM t_client_group ORDER BY f_client_group_id"), &rows);
        std::vector<int64_t> out;
        for (const auto& r : rows) out.push_back(r.toInt64(0));
        return out;
    }();
    return ids;
}


const char* const kColumns =
    "`t_client_group`.`f_client_group_id`, `t_client_group`.`f_account_id`, `t_client_group`.`f_group`, "
    "`t_client_group`.`f_default`, `t_client_group`.`f_description`";

void BM_LayerGetByKey(benchmark::State& state) {
    const RunLine line(__func__, state);
    const auto ids = keys();
    std::size_t i = 0;
    const Allocations allocations(state, 1);
    for (auto _ : state) {
        tqorm::tqTClientGroup g(layer());
        g.f_client_group_id.setValue(ids[i++ % ids.size()]);
        g.get();
        benchmark::DoNotOptimize(g.f_group.getValue().text);
    }
}

void BM_HandGetByKey(benchmark::State& state) {
    const RunLine line(__func__, state);
    const auto ids = keys();
    std::size_t i = 0;
    const Allocations allocations(state, 1);
    for (auto _ : state) {
        const std::string sql = std::string("SELECT ") + kColumns +
                                " FROM `t_client_group` WHERE `t_client_group`.`f_client_group_id` = " +
                                std::to_string(ids[i++ % ids.size()]) + " LIMIT 1";
        benchmark::DoNotOptimize(rawQuery(sql));
    }
}

void BM_LayerPage50(benchmark::State& state) {
    const RunLine line(__func__, state);
    int64_t offset = 0;
    const Allocations allocations(state, kPage);
    for (auto _ : state) {
        tqorm::tqTClientGroup source;
        tqorm::tqSelect select;
        select.addSource(source);
        select.addFields(&source.fields);
        select.condition = tqorm::tqRawExpr(source.f_account_id == u"1");
        select.orderBy.push_back({true, &source.f_group});
        select.limit = kPage;
        select.offset = offset;
        const tqLoadedTables<tqorm::tqTClientGroup> groups = tqLoadTables<tqorm::tqTClientGroup>(layer(), select);
        benchmark::DoNotOptimize(groups.size());
        offset = (offset + kPage) % (kRows - kPage);
    }
}

void BM_HandPage50(benchmark::State& state) {
    const RunLine line(__func__, state);
    int64_t offset = 0;
    const Allocations allocations(state, kPage);
    for (auto _ : state) {
        const std::string sql = std::string("SELECT ") + kColumns +
                                " FROM `t_client_group` WHERE `t_client_group`.`f_account_id` = 1"
                                " ORDER BY `t_client_group`.`f_group` ASC LIMIT 50 OFFSET " +
                                std::to_string(offset);
        benchmark::DoNotOptimize(rawQuery(sql));
        offset = (offset + kPage) % (kRows - kPage);
    }
}

BENCHMARK(BM_LayerGetByKey);
BENCHMARK(BM_HandGetByKey);
BENCHMARK(BM_LayerPage50);
BENCHMARK(BM_HandPage50);

// The console table as usual, then the pairs side by side.
class PairReporter : public benchmark::ConsoleReporter {
public:
    explicit PairReporter(OutputOptions options) : ConsoleReporter(options) {}

    // The library's lines about the machine, as usual. The benchmark library
    // as the system's package builds it adds a warning that it was built for
    // debugging; it is said of that library, not of this program.
    bool ReportContext(const Context& context) override {
        std::ostream& err = GetErrorStream();
        std::ostringstream lines;
        SetErrorStream(&lines);
        const bool ok = ConsoleReporter::ReportContext(context);
        SetErrorStream(&err);
        err << lines.str();
        if (lines.str().find("Library was built as DEBUG") != std::string::npos) {
            err << "(The warning above is about the benchmark library installed on the system, as its package "
                   "was built, not about this program's build.)\n";
        }
        return ok;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double scale = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);  // to microseconds
            Times& t = times_[run.run_name.function_name];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    t.medianWall = run.GetAdjustedRealTime() * scale;
                    t.medianCpu = run.GetAdjustedCPUTime() * scale;
                    t.hasMedian = true;
                }
            } else {
                t.wall.push_back(run.GetAdjustedRealTime() * scale);
                t.cpu.push_back(run.GetAdjustedCPUTime() * scale);
                const auto calls = run.counters.find("allocs");
                const auto bytes = run.counters.find("bytes");
                if (calls != run.counters.end() && bytes != run.counters.end()) {
                    t.allocs.push_back(calls->second.value);
                    t.bytes.push_back(bytes->second.value);
                }
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        std::string times;
        std::string allocations;
        for (auto& [name, layer] : times_) {
            const std::string prefix = "BM_Layer";
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string pair = name.substr(prefix.size());
            auto found = times_.find("BM_Hand" + pair);
            if (found == times_.end() || !layer.ready() || !found->second.ready()) continue;
            const Times& hand = found->second;
            char line[256];
            std::snprintf(line, sizeof line,
                          "%-10s layer %9.1f us wall %8.1f us CPU | hand %9.1f us wall %8.1f us CPU | "
                          "ratio %.2f wall %.2f CPU\n",
                          pair.c_str(), layer.wallUs(), layer.cpuUs(), hand.wallUs(), hand.cpuUs(),
                          layer.wallUs() / hand.wallUs(), layer.cpuUs() / hand.cpuUs());
            times += line;
            if (layer.allocs.empty() || hand.allocs.empty()) continue;
            const double rows = rowsOf(pair);
            std::snprintf(line, sizeof line,
                          "%-10s layer %7.1f calls %8.0f bytes (%5.2f a row) | hand %7.1f calls %8.0f bytes "
                          "(%5.2f a row)\n",
                          pair.c_str(), median(layer.allocs), median(layer.bytes), median(layer.allocs) / rows,
                          median(hand.allocs), median(hand.bytes), median(hand.allocs) / rows);
            allocations += line;
        }
        if (!times.empty()) {
            out << "\nlayer against hand-written Connector/C (median of the runs, per iteration):\n" << times;
        }
        if (!allocations.empty()) {
            out << "\noperator new per iteration (median of the runs; per row loaded):\n" << allocations;
        }
        out.flush();
    }

private:
    struct Times {
        std::vector<double> wall;
        std::vector<double> cpu;
        std::vector<double> allocs;  // per iteration, one entry a run
        std::vector<double> bytes;
        bool hasMedian = false;
        double medianWall = 0;
        double medianCpu = 0;
        bool ready() const { return hasMedian || !wall.empty(); }
        double wallUs() const { return hasMedian ? medianWall : median(wall); }
        double cpuUs() const { return hasMedian ? medianCpu : median(cpu); }
    };

    // The rows a pair's iteration loads.
    static double rowsOf(const std::string& pair) { return pair.find("Page") == 0 ? kPage : 1; }

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        // The table's rows and both connections exist before the first
        // measurement, so no benchmark pays for them.
        keys();
        raw();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "relmap_bench: %s\n", e.what());
        return 1;
    }
    PairReporter reporter(isatty(STDOUT_FILENO) ? PairReporter::OO_ColorTabular : PairReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
