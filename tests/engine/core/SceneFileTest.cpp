// Scene and template files: building, templates with overrides, and every kind of fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Json.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Stop.h"
#include "engine/core/World.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A component with a described string field, one method that takes a string and one that takes
// nothing, so bound calls can be tried with and without an argument. The counter presses is not
// described, so it is no field a scene file can set.
struct Holder : Behaviour {
    std::string label;
    int presses = 0;
    void SetLabel(std::string s) { label = std::move(s); }
    void Press() { ++presses; }
    static void Describe(Type<Holder>& t) {
        t.field("label", &Holder::label);
        t.method("SetLabel", &Holder::SetLabel);
        t.method("Press", &Holder::Press);
    }
};

// Its fields cover the kinds of value a scene file can give: a template, numbers, a vector, a
// reference to an object, a reference to a component on an object, and a list of bound calls. A
// field the file omits keeps the default written here.
struct Spawner : Behaviour {
    TemplateRef prefab;
    int count = 1;
    float delay = 2;
    glm::vec3 offset{0.f};
    ObjectRef target;
    ComponentRef<Holder> holder;
    std::vector<BoundCall> onClick;
    static void Describe(Type<Spawner>& t) {
        t.field("prefab", &Spawner::prefab)
            .field("count", &Spawner::count)
            .field("delay", &Spawner::delay)
            .field("offset", &Spawner::offset)
            .field("target", &Spawner::target)
            .field("holder", &Spawner::holder)
            .field("onClick", &Spawner::onClick);
        // Makes a scene that holds a Spawner but no object named StageManager a fault in itself.
        // Tests that use Spawner and look for something else therefore put a StageManager in the
        // scene, or they would get a second fault line.
        t.looksUp("StageManager");
    }
};

// Fields of every number kind, and one with a limit, as the engine's sizes have.
struct Ranged : Behaviour {
    int count = 0;
    // The C++ type sets the range: 255 is read, 256 is refused, where a plain cast to eight bits
    // would turn it into 0.
    uint8_t small = 0;
    // JSON numbers are parsed as doubles, so 1e308 gets through the parser and has to be caught
    // here; 3.4e38 still fits a float.
    float speed = 0;
    // The limit given in Describe holds for the separate components, ends included: [2000, 0, 3.0]
    // is read, while [1e7, 40, 1e7] is refused although its middle number is in range.
    glm::vec3 size{1.f};
    ObjectRef target;
    static void Describe(Type<Ranged>& t) {
        t.field("count", &Ranged::count)
            .field("small", &Ranged::small)
            .field("speed", &Ranged::speed)
            .field("size", &Ranged::size, Limit{0, 2000})
            .field("target", &Ranged::target);
    }
};

// Gives a test its own asset folder with two templates, and a world that reads from it. GoogleTest
// builds a new fixture for each test and each parameter, so objects and log lines do not carry
// over between them.
class SceneFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("deadgaze-scenes-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so files left by an earlier run could otherwise mix with
        // this one's.
        fs::remove_all(root);
        // The folders must exist before the writes below, because opening an ofstream does not
        // create them.
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        world.assets().SetRoot(root.string());
        // Types must be added before a scene is checked or loaded, since a component type the
        // world does not know is a fault.
        world.types().Add<Holder>();
        world.types().Add<Spawner>();
        world.types().Add<Ranged>();
        // The head has an id, through which a scene refers to it, and the arm sits two levels
        // down, so that an override has to follow a path of names to reach it.
        Write("templates/zombie.json", R"({
            "name": "Zombie", "tag": "Enemy",
            "components": [{"type": "Holder", "label": "plain"}],
            "children": [{"id": "head", "name": "Head", "components": [{"type": "Holder"}]},
                         {"name": "Body", "children": [{"name": "Arm"}]}]
        })");
        // Builds on zombie, so a scene that uses runner goes through two templates. It gives its
        // own name and Holder label but no tag, which has to come from zombie.
        Write("templates/runner.json", R"({
            "template": "zombie", "name": "Runner",
            "components": [{"type": "Holder", "label": "runner"}]
        })");
    }
    void TearDown() override { fs::remove_all(root); }

    // Replaces what the file held before. The stream is a temporary, so it is flushed and closed
    // at the end of the statement and the text can be read back at once.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel) << text;
    }
    // Takes the inside of the objects array, without its brackets. A further call overwrites the
    // same file, the one LoadSceneNow("test") reads; the returned path is what the expected fault
    // lines begin with.
    std::string Scene(const std::string& objects) {
        Write("scenes/test.scene.json", "{\"objects\": [" + objects + "]}");
        return (root / "scenes/test.scene.json").string();
    }
    // Gets the types and assets but not the world, so it adds no objects; an empty result means no
    // faults.
    std::vector<std::string> Check(const std::string& path) {
        return CheckFile(path, world.types(), world.assets());
    }

    fs::path root;
    World world;
};

TEST_F(SceneFiles, BuildsObjectsReferencesTemplatesAndOverrides) {
    // Two ways of addressing meet here: the reference z1/head joins the id of the template's
    // instance to an id inside the template, while the override Body/Arm follows object names.
    Scene(R"(
        {"id": "stage", "name": "StageManager", "components": [{"type": "Holder"}]},
        {"template": "runner", "id": "z1", "position": [1, 2, 3],
         "override": {"Body/Arm": {"active": false}}},
        {"name": "Spawn", "rotation": [0, 90, 0], "components": [{"type": "Spawner",
            "prefab": {"template": "zombie"}, "count": 3, "offset": [0, 1, 0],
            "target": {"ref": "z1/head"}, "holder": {"ref": "z1"},
            "onClick": [{"target": {"ref": "stage"}, "component": "Holder",
                         "method": "SetLabel", "arg": "clicked"}]}]}
    )");
    ASSERT_TRUE(world.LoadSceneNow("test")) << ::testing::PrintToString(world.log().lines());
    GameObject* runner = world.Find("Runner");
    ASSERT_NE(runner, nullptr);
    // The tag is written in zombie alone, so it has come down through runner.
    EXPECT_EQ(runner->tag(), "Enemy");
    EXPECT_EQ(runner->GetComponent<Holder>()->label, "runner") << "nested override wins";
    EXPECT_EQ(runner->transform().position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(runner->transform().Find("Body/Arm")->gameObject().activeSelf());

    auto* spawner = world.Find("Spawn")->GetComponent<Spawner>();
    EXPECT_EQ(spawner->count, 3);
    // The reference was made by the id head; the same child is found here by its name Head.
    EXPECT_EQ(spawner->target.get(), &runner->transform().Find("Head")->gameObject());
    // The file names just the object z1; the field's type, ComponentRef<Holder>, decides which of
    // its components is meant.
    EXPECT_EQ(spawner->holder.get(), runner->GetComponent<Holder>());
    ASSERT_EQ(spawner->onClick.size(), 1u);
    // The argument stored in the scene file, clicked, is passed to SetLabel on the Holder of
    // StageManager.
    spawner->onClick[0].Invoke();
    EXPECT_EQ(world.Find("StageManager")->GetComponent<Holder>()->label, "clicked");

    // The prefab names zombie, not runner, so the clone must show zombie's own name and label,
    // untouched by what runner changed.
    GameObject* clone = world.Instantiate(spawner->prefab, {5, 0, 5}, Euler(0, 180, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->name(), "Zombie");
    EXPECT_EQ(clone->transform().position(), glm::vec3(5, 0, 5));
    EXPECT_EQ(clone->GetComponent<Holder>()->label, "plain");
}

TEST_F(SceneFiles, ASoundSceneChecksClean) {
    std::string path = Scene(R"({"name": "StageManager"}, {"template": "zombie"})");
    // ElementsAre with no arguments matches an empty list, so a failure prints the faults that
    // were found.
    EXPECT_THAT(Check(path), ElementsAre());
}

struct BadCase {
    // Also becomes the test's name once its other characters are replaced, so it must differ
    // between cases even after that.
    const char* what;
    const char* objects;
    const char* expected;  // the fault line, after the file name
};

class BadSceneFile : public SceneFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSceneFile, GivesOneClearLine) {
    // StageManager goes first, with the comma that joins it to the case's objects, so that cases
    // with a Spawner give no fault for the look-up besides their own.
    const std::string path =
        Scene(std::string(R"({"name": "StageManager"},)") + GetParam().objects);
    auto faults = Check(path);
    // An assertion that ends the test, because the next line reads faults[0], which an empty list
    // does not have.
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_EQ(faults[0], path + ":" + GetParam().expected);
    // Loading refuses the scene and builds nothing of it.
    EXPECT_FALSE(world.LoadSceneNow("test"));
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_TRUE(world.log().Contains(GetParam().expected));
}

// A case holds exactly one mistake, since the test wants exactly one line. The expected text
// starts with the name of the object at fault; for the duplicate id that is B, the second to use
// it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BadSceneFile,
    ::testing::Values(
        BadCase{"unknown type", R"({"name": "A", "components": [{"type": "Nope"}]})",
                "A:Nope: unknown component type \"Nope\""},
        BadCase{"unknown field",
                R"({"name": "A", "components": [{"type": "Spawner", "cuont": 2}]})",
                "A:cuont: Spawner has no field \"cuont\""},
        BadCase{"wrong kind", R"({"name": "A", "components": [{"type": "Spawner", "count": "2"}]})",
                "A:count: expected an integer, found a string"},
        BadCase{"wrong vector", R"({"name": "A", "position": [1, 2]})",
                "A:position: expected an array of 3 numbers, found an array"},
        BadCase{"dangling ref",
                R"({"name": "A", "components": [{"type": "Spawner", "target": {"ref": "ghost"}}]})",
                "A:target: no object with id \"ghost\""},
        BadCase{
            "wrong component",
            R"({"id": "b", "name": "B"}, {"name": "A", "components": [{"type": "Spawner", "holder": {"ref": "b"}}]})",
            "A:holder: object \"b\" has no Holder"},
        BadCase{"duplicate id", R"({"id": "x", "name": "A"}, {"id": "x", "name": "B"})",
                "B:id: duplicate id \"x\""},
        BadCase{"missing template", R"({"template": "dragon", "name": "A"})",
                "A:template: missing template \"dragon\""},
        BadCase{"unknown key", R"({"name": "A", "postion": [0, 0, 0]})",
                "A:postion: unknown key \"postion\""},
        BadCase{
            "bound call to nothing",
            R"({"id": "h", "name": "H", "components": [{"type": "Holder"}]}, {"name": "A", "components": [{"type": "Spawner", "onClick": [{"target": {"ref": "h"}, "component": "Holder", "method": "Explode"}]}]})",
            "A:onClick: Holder has no bindable method \"Explode\""},
        BadCase{
            "bound call, wrong argument",
            R"({"id": "h", "name": "H", "components": [{"type": "Holder"}]}, {"name": "A", "components": [{"type": "Spawner", "onClick": [{"target": {"ref": "h"}, "component": "Holder", "method": "Press", "arg": 3}]}]})",
            "A:onClick: Holder.Press takes no argument, the call gives an integer"}),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so "bound call, wrong argument"
        // becomes bound_call__wrong_argument, the comma and the space giving one underscore each.
        std::string n = info.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// Everything else in this scene is valid, so the look-up is the one fault; its line names the
// component type where other faults name a field.
TEST_F(SceneFiles, ALookUpTheSceneLacksIsReported) {
    std::string path = Scene(R"({"name": "A", "components": [{"type": "Spawner"}]})");
    EXPECT_THAT(Check(path), ElementsAre(path + ":A:Spawner: looks up an object named "
                                                "\"StageManager\" that the scene lacks"));
}

// Cut to 32 bits, 4294967296 (2 to the power 32) would be 0, so a wrong layer or count would pass
// for a valid one. Such numbers must be refused, not converted.
TEST_F(SceneFiles, ValuesThatWouldBeMisreadAreRefused) {
    struct Case {
        // Members placed inside the settings object; empty leaves the settings empty.
        const char* settings;
        // Members added to object A after its name; may be empty too.
        const char* object;
        const char* fault;
    } cases[] = {
        {"", R"("layer": 4294967296)", "A:layer: expected a layer number 0..31"},
        {"", R"("layer": -5)", "A:layer: expected a layer number 0..31"},
        {R"("layers": {"99": "Far"})", "", "settings.layers: \"99\" is not a layer"},
        {R"("layers": {"-5": "Far"})", "", "settings.layers: \"-5\" is not a layer number"},
        {R"("layers": {"8": 3})", "", "layer 8: expected a name, found an integer"},
        {"", R"("position": [1e308, 0, 0])", "A:position: a number is too large for a float"},
        {"", R"("components": [{"type": "Ranged", "count": 4294967296}])",
         "A:count: out of range: expected an integer from -2147483648 to 2147483647"},
        {"", R"("components": [{"type": "Ranged", "small": 256}])",
         "A:small: out of range: expected an integer from 0 to 255"},
        {"", R"("components": [{"type": "Ranged", "count": 1.5}])", "a number with a fraction"},
        {"", R"("components": [{"type": "Ranged", "speed": 1e308}])",
         "A:speed: out of range: the number is too large"},
        {"", R"("components": [{"type": "Ranged", "size": [1e7, 40, 1e7]}])",
         "A:size: out of range: must lie from 0 to 2000"},
        {"", R"("components": [{"type": "Ranged", "size": [1e300, 1, 1]}])",
         "A:size: out of range: a number is too large"},
        {"", R"("components": [{"type": "Ranged", "target": {"ref": ""}}])",
         "A:target: a reference's \"ref\" is empty"},
        {"", R"("components": [{"type": "Ranged", "target": {"ref": 5}}])",
         "A:target: a reference's \"ref\" must be an id string, found an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The comma is added only when members follow: an empty object text gives {"name": "A"},
        // and a comma left at its end would be malformed JSON, hiding the fault under test.
        std::string object =
            std::string(R"({"name": "A")") + (*c.object ? ", " : "") + c.object + "}";
        // Written directly because Scene has no place for settings.
        Write("scenes/test.scene.json",
              std::string(R"({"settings": {)") + c.settings + R"(}, "objects": [)" + object + "]}");
        const std::string path = (root / "scenes/test.scene.json").string();
        auto faults = Check(path);
        ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
        EXPECT_THAT(faults[0], HasSubstr(c.fault));
    }
    // Values within range still read.
    Scene(R"({"name": "A", "layer": 31, "components": [{"type": "Ranged", "count": -2147483648,
              "small": 255, "speed": 3.4e38, "size": [2000, 0, 3.0]}]})");
    ASSERT_TRUE(world.LoadSceneNow("test")) << ::testing::PrintToString(world.log().lines());
    auto* r = world.Find("A")->GetComponent<Ranged>();
    // The ends of the ranges belong to them: the smallest int, 255 and layer 31 are all read
    // unchanged.
    EXPECT_EQ(r->count, INT32_MIN);
    EXPECT_EQ(r->small, 255);
    EXPECT_EQ(r->size, glm::vec3(2000, 0, 3));
    EXPECT_EQ(world.Find("A")->layer(), 31);
}

TEST_F(SceneFiles, MalformedJsonNamesLineAndColumn) {
    Write("scenes/test.scene.json", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}");
    auto faults = Check((root / "scenes/test.scene.json").string());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_THAT(faults[0], HasSubstr("test.scene.json:2:16: malformed JSON: syntax error"));
}

// The scene merely names the template in a prefab field and places no copy of it, yet the check
// follows the reference, and the fault line carries the template's file name.
TEST_F(SceneFiles, ABrokenTemplateIsReportedThroughTheSceneThatUsesIt) {
    Write("templates/bad.json",
          R"({"name": "Bad", "components": [{"type": "Holder", "label": 5}]})");
    std::string path = Scene(
        R"({"name": "StageManager"}, {"name": "A", "components": [{"type": "Spawner", "prefab": {"template": "bad"}}]})");
    auto faults = Check(path);
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_THAT(faults[0], HasSubstr("bad.json:Bad:label: expected a string, found an integer"));
}

TEST_F(SceneFiles, AssetPathsStayInsideTheAssetFolder) {
    std::string full, why;
    Write("sounds.txt", "x");
    EXPECT_TRUE(world.assets().Resolve("sounds.txt", &full, &why));
    EXPECT_FALSE(world.assets().Resolve("../outside.txt", &full, &why));
    EXPECT_THAT(why, HasSubstr("leaves the asset folder"));
    EXPECT_FALSE(world.assets().Resolve("/etc/hostname", &full, &why));
    // Inside the folder but not there, which gives a different reason from a path that leads out
    // of it.
    EXPECT_FALSE(world.assets().Resolve("missing.wav", &full, &why));
    EXPECT_THAT(why, HasSubstr("missing asset"));
}

}  // namespace

namespace {

// A stop asked for (a signal) while a file is checked or a scene built ends the work there,
// with one line that says so, rather than after the last of many objects.
TEST_F(SceneFiles, AStopEndsACheckOrABuildEarly) {
    std::string objects;
    // One unknown type per object, so the number of faults tells how many objects the check
    // reached.
    for (int i = 0; i < 2000; ++i)
        objects += std::string(i ? "," : "") + R"({"name": "O", "components": [{"type": "Nope"}]})";
    const std::string path = Scene(objects);
    EXPECT_EQ(Check(path).size(), 2000u);  // each object's fault, when nobody stops it

    // The request stays in force until it is cleared, so it covers both the check and the load. It
    // is cleared before the results are judged, so that it cannot stop later work in this process.
    RequestStop();
    const auto faults = Check(path);
    const bool loaded = world.LoadSceneNow("test");
    ClearStopRequest();
    EXPECT_THAT(faults, ElementsAre(path + ": stopped before the end"));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_TRUE(world.log().Contains(path + ": stopped before the end"));

    // Read and parsed already, a file's check or build still ends at the next object.
    nlohmann::json file;
    std::string error;
    // The file must be read before the stop is asked for, so that the stop is met while going
    // through the objects and not while reading.
    ASSERT_TRUE(ReadJsonFile(path, &file, &error)) << error;
    RequestStop();
    const auto parsed = CheckJson(path, file, world.types(), world.assets());
    ClearStopRequest();
    EXPECT_THAT(parsed, ElementsAre(path + ": stopped before the end"));
}

// Asked to stop once the objects are built, the scene is not made ready (no navigation mesh
// begun): the load says so and fails.
struct StopsOnAwake : Behaviour {
    // Awake runs during the load, so the request arrives after the object exists, past the point
    // where the test above is stopped.
    void Awake() override { RequestStop(); }
};

TEST_F(SceneFiles, AStopDuringTheBuildLeavesTheSceneUnready) {
    world.types().Add<StopsOnAwake>();
    Scene(R"({"name": "A", "components": [{"type": "StopsOnAwake"}]})");
    const bool loaded = world.LoadSceneNow("test");
    ClearStopRequest();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(world.log().Contains("scene \"test\" stopped before it was ready"));
}

}  // namespace
