// Writing files into the game's folders: a fresh file renamed into place, so whatever sits at
// the path (a link to a precious file, a FIFO with no reader) is replaced, never written
// through or waited on; a write the disk refuses leaves no part file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Files.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct WrittenFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("deadgaze-files-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path precious = dir / "precious";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(precious) << "keep me";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Files in the folder besides the precious one.
    std::vector<std::string> Others() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path() != precious) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WrittenFiles, WhateverSitsAtThePathIsReplacedNeverFollowed) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> put;
    } cases[] = {
        {"nothing", [](const fs::path&) {}},
        {"an older file", [](const fs::path& p) { std::ofstream(p) << "older and longer"; }},
        {"a link to a precious file",
         [this](const fs::path& p) { fs::create_symlink(precious, p); }},
        {"a fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "out.png";
        fs::remove(path);
        c.put(path);
        std::string why;
        ASSERT_TRUE(engine::WriteFileReplacing(path.string(), "new bytes", &why)) << why;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(Slurp(path), "new bytes");
        EXPECT_EQ(Slurp(precious), "keep me");
        EXPECT_EQ(Others(), std::vector<std::string>{"out.png"});  // no part file left
    }
}

TEST_F(WrittenFiles, AFolderAtThePathFailsAndLeavesNoPartFile) {
    fs::create_directory(dir / "out.png");
    std::string why;
    EXPECT_FALSE(engine::WriteFileReplacing((dir / "out.png").string(), "bytes", &why));
    EXPECT_THAT(why, HasSubstr("cannot put the file in place"));
    EXPECT_EQ(Others(), std::vector<std::string>{"out.png"});
    EXPECT_FALSE(engine::WriteFileReplacing((dir / "no-folder" / "x").string(), "bytes", &why));
    EXPECT_THAT(why, HasSubstr("cannot create the file"));
}

// A new file is only ever a new one: anything already at its path, even a link to nothing,
// refuses it, and the thing there is left as it was.
TEST_F(WrittenFiles, ANewFileRefusesAnythingAlreadyThere) {
    fs::create_symlink(precious, dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* name : {"link", "dangling", "fifo"}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(engine::WriteNewFile((dir / name).string(), "bytes", &why));
        EXPECT_THAT(why, HasSubstr("File exists"));
    }
    EXPECT_EQ(Slurp(precious), "keep me");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A stream written from its start (a recording) opens a regular file only: a link, a FIFO
// with no reader or a folder at the path is refused at once and left as it was.
TEST_F(WrittenFiles, AStreamOpensOnlyARegularFile) {
    std::ofstream(dir / "older") << "older and longer";
    fs::create_symlink(precious, dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        const char* name;
        bool opens;
        const char* why;
    } cases[] = {
        {"new", true, ""},
        {"older", true, ""},
        {"link", false, "a link is there"},
        {"fifo", false, "a FIFO is there"},
        {"folder", false, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        std::FILE* f = engine::CreateRegularFile((dir / c.name).string(), &why);
        EXPECT_EQ(f != nullptr, c.opens) << why;
        if (f) {
            std::fputs("fresh", f);
            std::fclose(f);
            EXPECT_EQ(Slurp(dir / c.name), "fresh");
        } else {
            EXPECT_THAT(why, HasSubstr(c.why));
        }
    }
    EXPECT_EQ(Slurp(precious), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// The disk refusing the bytes (here the process's file size limit) fails the write, and the
// part file goes: the old file at the path is kept whole.
TEST_F(WrittenFiles, ARefusedWriteKeepsTheOldFile) {
    const fs::path path = dir / "device-id";
    std::ofstream(path) << "old";
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool ok = engine::WriteFileReplacing(path.string(), "far more than four bytes", &why);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_THAT(why, HasSubstr("cannot write the file"));
    EXPECT_EQ(Slurp(path), "old");
    EXPECT_EQ(Others(), std::vector<std::string>{"device-id"});
}

}  // namespace
