// A fresh folder of its own under the system's temporary folder for one test (made with
// mkdtemp, so cases running side by side never share one), removed with everything in it
// afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

struct TempDir {
    // `label` names the folder ("deadgaze-LABEL-XXXXXX"), for whoever looks at a leftover.
    explicit TempDir(std::string_view label = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("deadgaze-" + std::string(label) + "-XXXXXX"))
                                  .string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder: " + pattern);
        path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string str() const { return path.string(); }

    std::filesystem::path path;
};

}  // namespace testsupport
