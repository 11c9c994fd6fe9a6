// A generated 20 MB configuration (10,000 records of 30 members with arrays and sub-tables):
// loading it through the configuration manager and reading every member of every record through
// the typed accessors, against a plain simdjson parse of the same text that touches every value.
// Loading again after Init reuses the memory of the dropped tree, as the plain parser reuses its
// own; the first load of a configuration is measured too. Also counts the allocations of a
// second pass over every record (expected: none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <simdjson.h>

#include "bench/support/run_times.h"
#include "framework/config/configure_manager.h"
#include "tests/framework/config/allocation_counter.h"

namespace {

using namespace GameFramework::ConfigureSystem;

constexpr int kRecords = 10000;
// These 25 plain members, with three arrays and two sub-tables, make the 30 of a record. The name
// lists further down must keep the same lengths.
constexpr int kInts = 12, kFloats = 6, kBools = 3, kStrings = 4;

// Repeatable filler text. Each letter is 13 places after the one before, so two letters alternate:
// seed 1 gives "huhu...".
std::string Text(int seed, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>('a' + (seed * 7 + i * 13) % 26);
    return s;
}

// Writes the member descriptions under "_meta", then the records under "_data". Doubled braces in
// the format strings come out as single ones. The descriptions must match the members written
// below in name and kind, because ReadAll picks its accessors and casts by them.
std::string Generate() {
    std::string j;
    auto out = std::back_inserter(j);
    fmt::format_to(out, R"({{"_meta":{{"KeyType":0,"MemberMeta":{{"MemberMetas":[)");
    // i0, i4 and i8 get type 4 and the others type 0; ReadAll reads both through GetIntMember.
    for (int i = 0; i < kInts; ++i) fmt::format_to(out, R"({{"Key":"i{}","MetaType":{}}},)", i, i % 4 ? 0 : 4);
    for (int i = 0; i < kFloats; ++i) fmt::format_to(out, R"({{"Key":"f{}","MetaType":1}},)", i);
    for (int i = 0; i < kBools; ++i) fmt::format_to(out, R"({{"Key":"b{}","MetaType":2}},)", i);
    for (int i = 0; i < kStrings; ++i) fmt::format_to(out, R"({{"Key":"s{}","MetaType":3}},)", i);
    fmt::format_to(out, R"({{"Key":"ints","MetaType":21,"MemberMetas":[{{"MetaType":0}}]}},)");
    fmt::format_to(out, R"({{"Key":"floats","MetaType":21,"MemberMetas":[{{"MetaType":1}}]}},)");
    fmt::format_to(out, R"({{"Key":"names","MetaType":21,"MemberMetas":[{{"MetaType":3}}]}},)");
    // Inserted as an argument, not used as a format string, so its braces are single.
    const char* sub =
        R"([{"Key":"x","MetaType":0},{"Key":"y","MetaType":0},{"Key":"w","MetaType":1},{"Key":"label","MetaType":3}])";
    fmt::format_to(out, R"({{"Key":"pos","MetaType":31,"MemberMetas":{}}},)", sub);
    fmt::format_to(out, R"({{"Key":"size","MetaType":31,"MemberMetas":{}}})", sub);
    fmt::format_to(out, R"(]}}}},"_data":{{)");
    // The keys run from 1 to kRecords, the same range ReadAll walks. The comma goes before each
    // record but the first.
    for (int r = 1; r <= kRecords; ++r) {
        fmt::format_to(out, R"({}"{}":{{)", r > 1 ? "," : "", r);
        // Record 2 gets 2 * 31 + 3 * 1000 = 3062 for i3. The trailing comma is valid here because
        // further members follow.
        for (int i = 0; i < kInts; ++i) fmt::format_to(out, R"("i{}":{},)", i, r * 31 + i * 1000);
        for (int i = 0; i < kFloats; ++i) fmt::format_to(out, R"("f{}":{:.4f},)", i, r * 0.25 + i + 0.125);
        for (int i = 0; i < kBools; ++i) fmt::format_to(out, R"("b{}":{},)", i, (r + i) % 2 ? "true" : "false");
        for (int i = 0; i < kStrings; ++i) fmt::format_to(out, R"("s{}":"{}",)", i, Text(r + i, 170));
        fmt::format_to(out, R"("ints":[)");
        for (int i = 0; i < 60; ++i) fmt::format_to(out, "{}{}", i ? "," : "", r + i * 17);
        fmt::format_to(out, R"(],"floats":[)");
        for (int i = 0; i < 24; ++i) fmt::format_to(out, "{}{:.2f}", i ? "," : "", r * 0.5 + i + 0.25);
        fmt::format_to(out, R"(],"names":[)");
        for (int i = 0; i < 6; ++i) fmt::format_to(out, R"({}"{}")", i ? "," : "", Text(r * i, 40));
        fmt::format_to(out, "],");
        // Only "pos" is followed by a comma, since "size" ends the record.
        for (const char* name : {"pos", "size"})
            fmt::format_to(out, R"("{}":{{"x":{},"y":{},"w":1.5,"label":"{}"}}{})", name, r, -r, Text(r, 60),
                           name[0] == 'p' ? "," : "");
        j += '}';
    }
    j += "}}";
    return j;
}

// Generated on the first call and kept. main asks for its size before running the benchmarks, so
// the generation is not timed.
const std::string& Json() {
    static const std::string json = Generate();
    return json;
}

// Answers a request for any configuration with the same text, whatever the names. The text is
// passed by reference to a string that lasts as long as the program, so no copy is made here.
void UseAssetSource() {
    // As the asset manager does: the loaded asset's bytes, lent for the parse.
    ConfigureManager::SetTextAssetSource(
        [](const std::string&, const std::string&, const ConfigureManager::TextConsumer& use) {
            use(Json());
            return true;
        });
}

// Built once, so that the loops in ReadAll make no string for these names on each read.
const std::string kIntNames[] = {"i0", "i1", "i2", "i3", "i4", "i5", "i6", "i7", "i8", "i9", "i10", "i11"};
const std::string kFloatNames[] = {"f0", "f1", "f2", "f3", "f4", "f5"};
const std::string kBoolNames[] = {"b0", "b1", "b2"};
const std::string kStringNames[] = {"s0", "s1", "s2", "s3"};

// x and y are r and -r and cancel out, so each sub-table adds 1.5 for w and 60 for the label:
// 61.5.
double ReadTable(ICfgTable& sub) {
    return sub.GetIntMember("x") + sub.GetIntMember("y") + sub.GetFloatMember("w") +
           static_cast<double>(sub.GetStringMember("label")->size());
}

// Relies on Generate having written each record and member, as the returned pointers are used
// without a check. Strings count by length, so their characters are not read. The sum gives the
// caller a result to keep, so the reads cannot be optimised away.
double ReadAll(ICfgDictionaryOf<int32_t>& items) {
    double sum = 0;
    for (int r = 1; r <= kRecords; ++r) {
        ICfgTable* t = items.GetTalbeMember(r);
        for (const auto& n : kIntNames) sum += t->GetIntMember(n);
        for (const auto& n : kFloatNames) sum += t->GetFloatMember(n);
        for (const auto& n : kBoolNames) sum += t->GetBoolMember(n);
        for (const auto& n : kStringNames) sum += static_cast<double>(t->GetStringMember(n)->size());
        // The element type of each cast must agree with the array's description in "_meta": whole
        // numbers for "ints", floats for "floats", strings for "names".
        for (int32_t v : *static_cast<ICfgArrayOf<int32_t>*>(t->GetArrayMember("ints"))) sum += v;
        for (float v : *static_cast<ICfgArrayOf<float>*>(t->GetArrayMember("floats"))) sum += v;
        for (CfgString v : *static_cast<ICfgArrayOf<CfgString>*>(t->GetArrayMember("names"))) sum += static_cast<double>(v->size());
        sum += ReadTable(*t->GetTableMember("pos")) + ReadTable(*t->GetTableMember("size"));
    }
    return sum;
}

void BM_ConfigureManagerLoadAndReadAll(benchmark::State& state) {
    UseAssetSource();
    auto& manager = ConfigureManager::Instance();
    for (auto _ : state) {
        // Drops the cached configuration, so that the next call loads it again; this is part of
        // the measured time. The returned dictionary is a temporary that lives until ReadAll has
        // finished.
        manager.Init();
        benchmark::DoNotOptimize(ReadAll(*manager.getConfigure<int32_t>("Bench")));
    }
    manager.Init();
}

// A configuration's first load: no tree of an earlier load to reuse. (The dictionary is still
// held while the cache drops it, as a script's reference would, so its tree is not kept.)
void BM_ConfigureManagerFirstLoadAndReadAll(benchmark::State& state) {
    UseAssetSource();
    auto& manager = ConfigureManager::Instance();
    manager.Init();
    for (auto _ : state) {
        auto items = manager.getConfigure<int32_t>("Bench");
        benchmark::DoNotOptimize(ReadAll(*items));
        // Dropping and releasing the old tree stays out of this figure, unlike in the benchmark
        // above, where Init is timed.
        state.PauseTiming();
        manager.Init();
        items.reset();
        state.ResumeTiming();
    }
}

// Visits the whole tree and adds up numbers, key lengths and string lengths, so that no value can
// be skipped: {"x":1,"w":1.5} gives 1 + 1 + 1 + 1.5 = 4.5. Null adds nothing.
double Touch(simdjson::dom::element e) {
    switch (e.type()) {
    case simdjson::dom::element_type::OBJECT: {
        double sum = 0;
        for (auto field : simdjson::dom::object(e)) sum += static_cast<double>(field.key.size()) + Touch(field.value);
        return sum;
    }
    case simdjson::dom::element_type::ARRAY: {
        double sum = 0;
        for (auto v : simdjson::dom::array(e)) sum += Touch(v);
        return sum;
    }
    case simdjson::dom::element_type::STRING: return static_cast<double>(std::string_view(e).size());
    case simdjson::dom::element_type::INT64: return static_cast<double>(int64_t(e));
    // simdjson reports this type only for whole numbers too large for int64_t.
    case simdjson::dom::element_type::UINT64: return static_cast<double>(uint64_t(e));
    case simdjson::dom::element_type::DOUBLE: return double(e);
    case simdjson::dom::element_type::BOOL: return bool(e) ? 1 : 0;
    default: return 0;
    }
}

void BM_PlainSimdjsonParseAndTouch(benchmark::State& state) {
    // simdjson reads a little past the end of the text, so it gets a padded copy, made once
    // outside the timing.
    simdjson::padded_string text(Json());
    simdjson::dom::parser parser;
    // One parser serves all iterations and reuses its buffers. An element points into the parser
    // and is valid only until the next parse; Touch is done with it by then.
    for (auto _ : state) benchmark::DoNotOptimize(Touch(parser.parse(text).value()));
    state.counters["MB"] = static_cast<double>(Json().size()) / 1e6;
}

void BM_SecondPassOverCachedRecords(benchmark::State& state) {
    UseAssetSource();
    auto& manager = ConfigureManager::Instance();
    manager.Init();
    auto items = manager.getConfigure<int32_t>("Bench");
    // The first pass, whose result is dropped, lets anything built on first access be built before
    // the counting starts.
    ReadAll(*items);
    // Counted around a single pass outside the timed loop, so the figure does not depend on the
    // iteration count. The library may call this function several times while it settles that
    // count, and the line below is then printed each time.
    const long before = AllocationCounter::count.load();
    double sum = ReadAll(*items);
    const long allocations = AllocationCounter::count.load() - before;
    for (auto _ : state) sum += ReadAll(*items);
    benchmark::DoNotOptimize(sum);
    state.counters["allocations_second_pass"] = static_cast<double>(allocations);
    std::printf("second pass over %d cached records: %ld allocations\n", kRecords, allocations);
    manager.Init();
}

BENCHMARK(BM_ConfigureManagerLoadAndReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigureManagerFirstLoadAndReadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSimdjsonParseAndTouch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondPassOverCachedRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("configuration: %d records, %.1f MB\n", kRecords, static_cast<double>(Json().size()) / 1e6);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // These names carry no suffix, since the registrations set no iterations, repetitions or real
    // time.
    const double ours = times["BM_ConfigureManagerLoadAndReadAll"], first = times["BM_ConfigureManagerFirstLoadAndReadAll"],
                 anchor = times["BM_PlainSimdjsonParseAndTouch"];
    // The plain parse is the divisor of both ratios, so nothing is printed without its figure.
    if (anchor > 0) {
        std::printf("configuration load + read every member: %.1f ms vs plain simdjson parse + touch %.1f ms: "
                    "ratio %.2fx (goal <= 2x)\n",
                    ours, anchor, ours / anchor);
        if (first > 0)
            std::printf("  first load (no tree to reuse): %.1f ms: ratio %.2fx\n", first, first / anchor);
    }
    return 0;
}
