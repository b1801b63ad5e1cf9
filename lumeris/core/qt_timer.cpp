#include "qt_timer.h"

namespace lumeris {

QtTimer::QtTimer() {
    // Pacers want their interval, not the coarse 5 % that Qt allows itself.
    Timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Timer_, &QTimer::timeout, [this] {
        // The handler may stop or restart this timer: it runs on a copy.
        const auto handler = Handler_;
        if (handler) handler();
    });
}

void QtTimer::Start(int IntervalMs, std::function<void()> Handler) {
    Handler_ = std::move(Handler);
    Timer_.start(IntervalMs);
}

void QtTimer::Stop() { Timer_.stop(); }

} // namespace lumeris
