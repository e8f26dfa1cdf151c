#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {

namespace fs = std::filesystem;

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::Write(LogLevel level, std::string_view line) {
    if (capture_) lines_.emplace_back(line);
    if (echo_ && level >= echoLeast_) {
        std::fwrite(line.data(), 1, line.size(), echo_);
        std::fputc('\n', echo_);
        std::fflush(echo_);
    }
    if (file_) {
        errno = 0;
        const bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                        std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
        if (!ok) FileFailed(errno ? errno : EIO);  // a full disk, a file beyond the size limit
    }
    if (listener_) listener_(line);
}

bool Log::Contains(std::string_view text) const {
    return Count(text) > 0;
}

size_t Log::Count(std::string_view text) const {
    return std::count_if(lines_.begin(), lines_.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

namespace {

// What sits at a path that is not a regular file, for the line that says why it is not used.
std::string KindAt(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

bool IsRegularNoFollow(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool Log::OpenFile(const std::string& path, int keep, std::string* why) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    filePath_.clear();
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // Only a regular file is a log: a folder, a FIFO, a device or a link at the path is left
    // where it is (never moved aside, never written through) and the log is not kept.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(KindAt(st) + " is there, not a log file");
    if (keep > 0) {
        // Oldest first, so no kept file is overwritten before it has moved on; only regular
        // files move.
        std::error_code ec;
        auto old = [&](int n) { return fs::path(path + "." + std::to_string(n)); };
        if (IsRegularNoFollow(old(keep))) fs::remove(old(keep), ec);
        for (int n = keep - 1; n >= 1; --n)
            if (IsRegularNoFollow(old(n))) fs::rename(old(n), old(n + 1), ec);
        if (IsRegularNoFollow(path)) fs::rename(path, old(1), ec);
    }
    // O_NOFOLLOW and O_NONBLOCK: should anything but a file come to be there meanwhile, it is
    // refused, never followed or waited on.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                              (keep > 0 ? O_TRUNC : O_APPEND),
                          0644);
    if (fd < 0) return fail(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    file_ = ::fdopen(fd, keep > 0 ? "w" : "a");
    if (!file_) {
        ::close(fd);
        return fail(std::strerror(errno));
    }
    filePath_ = path;
    return true;
}

void Log::FileFailed(int error) {
    // Said once, on the console and to the capture; the lines after it go nowhere.
    std::fclose(file_);
    file_ = nullptr;
    Write(LogLevel::Message, "log: cannot write the log to " + filePath_ + " (" +
                                 std::strerror(error) + "); the rest of this run's log is lost");
}

}  // namespace engine
