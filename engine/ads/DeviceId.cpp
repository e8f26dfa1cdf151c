#include "engine/ads/DeviceId.h"

#include <cctype>
#include <filesystem>
#include <random>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

bool IsDeviceId(const std::string& s) {
    if (s.size() != 32) return false;
    // The cast matters: isxdigit is undefined for a negative char. Upper-case digits pass too,
    // though MakeDeviceId writes lower case.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string MakeDeviceId() {
    std::random_device source;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(source)];
    return id;
}

}  // namespace

std::string LoadOrMakeDeviceId(const std::string& dir, Log& log) {
    namespace fs = std::filesystem;
    const std::string id = [&] {
        if (dir.empty()) return std::string();
        // A small regular file only; anything else is replaced by a fresh id.
        std::string kept, why;
        if (ReadRegularFile((fs::path(dir) / kDeviceIdFileName).string(), 4096, &kept, &why) !=
            FileRead::Ok)
            return std::string();
        while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r' || kept.back() == ' '))
            kept.pop_back();
        return kept;
    }();
    if (IsDeviceId(id)) return id;

    std::string made = MakeDeviceId();
    if (dir.empty()) {
        log.Write("ads: no data folder; the device id lasts this run only");
        return made;
    }
    // Written aside into a fresh file and renamed, so a crash never leaves half an identifier
    // behind, and whatever sits beside it (a FIFO, a link) is never opened.
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string why;
    if (!WriteFileReplacing((fs::path(dir) / kDeviceIdFileName).string(), made + "\n", &why))
        log.Write("ads: cannot keep the device id in " + dir + " (" + why +
                  "); it lasts this run only");
    return made;
}

}  // namespace engine
