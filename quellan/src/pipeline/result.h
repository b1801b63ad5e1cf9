// The library's results, named once. The exports hand them to hosts as the
// numbers of kvlyn.h; a result the engine gave is passed on as it came.
#pragma once

#include <cstdint>

namespace quellan {

enum TResult : std::int32_t {
    Success = 1,
    Failure = -1,
};

// The engine's result (ccdusb.h), which hosts receive unchanged.
inline TResult EngineResult(std::int32_t Code) { return static_cast<TResult>(Code); }

} // namespace quellan
