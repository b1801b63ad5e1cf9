/*
 * Length-prefixed arrays: the form in which real and int32 arrays cross the
 * KVLYN_ C interface. A block is an 8-byte header {int32 reserved, int32
 * count} followed by the elements; the pointer handed around is element 0,
 * so the count sits in the four bytes before it and the elements stay
 * 8-byte aligned. NULL is the empty array. Whoever allocates an array frees
 * it: the library never frees a host's arrays, nor a host the library's.
 */
#ifndef KV_LPARRAY_H
#define KV_LPARRAY_H

#include <stdint.h>

/* A small shared library of their own (libkvlparray) holds these functions,
 * for the spectrometer library and its hosts alike. */
#define KV_LPARRAY_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Zero-filled arrays of count elements. NULL when count <= 0 (the empty
 * array) or when memory runs out. */
KV_LPARRAY_API double *kv_lparray_alloc_reals(int32_t count);
KV_LPARRAY_API int32_t *kv_lparray_alloc_ints(int32_t count);

/* Frees an array from the functions above; NULL is ignored. */
KV_LPARRAY_API void kv_lparray_free(void *array);

/* The stored element count; 0 for NULL. Only for length-prefixed arrays:
 * a plain array has no count in front of it. */
KV_LPARRAY_API int32_t kv_lparray_count(const void *array);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* C++20 owners and views of these arrays; a host in C or in an earlier C++
 * uses the functions above. */
#if defined(__cplusplus) && __cplusplus >= 202002L
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace kv {

// Owner of one length-prefixed array of doubles or int32. data() is what
// goes into a record that crosses the C interface; it stays valid while the
// owner lives.
template <class T> class LpArray {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, std::int32_t>,
                  "length-prefixed arrays hold doubles or int32");

  public:
    LpArray() noexcept = default;

    // count zero-filled elements.
    explicit LpArray(std::size_t count) {
        if (count == 0) return;
        if (count > static_cast<std::size_t>(INT32_MAX))
            throw std::length_error("length-prefixed array longer than an int32 count");
        const auto n = static_cast<std::int32_t>(count);
        T *p;
        if constexpr (std::is_same_v<T, double>)
            p = kv_lparray_alloc_reals(n);
        else
            p = kv_lparray_alloc_ints(n);
        if (!p) throw std::bad_alloc();
        block_.reset(p);
    }

    static LpArray copy_of(std::span<const T> values) {
        LpArray a(values.size());
        std::copy(values.begin(), values.end(), a.data());
        return a;
    }

    T *data() const noexcept { return block_.get(); }
    std::size_t size() const noexcept {
        return static_cast<std::size_t>(kv_lparray_count(block_.get()));
    }
    std::span<T> span() const noexcept { return {data(), size()}; }

  private:
    struct Free {
        void operator()(T *p) const noexcept { kv_lparray_free(p); }
    };
    std::unique_ptr<T, Free> block_;
};

// View of a length-prefixed array received across the C interface. A
// negative stored count gives an empty view.
template <class T> std::span<T> LpSpan(T *array) noexcept {
    const std::int32_t n = kv_lparray_count(array);
    return {array, n > 0 ? static_cast<std::size_t>(n) : 0};
}

} // namespace kv
#endif /* C++20 */

#endif /* KV_LPARRAY_H */
