// Runs a command of a form and shows its failure to the user, so that no
// exception leaves a slot through Qt's event loop.
#pragma once

#include "seams.h"

#include <exception>

namespace lumeris {

template <class F> void RunGuarded(IUserMessages &Messages, F &&Command) noexcept {
    try {
        Command();
    } catch (const std::exception &e) {
        Messages.Error(e.what());
    } catch (...) {
        Messages.Error("Unexpected failure");
    }
}

} // namespace lumeris
