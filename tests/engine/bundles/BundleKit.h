// What the bundle tests share: a fresh folder per test, a bundle packed from files given in
// code, and a bounded wait that ticks a world until a condition holds.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "engine/bundles/BundleFile.h"
#include "engine/core/World.h"
#include "tests/support/TempDir.h"

namespace bundlestest {

using testsupport::TempDir;

// The head of a 2 x 1 PNG: enough for a bundle's check that a picture is one.
inline std::string TinyPng() {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x01\x08\x06\0\0\0", 29);
}

// Files of a bundle by path, packed into bundle bytes.
inline std::string Pack(const std::map<std::string, std::string>& files,
                        const std::string& name = "moregames") {
    TempDir dir("bundle-src");
    for (auto& [path, data] : files) {
        auto p = dir.path / path;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    std::string bytes, error;
    EXPECT_TRUE(engine::PackBundle(dir.str(), name, 0, &bytes, &error)) << error;
    return bytes;
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Ticks the world (with a little real time between frames, for the worker) until `done`
// holds or ten seconds have passed; false on the time limit.
inline bool TickUntil(engine::World& world, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        world.Tick(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Bundle files in the cache folder, whole or half-written, and unpacked folders.
inline int CachedFiles(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) ++n;
    return n;
}

}  // namespace bundlestest
