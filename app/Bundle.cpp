/*
 * Handles the bundle subcommands and the option that redirects bundle fetches. Main hands a
 * "bundle" command line to BundleCommand before its own option parsing, so Pack and Serve read
 * their arguments themselves. Pack builds the whole bundle in memory and then writes it out; Serve
 * runs a local server until a stop signal arrives. For the other commands, TakeBundleUrl strips
 * the URL option first, and ApplyBundleUrl later hands its value to the world.
 */
#include "app/Bundle.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/bundles/BundleFile.h"
#if !defined(__EMSCRIPTEN__)
#include "engine/bundles/BundleServer.h"
#endif
#include "engine/bundles/Bundles.h"
#include "engine/bundles/HttpGet.h"
#include "engine/core/Files.h"
#include "engine/core/World.h"

namespace app {

namespace fs = std::filesystem;

// Main prints this as the argument for the %s in its own usage text, so a percent sign here would
// come out as it stands.
const char* const kBundleUsage =
    "  bundle pack DIR OUT [--version N]\n"
    "                 make a bundle of the files under DIR (templates/*.json, pictures,\n"
    "                 sounds); its name is OUT's, without .bundle\n"
    "  bundle serve DIR [--port P]\n"
    "                 serve DIR's NAME.bundle files as http://127.0.0.1:P/NAME (default\n"
    "                 port 8765, 0 for any free one, which it names) until interrupted\n";

namespace {

// Status 2 marks a wrong command line; work that fails after the arguments were accepted returns
// 1.
int Problem(const std::string& what) {
    std::fprintf(stderr, "deadgaze: %s (see deadgaze --help)\n", what.c_str());
    return 2;
}

// The end pointer must reach the terminator, so "12abc" is refused at the "a". An empty string
// needs its own test, since strtol would give 0 for it with the end at the terminator. A number
// too big for long is clamped to the largest long, which lies above both callers' upper limits.
bool ParseInt(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    *out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && *out >= lo && *out <= hi;
}

int Pack(const std::vector<std::string>& args) {
    std::vector<std::string> plain;
    long version = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--version") {
            // The size test comes first, so the index moves on to the value only when there is
            // one.
            if (i + 1 >= args.size() || !ParseInt(args[++i], 0, 1 << 30, &version))
                return Problem("--version needs a whole number");
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 2) return Problem("bundle pack needs DIR and OUT");
    const fs::path out(plain[1]);
    std::string name = out.filename().string();
    // Only this one extension is dropped: "out/games.bundle" is named "games", while "games.v2"
    // stays "games.v2".
    if (out.extension() == ".bundle") name = out.stem().string();
    std::string bytes, error;
    if (!engine::PackBundle(plain[0], name, int(version), &bytes, &error)) {
        std::fprintf(stderr, "deadgaze: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    // The error code goes unread here: if the folder could not be made, the write below fails and
    // reports it.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    // A fresh file renamed over OUT: a link or FIFO at OUT is replaced, never written through.
    std::string why;
    if (!engine::WriteFileReplacing(out.string(), bytes, &why)) {
        std::fprintf(stderr, "deadgaze: cannot write %s: %s\n", out.string().c_str(), why.c_str());
        return 1;
    }
    std::printf("bundle \"%s\" version %ld: %zu bytes in %s\n", name.c_str(), version, bytes.size(),
                out.string().c_str());
    return 0;
}

int Serve(const std::vector<std::string>& args) {
#if defined(__EMSCRIPTEN__)
    (void)args;
    return Problem("a page serves no bundles: run bundle serve on the desktop");
#else
    std::vector<std::string> plain;
    long port = 8765;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--port") {
            if (i + 1 >= args.size() || !ParseInt(args[++i], 0, 65535, &port))
                return Problem("--port needs a port number 0..65535 (0: any free port)");
        } else {
            plain.push_back(args[i]);
        }
    }
    if (plain.size() != 1) return Problem("bundle serve needs DIR");
    std::error_code ec;
    if (!fs::is_directory(plain[0], ec)) return Problem("no such folder: " + plain[0]);
    // The server's threads leave the stop signals to this one.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this must come before Start.
    // Blocking also keeps an early signal pending until sigwait takes it, instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    engine::BundleServer server(plain[0]);
    server.SetLogger([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    std::string error;
    if (!server.Start(int(port), &error)) {
        std::fprintf(stderr, "deadgaze: %s\n", error.c_str());
        return 1;
    }
    // The port is asked of the server, because with --port 0 the number is known only after Start.
    std::fprintf(stderr, "serving the bundles of %s on http://127.0.0.1:%d/ (Ctrl-C stops)\n",
                 plain[0].c_str(), server.port());
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 128 + signal;  // stopped by a signal, as every mode says: 130, 143
#endif
}

}  // namespace

int BundleCommand(const std::vector<std::string>& args) {
    if (args.size() >= 2 && args[1] == "pack") return Pack(args);
    if (args.size() >= 2 && args[1] == "serve") return Serve(args);
    return Problem("bundle needs pack or serve");
}

// An empty result can also mean there were no other arguments, so callers must test *problem
// first. When the option is repeated, the last URL wins.
std::vector<std::string> TakeBundleUrl(const std::vector<std::string>& args, std::string* url,
                                       std::string* problem) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--bundle-url") {
            rest.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size()) {
            *problem = "--bundle-url needs an http or https URL";
            return {};
        }
        if (!engine::IsHttpUrl(args[i + 1])) {
            *problem = "--bundle-url needs an http or https URL with a host and no spaces, got \"" +
                       args[i + 1] + "\"";
            return {};
        }
        *url = args[++i];
    }
    return rest;
}

void ApplyBundleUrl(engine::World& world, const std::string& url) {
    if (!url.empty()) world.Service<engine::Bundles>().SetUrlOverride(url);
}

}  // namespace app
