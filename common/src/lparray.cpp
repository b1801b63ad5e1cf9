#include "kv_lparray.h"

#include <cstdlib>
#include <cstring>

namespace {

// {int32 reserved, int32 count}: keeps element 0 of a double array 8-aligned.
constexpr std::size_t HeaderBytes = 8;

void *AllocBlock(std::int32_t count, std::size_t elementBytes) {
    if (count <= 0) return nullptr;
    auto *block = static_cast<unsigned char *>(
        std::calloc(1, HeaderBytes + static_cast<std::size_t>(count) * elementBytes));
    if (!block) return nullptr;
    const std::int32_t header[2] = {0, count};
    std::memcpy(block, header, sizeof header);
    return block + HeaderBytes;
}

} // namespace

extern "C" {

double *kv_lparray_alloc_reals(int32_t count) {
    return static_cast<double *>(AllocBlock(count, sizeof(double)));
}

int32_t *kv_lparray_alloc_ints(int32_t count) {
    return static_cast<int32_t *>(AllocBlock(count, sizeof(int32_t)));
}

void kv_lparray_free(void *array) {
    if (array) std::free(static_cast<unsigned char *>(array) - HeaderBytes);
}

int32_t kv_lparray_count(const void *array) {
    if (!array) return 0;
    std::int32_t count;
    std::memcpy(&count, static_cast<const unsigned char *>(array) - sizeof count, sizeof count);
    return count;
}

} // extern "C"
