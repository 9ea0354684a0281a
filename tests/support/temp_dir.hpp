// A new, empty directory of the test's own under the system's temporary
// directory, on every system the tests run on.
#pragma once
#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

// Creates "<temp>/<stem>-<random>"; an empty path when none could be made.
inline std::filesystem::path make_temp_dir(const std::string& stem) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(random() % 1000000000u));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) return dir;
    }
    return {};
}

}  // namespace testing_support
