// Every input the fuzzers kept (tests/fixtures/fuzz/<target>/: the crashes they found and the
// hostile cases written by hand), every seed, and damaged copies of the seeds, through each
// reader. Under the sanitizer build a memory fault or undefined behaviour fails the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/bundles/BundleFile.h"
#include "fuzz/Targets.h"

namespace fs = std::filesystem;

// libvorbisfile leaks a few bytes while giving up on some damaged Ogg streams (the library
// frees the rest itself and offers no way to free these); the same entry is in tests/lsan.supp
// for the fuzzer's runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

namespace fuzz {
// Names a target in test names and messages (and keeps CTest's per-test settings applying).
void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}
}  // namespace fuzz

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The seeds of each target, as scripts/fuzz.sh gathers them.
std::vector<fs::path> Seeds(const std::string& target) {
    const fs::path assets = DEADGAZE_ASSETS_DIR, fixtures = DEADGAZE_FIXTURES_DIR;
    std::vector<std::pair<fs::path, std::string>> where;
    if (target == "scene") where = {{assets / "scenes", ".json"}, {assets / "templates", ".json"}};
    if (target == "clip") where = {{assets / "clips", ".json"}};
    if (target == "wav") where = {{assets / "sounds", ".wav"}};
    if (target == "ogg") where = {{fixtures / "audio", ".ogg"}};
    if (target == "heightmap") where = {{fixtures / "terrain", ".png"}};
    if (target == "font") where = {{assets / "fonts", ".ttf"}};
    if (target == "navcache") where = {{assets / "nav", ".navmesh"}};
    if (target == "model") where = {{assets / "models", ".glb"}};
    if (target == "recording") where = {{fixtures / "replay", ".rec"}};
    if (target == "texture")
        where = {{assets / "textures", ".png"},
                 {assets / "ui", ".png"},
                 {assets / "bundles/moregames/pictures", ".png"}};
    where.push_back({fixtures / "fuzz" / target, ""});
    std::vector<fs::path> files;
    for (auto& [dir, ext] : where) {
        if (!fs::is_directory(dir)) continue;
        for (auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext))
                files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Seeds made rather than found, as scripts/fuzz.sh has fuzz_seeds make them: the more-games
// bundle packed from its folder.
std::vector<std::string> MadeSeeds(const std::string& target) {
    if (target != "bundle") return {};
    std::string bytes, why;
    const fs::path folder = fs::path(DEADGAZE_ASSETS_DIR) / "bundles/moregames";
    EXPECT_TRUE(engine::PackBundle(folder.string(), "moregames", 0, &bytes, &why)) << why;
    return {bytes};
}

// Damaged copies: random bytes, a few bytes flipped near the start, cut short.
std::vector<std::string> Damaged(const std::string& seed, std::mt19937& random) {
    std::vector<std::string> out;
    std::string noise(std::min<size_t>(seed.size(), 4096), '\0');
    for (char& c : noise) c = char(random());
    out.push_back(noise);
    for (int n = 0; n < 8; ++n) {
        std::string flipped = seed;
        const size_t span = std::min<size_t>(flipped.size(), 2048);
        for (int k = 0; k < 4 && span > 0; ++k)
            flipped[random() % span] ^= char(1 + random() % 255);
        out.push_back(flipped);
    }
    out.push_back(seed.substr(0, 1024));
    out.push_back(seed.substr(0, seed.size() / 2));
    return out;
}

class FuzzInputs : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzInputs, EveryKeptSeedAndDamagedInputIsReadWithoutFault) {
    const fuzz::Target& t = GetParam();
    std::vector<std::pair<std::string, std::string>> seeds;  // where from, bytes
    for (const fs::path& seed : Seeds(t.name)) seeds.emplace_back(seed.string(), Read(seed));
    for (std::string& made : MadeSeeds(t.name)) seeds.emplace_back("made", std::move(made));
    if (std::string(t.name) != "navcache") {
        ASSERT_FALSE(seeds.empty()) << "no seeds";
    }
    std::mt19937 random(7);
    for (const auto& [from, bytes] : seeds) {
        SCOPED_TRACE(from);
        EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        for (const std::string& d : Damaged(bytes, random))
            EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(d.data()), d.size()), 0);
    }
    EXPECT_EQ(t.entry(nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzInputs, ::testing::ValuesIn(fuzz::Targets()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
