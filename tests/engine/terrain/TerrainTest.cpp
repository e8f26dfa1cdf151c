// Terrain heights from code, from PNG files and from seeded noise, and the scene's ground.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "engine/core/World.h"
#include "engine/terrain/Terrain.h"
#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A terrain made the way the scene loader makes one: fields first, then Awake.
Terrain& MakeTerrain(World& world, const std::function<void(Terrain&)>& fields) {
    // Awake must be held back before AddComponent, or it would run on default fields before the
    // callback had set any.
    world.SuspendAwake();
    GameObject& o = world.CreateObject("Ground");
    Terrain& t = o.AddComponent<Terrain>();
    fields(t);
    world.ResumeAwake();
    // The component lives in the world, so the reference must not be used after that world is
    // gone.
    return t;
}

using testsupport::TempDir;

TEST(Terrain, SamplesBilinearlyBetweenVertices) {
    World world;
    Terrain& t = world.CreateObject("Ground").AddComponent<Terrain>();
    // An offset on all three axes shows that positions and samples are in world space, not
    // relative to the terrain.
    t.transform().SetPosition({100, 5, -20});
    t.SetSize({10, 2, 10});
    // Rows along +z: heights 0, 0.5, 1 along +x, then a flat row, then a high row.
    t.SetHeights(3, {0, 0.5f, 1, 0, 0, 0, 1, 1, 1});
    EXPECT_EQ(t.resolution(), 3);
    // Three vertices over 10 units lie 5 apart, so vertex (2, 0) is at x = 100 + 2 * 5. Its height
    // of 1 is scaled by 2 and added to the base of 5, giving 7.
    EXPECT_EQ(t.VertexPosition(2, 0), glm::vec3(110, 7, -20));
    EXPECT_EQ(t.VertexPosition(1, 2), glm::vec3(105, 7, -10));

    struct Case {
        float x, z, y;
    } cases[] = {
        {100, -20, 5},            // a corner vertex
        {107.5f, -20, 6.5f},      // between two vertices of the first row: 0.5 and 1
        {102.5f, -17.5f, 5.25f},  // a cell centre: (0 + 0.5 + 0 + 0) / 4 * 2
        {105, -12.5f, 6},         // half way from the flat row to the high row
        {90, -30, 5},             // outside: clamped to the nearest edge
        {130, -20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // The y of 1000 is far above the ground on purpose: only x and z may affect the result.
        EXPECT_NEAR(t.SampleHeight({c.x, 1000, c.z}), c.y, 1e-4);
    }
}

TEST(Terrain, ReadsAGrayscalePng) {
    TempDir dir;
    // 5 x 3 pixels: brightness grows along image columns (+x); rows (+z) repeat.
    const unsigned char columns[5] = {0, 64, 128, 191, 255};
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 3; ++y) pixels.insert(pixels.end(), columns, columns + 5);
    std::string file = (dir.path / "ramp.png").string();
    // The last argument is the row stride in bytes: five pixels of one channel.
    ASSERT_TRUE(stbi_write_png(file.c_str(), 5, 3, 1, pixels.data(), 5));

    // Five vertices match the image columns one to one, while nine force values between the pixels
    // to be interpolated.
    for (int resolution : {5, 9}) {
        SCOPED_TRACE(resolution);
        World world;
        Terrain& t = MakeTerrain(world, [&](Terrain& t) {
            t.heightmap.path = file;
            t.SetSize({8, 10, 8});
            t.Rebuild(resolution);
        });
        ASSERT_EQ(t.resolution(), resolution);
        EXPECT_NEAR(t.HeightAt(0, 0), 0, 1e-4);
        EXPECT_NEAR(t.HeightAt(resolution - 1, resolution - 1), 1, 1e-4);
        // Along x the ramp runs 0..1; along z nothing changes.
        EXPECT_NEAR(t.SampleHeight({4, 0, 1}), 10 * 128 / 255.0f, 0.01);
        // Compares opposite edges in z at an x away from the middle, so swapped axes would show up
        // as a difference.
        EXPECT_NEAR(t.SampleHeight({3, 0, 0}), t.SampleHeight({3, 0, 8}), 1e-4);
        // No terrain line in the log means the image was really read and not replaced by noise.
        EXPECT_FALSE(world.log().Contains("terrain:"));
    }
}

TEST(Terrain, AnUnreadableHeightmapFallsBackToNoiseWithOneLine) {
    TempDir dir;
    std::string file = (dir.path / "broken.png").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // terrain reads it.
    std::ofstream(file) << "not a png";
    World world;
    Terrain& t = MakeTerrain(world, [&](Terrain& t) {
        t.heightmap.path = file;
        // The rebuild here and the Awake that follows must together log the problem only once.
        t.Rebuild(17);
    });
    EXPECT_EQ(world.log().Count("terrain: cannot read heightmap"), 1u);
    EXPECT_EQ(t.heights().size(), 17u * 17u);
}

TEST(Terrain, NoiseIsSeeded) {
    auto heights = [](int seed) {
        World world;
        Terrain& t = MakeTerrain(world, [&](Terrain& t) {
            t.noiseSeed = seed;
            t.noiseScale = 0.02f;
            t.noiseOctaves = 3;
            t.Rebuild(33);
        });
        // The lambda returns the heights by value, which is needed because the world that owns the
        // terrain is destroyed on return.
        return t.heights();
    };
    std::vector<float> a = heights(7), again = heights(7), other = heights(8);
    // Exact equality is intended: the same seed has to reproduce each height bit for bit.
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    auto [lo, hi] = std::minmax_element(a.begin(), a.end());
    EXPECT_GE(*lo, 0.0f);
    EXPECT_LE(*hi, 1.0f);
    EXPECT_GT(*hi - *lo, 0.2f);  // hills, not a plain
}

TEST(Terrain, TheActiveTerrainIsTheFirstEnabledOne) {
    World world;
    EXPECT_EQ(Terrain::Active(world), nullptr);
    Terrain& first = world.CreateObject("First").AddComponent<Terrain>();
    Terrain& second = world.CreateObject("Second").AddComponent<Terrain>();
    EXPECT_EQ(Terrain::Active(world), &first);
    // The first terrain is switched off through its object and the second through its component,
    // so both ways of disabling are covered.
    first.gameObject().SetActive(false);
    EXPECT_EQ(Terrain::Active(world), &second);
    second.SetEnabled(false);
    EXPECT_EQ(Terrain::Active(world), nullptr);
}

}  // namespace

namespace {

// A missing fixture reads as an empty string, so tests need their own check before relying on the
// content.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(fs::path(DEADGAZE_FIXTURES_DIR) / "terrain" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only a view of the string, which must outlive it. Passing a temporary inside a call works
// because it lives until the full expression ends.
std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Heightmaps, DamagedOrOversizedImagesAreRefusedWithAReason) {
    int w = 0, h = 0;
    std::vector<float> heights;
    std::string why;
    const std::string hills = ReadFixture("hills-16bit.png");
    ASSERT_TRUE(DecodeHeightmap(AsBytes(hills), &w, &h, &heights, &why)) << why;
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    // The last pixel of the 8 x 8 image. 49000 / 65535 is about 0.7477; cut to 8 bits it would be
    // 191 / 255, about 0.7490, which the tolerance rejects. This shows that the full 16 bits are
    // kept.
    EXPECT_NEAR(heights[7 * 8 + 7], float(49000 % 65536) / 65535.f, 1e-4f);
    ASSERT_TRUE(DecodeHeightmap(AsBytes(ReadFixture("ramp-rgb.png")), &w, &h, &heights, &why));
    EXPECT_EQ(w, 4);

    // The same image claiming to be 100000 pixels a side: refused from its header.
    std::string vast = hills;
    // 100000 as a big-endian 32-bit number. Width is at byte 16 and height at byte 20, after the
    // 8-byte signature and the length and type of the first chunk.
    const unsigned char side[4] = {0x00, 0x01, 0x86, 0xa0};
    for (int k = 0; k < 4; ++k) vast[16 + k] = vast[20 + k] = char(side[k]);
    EXPECT_FALSE(DecodeHeightmap(AsBytes(vast), &w, &h, &heights, &why));
    for (const std::string& bad : {hills.substr(0, hills.size() / 2), std::string("PNG"),
                                   std::string(), std::string(300, '\x89')}) {
        // Cleared each time, so that a reason left by the previous image cannot satisfy the check
        // below.
        why.clear();
        EXPECT_FALSE(DecodeHeightmap(AsBytes(bad), &w, &h, &heights, &why));
        EXPECT_FALSE(why.empty());
    }
}

// A PNG rebuilt from chunks (type, data); the checksums are left zero, which stb ignores.
std::string Png(const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string png = "\x89PNG\r\n\x1a\n";
    for (const auto& [type, data] : chunks) {
        const uint32_t n = uint32_t(data.size());
        // PNG stores the length as four big-endian bytes and counts only the data, not the type or
        // checksum.
        png += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        png += type + data + std::string(4, '\0');
    }
    return png;
}

// The chunks of a PNG, in order.
std::vector<std::pair<std::string, std::string>> Chunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> out;
    // Starts after the 8-byte signature. A chunk takes at least 12 bytes (length, type, checksum),
    // so the condition keeps the reads of length and type inside the string.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t n = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                           uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        // substr stops at the end of the string, so a length larger than what remains gives
        // shortened data.
        out.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, n));
        at += 12 + n;
    }
    return out;
}

// stb's inflater reads zeros past the end of the image data it was given, so a stream cut
// short can grow its buffer to gigabytes from a hundred-byte file: such images are refused
// before stb sees them, whatever the chunks around them claim.
TEST(Heightmaps, ImagesStbWouldReadPastTheirEndAreRefusedBeforeDecoding) {
    std::string header, data;
    for (const auto& [type, bytes] : Chunks(ReadFixture("ramp-rgb.png"))) {
        if (type == "IHDR") header = bytes;
        // Image data may be spread over several IDAT chunks that form one stream, so the pieces
        // are joined before being cut in new places.
        if (type == "IDAT") data += bytes;
    }
    ASSERT_FALSE(header.empty());
    ASSERT_GT(data.size(), 8u);
    const std::string head = data.substr(0, data.size() / 2), rest = data.substr(data.size() / 2);
    const std::string found =
        ReadFixture("../fuzz/heightmap/oom-673a3a50f9c000361b6072f04e86325c23abd298");
    const std::string found2 =
        ReadFixture("../fuzz/heightmap/oom-f89d36a9a8a377eef549472f4df1f834cc8d9c5d");
    // Catches fixtures that were not found, which would otherwise enter the table as empty images.
    ASSERT_FALSE(found.empty() || found2.empty());
    // A null why marks an image that must decode; otherwise the text must appear in the reason.
    // The gigabyte case ends in a length of 0x40000000, or 1073741824 bytes, with no data behind
    // it. Its literal needs an explicit size because it contains zero bytes.
    const struct {
        const char* name;
        std::string png;
        const char* why;
    } cases[] = {
        {"whole", Png({{"IHDR", header}, {"IDAT", data}, {"IEND", ""}}), nullptr},
        {"split over two chunks",
         Png({{"IHDR", header}, {"IDAT", head}, {"IDAT", rest}, {"IEND", ""}}), nullptr},
        {"cut short", Png({{"IHDR", header}, {"IDAT", head}, {"IEND", ""}}), "cut short"},
        {"rest after the end",
         Png({{"IHDR", header}, {"IDAT", head}, {"IEND", ""}, {"IDAT", rest}}), "cut short"},
        {"header not first", Png({{"tEXt", "a"}, {"IHDR", header}, {"IDAT", data}, {"IEND", ""}}),
         "not its first chunk"},
        {"no end", Png({{"IHDR", header}, {"IDAT", data}}), "cut short"},
        {"a last chunk claiming a gigabyte",
         Png({{"IHDR", header}, {"IDAT", data}}) + std::string("\x40\0\0\0IDAT", 8), "cut short"},
        {"found by fuzzing", found, "cut short"},
        {"found by fuzzing again", found2, "cut short"},
    };
    // The intact images run through the same loop, so a check that simply refused everything would
    // fail too.
    for (const auto& c : cases) {
        int w = 0, h = 0;
        std::vector<float> heights;
        std::string why;
        const bool read = DecodeHeightmap(AsBytes(c.png), &w, &h, &heights, &why);
        if (!c.why) {
            EXPECT_TRUE(read) << c.name << ": " << why;
            EXPECT_EQ(w, 4) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
}

TEST(Heightmaps, AFolderOrFifoInTheImagesPlaceIsOneLineAndNoise) {
    TempDir dir;
    fs::create_directory(dir.path / "folder.png");
    // Opening a FIFO for reading normally waits for a writer, so a loader that just opened the
    // path would hang here.
    ASSERT_EQ(mkfifo((dir.path / "fifo.png").c_str(), 0600), 0);
    for (const char* name : {"folder.png", "fifo.png"}) {
        World world;
        // Rebuild is not called, so both the log line and the heights come from Awake alone.
        Terrain& t = MakeTerrain(world, [&](Terrain& t) {
            t.heightmap.path = (dir.path / name).string();
            t.SetSize({10, 10, 10});
        });
        EXPECT_EQ(world.log().Count("terrain: cannot read heightmap"), 1u) << name;
        // The noise fallback still has to fill a complete square grid.
        EXPECT_EQ(t.resolution() * t.resolution(), int(t.heights().size()));
    }
}

}  // namespace
