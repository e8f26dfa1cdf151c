/*
 * Reads and writes whole files through POSIX descriptors, turning system errors into a result and
 * a reason text. Reading, and opening a file to be overwritten, test the open descriptor rather
 * than the path, so the file checked is the one then used even if the path changes meanwhile.
 * Replacing a file runs the create-only writer on a part file, then renames it. Only the counter
 * for part names is shared between calls.
 */
#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace engine {

namespace {

// Closes the descriptor on every way out; a negative value marks a failed open or a descriptor
// already given up.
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
        const int e = errno;
        // ENOTDIR counts as missing too: with a plain file at a/b, the path a/b/c names nothing.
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
    // The sign is tested first, since the cast would turn a negative size into a huge one.
    if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
        return Fail(FileRead::TooLarge, why,
                    "the file is " + std::to_string(st.st_size) + " bytes, above the limit of " +
                        std::to_string(maxBytes));
    // The file is regular, so reads block as usual again (O_NONBLOCK means nothing for it).
    std::string out;
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (true) {
        // Only a read of 0 marks the end, not a full buffer. With a limit of 1000, a 100-byte file
        // fills its buffer, which grows to min(1000, 65636) = 1000; the next read gives 0 and the
        // last resize cuts it back to 100.
        if (got == out.size()) {
            // The file may have grown since fstat; read on, within the limit.
            if (out.size() >= maxBytes) {
                // No room is left at the limit, so one byte is read aside: end of file means
                // exactly maxBytes, a byte more is refused.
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
    out.resize(got);
    *bytes = std::move(out);
    return FileRead::Ok;
}

std::FILE* CreateRegularFile(const std::string& path, std::string* why) {
    auto fail = [&](const std::string& what) -> std::FILE* {
        if (why) *why = what;
        return nullptr;
    };
    // No O_TRUNC yet: nothing is emptied before it is known to be a regular file.
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                0644)};
    if (f.fd < 0) {
        // Without blocking, a FIFO with no reader fails to open with ENXIO; one with a reader
        // opens and is refused by the S_ISREG test below.
        const int e = errno;
        return fail(e == ELOOP   ? "a link is there, not a file"
                    : e == ENXIO ? "a FIFO is there, not a file"
                                 : std::strerror(e));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    // Emptied by hand, as "wb" given to fdopen does not truncate.
    if (::ftruncate(f.fd, 0) != 0) return fail(std::strerror(errno));
    std::FILE* file = ::fdopen(f.fd, "wb");
    if (!file) return fail(std::strerror(errno));
    f.fd = -1;  // the stream has it now
    return file;
}

bool WriteNewFile(const std::string& path, std::string_view bytes, std::string* why) {
    // O_NONBLOCK as well: should anything but a new file come to be opened, it never waits.
    Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                0644)};
    if (f.fd < 0) {
        const int e = errno;
        if (why) *why = std::string("cannot create the file (") + std::strerror(e) + ")";
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 sets no errno, so EIO stands in. The code is saved before unlink can
            // overwrite it.
            const int e = n < 0 ? errno : EIO;
            ::unlink(path.c_str());
            if (why) *why = std::string("cannot write the file (") + std::strerror(e) + ")";
            return false;
        }
        done += size_t(n);
    }
    const int fd = f.fd;
    // Given up before the close, so the destructor cannot close the same number again after
    // another thread has reused it.
    f.fd = -1;
    if (::close(fd) != 0) {  // a full disk may only say so now (NFS, quotas)
        const int e = errno;
        ::unlink(path.c_str());
        if (why) *why = std::string("cannot write the file (") + std::strerror(e) + ")";
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string* why) {
    static std::atomic<unsigned> serial{0};
    std::random_device rd;
    // The suffix keeps the part file in the target's folder, so the rename stays within one
    // directory; process id, random number and counter keep concurrent writers apart.
    const std::string part = path + ".part-" + std::to_string(::getpid()) + "-" +
                             std::to_string(rd()) + "-" + std::to_string(serial++);
    if (!WriteNewFile(part, bytes, why)) return false;
    if (::rename(part.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(part.c_str());
        if (why) *why = std::string("cannot put the file in place (") + std::strerror(e) + ")";
        return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace engine
