// An asset folder of a test's own: the named scenes, templates, materials and pictures a test's
// world reads, each written in one line under a TempDir that goes with the test (also when an
// assertion stops it early).
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/TempDir.h"

namespace testsupport {

struct AssetFolder {
    // Writes `bytes` at `relative` ("scenes/menu.scene.json", "templates/screen.json"),
    // making its folders; the file's full path.
    std::filesystem::path Write(std::string_view relative, std::string_view bytes) const {
        std::filesystem::path file = dir.path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + file.string());
        return file;
    }
    std::string str() const { return dir.str(); }
    const std::filesystem::path& path() const { return dir.path; }

    TempDir dir{"assets"};
};

}  // namespace testsupport
