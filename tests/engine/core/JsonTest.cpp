// Hostile JSON: numbers beyond a double, every kind of syntax error, nesting that would run
// the stack out, files too large, and things that are not files. Each is one message that
// names the file (with line and column where there is a place), never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"

using namespace engine;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

// Nesting that no recursive walk survives on a normal stack.
constexpr int kDeep = 7000;

// n must not be negative: the cast to size_t would turn it into a huge count and reserve would
// throw. Zero gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Lines and columns count from 1, and an overflowing number is placed at its first character: in
// {"a": 1e309} the 1 stands in column 7. Input that just stops is placed one past its end, so the
// open string of 11 characters faults at column 12 and the empty text at 1:1.
TEST(ParseJson, EveryFaultNamesTheLineAndColumn) {
    struct Case {
        const char* text;
        const char* place;
        const char* what;
    } cases[] = {
        {"{\"a\": 1e309}", "t.json:1:7: ", "number overflow"},
        {"{\"a\":\n  [1, -1e400]}", "t.json:2:7: ", "number overflow"},
        {"{\"a\": 1,,}", "t.json:1:9: ", "malformed JSON: syntax error"},
        // The parser places a bad token where it sees it is bad: at its end.
        {"{\"a\": tru}", "t.json:1:10: ", "malformed JSON: syntax error"},
        {"{\"a\": \"open", "t.json:1:12: ", "missing closing quote"},
        {"", "t.json:1:1: ", "malformed JSON: syntax error"},
        {"{} {}", "t.json:1:4: ", "malformed JSON: syntax error"},
        {"{\"a\": \"\\u12\"}", "t.json:1:12: ", "4 hex digits"},
        {"\xff", "t.json:1:1: ", "malformed JSON: syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Declared inside the loop so that a message left by an earlier case cannot satisfy this
        // one.
        nlohmann::json j;
        std::string error;
        ASSERT_FALSE(ParseJson(c.text, "t.json", &j, &error));
        // The expected place ends in a colon and a space, so 1:1 cannot pass by matching the start
        // of 1:12.
        EXPECT_THAT(error, StartsWith(c.place));
        EXPECT_THAT(error, HasSubstr(c.what));
    }
}

TEST(ParseJson, NestingBeyondTheLimitIsRefusedBeforeAnythingRecurses) {
    // The deepest nesting still accepted, which pins the limit from below while the cases that
    // follow pin it from above.
    const std::string ok = Repeat("[", int(kMaxJsonDepth)) + Repeat("]", int(kMaxJsonDepth));
    nlohmann::json j;
    std::string error;
    EXPECT_TRUE(ParseJson(ok, "t.json", &j, &error)) << error;
    struct Case {
        std::string text;
        const char* fault;  // at the first bracket too many
    } cases[] = {
        {Repeat("[", kDeep) + Repeat("]", kDeep), "t.json:1:101: arrays and objects nest deeper"},
        {Repeat("{\"a\":", kDeep) + "1" + Repeat("}", kDeep), "t.json:1:501: arrays and objects"},
        {Repeat("[\n", kDeep), "t.json:101:1: arrays and objects nest deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(ParseJson(c.text, "t.json", &j, &error));
        // The same error string serves every case, so this also requires each failure to replace
        // the old message and not add to it.
        EXPECT_THAT(error, StartsWith(c.fault));
    }
    // Brackets inside strings are text.
    const std::string text = "[\"" + Repeat("[", kDeep) + "\\\"\"]";
    // The text is one array holding one string: 7000 brackets, an escaped quote, then the real
    // closing quote. The true depth is 1, and whatever counts brackets has to step over \" without
    // taking it for the end of the string.
    EXPECT_TRUE(ParseJson(text, "t.json", &j, &error)) << error;
}

// Gives each test a World and an asset folder of its own. The process id and the test name in the
// folder's name keep tests that run at the same time out of each other's files.
class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("deadgaze-hostile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, so a folder of the same name may still be
        // there with stale files.
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        world.assets().SetRoot(root.string());
    }
    void TearDown() override { fs::remove_all(root); }
    // The stream is a temporary that closes at the end of its statement, so the text is in the
    // file before the path is returned. The subfolder must exist already, as a stream does not
    // create it.
    std::string Write(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel, std::ios::binary) << text;
        return (root / rel).string();
    }
    std::vector<std::string> Check(const std::string& path) {
        return CheckFile(path, world.types(), world.assets());
    }
    fs::path root;
    World world;
};

TEST_F(HostileFiles, DeepOrHugeValuesAnywhereAreOneFaultInCheckAndInLoading) {
    // Each round opens an object and an array, so this nests 2 * 7000 = 14000 levels, with an
    // empty children list at the bottom.
    const std::string deepChildren =
        Repeat(R"({"name": "n", "children": [)", kDeep) + Repeat("]}", kDeep);
    const std::string deepValue = Repeat("[", kDeep) + Repeat("]", kDeep);
    struct Case {
        const char* what;
        std::string file;  // under the asset folder
        std::string text;
        std::string fault;
    } cases[] = {
        {"children", "scenes/t.scene.json", R"({"objects": [)" + deepChildren + "]}",
         "nest deeper than"},
        {"settings", "scenes/t.scene.json",
         R"({"settings": {"x": )" + deepValue + R"(}, "objects": []})", "nest deeper than"},
        {"a component field", "scenes/t.scene.json",
         R"({"objects": [{"components": [{"type": "T", "v": )" + deepValue + "}]}]}",
         "nest deeper than"},
        {"a template", "templates/deep.json", deepChildren, "nest deeper than"},
        {"1e309 in a scene", "scenes/t.scene.json",
         R"({"objects": [{"name": "A", "position": [1e309, 0, 0]}]})",
         "t.scene.json:1:41: number overflow parsing '1e309'"},
        {"1e309 in a template", "templates/deep.json", R"({"name": "A", "scale": [1, 1e309, 1]})",
         "deep.json:1:28: number overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The world is shared by the cases. Clearing the log means the line looked for at the end
        // was written by this case's load and not by an earlier one.
        world.log().Clear();
        const std::string path = Write(c.file, c.text);
        std::string scene = path;
        // A template is reached only through a scene, so a small scene that uses it is written as
        // well. path still names the template, and the fault has to start with that file and not
        // with the scene. Two cases write deep.json with different text, so the second passes only
        // if the file is read again.
        if (c.file.starts_with("templates/"))
            scene = Write("scenes/t.scene.json", R"({"objects": [{"template": "deep"}]})");
        auto faults = Check(scene);
        ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
        EXPECT_THAT(faults[0], StartsWith(path + ":"));
        EXPECT_THAT(faults[0], HasSubstr(c.fault));
        EXPECT_FALSE(world.LoadSceneNow("t"));
        // Loading has to log the very line that checking returned, so the two cannot drift apart
        // in wording or place.
        EXPECT_TRUE(world.log().Contains(faults[0]))
            << ::testing::PrintToString(world.log().lines());
    }
}

TEST_F(HostileFiles, OnlyRegularFilesWithinTheLimitAreRead) {
    fs::create_directory(root / "scenes/folder.scene.json");
    // A plain open of a pipe for reading blocks until someone opens it for writing. Nobody does
    // here, so a reader that opened it that way would hang the test.
    ASSERT_EQ(mkfifo((root / "scenes/fifo.scene.json").c_str(), 0600), 0);
    {
        // One byte past the limit: a sparse file, so the test writes next to nothing.
        std::ofstream big(root / "scenes/big.scene.json", std::ios::binary);
        // Seeking to offset 8388608 and putting one byte there makes the size 8388609. The inner
        // block closes the stream, so the file has that size before anything reads it.
        big.seekp(std::streamoff(kMaxJsonFileBytes));
        big.put(' ');
    }
    struct Case {
        const char* name;
        FileRead kind;
        const char* why;
    } cases[] = {
        {"folder", FileRead::NotRegular, "a folder, not a file"},
        {"fifo", FileRead::NotRegular, "not a regular file"},  // and no wait for a writer
        {"big", FileRead::TooLarge, "above the limit of 8388608"},
        {"missing", FileRead::Missing, "cannot open the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (root / "scenes" / (std::string(c.name) + ".scene.json")).string();
        std::string bytes, why;
        EXPECT_EQ(ReadRegularFile(path, kMaxJsonFileBytes, &bytes, &why), c.kind);
        EXPECT_THAT(why, HasSubstr(c.why));
        auto faults = Check(path);
        ASSERT_EQ(faults.size(), 1u);
        // The check passes on the reader's own reason after the path. There is no line or column,
        // because no text was parsed.
        EXPECT_EQ(faults[0], path + ": " + why);
        EXPECT_FALSE(world.LoadSceneNow(c.name));
    }
    std::string bytes, why;
    const std::string ok = Write("scenes/ok.scene.json", R"({"objects": []})");
    // The text is 15 bytes long, so a limit of 15 reads it and 14 refuses it: the limit is the
    // largest size allowed.
    EXPECT_EQ(ReadRegularFile(ok, 15, &bytes, &why), FileRead::Ok);
    EXPECT_EQ(bytes, R"({"objects": []})");
    EXPECT_EQ(ReadRegularFile(ok, 14, &bytes, &why), FileRead::TooLarge);
}

}  // namespace
