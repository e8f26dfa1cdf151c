/*
 * Opens the path once, checks kind and size with fstat on that same descriptor, then reads to the
 * end of the file within the caller's limit. Because the descriptor is checked and not the path,
 * the file that passed the checks is the file that is read, even if the path is replaced
 * meanwhile. The caller's string is replaced only on success, so a refusal leaves its old
 * contents.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

FileRead Fail(FileRead kind, std::string* why, std::string what) {
    if (why) *why = std::move(what);
    return kind;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes,
                         std::string* why) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        // Saved at once, since building the message could change errno.
        const int e = errno;
        return Fail(e == ENOENT || e == ENOTDIR ? FileRead::Missing : FileRead::Failed, why,
                    std::string("cannot open the file (") + std::strerror(e) + ")");
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        return Fail(FileRead::Failed, why,
                    std::string("cannot read the file (") + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode))
        return Fail(FileRead::NotRegular, why,
                    S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
        return Fail(FileRead::TooLarge, why,
                    "the file is " + std::to_string(st.st_size) + " bytes, above the limit of " +
                        std::to_string(maxBytes));
    // The file is regular, so reads block as usual again (O_NONBLOCK means nothing for it).
    std::string out;
    // The size from fstat is only a first guess; got counts the bytes that really arrived.
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (true) {
        // With a 10-byte file and a limit of 100, the first read fills 10 bytes, the buffer grows
        // to 100, and the next read returns 0 and ends the loop.
        if (got == out.size()) {
            // The file may have grown since fstat; read on, within the limit.
            if (out.size() >= maxBytes) {
                // The buffer is at the limit, so one byte read aside tells a file that ends
                // exactly there from one that goes on.
                char probe;
                ssize_t n = ::read(f.fd, &probe, 1);
                if (n > 0) return Fail(FileRead::TooLarge, why, "the file grew beyond the limit");
                if (n == 0) break;
                if (errno == EINTR) continue;
                return Fail(FileRead::Failed, why,
                            std::string("cannot read the file (") + std::strerror(errno) + ")");
            }
            out.resize(std::min(maxBytes, out.size() + 65536));
        }
        ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(FileRead::Failed, why,
                        std::string("cannot read the file (") + std::strerror(errno) + ")");
        }
        got += size_t(n);
    }
    // Drops the unused tail, left by the last growth or by a file that shrank after fstat.
    out.resize(got);
    *bytes = std::move(out);
    return FileRead::Ok;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace engine
