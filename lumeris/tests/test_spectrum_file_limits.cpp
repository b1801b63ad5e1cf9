// Damaged files never make the reader allocate by their own counts: every
// allocation made while such a file is refused stays small. A program of
// its own, since it replaces the global allocation functions to watch them.
#include "kvd_fixture.h"
#include "spectrum_file_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> Watching{false};
std::atomic<std::size_t> Largest{0};

void *Allocate(std::size_t Size) {
    if (Watching.load(std::memory_order_relaxed)) {
        std::size_t seen = Largest.load(std::memory_order_relaxed);
        while (Size > seen && !Largest.compare_exchange_weak(seen, Size)) {}
    }
    if (void *p = std::malloc(Size ? Size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t Size) { return Allocate(Size); }
void *operator new[](std::size_t Size) { return Allocate(Size); }
void operator delete(void *P) noexcept { std::free(P); }
void operator delete[](void *P) noexcept { std::free(P); }
void operator delete(void *P, std::size_t) noexcept { std::free(P); }
void operator delete[](void *P, std::size_t) noexcept { std::free(P); }

namespace lumeris::test {
namespace {

// The largest single allocation while Bytes is read; the read must refuse.
std::size_t LargestAllocationRefusing(const std::string &Bytes) {
    Largest = 0;
    Watching = true;
    bool refused = false;
    try {
        ParseSpectrumFile(Bytes, "damaged.kvd");
    } catch (const SpectrumFileError &) {
        refused = true;
    }
    Watching = false;
    EXPECT_TRUE(refused);
    return Largest;
}

std::string WithPixelCount(const std::string &Count, int Rows = 4) {
    KvdFile f(Rows);
    f.Lines[KvdFile::At(7)] = Count;
    return f.Text();
}

TEST(SpectrumFileLimits, DamagedFilesAreRefusedWithoutLargeAllocations) {
    constexpr std::size_t Small = 64 * 1024;
    for (const std::string &bytes :
         {WithPixelCount("1000000000"), WithPixelCount("2147483647"), WithPixelCount("65536"),
          WithPixelCount("60000", 100), std::string(1 << 20, '\x7f')}) {
        EXPECT_LT(LargestAllocationRefusing(bytes), Small) << bytes.substr(0, 80);
    }
}

TEST(SpectrumFileLimits, AGoodFileAllocatesItsArraysOnly) {
    const std::string bytes = KvdFile(1000).Text();
    Largest = 0;
    Watching = true;
    const TSpectrumFileReadResult r = ParseSpectrumFile(bytes, "good.kvd");
    Watching = false;
    EXPECT_EQ(r.Content.PixelCount, 1000);
    // One array of 1000 values, not a copy of the file.
    EXPECT_EQ(Largest.load(), 1000 * sizeof(double));
}

} // namespace
} // namespace lumeris::test
