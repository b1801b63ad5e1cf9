// What the user does to a chart: zoom and its history, scrolling and
// expanding, the cursor, the annotation, the two colour lines, and the mouse
// that moves them.
#include "chart.h"

#include "chart_access.h"
#include "chart_tools.h"

#include <qcustomplot.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumeris {
namespace {

// A drag shorter than this, in pixels, is a click, not a zoom.
constexpr int MinZoomDrag = 16;

} // namespace

// ---- Zoom history

kv::TRealRect Chart::View() const {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    const ChartRange Y = AxisRange(ChartAxis::Left);
    return kv::MakeRealRect(X.Min, X.Max, Y.Min, Y.Max);
}

// A view holds ranges, not edges: Left and Top are the x minimum and maximum, Right and Bottom the
// y ones. Both axes stop being automatic, or the next redraw would fit them to the data again.
void Chart::ShowView(const kv::TRealRect &View) {
    State(ChartAxis::Bottom).Automatic = false;
    State(ChartAxis::Left).Automatic = false;
    SetCurrentRange(ChartAxis::Bottom, {View.Left, View.Top});
    SetCurrentRange(ChartAxis::Left, {View.Right, View.Bottom});
    Replot();
}

void Chart::ZoomTo(const kv::TRealRect &NewView) {
    // A view with an empty, inverted or endless range shows nothing: it is
    // neither shown nor kept, and the chart stays as it was.
    const auto Shows = [](double Min, double Max) { return std::isfinite(Min) && std::isfinite(Max) && Max > Min; };
    if (!Shows(NewView.Left, NewView.Top) || !Shows(NewView.Right, NewView.Bottom)) {
        return;
    }
    ShowView(NewView);
    Zoomed_ = true;
    // Pushes what the axes now show rather than NewView, so it has to follow ShowView; UndoZoom
    // relies on the top entry being the view this zoom showed.
    ZoomHistory_->Push(View());
    emit zoomed();
}

void Chart::ZoomIn() {
    // Each end moves inward by 5 % of the range: 0..100 becomes 5..95. Going through ZoomTo gives
    // the step its own history entry, so steps are undone one at a time.
    const ChartRange X = ZoomedRange(AxisRange(ChartAxis::Bottom), 105);
    const ChartRange Y = ZoomedRange(AxisRange(ChartAxis::Left), 105);
    ZoomTo(kv::MakeRealRect(X.Min, X.Max, Y.Min, Y.Max));
}

void Chart::ZoomOut() {
    const ChartRange X = ZoomedRange(AxisRange(ChartAxis::Bottom), 95);
    const ChartRange Y = ZoomedRange(AxisRange(ChartAxis::Left), 95);
    ZoomTo(kv::MakeRealRect(X.Min, X.Max, Y.Min, Y.Max));
}

void Chart::UndoZoom() {
    // After zooms to A and then B the history is A, B. The first undo drops B, takes off A and
    // shows it; the second finds the history empty and brings back the configured ranges.
    kv::TRealRect Entry;
    if (Zoomed_) {
        if (ZoomHistory_->Count() > 0) {
            ZoomHistory_->Pop(Entry); // the view being left
        } else {
            ResetZoom();
        }
    }
    if (ZoomHistory_->Count() == 0) {
        ResetZoom();
    } else {
        ZoomHistory_->Pop(Entry);
        ShowView(Entry);
    }
    // The view now shown has already left the history, so the next undo must not drop another
    // entry first.
    Zoomed_ = false;
    emit zoomUndone();
}

void Chart::ResetZoom() {
    ApplyConfigured(ChartAxis::Bottom);
    ApplyConfigured(ChartAxis::Left);
    Zoomed_ = false;
    kv::TRealRect Dropped;
    while (ZoomHistory_->Count() > 0) {
        ZoomHistory_->Pop(Dropped);
    }
}

// ZoomTo, UndoZoom and the scroll methods do not look at this switch: it governs the user's keys
// and drags, and a zoom already shown stays.
void Chart::SetZoomEnabled(bool On) { ZoomEnabled_ = On; }

// ---- Scroll and expand

void Chart::ScrollUp(int Count) {
    // Scrolling stops only its own axis from following the data and leaves the history and Zoomed_
    // alone, so UndoZoom does not step back through scrolls.
    const ChartRange Y = AxisRange(ChartAxis::Left);
    State(ChartAxis::Left).Automatic = false;
    SetCurrentRange(ChartAxis::Left, Shifted(Y, -VerticalScrollStep(Y, Count)));
    Replot();
}

void Chart::ScrollDown(int Count) {
    const ChartRange Y = AxisRange(ChartAxis::Left);
    State(ChartAxis::Left).Automatic = false;
    SetCurrentRange(ChartAxis::Left, Shifted(Y, VerticalScrollStep(Y, Count)));
    Replot();
}

void Chart::ScrollLeft(int Count) {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    State(ChartAxis::Bottom).Automatic = false;
    SetCurrentRange(ChartAxis::Bottom, Shifted(X, HorizontalScrollStep(Count)));
    Replot();
}

void Chart::ScrollRight(int Count) {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    State(ChartAxis::Bottom).Automatic = false;
    SetCurrentRange(ChartAxis::Bottom, Shifted(X, -HorizontalScrollStep(Count)));
    Replot();
}

void Chart::ExpandLeft(int Count) {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    State(ChartAxis::Bottom).Automatic = false;
    // No result leaves the range as it is, but the axis has stopped following the data all the
    // same.
    if (const auto Min = ExpandedLeftMin(X, Count)) {
        SetCurrentRange(ChartAxis::Bottom, {*Min, X.Max});
    }
    Replot();
}

void Chart::ExpandRight(int Count) {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    State(ChartAxis::Bottom).Automatic = false;
    if (const auto Max = ExpandedRightMax(X, Count)) {
        SetCurrentRange(ChartAxis::Bottom, {X.Min, *Max});
    }
    Replot();
}

// ---- Cursor

void Chart::SetCursorActive(bool Active) {
    CursorV_->SetVisible(Active);
    CursorH_->SetVisible(Active);
    if (!Active) SetCursorReadout({});
    ShowTools();
}

bool Chart::IsCursorActive() const { return CursorV_->Visible(); }

// Not checked here: SnapPoint takes a number outside the series list as no series, and the cursor
// then moves freely.
void Chart::SetCursorSeries(int Series) { CursorSeries_ = Series; }

void Chart::SetCursorSnap(bool Snap) { CursorSnap_ = Snap; }

void Chart::SetCursorFollowMouse(bool Follow) { CursorFollow_ = Follow; }

void Chart::SetCursorColor(const QColor &Color) {
    CursorV_->SetPen(QPen(Color));
    CursorH_->SetPen(QPen(Color));
    ReplotTools();
}

QColor Chart::CursorColor() const { return CursorV_->Pen().color(); }

double Chart::CursorX() const { return CursorV_->At(); }

double Chart::CursorY() const { return CursorY_; }

// The point of the cursor's series whose x is nearest to X; none without a
// series to snap to.
const QCPGraphData *Chart::SnapPoint(double X) const {
    if (!CursorSnap_ || CursorSeries_ < 0 || CursorSeries_ >= SeriesCount()) return nullptr;
    const QCPGraphDataContainer &Data = *Graph(CursorSeries_).data();
    if (Data.isEmpty()) return nullptr;
    // The binary search relies on the points being in ascending x. It finds the first one at or
    // after X, and the step back picks a nearer or equally near one before it: with points at 1, 2
    // and 4, 3 gives 2, and 5, past the end, gives 4.
    auto It = std::lower_bound(Data.constBegin(), Data.constEnd(), X,
                               [](const QCPGraphData &P, double Key) { return P.key < Key; });
    if (It == Data.constEnd() || (It != Data.constBegin() && X - (It - 1)->key <= It->key - X)) {
        --It;
    }
    return &*It;
}

void Chart::MoveCursorTo(QPointF Mouse) {
    double X = PixelToX(Mouse.x());
    double Y = PixelToY(Mouse.y());
    if (const QCPGraphData *P = SnapPoint(X)) {
        X = P->key;
        Y = P->value;
    }
    PlaceCursor(X, Y, Mouse.toPoint());
}

void Chart::PlaceCursor(double X, double Y, QPoint Mouse) {
    CursorV_->SetAt(X);
    CursorH_->SetAt(Y);
    CursorY_ = Y;
    // The position is stored before the signal, so handlers read the new CursorX and CursorY; the
    // redraw comes after it, so an annotation they move is drawn together with the lines.
    emit cursorChanged(X, Y, Mouse);
    ReplotTools();
}

void Chart::MoveCursorBy(int Steps) {
    const ChartRange X = AxisRange(ChartAxis::Bottom);
    const ChartRange Y = AxisRange(ChartAxis::Left);
    double At = CursorX();
    // A cursor outside the plot comes in at the edge the key points from.
    const bool Outside = !(At >= X.Min && At <= X.Max);
    // The negated test above also takes a NaN position as outside. The key that brings the cursor
    // in adds no step: in 400..700 Right starts it from 400.
    if (Outside) At = Steps > 0 ? X.Min : X.Max;
    // In 400..700 one step is 3: from 550 to 553, with Shift to 580; from 690 Shift would reach
    // 720 and stops at 700.
    double To = std::clamp(Outside ? At : At + Steps * (X.Max - X.Min) / 100, X.Min, X.Max);
    double Value = std::clamp(CursorY_, Y.Min, Y.Max);
    if (const QCPGraphData *P = SnapPoint(At)) {
        // From point to point of the series, within the shown range.
        const QCPGraphDataContainer &Data = *Graph(CursorSeries_).data();
        const QCPGraphData *First = &*Data.constBegin();
        const QCPGraphData *Last = &*(Data.constEnd() - 1);
        // The step is cut to the points there are: from index 3 of 5, ten to the right become 1
        // and ten to the left become 3. The loops then turn back from beyond the shown range: with
        // points at 8, 10 and 12 in 0..10, Right from 10 reaches 12 and returns to 10.
        const QCPGraphData *Next = Outside ? P : P + std::clamp<std::ptrdiff_t>(Steps, First - P, Last - P);
        while (Next->key < X.Min && Next < Last) ++Next;
        while (Next->key > X.Max && Next > First) --Next;
        To = Next->key;
        Value = Next->value;
    }
    // A gap (no value) puts the annotation at the middle of the plot's height.
    const double PixelY = YToPixel(std::isfinite(Value) ? Value : (Y.Min + Y.Max) / 2);
    // Keys have no mouse position, so the signal gets the cursor's own pixel; at a gap the y value
    // sent stays NaN, only the pixel is replaced.
    PlaceCursor(To, Value, QPoint(qRound(XToPixel(To)), qRound(PixelY)));
}

void Chart::SetCursorPick(const QString &What) { Pick_ = What; }

void Chart::SetCursorReadout(const QString &Text) {
    // Moves that stay on one point can give the same text again; leaving here keeps it from being
    // announced twice.
    if (Text == Readout_) return;
    // Stored before the events, because a tool that reacts to them reads the text back through
    // CursorReadout.
    Readout_ = Text;
    // A screen reader speaks the new reading of the chart it is on.
    QAccessibleValueChangeEvent Value(this, Text);
    QAccessible::updateAccessibility(&Value);
    QAccessibleEvent Description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&Description);
}

QString Chart::KeyHelp() const {
    // The conditions here repeat those of keyPressEvent; a key changed there has to change here
    // too, or the help names one that does nothing.
    QStringList Keys;
    if (IsCursorActive()) {
        Keys << tr("Left, Right: move the cursor (with Shift ten times as far)");
        if (!Pick_.isEmpty()) Keys << tr("Enter: %1").arg(Pick_);
    }
    if (ZoomEnabled_) {
        Keys << tr("+, -: zoom in, out") << tr("Backspace: undo the zoom")
             << tr("Ctrl+arrows: scroll (with Shift ten steps)");
    }
    const int Toggled = std::min(SeriesCount(), 9);
    if (IsLegendVisible() && Toggled > 0) {
        Keys << (Toggled == 1 ? tr("1: show or hide the series") : tr("1 to %1: show or hide a series").arg(Toggled));
    }
    return Keys.join(QStringLiteral("; "));
}

void Chart::keyPressEvent(QKeyEvent *Event) {
    const int Key = Event->key();
    // Keypad keys carry an extra modifier; with it removed, Enter and the digits there pass the
    // exact comparisons below.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~Qt::KeypadModifier;
    const bool Shift = Mods & Qt::ShiftModifier;
    const bool Arrow = Key == Qt::Key_Left || Key == Qt::Key_Right || Key == Qt::Key_Up || Key == Qt::Key_Down;
    if (ZoomEnabled_ && Arrow && (Mods & ~Qt::ShiftModifier) == Qt::ControlModifier) {
        // The scroll buttons' steps; Shift as if one had been held ten seconds.
        const int Count = Shift ? LargeCursorStep - 1 : 0;
        switch (Key) {
        case Qt::Key_Left: ScrollLeft(Count); break;
        case Qt::Key_Right: ScrollRight(Count); break;
        case Qt::Key_Up: ScrollUp(Count); break;
        default: ScrollDown(Count); break;
        }
    } else if (IsCursorActive() && (Key == Qt::Key_Left || Key == Qt::Key_Right) &&
               (Mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        const int Step = Shift ? LargeCursorStep : 1;
        MoveCursorBy(Key == Qt::Key_Left ? -Step : Step);
    } else if (IsCursorActive() && !Pick_.isEmpty() && (Key == Qt::Key_Return || Key == Qt::Key_Enter) &&
               Mods == Qt::NoModifier) {
        emit cursorPicked(CursorX(), CursorY());
    } else if (ZoomEnabled_ && (Key == Qt::Key_Plus || Key == Qt::Key_Equal) &&
               (Mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        // Plus often shares a key with the equals sign, so Shift is allowed and a plain = counts
        // as well.
        ZoomIn();
    } else if (ZoomEnabled_ && Key == Qt::Key_Minus && Mods == Qt::NoModifier) {
        ZoomOut();
    } else if (ZoomEnabled_ && Key == Qt::Key_Backspace && Mods == Qt::NoModifier) {
        UndoZoom();
    } else if (IsLegendVisible() && Key >= Qt::Key_1 && Key <= Qt::Key_9 && Key - Qt::Key_1 < SeriesCount() &&
               Mods == Qt::NoModifier) {
        ToggleSeriesFromLegend(Key - Qt::Key_1);
    } else {
        // The base class ignores the event, so it goes on to the parent: this is how Enter without
        // a pick text, or Alt with an arrow, reaches the window.
        QWidget::keyPressEvent(Event);
    }
}

void Chart::focusInEvent(QFocusEvent *Event) {
    FocusFrame_->show();
    QWidget::focusInEvent(Event);
}

void Chart::focusOutEvent(QFocusEvent *Event) {
    FocusFrame_->hide();
    QWidget::focusOutEvent(Event);
}

// ---- Annotation

void Chart::SetAnnotationActive(bool Active) {
    Annotation_->SetVisible(Active);
    ShowTools();
}

bool Chart::IsAnnotationActive() const { return Annotation_->Visible(); }

void Chart::SetAnnotationText(const QString &Text) {
    Annotation_->SetText(Text);
    ReplotTools();
}

QString Chart::AnnotationText() const { return Annotation_->Text(); }

void Chart::SetAnnotationTopLeft(QPoint At) {
    Annotation_->SetTopLeft(At);
    ReplotTools();
}

QPoint Chart::AnnotationTopLeft() const { return Annotation_->TopLeft(); }

QSize Chart::AnnotationSize() const { return Annotation_->Size(); }

// ---- Colour lines

void Chart::SetColorLineActive(int Line, bool Active) {
    // A negative Line becomes a huge unsigned index, so at() throws std::out_of_range for it as
    // for one too large.
    ColorLines_.at(static_cast<std::size_t>(Line))->SetVisible(Active);
    ShowTools();
}

bool Chart::IsColorLineActive(int Line) const { return ColorLines_.at(static_cast<std::size_t>(Line))->Visible(); }

void Chart::SetColorLinePosition(int Line, double X) {
    ColorLines_.at(static_cast<std::size_t>(Line))->SetAt(X);
    ReplotTools();
}

double Chart::ColorLinePosition(int Line) const { return ColorLines_.at(static_cast<std::size_t>(Line))->At(); }

// ---- Mouse

void Chart::OnMousePress(QMouseEvent *Event) {
    // Handlers run before anything is decided, so what they change, such as the zoom switch,
    // already counts for this press.
    emit mousePressed(Event->button(), Event->modifiers(), Event->pos());
    const QPointF At = Event->position();
    Dragging_ = DragTarget::None;
    bool ZoomRect = false;
    if (Event->button() == Qt::LeftButton) {
        if (ColorLines_[0]->Hit(At)) {
            Dragging_ = DragTarget::ColorLine0;
        } else if (ColorLines_[1]->Hit(At)) {
            Dragging_ = DragTarget::ColorLine1;
        } else if (!CursorFollow_ && CursorV_->Hit(At)) {
            Dragging_ = DragTarget::Cursor;
        } else {
            const bool OnLegend = Plot_->legend->visible() && Plot_->legend->selectTest(At, false) >= 0;
            ZoomRect = ZoomEnabled_ && !OnLegend && PlotArea().contains(At.toPoint());
        }
    }
    // Decided before the plot looks at the press: the rectangle also keeps
    // the plot from passing the press on to the legend.
    Plot_->setSelectionRectMode(ZoomRect ? QCP::srmCustom : QCP::srmNone);
}

void Chart::OnMouseMove(QMouseEvent *Event) {
    const QPointF At = Event->position();
    if (Dragging_ == DragTarget::ColorLine0 || Dragging_ == DragTarget::ColorLine1) {
        const int Line = Dragging_ == DragTarget::ColorLine0 ? 0 : 1;
        const ChartRange X = AxisRange(ChartAxis::Bottom);
        // Held to the shown range: in 400..700 a drag to 720 leaves the line at 700, still in
        // view.
        const double To = std::clamp(PixelToX(At.x()), X.Min, X.Max);
        ColorLines_[static_cast<std::size_t>(Line)]->SetAt(To);
        emit colorLineDragged(Line, To);
        ReplotTools();
    } else if (Dragging_ == DragTarget::Cursor) {
        const QRect Area = PlotArea();
        MoveCursorTo({std::clamp(At.x(), double(Area.left()), double(Area.right())), At.y()});
    } else if (IsCursorActive() && CursorFollow_ && PlotArea().contains(At.toPoint())) {
        MoveCursorTo(At);
    }
}

void Chart::OnMouseRelease(QMouseEvent *Event) {
    Dragging_ = DragTarget::None;
    emit mouseReleased(Event->button(), Event->modifiers(), Event->pos());
}

void Chart::OnSelectionRect(const QRect &Rect, QMouseEvent *Event) {
    if (Event->button() != Qt::LeftButton) {
        return;
    }
    // The rectangle runs from the press to the release, not normalised.
    const int Dx = Rect.right() - Rect.left();
    const int Dy = Rect.bottom() - Rect.top();
    if (Dx >= MinZoomDrag && Dy >= MinZoomDrag) {
        // Pixel y grows downwards, so the rectangle's bottom gives the y minimum; the other way
        // round the range would be inverted and ZoomTo would refuse it.
        ZoomTo(kv::MakeRealRect(PixelToX(Rect.left()), PixelToX(Rect.right()), PixelToY(Rect.bottom()),
                                PixelToY(Rect.top())));
    } else if ((Dx < 0 || Dy < 0) && std::max(std::abs(Dx), std::abs(Dy)) >= MinZoomDrag) {
        // One backward direction is enough: 10 left and 30 down undoes the zoom. A drag 10 right
        // and 200 down does nothing, being too narrow for a zoom and not backward.
        UndoZoom();
    }
}

} // namespace lumeris
