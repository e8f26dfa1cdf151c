/*
 * Checks the settings keys against a real store in a temporary directory, made anew for each test
 * and deleted afterwards. Values are stored under literal names and read through the typed keys,
 * so renaming a key or changing its default fails here. Each test then opens the store again on
 * the same directory to prove that the values persist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "game/foundation/SettingsKeys.h"

namespace fs = std::filesystem;

namespace {

// The names are the file format: a store written by an earlier build must still read.
struct KeyCase {
    game::IntKey key;
    const char* storedName;
    int firstRun;  // what an empty store reads
    int written;   // a value stored under the literal name
};

// Each written value differs from its default, so a read that fell back to the default cannot pass
// for a stored one.
const KeyCase kIntKeys[] = {
    {game::keys::GDPR, "GDPR", 0, -1},
    {game::keys::EuropeUser, "EuropeUser", 0, 1},
    {game::keys::MoveMode, "MoveMode", 1, 2},
    {game::keys::DayPhase, "DayPhase", 0, 3},
    {game::keys::maxBullets, "maxBullets", 100, 200},
    {game::keys::maxMagazines, "maxMagazines", 4, 6},
    {game::keys::maxHealth, "maxHealth", 100, 200},
};

class StoreDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string of our own.
        std::string pattern = (fs::temp_directory_path() / "deadgaze-keys-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::unique_ptr<engine::Settings> Open() { return engine::OpenSettingsStore(dir_, log_); }

    std::string dir_;
    engine::Log log_;
};

TEST_F(StoreDir, FirstRunReadsTheDefaultsAndStoredNamesReadBack) {
    auto store = Open();
    for (const auto& c : kIntKeys) {
        SCOPED_TRACE(c.storedName);
        EXPECT_EQ(game::Read(*store, c.key), c.firstRun);
        store->SetInt(c.storedName, c.written);
    }
    EXPECT_FLOAT_EQ(game::Read(*store, game::keys::Speed), 2.f);

    // The new store is opened before the assignment destroys the old one, so the values must
    // already be readable without help from the old store's destructor.
    store = Open();  // the next run
    for (const auto& c : kIntKeys) {
        SCOPED_TRACE(c.storedName);
        EXPECT_EQ(game::Read(*store, c.key), c.written);
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(StoreDir, SpeedWrittenAsTheIntegerThreeReadsThreePointZero) {
    auto store = Open();
    store->SetInt("Speed", 3);
    EXPECT_FLOAT_EQ(game::Read(*store, game::keys::Speed), 3.f);
    game::Write(*store, game::keys::Speed, float(4));
    store = Open();
    EXPECT_FLOAT_EQ(game::Read(*store, game::keys::Speed), 4.f);
    // A whole number written as a float can also be read back as an integer.
    EXPECT_EQ(store->GetInt("Speed"), 4);
}

}  // namespace
