// The display's chart buttons on the main chart: zoom in and out, and the
// six scroll and expand buttons, which repeat while held (the first repeat
// after 400 ms, then every 100 ms) with steps that grow with the
// acceleration count, which TimerRapidFire raises every second of the press.
#pragma once

#include <QObject>

#include <cstdint>

class QAbstractButton;
class QTimer;

namespace lumeris {

class Chart;

class TChartButtons final : public QObject {
    Q_OBJECT

  public:
    struct Buttons {
        QAbstractButton *ZoomIn, *ZoomOut, *Up, *Down, *Left, *Right, *ExpandLeft, *ExpandRight;
    };
    TChartButtons(Chart &Target, const Buttons &B, QObject *Parent);

    void TBZoomInClick();
    void TBZoomOutClick();
    void BtnChartUpClick();
    void BtnChartDownClick();
    void BtnChartLeftClick();
    void BtnChartRightClick();
    void BtnChartExpandLeftClick();
    void BtnChartExpandRightClick();
    // A press of any repeating button starts the count; the user's release
    // ends it.
    void BtnChartLeftMouseDown();
    void BtnChartLeftMouseUp();
    void TimerRapidFireTimer();
    std::int32_t RapidFireCount() const { return RapidFireCount_; }

  signals:
    void errorRaised(const QString &Message);

  private:
    Chart &Chart_;
    QTimer *TimerRapidFire_;
    std::int32_t RapidFireCount_ = 0;
};

} // namespace lumeris
