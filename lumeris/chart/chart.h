// The one chart widget of the application. Every chart (the display's main
// and bottom charts, its CIE charts, the viewer's, the wizards' and the
// settings preview) is a Chart; only the chart layer includes qcustomplot.h.
//
// A chart holds series (lines, or point marks), a title, a bottom and a left
// axis that are automatic (following the data on every redraw) or fixed, a
// legend with a check box per series, and the tools the user works with: a
// cross cursor that follows the mouse and snaps to a series, an annotation
// box, two vertical colour lines the user drags, and a zoom history.
// Everything the mouse does to a chart a key on the focused chart does too
// (KeyHelp); a focused chart is framed as a focused edit box is.
// Changes are drawn on the next pass of the event loop, once however many
// changes came before it.
#pragma once

#include "app_records.h"
#include "chart_navigation.h"
#include "kv_datatypes.h"
#include "rect_stack.h"

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <span>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPGraphData;
class QCPItemPixmap;
class QCPLayer;
class QCPTextElement;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace lumeris {

namespace chart_detail {
class AnnotationBox;
class FocusFrame;
class StraightLine;
} // namespace chart_detail

enum class ChartAxis { Bottom, Left };
enum class SeriesStyle { Line, Points };

// One series as the data exports write it.
struct ChartSeriesData {
    int Index = 0; // in the chart's series list, from 0
    QString Title;
    std::vector<double> X;
    std::vector<double> Y;
};

class Chart : public QWidget {
    Q_OBJECT
  public:
    explicit Chart(QWidget *Parent = nullptr);
    ~Chart() override;

    // ---- Series, numbered from 0 in the order they were added. An index
    // out of range throws std::out_of_range.
    int AddSeries(const QString &Title, SeriesStyle Style = SeriesStyle::Line);
    int SeriesCount() const;
    // Replaces the series' points. X and Y must have the same length
    // (std::invalid_argument otherwise). Points are kept in ascending x;
    // infinite y values are drawn as gaps (NaN), points with a non-finite x
    // are left out.
    void SetSeriesData(int Series, std::span<const double> X, std::span<const double> Y);
    void AppendPoint(int Series, double X, double Y);
    // Appends at the next index: x is the series' point count.
    void AppendPoint(int Series, double Y);
    void ClearSeries(int Series);
    void ClearAllSeries();
    int PointCount(int Series) const;
    std::vector<double> SeriesX(int Series) const;
    std::vector<double> SeriesY(int Series) const;
    void SetSeriesTitle(int Series, const QString &Title);
    QString SeriesTitle(int Series) const;
    // An inactive series is not drawn and its legend box is unchecked.
    void SetSeriesActive(int Series, bool Active);
    // What a click on the series' legend box does while the legend shows:
    // the series is shown or hidden, and seriesActiveChanged follows.
    void ToggleSeriesFromLegend(int Series);
    bool IsSeriesActive(int Series) const;
    void SetSeriesColor(int Series, const QColor &Color);
    QColor SeriesColor(int Series) const;
    // The active series that hold at least one point, in chart order.
    std::vector<ChartSeriesData> PlottedSeries() const;

    // ---- Title, axes, legend and colours.
    // An empty title takes no room.
    void SetTitle(const QString &Title);
    QString Title() const;
    void SetAxisTitle(ChartAxis Axis, const QString &Title);
    QString AxisTitle(ChartAxis Axis) const;
    // The configured range: automatic, or fixed to Min..Max. It also becomes
    // the current one; ResetZoom comes back to it. A fixed range whose
    // maximum is not above its minimum leaves the current range as it is.
    void SetAxisAutomatic(ChartAxis Axis);
    void SetAxisFixed(ChartAxis Axis, double Min, double Max);
    // Whether the axis follows the data now (zoom and scroll stop that).
    bool IsAxisAutomatic(ChartAxis Axis) const;
    ChartRange AxisRange(ChartAxis Axis) const;
    // Ticks every Step, labelled with up to Decimals decimals and four minor
    // ticks between them, instead of the automatic ones.
    void SetAxisTicks(ChartAxis Axis, double Step, int Decimals);
    void SetLegendVisible(bool Visible);
    bool IsLegendVisible() const;
    // BackGround: around the plot; ForeGround: the plot area, framed in
    // Axis; Title: the title; AxisTitle: axis titles, labels and the legend
    // text; AxisGrid: the grid; AxisTick: the ticks.
    void ApplyColorSet(const TChartColorSet &Colors);
    // A picture drawn under the grid whose edges are anchored to the plot
    // coordinates X.Min, X.Max, Y.Min and Y.Max, so that it stays registered
    // with the data whatever the axes show. A null image removes it.
    void SetBackgroundPicture(const QImage &Picture, ChartRange X, ChartRange Y);

    // ---- Zoom history. A view is {x minimum, x maximum, y minimum,
    // y maximum} of the bottom and left axes.
    kv::TRealRect View() const;
    // A zoom: shows View, the chart counts as zoomed, the view is pushed
    // onto the history and zoomed() follows. A view whose x or y range is
    // empty, inverted or not finite changes nothing.
    void ZoomTo(const kv::TRealRect &View);
    // Zooms to 105 % (each end inward by 5 % of its range) and to 95 %.
    void ZoomIn();
    void ZoomOut();
    // Undoes a zoom: when zoomed, the view being left is dropped from the
    // history; then the previous view is taken off the history and shown,
    // or with an empty history the configured ranges come back. The chart no
    // longer counts as zoomed; zoomUndone() follows.
    void UndoZoom();
    // The configured ranges, not zoomed, the history emptied.
    void ResetZoom();
    bool IsZoomed() const { return Zoomed_; }
    const TRealRectStack &ZoomHistory() const { return *ZoomHistory_; }
    // Dragging a rectangle with the left button to the lower right zooms to
    // it; dragging towards the upper left undoes a zoom; the zoom and scroll
    // keys (KeyHelp) work. On by default.
    void SetZoomEnabled(bool On);

    // ---- Scroll and expand, with the acceleration count of a held button
    // (chart_navigation.h). Each makes its axis stop following the data
    // and applies a new range only when it is not empty.
    void ScrollUp(int Count);
    void ScrollDown(int Count);
    void ScrollLeft(int Count);
    void ScrollRight(int Count);
    void ExpandLeft(int Count);
    void ExpandRight(int Count);

    // ---- Cursor: a vertical and a horizontal line crossing at its point.
    // While active and following the mouse it moves with the mouse over the
    // plot area; otherwise the user drags its vertical line. With snapping it
    // sits on the point of its series whose x is nearest to the mouse, else
    // at the mouse. Every move emits cursorChanged.
    void SetCursorActive(bool Active);
    bool IsCursorActive() const;
    void SetCursorSeries(int Series);
    int CursorSeries() const { return CursorSeries_; }
    void SetCursorSnap(bool Snap);
    bool CursorSnaps() const { return CursorSnap_; }
    void SetCursorFollowMouse(bool Follow);
    bool CursorFollowsMouse() const { return CursorFollow_; }
    void SetCursorColor(const QColor &Color);
    QColor CursorColor() const;
    double CursorX() const;
    double CursorY() const;
    // The keyboard's move of an active cursor (Left and Right on the focused
    // chart, with Shift ten times as far): Steps points of its series when
    // it snaps, else Steps hundredths of the shown x range; it stays within
    // the shown range.
    static constexpr int LargeCursorStep = 10;
    void MoveCursorBy(int Steps);
    // What Enter on the focused chart does with an active cursor, as the key
    // help names it ("fill the pixel"): cursorPicked follows. Empty (the
    // default): Enter is left to the window.
    void SetCursorPick(const QString &What);
    // The cursor's reading as assistive tools get it (pixel, wavelength,
    // value with its unit): the chart's value, and its description while
    // there is one. A change is announced; turning the cursor off clears it.
    void SetCursorReadout(const QString &Text);
    QString CursorReadout() const { return Readout_; }

    // ---- Keys of the focused chart, the same scheme on every chart: Left
    // and Right move an active cursor (Shift: ten times as far), Enter picks
    // its point (SetCursorPick); where zoom is on, + and - zoom in and out,
    // Backspace undoes a zoom, Ctrl with an arrow scrolls (Shift: ten steps);
    // while the legend shows, digit n shows or hides series n. The keys that
    // work now, as the tooltip and assistive tools give them.
    QString KeyHelp() const;

    // ---- Annotation: a text box placed in widget pixels.
    void SetAnnotationActive(bool Active);
    bool IsAnnotationActive() const;
    void SetAnnotationText(const QString &Text);
    QString AnnotationText() const;
    void SetAnnotationTopLeft(QPoint At);
    QPoint AnnotationTopLeft() const;
    QSize AnnotationSize() const;

    // ---- Colour lines 0 (green) and 1 (blue): vertical lines at an x the
    // user drags within the bottom axis' range.
    static constexpr int ColorLineCount = 2;
    void SetColorLineActive(int Line, bool Active);
    bool IsColorLineActive(int Line) const;
    void SetColorLinePosition(int Line, double X);
    double ColorLinePosition(int Line) const;

    // ---- Plot coordinates and widget pixels.
    double PixelToX(double Pixel) const;
    double PixelToY(double Pixel) const;
    double XToPixel(double X) const;
    double YToPixel(double Y) const;
    // The plot area in widget pixels.
    QRect PlotArea() const;

    // ---- Drawing and export.
    // On the next pass of the event loop; a chart on a page that is not
    // shown draws when it shows.
    void Replot();
    void ReplotNow(); // at once
    // The chart at its current size. Written whole or not at all; a failure
    // throws std::runtime_error naming the file and the reason.
    void SaveBmp(const QString &FileName);
    // One page of the chart's size, with vector graphics.
    void SavePdf(const QString &FileName);
    // A vector snapshot of the chart laid out at Size (the widget's size
    // when empty), for reports and printing.
    QPicture ToPicture(QSize Size = {});
    // Draws the chart, laid out at its widget size, scaled into Target.
    void Paint(QPainter &Painter, const QRectF &Target);

  signals:
    // The cursor's point and the mouse position in widget pixels.
    void cursorChanged(double X, double Y, QPoint Mouse);
    void colorLineDragged(int Line, double X);
    void zoomed();
    void zoomUndone();
    void seriesActiveChanged(int Series, bool Active);
    // Enter on the focused chart with the cursor at X, Y (SetCursorPick).
    void cursorPicked(double X, double Y);
    void mousePressed(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint At);
    void mouseReleased(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint At);
    void doubleClicked(QPoint At);

  protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

  private:
    struct AxisState {
        bool ConfiguredAutomatic = true;
        ChartRange Configured{0, 1};
        bool Automatic = true;
    };
    enum class DragTarget { None, ColorLine0, ColorLine1, Cursor };

    QCPGraph &Graph(int Series) const;
    AxisState &State(ChartAxis Axis) { return Axes_[static_cast<std::size_t>(Axis)]; }
    const AxisState &State(ChartAxis Axis) const { return Axes_[static_cast<std::size_t>(Axis)]; }
    void ApplyConfigured(ChartAxis Axis);
    void SetCurrentRange(ChartAxis Axis, ChartRange Range);
    void ShowView(const kv::TRealRect &View);
    void FollowData() const;
    void AfterDataChange(int Series);

    void OnMousePress(QMouseEvent *Event);
    void OnMouseMove(QMouseEvent *Event);
    void OnMouseRelease(QMouseEvent *Event);
    void OnSelectionRect(const QRect &Rect, QMouseEvent *Event);
    void MoveCursorTo(QPointF Mouse);
    const QCPGraphData *SnapPoint(double X) const;
    void PlaceCursor(double X, double Y, QPoint Mouse);
    void ReplotTools();
    void ShowTools();
    void DenseWithoutAntialiasing();

    QCustomPlot *Plot_;         // child widget
    QCPTextElement *TitleItem_; // owned by the plot
    QCPLayer *ToolsLayer_;      // owned by the plot
    QCPItemPixmap *Background_ = nullptr;
    std::array<AxisState, 2> Axes_;
    std::unique_ptr<TRealRectStack> ZoomHistory_;
    bool Zoomed_ = false;
    bool ZoomEnabled_ = true;

    std::unique_ptr<chart_detail::StraightLine> CursorV_, CursorH_;
    std::array<std::unique_ptr<chart_detail::StraightLine>, ColorLineCount> ColorLines_;
    std::unique_ptr<chart_detail::AnnotationBox> Annotation_;
    chart_detail::FocusFrame *FocusFrame_; // child widget
    QString Pick_;
    QString Readout_;
    int CursorSeries_ = 0;
    bool CursorSnap_ = true;
    bool CursorFollow_ = true;
    double CursorY_ = 0;
    DragTarget Dragging_ = DragTarget::None;
    // Changes came while the chart was not shown: drawn when it shows.
    bool Stale_ = false;
};

} // namespace lumeris
