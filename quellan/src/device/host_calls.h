// Calls into a host's callback: nothing for a nil one, and nothing the host
// throws travels back through the engine's delivery.
#pragma once

namespace quellan {

template <class Hooker, class... Args> void CallHost(Hooker Function, Args... Arguments) noexcept {
    if (!Function) return;
    try {
        Function(Arguments...);
    } catch (...) {}
}

} // namespace quellan
