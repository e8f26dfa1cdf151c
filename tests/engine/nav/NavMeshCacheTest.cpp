/*
 * Runs the navigation mesh cache through its whole cycle: a load builds the mesh and writes a
 * file, a later load of the same geometry reads it back, and a file that cannot be used leads to a
 * rebuild. The cache tests do this with two helpers, one loading the ground in a fresh world and
 * one finding the file it left, which the test may spoil before loading again. The remaining tests
 * call NavMesh directly, to see what it refuses and that threads do not alter it, and check how
 * the cache folder is chosen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "NavTestGround.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavigationSystem.h"
#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;

// Each call has a world of its own, so only the folder carries anything over to the next call. The
// log is replaced, not appended to, and is copied out before the world ends.
NavigationSystem::MeshSource LoadOnce(const std::string& dir, std::vector<std::string>* log) {
    World world;
    auto& nav = world.Service<NavigationSystem>();
    nav.SetCacheDir(dir);
    EXPECT_TRUE(nav.UseGeometry(navtest::FlatGround()));
    glm::vec3 p;
    EXPECT_TRUE(nav.mesh().Nearest({3, 0, 3}, {1, 1, 1}, &p));
    if (log) *log = world.log().lines();
    return nav.meshSource();
}

// EXPECT_EQ does not stop the test, so an empty folder must yield an empty path here instead of an
// access to files[0].
fs::path OnlyFile(const fs::path& dir) {
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : files[0];
}

TEST(NavMeshCache, SecondLoadReadsTheMeshTheFirstWrote) {
    TempDir dir;
    EXPECT_EQ(LoadOnce(dir.path.string(), nullptr), NavigationSystem::MeshSource::Built);
    fs::path file = OnlyFile(dir.path);
    EXPECT_GT(fs::file_size(file), 1000u);
    EXPECT_EQ(LoadOnce(dir.path.string(), nullptr), NavigationSystem::MeshSource::Cache);

    // Other geometry is another file.
    World world;
    auto& nav = world.Service<NavigationSystem>();
    nav.SetCacheDir(dir.path.string());
    // The same ground without its wall: Built, in a folder that already holds a file, shows that
    // the boxes count towards telling geometries apart.
    EXPECT_TRUE(nav.UseGeometry(navtest::FlatGround(20.f, false)));
    EXPECT_EQ(nav.meshSource(), NavigationSystem::MeshSource::Built);
}

TEST(NavMeshCache, DamagedFileIsRebuiltWithOneLogLine) {
    struct Damage {
        const char* name;
        void (*apply)(const fs::path&);
    } damages[] = {
        {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"one byte flipped",
         [](const fs::path& f) {
             // Opening for reading as well as writing keeps the contents; writing alone would
             // truncate the file. The length stays the same and only the middle byte is replaced.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(std::streamoff(fs::file_size(f) / 2));
             io.put('\x5a');
         }},
        {"not a cache file", [](const fs::path& f) { std::ofstream(f) << "hello"; }},
        {"empty", [](const fs::path& f) { std::ofstream{f}; }},
    };
    for (auto& d : damages) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        LoadOnce(dir.path.string(), nullptr);
        d.apply(OnlyFile(dir.path));
        std::vector<std::string> log;
        EXPECT_EQ(LoadOnce(dir.path.string(), &log), NavigationSystem::MeshSource::Built);
        EXPECT_EQ(log.size(), 1u);
        EXPECT_THAT(log, testing::Contains(testing::HasSubstr("damaged")));
        // The rebuild must also have replaced the damaged file, so a third load reads it and logs
        // nothing.
        EXPECT_EQ(LoadOnce(dir.path.string(), &log), NavigationSystem::MeshSource::Cache);
        EXPECT_TRUE(log.empty());
    }
}

TEST(NavMeshCache, AFolderOrFifoInTheFilesPlaceIsRebuiltWithoutWaiting) {
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "folder");
        TempDir dir;
        LoadOnce(dir.path.string(), nullptr);
        const fs::path file = OnlyFile(dir.path);
        // The substitute needs the exact name the cache looks for, and neither mkfifo nor
        // create_directory replaces an existing file. Opening a FIFO to read normally blocks until
        // a writer comes, so a careless load would hang here.
        fs::remove(file);
        if (fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else
            fs::create_directory(file);
        std::vector<std::string> log;
        EXPECT_EQ(LoadOnce(dir.path.string(), &log), NavigationSystem::MeshSource::Built);
        ASSERT_FALSE(log.empty());
        EXPECT_THAT(log[0], testing::HasSubstr(fifo ? "not a regular file" : "a folder"));
        // A FIFO is replaced by the fresh file; a folder stays, and the mesh is not cached.
        EXPECT_EQ(log.size(), fifo ? 1u : 2u) << testing::PrintToString(log);
        EXPECT_EQ(LoadOnce(dir.path.string(), &log),
                  fifo ? NavigationSystem::MeshSource::Cache : NavigationSystem::MeshSource::Built);
    }
}

// Geometry far beyond a level is refused before a tile is allocated.
TEST(NavMeshCache, GeometryNeedingTooManyTilesIsRefused) {
    for (float side : {1e5f, 1e7f, 1e30f}) {
        engine::NavGeometry g;
        g.AddTriangle({0, 0, 0}, {0, 0, side}, {side, 0, side});
        NavMesh mesh;
        std::string why;
        EXPECT_FALSE(mesh.Build(g, NavBuildSettings{}, &why)) << side;
        EXPECT_FALSE(why.empty());
    }
}

// The mesh's own loader refuses bytes whose counts do not add up, even with no checksum
// in front of it.
TEST(NavMeshCache, MeshLoadRefusesDamagedBytes) {
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(navtest::FlatGround(), NavBuildSettings{}, nullptr));
    std::vector<uint8_t> bytes = mesh.Save();
    NavMesh copy;
    ASSERT_TRUE(copy.Load(bytes, nullptr));
    EXPECT_EQ(copy.polygonCount(), mesh.polygonCount());

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 3));
    std::string why;
    EXPECT_FALSE(copy.Load(cut, &why));
    // The copy held a good mesh a moment ago; a failed load must not leave it looking usable.
    EXPECT_FALSE(copy.ready());
    std::vector<uint8_t> counts = bytes;
    // XOR with a value other than zero changes the byte whatever it held.
    counts[44 + 28] ^= 0x7f;  // the first tile's vertex count
    EXPECT_FALSE(copy.Load(counts, &why));
}

// The cache key leaves out the number of build threads: it must not change the mesh.
TEST(NavMeshCache, BuildIsTheSameOnAnyNumberOfThreads) {
    NavBuildSettings one, four;
    one.buildThreads = 1;
    four.buildThreads = 4;
    one.tileSize = four.tileSize = 32;  // many tiles to share out
    NavMesh a, b;
    ASSERT_TRUE(a.Build(navtest::FlatGround(), one, nullptr));
    ASSERT_TRUE(b.Build(navtest::FlatGround(), four, nullptr));
    EXPECT_GT(a.tileCount(), 4);
    // Comparing the saved bytes also catches tiles that come out in another order, which equal
    // counts would miss.
    EXPECT_EQ(a.Save(), b.Save());
}

TEST(NavMeshCache, FolderComesFromTheEnvironment) {
    // The last argument, 1, overrides a value already set outside the test. Each variable is
    // removed once checked, so that the next one in line decides the folder.
    setenv("DEADGAZE_CACHE_DIR", "cache-here", 1);
    EXPECT_EQ(DefaultNavCacheDir(), "cache-here");
    unsetenv("DEADGAZE_CACHE_DIR");
    setenv("XDG_CACHE_HOME", "xdg", 1);
    EXPECT_EQ(DefaultNavCacheDir(), "xdg/deadgaze");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "home", 1);
    EXPECT_EQ(DefaultNavCacheDir(), "home/.cache/deadgaze");
}

}  // namespace
