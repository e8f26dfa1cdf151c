// The program's log file: the XDG state folder's, made when missing, and the console's levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/LogSetup.h"
#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace {

// Pins down where the default log path comes from, what reaches the console and the file, and how
// a file that cannot be opened is reported. An Environment guard changes one variable for its
// scope and puts back the earlier value, or its absence, when it ends, so the tests leave the
// process as they found it. A temporary stream stands in for the console and is rewound and read
// once the logging is over.
struct Environment {
    std::string name;
    std::string old;
    // Tells a variable that was unset from one set to an empty string, since old is empty in both
    // cases.
    bool had;
    Environment(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        // Copied before the change below, because setenv and unsetenv may invalidate what getenv
        // returned.
        if (had) old = v;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~Environment() {
        if (had)
            setenv(name.c_str(), old.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(LogSetup, DefaultFileLivesInTheStateFolder) {
    {
        Environment state("XDG_STATE_HOME", "/var/state-of-mine");
        EXPECT_EQ(app::DefaultLogFile(), "/var/state-of-mine/deadgaze/deadgaze.log");
    }
    {
        Environment state("XDG_STATE_HOME", "relative/is/ignored");
        Environment home("HOME", "/home/ann");
        EXPECT_EQ(app::DefaultLogFile(), "/home/ann/.local/state/deadgaze/deadgaze.log");
    }
    {
        Environment state("XDG_STATE_HOME", nullptr);
        Environment home("HOME", nullptr);
        EXPECT_EQ(app::DefaultLogFile(), "");
    }
}

TEST(LogSetup, MakesTheStateFolderAndKeepsTheGameQuietUnlessVerbose) {
    fs::path dir = fs::temp_directory_path() / ("deadgaze-logsetup-" + std::to_string(::getpid()));
    // A leftover from an earlier process with the same id would hide whether the folder gets made.
    fs::remove_all(dir);
    Environment state("XDG_STATE_HOME", dir.c_str());
    // The second pass finds the first one's log in place. It has to move to deadgaze.log.1, which
    // is why the new file again holds two lines and not four.
    for (bool verbose : {false, true}) {
        std::FILE* console = std::tmpfile();
        ASSERT_TRUE(console);
        {
            // The log is destroyed before its console is read and closed and before the file is
            // compared.
            engine::Log log;
            ASSERT_TRUE(app::SetUpLog(log, console, verbose, ""));
            log.Write(engine::LogLevel::Game, "fill");
            log.Write("screenshots: 2 in shots");
            EXPECT_TRUE(log.lines().empty());  // a long run keeps nothing in memory
        }
        std::rewind(console);
        std::string shown;
        for (int c; (c = std::fgetc(console)) != EOF;) shown += char(c);
        std::fclose(console);
        EXPECT_EQ(shown, verbose ? "fill\nscreenshots: 2 in shots\n" : "screenshots: 2 in shots\n");
        std::ifstream in(dir / "deadgaze" / "deadgaze.log");
        std::stringstream file;
        file << in.rdbuf();
        EXPECT_EQ(file.str(), "fill\nscreenshots: 2 in shots\n");
    }
    EXPECT_TRUE(fs::exists(dir / "deadgaze" / "deadgaze.log.1"));
    fs::remove_all(dir);
}

TEST(LogSetup, AnUnwritableFileIsSaidOnTheConsole) {
    std::FILE* console = std::tmpfile();
    ASSERT_TRUE(console);
    engine::Log log;
    EXPECT_FALSE(app::SetUpLog(log, console, false, "/nonexistent-folder/x/deadgaze.log"));
    std::rewind(console);
    char line[200] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, console));
    EXPECT_STREQ(line,
                 "log: cannot write the log to /nonexistent-folder/x/deadgaze.log: No such file or "
                 "directory\n");
    EXPECT_FALSE(std::fgets(line, sizeof line, console));  // one line
    std::fclose(console);

    // Given a place to put the problem, the caller says it (once, its own way).
    std::FILE* quiet = std::tmpfile();
    ASSERT_TRUE(quiet);
    engine::Log other;
    std::string problem;
    EXPECT_FALSE(
        app::SetUpLog(other, quiet, false, "/nonexistent-folder/x/deadgaze.log", &problem));
    EXPECT_EQ(
        problem,
        "cannot write the log to /nonexistent-folder/x/deadgaze.log: No such file or directory");
    // The stream still stands at its start: with problem passed, nothing was printed.
    EXPECT_EQ(std::ftell(quiet), 0L);
    std::fclose(quiet);
}

}  // namespace
