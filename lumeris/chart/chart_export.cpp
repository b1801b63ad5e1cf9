// The chart as a picture: BMP and PDF files, and vector snapshots for
// reports and printing.
#include "chart.h"

#include <qcustomplot.h>

#include <QPdfWriter>
#include <QPicture>
#include <QSaveFile>

#include <functional>
#include <stdexcept>

namespace lumeris {
namespace {

[[noreturn]] void Fail(const QString &FileName, const QString &Reason) {
    throw std::runtime_error(QStringLiteral("Cannot save %1: %2").arg(FileName, Reason).toStdString());
}

// Writes through a temporary file renamed into place on success, so a
// failure leaves any earlier file as it was.
void WriteWhole(const QString &FileName, const std::function<bool(QIODevice &)> &Write) {
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly)) {
        Fail(FileName, File.errorString());
    }
    if (!Write(File)) {
        File.cancelWriting();
        Fail(FileName,
             File.errorString().isEmpty() ? QStringLiteral("the picture could not be written") : File.errorString());
    }
    if (!File.commit()) {
        Fail(FileName, File.errorString());
    }
}

// Pens of width 0 become one layout pixel wide, so lines keep their weight
// at any output resolution.
void PrepareVectorPainter(QCPPainter &Painter) {
    Painter.setMode(QCPPainter::pmVectorized);
    Painter.setMode(QCPPainter::pmNoCaching);
    Painter.setMode(QCPPainter::pmNonCosmetic);
}

// Vector output draws every point: thinning a series to the pixels of the
// widget's layout shows as steps once the picture is scaled up.
class EveryPoint {
  public:
    explicit EveryPoint(QCustomPlot &Plot) : Plot_(Plot) {
        for (int i = 0; i < Plot_.graphCount(); ++i) {
            Plot_.graph(i)->setAdaptiveSampling(false);
        }
    }
    ~EveryPoint() {
        for (int i = 0; i < Plot_.graphCount(); ++i) {
            Plot_.graph(i)->setAdaptiveSampling(true);
        }
    }
    EveryPoint(const EveryPoint &) = delete;
    EveryPoint &operator=(const EveryPoint &) = delete;

  private:
    QCustomPlot &Plot_;
};

} // namespace

void Chart::SaveBmp(const QString &FileName) {
    FollowData();
    const QPixmap Picture = Plot_->toPixmap();
    WriteWhole(FileName, [&](QIODevice &File) { return Picture.save(&File, "BMP"); });
}

void Chart::SavePdf(const QString &FileName) {
    FollowData();
    const QSize Size = Plot_->size();
    WriteWhole(FileName, [&](QIODevice &File) {
        QPdfWriter Pdf(&File);
        Pdf.setCreator(QStringLiteral("Lumeris"));
        Pdf.setTitle(Title());
        // One layout pixel per device unit, at the screen's density, so that
        // text keeps its size relative to the chart.
        const int Dpi = Plot_->logicalDpiX();
        Pdf.setResolution(Dpi);
        const QSizeF Points(Size.width() * 72.0 / Dpi, Size.height() * 72.0 / Dpi);
        Pdf.setPageLayout(QPageLayout(QPageSize(Points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        QCPPainter Painter;
        if (!Painter.begin(&Pdf)) {
            return false;
        }
        PrepareVectorPainter(Painter);
        const EveryPoint AllPoints(*Plot_);
        Plot_->toPainter(&Painter, Size.width(), Size.height());
        return Painter.end();
    });
}

QPicture Chart::ToPicture(QSize Size) {
    if (Size.isEmpty()) {
        Size = Plot_->size();
    }
    FollowData();
    QPicture Picture;
    QCPPainter Painter;
    if (Painter.begin(&Picture)) {
        PrepareVectorPainter(Painter);
        const EveryPoint AllPoints(*Plot_);
        Plot_->toPainter(&Painter, Size.width(), Size.height());
        Painter.end();
    }
    Picture.setBoundingRect(QRect(QPoint(0, 0), Size));
    return Picture;
}

void Chart::Paint(QPainter &Painter, const QRectF &Target) {
    const QSize Size = Plot_->size();
    if (Size.isEmpty() || Target.isEmpty()) {
        return;
    }
    const QPicture Picture = ToPicture(Size);
    Painter.save();
    Painter.translate(Target.topLeft());
    Painter.scale(Target.width() / Size.width(), Target.height() / Size.height());
    Painter.drawPicture(0, 0, Picture);
    Painter.restore();
}

} // namespace lumeris
