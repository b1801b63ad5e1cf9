// ITimer on a QTimer of the thread that makes it.
#pragma once

#include "seams.h"

#include <QTimer>

namespace lumeris {

class QtTimer final : public ITimer {
  public:
    QtTimer();
    void Start(int IntervalMs, std::function<void()> Handler) override;
    void Stop() override;
    bool IsActive() const override { return Timer_.isActive(); }

  private:
    QTimer Timer_;
    std::function<void()> Handler_;
};

} // namespace lumeris
