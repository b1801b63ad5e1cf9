// Work that a worker thread hands back to the thread owning its results
// (the GUI thread), to run there later.
#pragma once

#include <functional>

namespace lumeris {

// Queues Task to run on the owner's thread; callable from any thread, never
// runs the task before returning. The application posts a queued call to
// its window, tests run a queue of their own.
using PostToOwner = std::function<void(std::function<void()> Task)>;

} // namespace lumeris
