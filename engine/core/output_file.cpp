/*
 * Writes a whole file, but only to a regular file or a new path. The path is checked by name
 * first, then the opened descriptor is checked again, because the path may have changed in
 * between. Only after that are the old contents cut and the bytes written in a loop, with the
 * first failure kept for the message.
 */
#include "engine/core/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace {

std::string kindProblem(std::filesystem::file_type type) {
    if (type == std::filesystem::file_type::directory) return "it is a folder";
    return "it is not a regular file (a pipe, a device or a socket)";
}

std::string systemMessage(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace

std::optional<std::string> outputFileProblem(const std::filesystem::path& file) {
    if (file.empty()) return "no file name";
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // A missing path can also set ec, so this test comes before the error test; otherwise new
    // files would be refused.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) return systemMessage(ec.value());
    if (status.type() == std::filesystem::file_type::regular) return std::nullopt;
    return kindProblem(status.type());
}

bool writeWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    if (auto problem = outputFileProblem(file)) {
        error = *problem;
        return false;
    }
    // Opened without waiting (a pipe made since the check fails at once rather than blocking)
    // and truncated only once it is known to be a regular file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A non-blocking open of a pipe for writing gives ENXIO when nothing has it open for
        // reading.
        error =
            errno == ENXIO ? kindProblem(std::filesystem::file_type::fifo) : systemMessage(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = kindProblem(S_ISDIR(st.st_mode) ? std::filesystem::file_type::directory
                                                : std::filesystem::file_type::fifo);
        return false;
    }
    bool ok = ::ftruncate(fd, 0) == 0;
    int failure = ok ? 0 : errno;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take only part: with 10 bytes to send and 4 taken, done becomes 4 and the
        // next pass sends the other 6.
        const ::ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            // A return of zero sets no errno, so it is reported as a full disk.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a full disk only when the file is closed.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) error = systemMessage(failure);
    return ok;
}

} // namespace engine
