// The bundle file: what packing writes reads back whole, and every kind of bad bundle is
// refused whole with a line that names what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bundles/BundleFile.h"
#include "engine/bundles/Sha256.h"
#include "tests/engine/bundles/BundleKit.h"

namespace {

using bundlestest::Pack;
using bundlestest::TempDir;
using nlohmann::json;
using ::testing::HasSubstr;

// Builds bundles in two ways and reads them back under one set of rules. Pack goes through the
// real packing code and gives sound bundles for the round trip, while Raw joins a header, a
// manifest and data by hand, so that it can produce bundles the packer would not. Each refused
// bundle is matched against a piece of its error text, so a refusal for the wrong reason fails
// too.
const char* kPanel = R"({"name": "moregames", "components": [{"type": "Image",
    "sprite": {"asset": "pictures/cover.png"}}]})";

// A list of what is allowed, not of what is banned: Rigidbody and AudioSource are refused below
// simply because they are missing here.
engine::BundleRules UiOnly() {
    engine::BundleRules rules;
    rules.componentTypes = std::set<std::string>{"RectTransform", "Image", "Button", "Text"};
    return rules;
}

// A bundle written by hand, so that its manifest can lie.
std::string Raw(const json& manifest, const std::string& data) {
    // The header needs the manifest's length in bytes, so the manifest is turned into text first
    // and that same text is appended.
    const std::string m = manifest.dump();
    std::string b = "DGBUNDLE";
    // Two 32-bit numbers follow the tag, low byte first: a manifest of 300 bytes (0x12C) is
    // written as 2C 01 00 00.
    for (uint32_t v : {uint32_t(1), uint32_t(m.size())})
        for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    return b + m + data;
}

// Size and hash are computed from the data given, so an entry made here is honest and a refusal
// has to come from its path or its contents. The braces become a JSON object because each item is
// a pair that starts with a string.
json Entry(const std::string& path, const std::string& data) {
    return {{"path", path}, {"size", data.size()}, {"sha256", engine::Sha256Hex(data)}};
}

std::string OneEntry(const std::string& path, const std::string& data) {
    return Raw({{"name", "moregames"}, {"version", 0}, {"entries", {Entry(path, data)}}}, data);
}

TEST(BundleFile, PackedBundleReadsBackAndUnpacksIntoItsFolder) {
    // The panel's sprite names pictures/cover.png, so the picture has to be packed along with the
    // template or the reference would be refused.
    const std::string picture = bundlestest::TinyPng();
    const std::string bytes =
        Pack({{"templates/moregames.json", kPanel}, {"pictures/cover.png", picture}});
    engine::BundleContents b;
    std::string error;
    ASSERT_TRUE(engine::ReadBundle(bytes, UiOnly(), &b, &error)) << error;
    EXPECT_EQ(b.manifest.name, "moregames");
    ASSERT_EQ(b.manifest.entries.size(), 2u);
    EXPECT_EQ(b.manifest.entries[0].path, "pictures/cover.png");  // in path order
    EXPECT_EQ(b.manifest.entries[0].size, picture.size());
    EXPECT_EQ(b.manifest.entries[0].sha256, engine::Sha256Hex(picture));
    // The data list runs parallel to the manifest's entries: index 0 is the picture in both,
    // although the template was handed to Pack first.
    EXPECT_EQ(b.data[0], picture);
    EXPECT_EQ(b.data[1], kPanel);

    TempDir out;
    const auto folder = out.path / "unpacked";
    ASSERT_TRUE(engine::UnpackBundle(b, folder.string(), &error)) << error;
    // The second unpack meets a folder where both files already exist. Skipping a file merely
    // because it is there would leave "tampered" in place.
    bundlestest::WriteFile(folder / "pictures/cover.png", "tampered");
    ASSERT_TRUE(engine::UnpackBundle(b, folder.string(), &error)) << error;
    std::ifstream in(folder / "pictures/cover.png", std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(back, picture);  // a damaged unpacked entry is written again
}

// Elsewhere the same function both makes and checks the hashes, so a consistent mistake in it
// would go unnoticed. The published digest of "abc" ties it to real SHA-256.
TEST(BundleFile, KnownDigest) {
    EXPECT_EQ(engine::Sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(BundleFile, PackingRefusesATemplateThatReachesOutside) {
    TempDir src;
    // The sound named here is outside the source folder, and packing must refuse it by itself,
    // before any reader sees the bundle.
    bundlestest::WriteFile(src.path / "templates/moregames.json",
                           R"({"name": "p", "components": [{"type": "Image",
                               "sprite": {"asset": "../sounds/shot.wav"}}]})");
    std::string bytes, error;
    EXPECT_FALSE(engine::PackBundle(src.str(), "moregames", 0, &bytes, &error));
    EXPECT_THAT(error, HasSubstr("is not in the bundle"));
}

TEST(BundleFile, RefusesEveryBadBundleWhole) {
    const std::string good = Pack(
        {{"templates/moregames.json", kPanel}, {"pictures/cover.png", bundlestest::TinyPng()}});
    std::string flipped = good;
    // The last byte belongs to the last entry's data. Flipping one bit leaves all sizes right and
    // the header whole, so only the hash can give it away.
    flipped.back() ^= 1;
    const std::string data = "abc";
    // The first cases damage the container, the later ones keep it sound and put something
    // forbidden inside. The lying size claims 2 of the 3 bytes of "abc", so the hash is taken over
    // "ab" and fails before the leftover byte is reported. The 100 nested brackets are valid JSON,
    // so it is the depth that is refused, not the syntax.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"not a bundle", "<html>not found</html>", "not a deadgaze bundle"},
        {"cut short", good.substr(0, good.size() - 5), "truncated"},
        {"bytes after the end", good + "x", "follow the last entry"},
        {"an entry that does not match its hash", flipped, "does not match its SHA-256"},
        {"a size that lies",
         Raw({{"name", "m"},
              {"version", 0},
              {"entries", {{{"path", "a.png"}, {"size", 2}, {"sha256", engine::Sha256Hex(data)}}}}},
             data),
         "does not match its SHA-256"},
        {"a path that climbs out", OneEntry("pictures/../../escape.png", data), "leaves"},
        {"an absolute path", OneEntry("/etc/escape.png", data), "absolute"},
        {"a path with a backslash", OneEntry("pictures\\..\\x.png", data), "character"},
        {"something that is not data", OneEntry("bin/run.sh", data), "is not data"},
        {"a listed-twice entry",
         Raw({{"name", "m"},
              {"version", 0},
              {"entries", {Entry("a.png", data), Entry("a.png", data)}}},
             data + data),
         "listed twice"},
        {"a forbidden component type",
         OneEntry("templates/moregames.json",
                  R"({"name": "p", "components": [{"type": "Rigidbody"}]})"),
         "component type \"Rigidbody\" is not allowed"},
        {"a forbidden type nested in a child",
         OneEntry("templates/moregames.json",
                  R"({"name": "p", "children": [{"name": "c",
                      "components": [{"type": "AudioSource"}]}]})"),
         "component type \"AudioSource\" is not allowed"},
        {"a button calling another type",
         OneEntry("templates/moregames.json",
                  R"({"name": "p", "components": [{"type": "Button", "onClick": [
                      {"target": null, "component": "SetGraphic", "method": "Play"}]}]})"),
         "bound call to the type \"SetGraphic\""},
        {"a picture outside the bundle",
         OneEntry("templates/moregames.json",
                  R"({"name": "p", "components": [{"type": "Image",
                      "sprite": {"asset": "../../assets/ui/x.png"}}]})"),
         "is not in the bundle"},
        {"a template of the game's",
         OneEntry("templates/moregames.json", R"({"template": "zombie"})"),
         "template \"zombie\" is not in the bundle"},
        {"a picture that is not one", OneEntry("pictures/cover.png", "MZ\x90\0 program"),
         "is not the picture or sound its name says"},
        {"a sound that is not one", OneEntry("sounds/a.wav", data),
         "is not the picture or sound its name says"},
        {"a template nested too deeply",
         OneEntry("templates/moregames.json", std::string(100, '[') + std::string(100, ']')),
         "nested too deeply"},
        {"a template that is not JSON", OneEntry("templates/moregames.json", "{nope"), "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh result and error for each case, so that a text left by the case before cannot
        // satisfy the check.
        engine::BundleContents b;
        std::string error;
        EXPECT_FALSE(engine::ReadBundle(c.bytes, UiOnly(), &b, &error));
        EXPECT_THAT(error, HasSubstr(c.says));
    }
}

}  // namespace
