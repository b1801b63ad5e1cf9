// Reading files that users and other programs leave: only regular files,
// opened so that a pipe or a device under a file's name can neither block
// the open nor stream without end, and read whole only up to a size bound.
// Every reader of outside files goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace kv {

// A file could not be opened, read or written. The message names the file
// and the system's reason, or is one of the fixed texts of the block
// transfers ("Read File Error", "Write File Error").
class IoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What is under the name is no regular file: a folder, a FIFO, a device,
// or a file of the system's that holds more than its size says.
class NotRegularFileError : public IoError {
  public:
    using IoError::IoError;
};

// The file is larger than the reader's bound.
class FileTooLargeError : public IoError {
  public:
    using IoError::IoError;
};

// How messages name a file, and give the system's reason for a failure.
std::string Quoted(const std::filesystem::path &FileName);
std::string SystemReason(int Error);

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The most a file may hold to be read whole: far beyond any file of the
// system, and a bound on the memory one file can take.
inline constexpr std::uintmax_t MaxReadBytes = std::uintmax_t{1} << 30;

// A regular file open for reading. Anything else under the name (a folder,
// a FIFO, a device such as /dev/zero, a socket) is refused with
// NotRegularFileError naming the file, and a file larger than MaxBytes with
// FileTooLargeError; other failures raise IoError.
class RegularFile {
  public:
    explicit RegularFile(const std::filesystem::path &FileName,
                         std::uintmax_t MaxBytes = MaxReadBytes); // throws IoError
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // The size when it was opened.
    std::uintmax_t Size() const { return Size_; }
    // Reads up to Data.size() bytes; fewer only at the end of the file.
    // Throws IoError.
    std::size_t Read(std::span<std::byte> Data);
    // The file as a stdio stream, which then owns it; this object is done.
    FilePtr Release(); // throws IoError

  private:
    [[noreturn]] void Fail(const char *What) const;

    std::filesystem::path Name_;
    int Fd_ = -1;
    std::uintmax_t Size_ = 0;
};

// Opens a regular file for binary reading, as RegularFile checks it.
// Throws IoError.
FilePtr OpenForReading(const std::filesystem::path &FileName,
                       std::uintmax_t MaxBytes = MaxReadBytes);

// The whole content of a regular file of at most MaxBytes. A file that
// holds more than the size it reports (one of the kernel's under /proc, or
// one still being written) is refused as no regular file. Throws IoError.
std::string ReadFileBytes(const std::filesystem::path &FileName,
                          std::uintmax_t MaxBytes = MaxReadBytes);

} // namespace kv
