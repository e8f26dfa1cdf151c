// The desktop's device identifier: made once, kept, and never a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "engine/ads/Ads.h"
#include "engine/ads/DeviceId.h"
#include "engine/core/World.h"

namespace {

using adstest::TempDir;

// Checks the device identifier through real files in a fresh folder for each test. The first call
// makes and stores an identifier, later calls with that folder return it, and content of the wrong
// form is replaced. Where nothing can be stored an identifier still comes back, and the log says
// why. ReadFile takes a single word up to white space, so a newline after the identifier would not
// disturb the comparisons.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string s;
    in >> s;
    return s;
}

bool LooksLikeId(const std::string& id) {
    // Exactly 32 lower-case hexadecimal digits; an upper-case letter fails.
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DeviceId, IsMadeOnceAndKeptInTheDataFolder) {
    TempDir dir;
    engine::Log log;
    std::string first = engine::LoadOrMakeDeviceId(dir.str(), log);
    EXPECT_TRUE(LooksLikeId(first)) << first;
    EXPECT_EQ(ReadFile(dir.path / engine::kDeviceIdFileName), first);
    EXPECT_EQ(engine::LoadOrMakeDeviceId(dir.str(), log), first);
    EXPECT_TRUE(log.lines().empty());

    // The world's ads reach the same identifier through their data folder.
    engine::World world;
    world.Service<engine::Ads>().SetDataDir(dir.str());
    EXPECT_EQ(world.Service<engine::Ads>().deviceUniqueIdentifier(), first);
}

TEST(DeviceId, ReplacesAFileThatHoldsNoIdentifier) {
    // The last one has the right length of 32 and fails only by its final g.
    for (const char* content : {"", "not-an-id", "0123456789abcdef0123456789abcdeg"}) {
        TempDir dir;
        std::ofstream(dir.path / engine::kDeviceIdFileName) << content;
        engine::Log log;
        std::string id = engine::LoadOrMakeDeviceId(dir.str(), log);
        EXPECT_TRUE(LooksLikeId(id)) << "file held \"" << content << "\"";
        EXPECT_EQ(ReadFile(dir.path / engine::kDeviceIdFileName), id);
    }
}

// Whatever sits beside the file where the old writer put its part file (a FIFO with no
// reader, a link to a precious file) is never opened: the id is kept all the same, at once.
TEST(DeviceId, IsKeptPastAFifoOrALinkBesideIt) {
    for (const char* kind : {"fifo", "link"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const auto part = dir.path / (std::string(engine::kDeviceIdFileName) + ".new");
        const auto precious = dir.path / "precious";
        std::ofstream(precious) << "keep";
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo(part.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink(precious, part);
        engine::Log log;
        const std::string id = engine::LoadOrMakeDeviceId(dir.str(), log);
        EXPECT_TRUE(LooksLikeId(id));
        EXPECT_EQ(ReadFile(dir.path / engine::kDeviceIdFileName), id);
        EXPECT_EQ(ReadFile(precious), "keep");
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(DeviceId, LastsTheRunWhenTheFolderCannotBeWritten) {
    TempDir dir;
    std::ofstream(dir.path / "blocker") << "a file, not a folder";
    engine::Log log;
    // A regular file stands where the parent folder should be, so the folder cannot be made,
    // whatever the user's rights.
    std::string id = engine::LoadOrMakeDeviceId((dir.path / "blocker" / "data").string(), log);
    EXPECT_TRUE(LooksLikeId(id));
    EXPECT_TRUE(log.Contains("cannot keep the device id"));

    engine::Log noFolder;
    EXPECT_TRUE(LooksLikeId(engine::LoadOrMakeDeviceId("", noFolder)));
    EXPECT_TRUE(noFolder.Contains("no data folder"));
}

}  // namespace
