#include "kv_regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace fs = std::filesystem;

std::string Quoted(const fs::path &FileName) { return "\"" + FileName.string() + "\""; }

std::string SystemReason(int Error) { return std::strerror(Error); }

namespace {

template <class Error = IoError>
[[noreturn]] void Refuse(const char *What, const fs::path &FileName, const std::string &Why) {
    throw Error(std::string(What) + " " + Quoted(FileName) + ": " + Why);
}

[[noreturn]] void RefuseTooLarge(const fs::path &FileName, std::uintmax_t MaxBytes) {
    Refuse<FileTooLargeError>("Cannot read", FileName,
                              "it is larger than " + std::to_string(MaxBytes) + " bytes");
}

} // namespace

RegularFile::RegularFile(const fs::path &FileName, std::uintmax_t MaxBytes) : Name_(FileName) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Refuse("Cannot open", FileName, SystemReason(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        Refuse("Cannot open", FileName, SystemReason(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Refuse<NotRegularFileError>("Cannot open", FileName, "it is not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        Refuse("Cannot open", FileName, SystemReason(error));
    }
    if (static_cast<std::uintmax_t>(st.st_size) > MaxBytes) {
        ::close(fd);
        RefuseTooLarge(FileName, MaxBytes);
    }
    Fd_ = fd;
    Size_ = static_cast<std::uintmax_t>(st.st_size);
}

RegularFile::~RegularFile() {
    if (Fd_ >= 0) ::close(Fd_);
}

void RegularFile::Fail(const char *What) const { Refuse(What, Name_, SystemReason(errno)); }

std::size_t RegularFile::Read(std::span<std::byte> Data) {
    std::size_t done = 0;
    while (done < Data.size()) {
        const ssize_t n = ::read(Fd_, Data.data() + done, Data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("Cannot read");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

FilePtr RegularFile::Release() {
    FilePtr file(::fdopen(Fd_, "rb"));
    if (!file) Fail("Cannot open");
    Fd_ = -1;
    return file;
}

FilePtr OpenForReading(const fs::path &FileName, std::uintmax_t MaxBytes) {
    return RegularFile(FileName, MaxBytes).Release();
}

std::string ReadFileBytes(const fs::path &FileName, std::uintmax_t MaxBytes) {
    RegularFile file(FileName, MaxBytes);
    // One byte more than the file reports tells that it holds more.
    std::string bytes(static_cast<std::size_t>(file.Size()) + 1, '\0');
    bytes.resize(file.Read(std::as_writable_bytes(std::span(bytes))));
    if (bytes.size() > file.Size())
        Refuse<NotRegularFileError>("Cannot read", FileName,
                                    "it holds more than the " + std::to_string(file.Size()) +
                                        " bytes its size says (a file of the system's, or one "
                                        "still being written)");
    return bytes;
}

} // namespace kv
