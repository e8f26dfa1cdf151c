/*
 * Exercises the settings store through OpenSettingsStore, mostly on real files in temporary
 * folders. The tests share a few helpers: one opens a store and insists on a silent log, one runs
 * the writer program as a second process, and others plant or collect files. One part runs a
 * single table of reads against the memory store, the file store and the reopened file store, so
 * that the three cannot drift apart. Others cover persistence across processes, damaged or
 * unusable files, and the choice of data folder. Log lines are part of the contract: a clean open
 * logs nothing, and the recovery tests expect one line for each problem.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/SqliteSettings.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;
using engine::Log;
using engine::MemorySettings;
using engine::OpenSettingsStore;
using engine::Settings;
using engine::SqliteSettings;
using ::testing::HasSubstr;

namespace {

using testsupport::TempDir;

// The settings file in a test's folder.
fs::path Db(const TempDir& dir) {
    return dir.path / engine::kSettingsFileName;
}

// Yields an empty string when the file cannot be opened, so a missing file and an empty one look
// the same to callers.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test opens it as a store.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// settings.db.corrupt-YYYYMMDDTHHMMSS, with -N when that second already had one.
bool IsAsideName(const std::string& name) {
    const std::string prefix = "settings.db.corrupt-";
    // The prefix has 20 characters and the stamp 15, so names under 35 characters are rejected.
    // Without the length check the loop below could index past a short stamp.
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 15) return false;
    std::string stamp = name.substr(prefix.size(), 15);
    // Index 8 must be the T between eight date digits and six time digits. The cast matters
    // because isdigit is undefined for negative char values.
    for (int i = 0; i < 15; ++i)
        if (i == 8 ? stamp[i] != 'T' : !std::isdigit(static_cast<unsigned char>(stamp[i])))
            return false;
    // What follows the stamp is either nothing or a dash with at least one digit: "-1" passes,
    // while "-" and "-journal" fail.
    std::string rest = name.substr(prefix.size() + 15);
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            rest.find_first_not_of("0123456789", 1) == std::string::npos);
}

// Matches more loosely than IsAsideName, so a journal that was moved aside is found too. Directory
// order is unspecified, so callers must not rely on which file comes first.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(e.path());
    return found;
}

// Opens the store and checks it really is the file store, with nothing logged.
std::unique_ptr<Settings> OpenClean(const TempDir& dir, Log& log) {
    // The log has to be empty on entry, because lines left from an earlier open would fail the
    // check below. EXPECT is used since ASSERT cannot return from a function that has a result.
    auto store = OpenSettingsStore(dir.str(), log);
    EXPECT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
    EXPECT_THAT(log.lines(), ::testing::IsEmpty());
    return store;
}

// Runs the writer helper as a second process; returns its wait status.
int RunWriter(std::vector<std::string> args) {
    // The program path becomes argv[0]. It has to go in before any pointers are taken, since
    // inserting moves the strings.
    args.insert(args.begin(), STORE_WRITER);
    std::vector<char*> argv;
    // These pointers refer into args, which therefore must stay unchanged until the process has
    // been spawned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn reports failure by returning an error number, not by setting errno, so anything
    // but zero means no child to wait for.
    if (posix_spawn(&pid, STORE_WRITER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // Blocks until the child has ended, so whatever it wrote is in place and its file locks are
    // released before the caller opens the store.
    waitpid(pid, &status, 0);
    return status;
}

// ---------------------------------------------------------------------------------------
// Read semantics: the file store must read exactly like the in-memory one that stands in
// for it when the file cannot be used.

struct ReadCase {
    const char* what;
    // Runs once on each fresh store, while read runs again after the file store is reopened.
    // Neither may keep state of its own.
    std::function<void(Settings&)> write;
    // Int, float and bool results all widen to double without loss, which lets one expected column
    // serve every getter.
    std::function<double(Settings&)> read;
    double expected;
};

// Each case uses its own store, so the key "k" can be reused freely. A case with an empty write
// function describes what an absent key reads as.
const ReadCase kReadCases[] = {
    {"absent int without default reads 0", [](Settings&) {},
     [](Settings& s) { return s.GetInt("k"); }, 0},
    {"absent int reads its default", [](Settings&) {}, [](Settings& s) { return s.GetInt("k", 7); },
     7},
    {"absent float reads its default", [](Settings&) {},
     [](Settings& s) { return s.GetFloat("k", 2.5f); }, 2.5},
    {"absent key is not there", [](Settings&) {}, [](Settings& s) { return s.HasKey("k"); }, 0},
    {"written key is there", [](Settings& s) { s.SetInt("k", 0); },
     [](Settings& s) { return s.HasKey("k"); }, 1},
    {"int reads back, ignoring the default", [](Settings& s) { s.SetInt("k", -1); },
     [](Settings& s) { return s.GetInt("k", 9); }, -1},
    {"int written as 3 reads as float 3.0", [](Settings& s) { s.SetInt("k", 3); },
     [](Settings& s) { return s.GetFloat("k", 2.f); }, 3.0},
    {"float reads back", [](Settings& s) { s.SetFloat("k", 2.75f); },
     [](Settings& s) { return s.GetFloat("k"); }, 2.75},
    {"float read as int truncates", [](Settings& s) { s.SetFloat("k", 2.75f); },
     [](Settings& s) { return s.GetInt("k", 9); }, 2},
    {"negative float read as int truncates toward zero",
     [](Settings& s) { s.SetFloat("k", -2.75f); }, [](Settings& s) { return s.GetInt("k"); }, -2},
    {"a later write replaces the value and its type",
     [](Settings& s) {
         s.SetInt("k", 5);
         // If the old int survived, the read would give 5; if the new value were stored under the
         // old int type, it would give 0. Only 0.5 shows that both value and type were replaced.
         s.SetFloat("k", 0.5f);
     },
     [](Settings& s) { return s.GetFloat("k"); }, 0.5},
    {"int extremes survive", [](Settings& s) { s.SetInt("k", INT_MIN); },
     [](Settings& s) { return s.GetInt("k"); }, double(INT_MIN)},
    {"keys are case-sensitive", [](Settings& s) { s.SetInt("gdpr", 1); },
     [](Settings& s) { return s.GetInt("GDPR"); }, 0},
};

TEST(SettingsReads, FileStoreReadsLikeMemoryStore) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.what);
        MemorySettings memory;
        c.write(memory);
        EXPECT_DOUBLE_EQ(c.read(memory), c.expected) << "memory store";

        // A new folder for each case keeps a "k" written by an earlier case from turning up in the
        // cases about absent keys.
        TempDir dir;
        Log log;
        auto store = OpenClean(dir, log);
        c.write(*store);
        EXPECT_DOUBLE_EQ(c.read(*store), c.expected) << "file store, same run";
        // Closes the first store before the next opens. Assigning directly would open the second
        // one while the first was still alive, and the case would no longer stand for a new run.
        store.reset();
        store = OpenClean(dir, log);
        EXPECT_DOUBLE_EQ(c.read(*store), c.expected) << "file store, next run";
    }
}

TEST(SettingsReads, KeysWithQuotesAndOddCharactersAreData) {
    // "a\0b" and "a" are both present on purpose. A store that cut keys at the zero byte would
    // merge them, and the later write of 107 would replace the 106 stored for the first.
    const std::string keys[] = {
        "it's",
        "say \"hi\"",
        "k'); DROP TABLE settings; --",
        "%_*?",
        "",
        "ключ 鍵 🔑",
        std::string("a\0b", 3),
        "a",
        std::string(3000, 'x'),
    };
    TempDir dir;
    Log log;
    {
        auto store = OpenClean(dir, log);
        // Values start at 100 so that a lost key, which reads as 0, cannot pass for a stored one.
        for (int i = 0; i < int(std::size(keys)); ++i) store->SetInt(keys[i], 100 + i);
    }
    auto store = OpenClean(dir, log);
    for (int i = 0; i < int(std::size(keys)); ++i)
        EXPECT_EQ(store->GetInt(keys[i]), 100 + i) << "key #" << i;
    // Two bytes, "a" and a zero, lie between two stored keys and equal neither, so a match here
    // would mean that key length is not respected.
    EXPECT_FALSE(store->HasKey(std::string_view("a\0", 2)));
    EXPECT_FALSE(store->HasKey("k"));
}

// ---------------------------------------------------------------------------------------
// Persistence.

TEST(SettingsPersistence, WritesOfAnotherProcessAreReadHereEvenWhenItDies) {
    for (bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "writer killed before closing" : "writer exits normally");
        TempDir dir;
        std::vector<std::string> args = {dir.str(), "int",   "MoveMode", "2",
                                         "float",   "Speed", "4.5"};
        // The flag goes last because the writer handles its settings in groups of three and looks
        // for --die only after them.
        if (dies) args.push_back("--die");
        // The writer returns 3 if opening the store logged anything and 2 for bad arguments, so a
        // zero exit also says that its own open was clean.
        int status = RunWriter(args);
        if (dies)
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        else
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        Log log;
        auto store = OpenClean(dir, log);
        EXPECT_EQ(store->GetInt("MoveMode", 1), 2);
        EXPECT_FLOAT_EQ(store->GetFloat("Speed", 2.f), 4.5f);
        // The float type has to cross the process boundary along with the value: 4.5 read as an
        // int truncates to 4.
        EXPECT_EQ(store->GetInt("Speed"), 4);
    }
}

TEST(SettingsPersistence, AnotherOpenStoreSeesEachWriteAtOnce) {
    TempDir dir;
    Log log;
    auto writer = OpenClean(dir, log);
    // Both stores stay open on the same file throughout, so the reader gets no chance to pick up
    // changes by reopening.
    auto reader = OpenClean(dir, log);
    writer->SetInt("GDPR", -1);
    EXPECT_EQ(reader->GetInt("GDPR"), -1);
    // The reader has already seen -1 by now, so one that cached values would return the old number
    // here.
    writer->SetFloat("GDPR", 1.f);
    EXPECT_FLOAT_EQ(reader->GetFloat("GDPR"), 1.f);
}

TEST(SettingsPersistence, CreatesTheDataFolder) {
    TempDir dir;
    Log log;
    // Neither level exists yet, so the store has to create the parent as well as the folder
    // itself.
    fs::path nested = dir.path / "a" / "b";
    auto store = OpenSettingsStore(nested.string(), log);
    ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
    EXPECT_TRUE(fs::exists(nested / engine::kSettingsFileName));
    EXPECT_TRUE(log.lines().empty());
}

// ---------------------------------------------------------------------------------------
// Bad files and folders.

std::string ValidStoreBytes() {
    TempDir dir;
    Log log;
    {
        auto store = OpenSettingsStore(dir.str(), log);
        // 200 keys make the file large enough for the truncation cases to cut away real content;
        // the test that uses these bytes checks the size.
        for (int i = 0; i < 200; ++i) store->SetInt("key" + std::to_string(i), i);
    }
    // The store was closed at the end of the block above, so the bytes read are those of a
    // finished file.
    return ReadBytes(Db(dir));
}

// The result is a well-formed SQLite file whose settings table has the columns name and colour.
// Nothing is damaged at the byte level, so only a look at its content can tell that it is not a
// settings store.
std::string ForeignDatabaseBytes() {
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(Db(dir).c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE settings (name TEXT, colour TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadBytes(Db(dir));
}

TEST(SettingsRecovery, BadFileIsMovedAsideForAFreshStore) {
    std::string valid = ValidStoreBytes();
    // The cuts at 4096 and 6000 bytes must really remove data. A shorter file could come through
    // substr whole and then open as a valid store.
    ASSERT_GT(valid.size(), 8192u);
    std::string garbage;
    // A fixed formula gives the same bytes on every run, beginning 13, 151, so a failure can be
    // repeated.
    for (int i = 0; i < 5000; ++i) garbage.push_back(char((i * 7919 + 13) % 251));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage bytes", garbage},
        {"a text file", "MoveMode=2\n"},
        {"database truncated inside its header", valid.substr(0, 60)},
        {"database truncated to its first page", valid.substr(0, 4096)},
        {"database truncated mid-page", valid.substr(0, 6000)},
        {"database of something else", ForeignDatabaseBytes()},
        {"database header over garbage", valid.substr(0, 100) + garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(Db(dir), c.bytes);
        // SQLite looks for a rollback journal under this name beside the database. One left over
        // from the bad file must not be applied to the fresh store.
        WriteBytes(dir.path / "settings.db-journal", "stale journal");
        Log log;
        auto store = OpenSettingsStore(dir.str(), log);

        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_THAT(log.lines()[0], HasSubstr("moved it to"));
        // SQLite itself may have discarded the unusable journal; none may stay beside the
        // fresh store.
        EXPECT_FALSE(fs::exists(dir.path / "settings.db-journal"));
        auto aside = AsideFiles(dir.path);
        // The planted journal may have been moved aside too. Dropping it leaves just the database
        // files to count.
        std::erase_if(aside, [](const fs::path& p) { return p.string().ends_with("-journal"); });
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(IsAsideName(aside[0].filename().string())) << aside[0].filename();
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes) << "the bad file is kept as it was";

        ASSERT_NE(dynamic_cast<SqliteSettings*>(store.get()), nullptr);
        // The default comes back, so nothing was salvaged, not even from the text file that reads
        // "MoveMode=2".
        EXPECT_EQ(store->GetInt("MoveMode", 1), 1);
        store->SetInt("MoveMode", 2);
        store.reset();
        // The first log already holds the line about the move, so the clean reopening needs a log
        // of its own.
        Log again;
        store = OpenClean(dir, again);
        EXPECT_EQ(store->GetInt("MoveMode", 1), 2);
    }
}

TEST(SettingsRecovery, ASecondBadFileDoesNotOverwriteTheFirst) {
    TempDir dir;
    // The second pass overwrites the fresh store left by the first. Both moves can fall within one
    // second, which is when the -N suffix keeps the names apart.
    for (const char* bytes : {"first bad file", "second bad file"}) {
        WriteBytes(Db(dir), bytes);
        Log log;
        auto store = OpenSettingsStore(dir.str(), log);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    auto aside = AsideFiles(dir.path);
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_TRUE(IsAsideName(aside[0].filename().string())) << aside[0];
    EXPECT_TRUE(IsAsideName(aside[1].filename().string())) << aside[1];
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("first bad file", "second bad file"));
}

TEST(SettingsRecovery, EmptyFileIsAFreshStoreWithoutComplaint) {
    TempDir dir;
    // SQLite takes a file of zero bytes for a new, empty database, so there is nothing to move
    // aside or report.
    WriteBytes(Db(dir), "");
    Log log;
    auto store = OpenClean(dir, log);
    store->SetInt("GDPR", 1);
    EXPECT_EQ(store->GetInt("GDPR"), 1);
    EXPECT_TRUE(AsideFiles(dir.path).empty());
}

TEST(SettingsRecovery, UnopenableFolderFallsBackToMemory) {
    TempDir dir;
    // No folder can be created beneath a regular file, whatever rights the user has.
    WriteBytes(dir.path / "plain-file", "x");
    struct Case {
        const char* what;
        std::string folder;
    } cases[] = {
        // Root ignores permission bits, so make the folder impossible instead.
        {"folder under a regular file", (dir.path / "plain-file" / "sub").string()},
        {"store file is a folder", dir.str()},
        {"no folder at all", ""},
    };
    fs::create_directory(Db(dir));  // for the second case
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        auto store = OpenSettingsStore(c.folder, log);
        ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_THAT(log.lines()[0], HasSubstr("settings last only this run"));
        ASSERT_NE(dynamic_cast<MemorySettings*>(store.get()), nullptr);
        // The fallback must convert types as the file store does: 3.0 written as a float reads as
        // the int 3.
        store->SetFloat("Speed", 3.f);
        EXPECT_EQ(store->GetInt("Speed"), 3);
    }
    EXPECT_TRUE(fs::is_directory(Db(dir))) << "nothing was moved";
}

TEST(SettingsRecovery, FailedWriteKeepsEveryValueForThisRun) {
    TempDir dir;
    Log log;
    auto store = OpenClean(dir, log);
    // Written while the file still works. After the failure below this value must be as readable
    // as the one whose write failed.
    store->SetInt("DayPhase", 2);

    // Another program holds the file locked longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Db(dir).c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once instead of at the first write, and holds it until the
    // ROLLBACK.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Blocks until the store gives up waiting for the lock, which makes this test slower than its
    // neighbours.
    store->SetInt("MoveMode", 2);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_THAT(log.lines()[0], HasSubstr("cannot write"));
    auto* file = dynamic_cast<SqliteSettings*>(store.get());
    ASSERT_NE(file, nullptr);
    // The object is still a SqliteSettings and has switched to memory internally, so code holding
    // the pointer notices no change.
    EXPECT_TRUE(file->inMemory());
    EXPECT_EQ(store->GetInt("MoveMode", 1), 2);
    EXPECT_EQ(store->GetInt("DayPhase"), 2);
    // Later writes go to memory and add no log line; the count below is still one.
    store->SetFloat("Speed", 5.f);
    EXPECT_FLOAT_EQ(store->GetFloat("Speed"), 5.f);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SettingsRecovery, AStoreThatCannotBeWrittenIsStillRead) {
    TempDir dir;
    {
        Log log;
        // The returned pointer is a temporary, so the store is closed at the end of this
        // statement, before the file is made read-only.
        OpenClean(dir, log)->SetInt("MoveMode", 2);
    }
    // Permission bits hold for a player; root ignores them, so the file is made immutable.
    fs::permissions(Db(dir), fs::perms::owner_read | fs::perms::group_read);
    const std::string immutable = "chattr +i '" + Db(dir).string() + "' 2>/dev/null";
    if (geteuid() == 0 && std::system(immutable.c_str()) != 0) GTEST_SKIP() << "no chattr";
    struct Restore {
        const TempDir& dir;
        // Runs on every way out of the test, including a failed ASSERT or a skip. The immutable
        // flag has to go first, since permissions cannot be changed while it is set. It is
        // declared after dir, so it is destroyed before it.
        ~Restore() {
            std::system(("chattr -i '" + Db(dir).string() + "' 2>/dev/null").c_str());
            fs::permissions(Db(dir), fs::perms::owner_all);
        }
    } restore{dir};
    if (access(Db(dir).c_str(), W_OK) == 0) GTEST_SKIP() << "the file stays writable here";

    Log log;
    auto store = OpenSettingsStore(dir.str(), log);
    ASSERT_EQ(log.lines().size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_THAT(log.lines()[0], HasSubstr("read its settings, changes last only this run"));
    EXPECT_EQ(store->GetInt("MoveMode", 1), 2) << "the stored movement mode is used";
    // The write cannot reach the file, yet it must hide the stored 2 for the rest of the run
    // without a second log line.
    store->SetInt("MoveMode", 3);
    EXPECT_EQ(store->GetInt("MoveMode", 1), 3);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(SettingsRecovery, AFifoInTheStoresPlaceIsNotOpened) {
    TempDir dir;
    ASSERT_EQ(mkfifo(Db(dir).c_str(), 0600), 0);
    Log log;
    auto store = OpenSettingsStore(dir.str(), log);  // returns: a FIFO would block an open
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], HasSubstr("not a regular file"));
    store->SetInt("MoveMode", 2);
    EXPECT_EQ(store->GetInt("MoveMode"), 2);
}

// ---------------------------------------------------------------------------------------
// Where the store lives.

class DataDirEnv : public ::testing::Test {
  protected:
    const char* names_[3] = {"DEADGAZE_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    // An empty optional records that the variable was unset, which differs from being set to an
    // empty string. Indexes match names_.
    std::optional<std::string> saved_[3];

    void SetUp() override {
        // Copies the text, because the pointer from getenv may not survive later changes to the
        // environment.
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(names_[i])) saved_[i] = v;
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) Put(names_[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    static void Put(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

TEST_F(DataDirEnv, DefaultDataDirFollowsTheEnvironment) {
    // A null field means the variable is unset. The first variable is used exactly as given; the
    // others get a deadgaze subfolder and a closing slash. A relative XDG_DATA_HOME is passed over
    // in favour of HOME.
    struct Case {
        const char* data;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/games/dg", "/xdg", "/home/p", "/games/dg"},
        {"", "/xdg", "/home/p", "/xdg/deadgaze/"},
        {nullptr, "/xdg", "/home/p", "/xdg/deadgaze/"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/deadgaze/"},
        {nullptr, "", "/home/p", "/home/p/.local/share/deadgaze/"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/deadgaze/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        Put("DEADGAZE_DATA_DIR", c.data);
        Put("XDG_DATA_HOME", c.xdg);
        Put("HOME", c.home);
        EXPECT_EQ(engine::DefaultDataDir(), c.expected);
    }
}

}  // namespace
