// The one reader of outside files: what is not a regular file is refused
// by every reader, without blocking on a FIFO or streaming from a device,
// and a file is read whole only up to its bound.
#include "kv_ini_file.h"
#include "kv_regular_file.h"
#include "kv_text_files.h"

#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::write_bytes;

// Names under which something other than a regular file lies.
struct Hostile {
    const char *What;
    fs::path Name;
};

std::vector<Hostile> HostileNames(const TempFolder &Dir) {
    fs::create_directory(Dir / "folder");
    EXPECT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", Dir / "zero");
    return {{"a folder", Dir / "folder"},
            {"a FIFO without a writer", Dir / "fifo"},
            {"a link to /dev/zero", Dir / "zero"},
            {"a device", "/dev/null"},
            {"a file of the kernel's", "/proc/self/status"}};
}

// Each reader of the helpers, as its callers use it.
const std::vector<std::pair<const char *, std::function<void(const fs::path &)>>> Readers{
    {"ReadFileBytes", [](const fs::path &F) { ReadFileBytes(F); }},
    {"OpenForReading", [](const fs::path &F) { OpenForReading(F); }},
    {"ReadTextLines", [](const fs::path &F) { ReadTextLines(F); }},
    {"IniFile", [](const fs::path &F) { IniFile ini(F); }},
    {"LoadRealArrayFromTextExactly", [](const fs::path &F) { LoadRealArrayFromTextExactly(F, 3); }},
};

TEST(RegularFile, WhatIsNoRegularFileIsRefusedByEveryReaderNamingIt) {
    TempFolder dir;
    for (const auto &[What, Name] : HostileNames(dir)) {
        for (const auto &[Reader, Read] : Readers) {
            // A kernel file is regular by its type: only reading it tells.
            if (Name == "/proc/self/status" && std::string(Reader) == "OpenForReading") continue;
            SCOPED_TRACE(std::string(Reader) + " on " + What);
            try {
                Read(Name);
                ADD_FAILURE() << "read";
            } catch (const NotRegularFileError &e) {
                EXPECT_NE(std::string(e.what()).find(Name.string()), std::string::npos) << e.what();
            }
        }
        std::vector<double> values(3, 7.0);
        EXPECT_FALSE(LoadRealArrayFromText(Name, 3, values)) << What;
    }
}

TEST(RegularFile, ReadsARegularFileWholeWithinItsBound) {
    TempFolder dir;
    write_bytes(dir / "a.txt", "1\n2\n3\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "1\n2\n3\n");
    EXPECT_EQ(ReadFileBytes(dir / "a.txt", 6), "1\n2\n3\n");
    EXPECT_THROW(ReadFileBytes(dir / "a.txt", 5), FileTooLargeError);
    EXPECT_THROW(RegularFile(dir / "a.txt", 5), FileTooLargeError);
    RegularFile file(dir / "a.txt");
    EXPECT_EQ(file.Size(), 6u);
    std::byte two[2];
    EXPECT_EQ(file.Read(two), 2u);

    try {
        ReadFileBytes(dir / "missing.txt");
        ADD_FAILURE() << "read";
    } catch (const NotRegularFileError &) {
        ADD_FAILURE() << "a missing file is just that";
    } catch (const IoError &e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace kv
