// SPDX-License-Identifier: MIT
// Core throughput on generated C text: the window's largest text (32767
// lines, about 1 MB) and a 100 MB text.
#include <benchmark/benchmark.h>

#include "core/check/brace_scan.h"
#include "core/check/check_results.h"
#include "core/text/cp932.h"
#include "core/text/decode.h"
#include "core/text/line_split.h"
#include "core/text/utf8_validator.h"
#include "generate.h"

namespace {

using namespace mirutona;

const std::string& window_text()
{
    static const std::string text = bench::generate_c(32767);
    return text;
}

const std::string& big_text()
{
    static const std::string text = bench::generate_c(0, 100'000'000);
    return text;
}

const std::string& cp932(int which)
{
    if (which == 0) {
        static const std::string window = *Cp932Codec().encode(window_text());
        return window;
    }
    static const std::string big = *Cp932Codec().encode(big_text());
    return big;
}

const std::string& input(int which) { return which == 0 ? window_text() : big_text(); }

void set_bytes(benchmark::State& state, std::size_t size)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void DecodeUtf8(benchmark::State& state)
{
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(check_utf8(text));
    set_bytes(state, text.size());
}

void DecodeCp932(benchmark::State& state)
{
    const std::string& bytes = cp932(static_cast<int>(state.range(0)));
    Cp932Codec codec;
    for (auto _ : state) benchmark::DoNotOptimize(codec.decode(bytes));
    set_bytes(state, bytes.size());
}

void SplitLines(benchmark::State& state)
{
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(split_lines(text));
    set_bytes(state, text.size());
}

// What the window's check does: the scan line by line and the per-line results.
void ScanLinesAndResults(benchmark::State& state)
{
    const std::string& text = input(static_cast<int>(state.range(0)));
    const SourceLines lines = split_lines(text);
    for (auto _ : state) {
        CheckResults results(scan_lines(lines), static_cast<int>(lines.size()));
        benchmark::DoNotOptimize(results.brace_info(1));
    }
    set_bytes(state, text.size());
}

// What the checker does on a whole text: the one-pass scan keeping only open braces.
void CheckText(benchmark::State& state)
{
    const std::string& text = input(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(check_text(text));
    set_bytes(state, text.size());
}

BENCHMARK(DecodeUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCp932)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanLinesAndResults)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
