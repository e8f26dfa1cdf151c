// The asset folder's search order, on a made-up checkout, build folder and installed tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/AssetFolder.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway folder tree for the test, then runs a table of cases through
// app::FindAssetFolder. Each case gives the option, the environment value and the executable's
// path, and says which asset folders exist. No executable is created, only the folders around it.
// Where no place fits, the expected answer is the relative path "assets".
struct AssetFolders : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("deadgaze-assets-" + std::to_string(::getpid()));
    fs::path source = root / "checkout" / "assets";
    fs::path build = root / "build";
    fs::path prefix = root / "usr";
    fs::path installed = prefix / "share" / "deadgaze";

    void SetUp() override {
        // Clears what a killed run with the same process id may have left; a missing folder is no
        // error.
        fs::remove_all(root);
        fs::create_directories(source / "scenes");
        fs::create_directories(build / "app");
        // A sibling of build whose path begins with the same characters, so comparing paths as
        // plain text would take build-other/app for a part of build.
        fs::create_directories(build.string() + "-other" + "/app");
        fs::create_directories(installed / "scenes");
        fs::create_directories(prefix / "bin");
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(AssetFolders, EachPlaceIsTakenInTurn) {
    struct Case {
        const char* what;
        std::string given, env;
        fs::path exe;
        bool sourceThere;
        bool installedThere;
        std::string expected;
    };
    const fs::path inBuild = build / "app" / "deadgaze";
    const fs::path inOtherBuild = fs::path(build.string() + "-other") / "app" / "deadgaze";
    const fs::path inPrefix = prefix / "bin" / "deadgaze";
    const Case cases[] = {
        {"--assets first", "mine", "theirs", inBuild, true, true, "mine"},
        {"then the environment", "", "theirs", inBuild, true, true, "theirs"},
        {"the build's checkout", "", "", inBuild, true, true, source.string()},
        {"an installed copy ignores the checkout", "", "", inPrefix, true, true,
         installed.string()},
        {"a folder that only starts like the build's", "", "", inOtherBuild, true, false, "assets"},
        {"a removed checkout", "", "", inBuild, false, false, "assets"},
        {"an install without its data", "", "", inPrefix, true, false, "assets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sourceThere) fs::remove_all(source);
        if (!c.installedThere) fs::remove_all(installed);
        app::AssetPlaces places{c.given, c.env, source, build, c.exe};
        EXPECT_EQ(app::FindAssetFolder(places), c.expected);
        // Puts back what this case removed, so the next one starts from the full tree and the
        // table's order does not matter.
        fs::create_directories(source / "scenes");
        fs::create_directories(installed / "scenes");
    }
}

}  // namespace
