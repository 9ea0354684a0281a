// decode_image and encode_image of a full program: every selcall menu, and
// channels in every group until the memory line reports the image full.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/main_menu.hpp"
#include "family/this_family.hpp"
#include "frame/toolkit.hpp"
#include "full_program.hpp"
#include "image/codec.hpp"
#include "image/model.hpp"
#include "platform/screen.hpp"

namespace {

void BM_decode_image(benchmark::State& state) {
    for (auto _ : state) {
        decode_image();
        // Makes the compiler assume memory is read and written here, so stores to global data
        // cannot be dropped or carried across iterations.
        benchmark::ClobberMemory();
    }
}

void BM_encode_image(benchmark::State& state) {
    for (auto _ : state) {
        encode_image();
        benchmark::ClobberMemory();
    }
}

void BM_decode_and_encode_image(benchmark::State& state) {
    for (auto _ : state) {
        decode_image();
        encode_image();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_decode_image);
BENCHMARK(BM_encode_image);
BENCHMARK(BM_decode_and_encode_image);

int main(int argc, char** argv) {
    // Runs once, outside the timed loops. It ends with encode_image, so the first decode already
    // has a complete image to work on.
    build_full_program();
    // Goes to stderr to stay out of the benchmark report on stdout.
    std::fprintf(stderr, "full program: %d selcall menus, %d groups, %d channels\n", selcall_menu_count,
                 group_count, total_channel_count);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left over stops the program before
    // it measures.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
