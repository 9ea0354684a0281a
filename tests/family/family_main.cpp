// The main of a test program built once for both families: `--family a` or
// `--family d` chooses the family of the working model before any test runs
// (ctest runs the program once for each). GoogleTest's own options pass on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "family/family.hpp"
#include "image/model.hpp"

namespace {

// Takes "--family X" out of argv; null when it is missing or names no family.
const family::Descriptor* take_family(int& argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--family") != 0 || std::strlen(argv[i + 1]) != 1) continue;
        const family::Descriptor* d = family::by_letter(argv[i + 1][0]);
        for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        return d;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const family::Descriptor* d = take_family(argc, argv);
    if (!d) {
        std::fprintf(stderr, "usage: %s --family a|d [GoogleTest options]\n", argv[0]);
        return 2;
    }
    set_program_family(*d);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
