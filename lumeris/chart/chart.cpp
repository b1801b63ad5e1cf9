#include "chart.h"

#include "chart_access.h"
#include "chart_colors.h"
#include "chart_tools.h"
#include "check_legend_item.h"

#include <qcustomplot.h>

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lumeris {
namespace {

using chart_detail::StraightLine;

const std::array<QColor, 6> SeriesColors{QColor(220, 0, 0),   QColor(0, 140, 0),   QColor(0, 0, 220),
                                         QColor(200, 0, 200), QColor(0, 140, 140), QColor(230, 120, 0)};

// Ticks at a fixed step, labelled in the user's number form with no
// trailing zeros, four minor ticks between them. Where the axis is too short
// for a label at every tick, only every second (third...) tick is labelled,
// so that labels never run into each other.
class DecimalTicker : public QCPAxisTickerFixed {
  public:
    DecimalTicker(int Decimals, const QCPAxis &Axis) : Decimals_(Decimals), Axis_(Axis) {}

  protected:
    void generate(const QCPRange &Range, const QLocale &Locale, QChar FormatChar, int Precision, QVector<double> &Ticks,
                  QVector<double> *SubTicks, QVector<QString> *TickLabels) override {
        LabelEvery_ = LabelSpacing(Range);
        QCPAxisTickerFixed::generate(Range, Locale, FormatChar, Precision, Ticks, SubTicks, TickLabels);
    }

    QString getTickLabel(double Tick, const QLocale &, QChar, int) override {
        if (std::llround(Tick / tickStep()) % LabelEvery_ != 0) return {};
        const QLocale Locale;
        QString Text = Locale.toString(Tick, 'f', Decimals_);
        const QString Point = Locale.decimalPoint();
        if (Text.contains(Point)) {
            while (Text.endsWith(Locale.zeroDigit())) {
                Text.chop(1);
            }
            if (Text.endsWith(Point)) {
                Text.chop(Point.size());
            }
        }
        return Text == "-" + QString(Locale.zeroDigit()) ? QString(Locale.zeroDigit()) : Text;
    }
    int getSubTickCount(double) override { return 4; }

  private:
    // How many steps apart labels must be to keep clear of each other. The
    // plot is laid out after its ticks are made: the axis' length comes
    // from the plot's new size less the margins of the last layout.
    int LabelSpacing(const QCPRange &Range) const {
        const QCPAxisRect *Rect = Axis_.axisRect();
        const QCustomPlot *Plot = Axis_.parentPlot();
        if (!Rect || !Plot || Range.size() <= 0 || tickStep() <= 0) return 1;
        const QMargins Margins = Rect->margins();
        const QRect View = Plot->viewport();
        const bool Horizontal = Axis_.orientation() == Qt::Horizontal;
        const int Length = Horizontal ? View.width() - Margins.left() - Margins.right()
                                      : View.bottom() - Rect->outerRect().top() - Margins.top() - Margins.bottom();
        const double PerStep = Length * tickStep() / Range.size();
        const QFontMetrics Metrics(Axis_.tickLabelFont());
        const QLocale Locale;
        const double Label = Horizontal
                                 ? std::max(Metrics.horizontalAdvance(Locale.toString(Range.lower, 'f', Decimals_)),
                                            Metrics.horizontalAdvance(Locale.toString(Range.upper, 'f', Decimals_))) +
                                       Metrics.averageCharWidth()
                                 : Metrics.height();
        if (PerStep <= 0) return 1;
        return std::max(1, static_cast<int>(std::ceil(Label / PerStep)));
    }

    int Decimals_;
    const QCPAxis &Axis_;
    int LabelEvery_ = 1;
};

QCPAxis &AxisOf(QCustomPlot &Plot, ChartAxis Axis) { return Axis == ChartAxis::Bottom ? *Plot.xAxis : *Plot.yAxis; }

double Nan() { return std::numeric_limits<double>::quiet_NaN(); }

} // namespace

Chart::Chart(QWidget *Parent)
    : QWidget(Parent), Plot_(new QCustomPlot(this)), ZoomHistory_(std::make_unique<TRealRectStack>()) {
    chart_detail::UseAccessibleCharts();
    // In the Tab chain: a focused chart takes its keys (KeyHelp). A click on
    // the plot focuses the chart, which shows it.
    setFocusPolicy(Qt::StrongFocus);
    Plot_->setFocusPolicy(Qt::NoFocus);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(Plot_);
    FocusFrame_ = new chart_detail::FocusFrame(*this);

    // A series goes to the painter as one polyline: drawn segment by
    // segment (QCustomPlot's "fast polylines") it costs a third more.
    Plot_->setPlottingHint(QCP::phFastPolylines, false);
    // A redraw goes to the screen with the window's next paint, together with
    // the other chart and the status panes, not in a paint of its own.
    Plot_->setPlottingHint(QCP::phImmediateRefresh, false);
    Plot_->setInteractions(QCP::Interactions());
    Plot_->setSelectionRectMode(QCP::srmNone);
    Plot_->setAutoAddPlottableToLegend(false);
    Plot_->setMouseTracking(true);
    // The plot fills its whole area, its background first: nothing under it
    // is painted again at each redraw (see ApplyColorSet).
    Plot_->setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the zoom rectangle is drawn on the overlay layer, while it is
    // dragged: without a buffer of its own, a redraw clears one buffer less
    // and a paint blends one less.
    Plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);

    // The top and right axes only frame the plot area.
    for (QCPAxis *Frame : {Plot_->xAxis2, Plot_->yAxis2}) {
        Frame->setVisible(true);
        Frame->setTicks(false);
        Frame->setTickLabels(false);
    }
    for (QCPAxis *Axis : {Plot_->xAxis, Plot_->yAxis}) {
        Axis->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
        Axis->setTickLengthIn(0);
        Axis->setTickLengthOut(4);
        Axis->setSubTickLengthIn(0);
        Axis->setSubTickLengthOut(2);
    }

    QFont TitleFont = font();
    TitleFont.setPointSizeF(TitleFont.pointSizeF() + 1);
    TitleFont.setBold(true);
    TitleItem_ = new QCPTextElement(Plot_, QString(), TitleFont);
    TitleItem_->setTextColor(Qt::blue);

    Plot_->legend->setVisible(false);
    Plot_->legend->setBorderPen(QPen(Qt::black));
    Plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    // The tools redraw on their own while the mouse moves, without the
    // series: their layer has a buffer of its own while one of them shows
    // (ShowTools).
    Plot_->addLayer("tools", Plot_->layer("main"), QCustomPlot::limAbove);
    ToolsLayer_ = Plot_->layer("tools");
    CursorV_ = std::make_unique<StraightLine>(*Plot_, *ToolsLayer_, StraightLine::Direction::Vertical, QPen(Qt::black));
    CursorH_ =
        std::make_unique<StraightLine>(*Plot_, *ToolsLayer_, StraightLine::Direction::Horizontal, QPen(Qt::black));
    ColorLines_[0] = std::make_unique<StraightLine>(*Plot_, *ToolsLayer_, StraightLine::Direction::Vertical,
                                                    QPen(QColor(0, 160, 0), 2));
    ColorLines_[1] = std::make_unique<StraightLine>(*Plot_, *ToolsLayer_, StraightLine::Direction::Vertical,
                                                    QPen(QColor(0, 0, 255), 2));
    Annotation_ = std::make_unique<chart_detail::AnnotationBox>(*Plot_, *ToolsLayer_);

    connect(Plot_, &QCustomPlot::beforeReplot, this, [this] {
        FollowData();
        DenseWithoutAntialiasing();
    });
    Plot_->installEventFilter(this);
    connect(Plot_, &QCustomPlot::mousePress, this, &Chart::OnMousePress);
    connect(Plot_, &QCustomPlot::mouseMove, this, &Chart::OnMouseMove);
    connect(Plot_, &QCustomPlot::mouseRelease, this, &Chart::OnMouseRelease);
    connect(Plot_, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent *Event) { emit doubleClicked(Event->pos()); });
    connect(Plot_->selectionRect(), &QCPSelectionRect::accepted, this, &Chart::OnSelectionRect);
    connect(Plot_, &QCustomPlot::legendClick, this,
            [this](QCPLegend *, QCPAbstractLegendItem *Item, QMouseEvent *Event) {
                auto *Check = qobject_cast<chart_detail::CheckLegendItem *>(Item);
                if (Check == nullptr || Event->button() != Qt::LeftButton) {
                    return;
                }
                for (int i = 0; i < SeriesCount(); ++i) {
                    if (Plot_->graph(i) == Check->plottable()) {
                        ToggleSeriesFromLegend(i);
                    }
                }
            });
}

Chart::~Chart() = default;

// ---- Series

QCPGraph &Chart::Graph(int Series) const {
    if (Series < 0 || Series >= Plot_->graphCount()) {
        throw std::out_of_range("Chart series index out of range (" + std::to_string(Series) + ")");
    }
    return *Plot_->graph(Series);
}

int Chart::AddSeries(const QString &Title, SeriesStyle Style) {
    QCPGraph *G = Plot_->addGraph();
    const int Index = Plot_->graphCount() - 1;
    G->setName(Title);
    G->setAdaptiveSampling(true);
    G->setAntialiased(false);
    G->setAntialiasedFill(false);
    if (Style == SeriesStyle::Points) {
        G->setLineStyle(QCPGraph::lsNone);
        G->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssPlus, 11));
    }
    Plot_->legend->addItem(new chart_detail::CheckLegendItem(Plot_->legend, G));
    SetSeriesColor(Index, SeriesColors[static_cast<std::size_t>(Index) % SeriesColors.size()]);
    return Index;
}

int Chart::SeriesCount() const { return Plot_->graphCount(); }

void Chart::SetSeriesData(int Series, std::span<const double> X, std::span<const double> Y) {
    QCPGraph &G = Graph(Series);
    if (X.size() != Y.size()) {
        throw std::invalid_argument("Chart series data: x and y differ in length");
    }
    QVector<QCPGraphData> Points;
    Points.reserve(static_cast<qsizetype>(X.size()));
    for (std::size_t i = 0; i < X.size(); ++i) {
        if (std::isfinite(X[i])) {
            Points.append(QCPGraphData(X[i], std::isinf(Y[i]) ? Nan() : Y[i]));
        }
    }
    const bool Sorted = std::is_sorted(Points.cbegin(), Points.cend(), qcpLessThanSortKey<QCPGraphData>);
    G.data()->set(Points, Sorted);
    Replot();
}

void Chart::AppendPoint(int Series, double X, double Y) {
    QCPGraph &G = Graph(Series);
    if (std::isfinite(X)) {
        G.addData(X, std::isinf(Y) ? Nan() : Y);
        Replot();
    }
}

void Chart::AppendPoint(int Series, double Y) { AppendPoint(Series, PointCount(Series), Y); }

void Chart::ClearSeries(int Series) {
    Graph(Series).data()->clear();
    Replot();
}

void Chart::ClearAllSeries() {
    for (int i = 0; i < SeriesCount(); ++i) {
        ClearSeries(i);
    }
}

int Chart::PointCount(int Series) const { return Graph(Series).data()->size(); }

std::vector<double> Chart::SeriesX(int Series) const {
    std::vector<double> Out;
    for (const QCPGraphData &P : *Graph(Series).data()) {
        Out.push_back(P.key);
    }
    return Out;
}

std::vector<double> Chart::SeriesY(int Series) const {
    std::vector<double> Out;
    for (const QCPGraphData &P : *Graph(Series).data()) {
        Out.push_back(P.value);
    }
    return Out;
}

void Chart::SetSeriesTitle(int Series, const QString &Title) {
    Graph(Series).setName(Title);
    Replot();
}

QString Chart::SeriesTitle(int Series) const { return Graph(Series).name(); }

void Chart::SetSeriesActive(int Series, bool Active) {
    Graph(Series).setVisible(Active);
    Replot();
}

bool Chart::IsSeriesActive(int Series) const { return Graph(Series).visible(); }

void Chart::ToggleSeriesFromLegend(int Series) {
    SetSeriesActive(Series, !IsSeriesActive(Series));
    emit seriesActiveChanged(Series, IsSeriesActive(Series));
}

void Chart::SetSeriesColor(int Series, const QColor &Color) {
    QCPGraph &G = Graph(Series);
    G.setPen(QPen(Color, 1));
    if (G.lineStyle() == QCPGraph::lsNone) {
        QCPScatterStyle Marks = G.scatterStyle();
        Marks.setPen(QPen(Color, 2));
        G.setScatterStyle(Marks);
    }
    Replot();
}

QColor Chart::SeriesColor(int Series) const { return Graph(Series).pen().color(); }

std::vector<ChartSeriesData> Chart::PlottedSeries() const {
    std::vector<ChartSeriesData> Out;
    for (int i = 0; i < SeriesCount(); ++i) {
        if (IsSeriesActive(i) && PointCount(i) > 0) {
            Out.push_back({i, SeriesTitle(i), SeriesX(i), SeriesY(i)});
        }
    }
    return Out;
}

// ---- Title, axes, legend, colours

void Chart::SetTitle(const QString &Title) {
    TitleItem_->setText(Title);
    QCPLayoutGrid &Layout = *Plot_->plotLayout();
    const bool Shown = TitleItem_->layout() != nullptr;
    if (Title.isEmpty() && Shown) {
        Layout.take(TitleItem_);
        Layout.simplify();
    } else if (!Title.isEmpty() && !Shown) {
        Layout.insertRow(0);
        Layout.addElement(0, 0, TitleItem_);
    }
    Replot();
}

QString Chart::Title() const { return TitleItem_->text(); }

void Chart::SetAxisTitle(ChartAxis Axis, const QString &Title) {
    AxisOf(*Plot_, Axis).setLabel(Title);
    Replot();
}

QString Chart::AxisTitle(ChartAxis Axis) const { return AxisOf(*Plot_, Axis).label(); }

void Chart::SetAxisAutomatic(ChartAxis Axis) {
    State(Axis).ConfiguredAutomatic = true;
    ApplyConfigured(Axis);
}

void Chart::SetAxisFixed(ChartAxis Axis, double Min, double Max) {
    State(Axis).ConfiguredAutomatic = false;
    State(Axis).Configured = {Min, Max};
    ApplyConfigured(Axis);
}

void Chart::ApplyConfigured(ChartAxis Axis) {
    AxisState &S = State(Axis);
    S.Automatic = S.ConfiguredAutomatic;
    if (!S.Automatic) {
        SetCurrentRange(Axis, S.Configured);
    }
    Replot();
}

void Chart::SetCurrentRange(ChartAxis Axis, ChartRange Range) {
    if (Range.Max > Range.Min) {
        AxisOf(*Plot_, Axis).setRange(Range.Min, Range.Max);
    }
}

bool Chart::IsAxisAutomatic(ChartAxis Axis) const { return State(Axis).Automatic; }

ChartRange Chart::AxisRange(ChartAxis Axis) const {
    FollowData();
    const QCPRange R = AxisOf(*Plot_, Axis).range();
    return {R.lower, R.upper};
}

void Chart::FollowData() const {
    for (ChartAxis Axis : {ChartAxis::Bottom, ChartAxis::Left}) {
        if (State(Axis).Automatic) {
            AxisOf(*Plot_, Axis).rescale(true);
        }
    }
}

void Chart::SetAxisTicks(ChartAxis Axis, double Step, int Decimals) {
    auto Ticker = QSharedPointer<DecimalTicker>::create(Decimals, AxisOf(*Plot_, Axis));
    Ticker->setTickStep(Step);
    Ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    AxisOf(*Plot_, Axis).setTicker(Ticker);
    Replot();
}

void Chart::SetLegendVisible(bool Visible) {
    Plot_->legend->setVisible(Visible);
    Replot();
}

bool Chart::IsLegendVisible() const { return Plot_->legend->visible(); }

void Chart::ApplyColorSet(const TChartColorSet &Colors) {
    const auto Color = [this](TColor Value) { return ToQColor(Value, palette()); };
    const QColor Background = Color(Colors.BackGround);
    Plot_->setBackground(Background);
    Plot_->setAttribute(Qt::WA_OpaquePaintEvent, Background.alpha() == 255);
    Plot_->axisRect()->setBackground(Color(Colors.ForeGround));
    TitleItem_->setTextColor(Color(Colors.Title));
    // The legend lies on the plot area: it takes its colours, so that its
    // text stays readable in every set.
    Plot_->legend->setBrush(Color(Colors.ForeGround));
    Plot_->legend->setBorderPen(QPen(Color(Colors.Axis)));
    Plot_->legend->setTextColor(Color(Colors.AxisTitle));
    for (QCPAxis *Axis : Plot_->axisRect()->axes()) {
        Axis->setBasePen(QPen(Color(Colors.Axis)));
    }
    for (QCPAxis *Axis : {Plot_->xAxis, Plot_->yAxis}) {
        Axis->setLabelColor(Color(Colors.AxisTitle));
        Axis->setTickLabelColor(Color(Colors.AxisTitle));
        Axis->grid()->setPen(QPen(Color(Colors.AxisGrid), 0, Qt::DotLine));
        Axis->setTickPen(QPen(Color(Colors.AxisTick)));
        Axis->setSubTickPen(QPen(Color(Colors.AxisTick)));
    }
    Replot();
}

void Chart::SetBackgroundPicture(const QImage &Picture, ChartRange X, ChartRange Y) {
    if (Picture.isNull()) {
        if (Background_ != nullptr) {
            Plot_->removeItem(Background_);
            Background_ = nullptr;
        }
        Replot();
        return;
    }
    if (Background_ == nullptr) {
        Background_ = new QCPItemPixmap(Plot_);
        // Above the plot area's fill, under the grid and the series.
        Background_->setLayer("background");
        Background_->setSelectable(false);
        Background_->setScaled(true, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    Background_->setPixmap(QPixmap::fromImage(Picture));
    Background_->topLeft->setCoords(X.Min, Y.Max);
    Background_->bottomRight->setCoords(X.Max, Y.Min);
    Replot();
}

// ---- Coordinates and drawing

double Chart::PixelToX(double Pixel) const { return Plot_->xAxis->pixelToCoord(Pixel); }
double Chart::PixelToY(double Pixel) const { return Plot_->yAxis->pixelToCoord(Pixel); }
double Chart::XToPixel(double X) const { return Plot_->xAxis->coordToPixel(X); }
double Chart::YToPixel(double Y) const { return Plot_->yAxis->coordToPixel(Y); }
QRect Chart::PlotArea() const { return Plot_->axisRect()->rect(); }

void Chart::Replot() {
    // A chart on a hidden page (a tab not shown) would draw into its buffers
    // at every change for nobody to see; it draws once when it shows.
    if (!Plot_->isVisibleTo(window())) {
        Stale_ = true;
        return;
    }
    Plot_->replot(QCustomPlot::rpQueuedReplot);
}

void Chart::ReplotNow() {
    Stale_ = false;
    Plot_->replot(QCustomPlot::rpRefreshHint);
}

bool Chart::event(QEvent *Event) {
    // The keys it takes now, not a text that could fall behind them.
    if (Event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), KeyHelp(), this);
        return true;
    }
    return QWidget::event(Event);
}

bool Chart::eventFilter(QObject *Watched, QEvent *Event) {
    // Shown again, or painted while hidden (a grab): the buffers first.
    if (Watched == Plot_ && Stale_ && (Event->type() == QEvent::Show || Event->type() == QEvent::Paint)) {
        Stale_ = false;
        Plot_->replot(QCustomPlot::rpQueuedRefresh);
    }
    return QWidget::eventFilter(Watched, Event);
}

void Chart::ReplotTools() {
    if (ToolsLayer_->mode() == QCPLayer::lmBuffered)
        ToolsLayer_->replot();
    else
        Replot();
}

void Chart::ShowTools() {
    // Every buffer costs a clear at each redraw and a blend at each paint:
    // without a tool to move, the tools share the buffer of everything else.
    const bool shown =
        CursorV_->Visible() || Annotation_->Visible() || ColorLines_[0]->Visible() || ColorLines_[1]->Visible();
    ToolsLayer_->setMode(shown ? QCPLayer::lmBuffered : QCPLayer::lmLogical);
    ReplotTools();
}

void Chart::DenseWithoutAntialiasing() {
    // A line with more points than the plot has pixels across looks the
    // same without antialiasing; a sparse line keeps its smooth edges.
    const int across = Plot_->axisRect()->width();
    for (int i = 0; i < Plot_->graphCount(); ++i) {
        QCPGraph &G = *Plot_->graph(i);
        G.setAntialiased(G.data()->size() < across);
    }
}

} // namespace lumeris
