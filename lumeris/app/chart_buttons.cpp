/*
 * Turns button signals into zoom, scroll and expand calls on the chart. The six repeating buttons
 * share one press handler and one release handler, so a single timer and a single count serve
 * whichever is held. A press zeroes the count and starts the timer, each tick raises it, and each
 * click passes the current count to the chart. The user's release stops the timer and zeroes the
 * count again.
 */
#include "chart_buttons.h"

#include "chart.h"
#include "guarded_bind.h"

#include <QAbstractButton>
#include <QTimer>

#include <utility>

namespace lumeris {

TChartButtons::TChartButtons(Chart &Target, const Buttons &B, QObject *Parent)
    : QObject(Parent), Chart_(Target), TimerRapidFire_(new QTimer(this)) {
    TimerRapidFire_->setObjectName(QStringLiteral("TimerRapidFire"));
    TimerRapidFire_->setInterval(1000);
    BindGuarded(this, TimerRapidFire_, &QTimer::timeout, &TChartButtons::TimerRapidFireTimer);
    BindGuarded(this, B.ZoomIn, &QAbstractButton::clicked, &TChartButtons::TBZoomInClick);
    BindGuarded(this, B.ZoomOut, &QAbstractButton::clicked, &TChartButtons::TBZoomOutClick);
    const std::pair<QAbstractButton *, void (TChartButtons::*)()> repeating[] = {
        {B.Up, &TChartButtons::BtnChartUpClick},
        {B.Down, &TChartButtons::BtnChartDownClick},
        {B.Left, &TChartButtons::BtnChartLeftClick},
        {B.Right, &TChartButtons::BtnChartRightClick},
        {B.ExpandLeft, &TChartButtons::BtnChartExpandLeftClick},
        {B.ExpandRight, &TChartButtons::BtnChartExpandRightClick},
    };
    for (const auto &[button, click] : repeating) {
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(400);
        button->setAutoRepeatInterval(100);
        BindGuarded(this, button, &QAbstractButton::pressed, &TChartButtons::BtnChartLeftMouseDown);
        // Each repeat also releases and presses the button again, with the
        // button still down: only the user's release ends the press.
        QAbstractButton *held = button;
        connect(button, &QAbstractButton::released, this, [this, held] {
            if (!held->isDown()) BtnChartLeftMouseUp();
        });
        BindGuarded(this, button, &QAbstractButton::clicked, click);
    }
}

void TChartButtons::TBZoomInClick() { Chart_.ZoomIn(); }
void TChartButtons::TBZoomOutClick() { Chart_.ZoomOut(); }
void TChartButtons::BtnChartUpClick() { Chart_.ScrollUp(RapidFireCount_); }
void TChartButtons::BtnChartDownClick() { Chart_.ScrollDown(RapidFireCount_); }
void TChartButtons::BtnChartLeftClick() { Chart_.ScrollLeft(RapidFireCount_); }
void TChartButtons::BtnChartRightClick() { Chart_.ScrollRight(RapidFireCount_); }
void TChartButtons::BtnChartExpandLeftClick() { Chart_.ExpandLeft(RapidFireCount_); }
void TChartButtons::BtnChartExpandRightClick() { Chart_.ExpandRight(RapidFireCount_); }

void TChartButtons::BtnChartLeftMouseDown() {
    // A repeat emits pressed again while the timer runs. Without this return it would zero the
    // count and restart the second, so the count would never rise. Held for 2.5 seconds, a button
    // passes 0, then 1, then 2.
    if (TimerRapidFire_->isActive()) return;
    RapidFireCount_ = 0;
    TimerRapidFire_->start();
}

void TChartButtons::BtnChartLeftMouseUp() {
    // Qt emits released before the clicked that ends a press, so that last click moves the chart
    // with count 0.
    TimerRapidFire_->stop();
    RapidFireCount_ = 0;
}

void TChartButtons::TimerRapidFireTimer() { ++RapidFireCount_; }

} // namespace lumeris
