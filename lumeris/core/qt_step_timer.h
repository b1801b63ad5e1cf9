// A tool's step timer (wizard_seams.h) over a QTimer that its form owns;
// the form connects the timer's timeout to the tool's handler.
#pragma once

#include "wizard_seams.h"

#include <QTimer>

namespace lumeris {

class QtStepTimer final : public IStepTimer {
  public:
    explicit QtStepTimer(QTimer &Timer) : Timer_(Timer) {}
    void Start() override { Timer_.start(); }
    void Stop() override { Timer_.stop(); }
    bool IsActive() const override { return Timer_.isActive(); }

  private:
    QTimer &Timer_;
};

} // namespace lumeris
