// Every window and dialog opened on a screen of 1024 x 720: each fits the
// screen, and no label or report it shows is cut.
#include "artefacts.h"
#include "frame_display.h"
#include "pixel_mode_rules.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace lumeris;
using namespace lumeris::test;

namespace {

QString Name(const QWidget *W) {
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(W->metaObject()->className()), W->objectName());
}

bool Shown(const QWidget *W, const QWidget &Window) { return W->window() == &Window && W->isVisible(); }

// Where Window, shown, does not fit the screen or cuts what it shows.
QStringList FitFaults(QWidget &Window) {
    QStringList faults;
    QCoreApplication::sendPostedEvents();
    const QSize screen = Window.screen()->availableGeometry().size();
    const QSize size = Window.size();
    if (size.width() > screen.width() || size.height() > screen.height())
        faults << QStringLiteral("the window is %1 x %2").arg(size.width()).arg(size.height());
    for (QLabel *l : Window.findChildren<QLabel *>()) {
        if (!Shown(l, Window) || l->text().isEmpty()) continue;
        const bool cut = l->wordWrap() ? l->height() < l->heightForWidth(l->width())
                                       : l->width() < l->sizeHint().width() || l->height() < l->sizeHint().height();
        if (cut)
            faults << Name(l) +
                          QStringLiteral(" \"%1\" is cut: %2 x %3").arg(l->text()).arg(l->width()).arg(l->height());
    }
    // A report scrolls down, but none of its words is cut at the side.
    for (QPlainTextEdit *e : Window.findChildren<QPlainTextEdit *>()) {
        if (!Shown(e, Window) || !e->isReadOnly()) continue;
        const int room = e->viewport()->width() - 2 * qCeil(e->document()->documentMargin());
        for (const QString &line : e->toPlainText().split(u'\n'))
            for (const QString &word : line.split(u' ', Qt::SkipEmptyParts))
                if (e->fontMetrics().horizontalAdvance(word) > room)
                    faults << Name(e) + QStringLiteral(" cuts \"%1\" in %2 px").arg(word).arg(room);
    }
    return faults;
}

// Where a shown status bar of Window, or one of its panes, is not whole
// within the window.
QStringList BarFaults(QWidget &Window) {
    QStringList faults;
    for (QStatusBar *bar : Window.findChildren<QStatusBar *>()) {
        if (!Shown(bar, Window)) continue;
        const QRect place(bar->mapTo(&Window, QPoint(0, 0)), bar->size());
        if (!Window.rect().contains(place)) faults << Name(bar) + QStringLiteral(" is cut by the window");
        for (QWidget *pane : bar->findChildren<QLabel *>())
            if (Shown(pane, Window) && !bar->rect().contains(QRect(pane->mapTo(bar, QPoint(0, 0)), pane->size())))
                faults << Name(pane) + QStringLiteral(" is cut by its status bar");
    }
    return faults;
}

// The fit reports as the irradiance wizard writes them after both fits.
void FillFitReports(QDialog &Wizard) {
    for (const char *memo : {"Memo_F", "Memo_S"}) {
        QStringList lines{QStringLiteral("Standard Light Source 1 Curve Fitting Coefficients")};
        for (int k = 1; k <= 15; ++k)
            lines << QStringLiteral("A%1:  -5.97012345678901E-%2").arg(k).arg(k, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("Delta = 0.000123456789012345") << QStringLiteral("---------------");
        Wizard.findChild<QPlainTextEdit *>(QString::fromLatin1(memo))->setPlainText(lines.join(u'\n'));
    }
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void mainWindow_data();
    void mainWindow();
    void mainWindowBelowItsDesignSize();
    void dialogs_data();
    void dialogs();
    void windows_data();
    void windows();
    void viewer_data();
    void viewer();
};

void TestWindowFit::initTestCase() {
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 720));
}

void TestWindowFit::mainWindow_data() {
    QTest::addColumn<int>("devices");
    QTest::newRow("device") << 1;
    QTest::newRow("no device") << 0;
}

// The window with its frame within the screen's room for windows, its
// status bars (the only place that tells of a missing device) shown whole.
void TestWindowFit::mainWindow() {
    QFETCH(int, devices);
    Session s;
    s.Quellan.DeviceCount = devices;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    QStringList faults = FitFaults(w);
    const QRect area = w.screen()->availableGeometry();
    if (!area.contains(w.frameGeometry()))
        faults << QStringLiteral("the frame %1,%2 %3 x %4 is off the screen")
                      .arg(w.frameGeometry().x())
                      .arg(w.frameGeometry().y())
                      .arg(w.frameGeometry().width())
                      .arg(w.frameGeometry().height());
    faults << BarFaults(w);
    KeepPicture(w, QStringLiteral("fit_FrmMain_%1.png").arg(devices));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Below its design size, as a window manager's title bar and borders leave
// it on a screen of 1024 x 720, nothing is cut.
void TestWindowFit::mainWindowBelowItsDesignSize() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(1016, 688);
    QCoreApplication::processEvents();
    QCOMPARE(w.size(), QSize(1016, 688));
    const QStringList faults = FitFaults(w) + BarFaults(w);
    KeepPicture(w, QStringLiteral("fit_FrmMain_1016x688.png"));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowFit::dialogs_data() { MainWindowDialogRows(); }

// Every dialog of the main window, each as its command opens it.
void TestWindowFit::dialogs() {
    QFETCH(QString, dialog);
    QStringList faults;
    const QString opened = OpenMainWindowDialog([&](QDialog &Dialog) {
        if (Dialog.objectName() == QLatin1String("FrmAIC")) FillFitReports(Dialog);
        faults = FitFaults(Dialog);
        KeepPicture(Dialog, QStringLiteral("fit_%1.png").arg(Dialog.objectName()));
    });
    QCOMPARE(opened, dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowFit::windows_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    const auto row = [](const char *Command, const char *Window) {
        QTest::newRow(Window) << QString::fromLatin1(Command) << QString::fromLatin1(Window);
    };
    row("MainMenuViewETLinearTest", "FrmETLinearTest");
    row("ToolBarCalibSet", "FrmWavCalibSetup");
    row("TBSmooth", "FrmSmoothDisplay");
    row("MainMenuSetupPixelMonitor", "FrmPixelP7");
}

// The windows and dialogs a command of a tool or a page opens: the
// linearity test, the wavelength set editor, the smoothing window and the
// companion of the seventh pixel mode.
void TestWindowFit::windows() {
    QFETCH(QString, command);
    QFETCH(QString, window);
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QStringList faults;
    QString opened;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        if (Dialog.objectName() == QLatin1String("FormPixelMonitor")) return PixelModeResultP7;
        opened = Dialog.objectName();
        Dialog.show();
        faults = FitFaults(Dialog);
        KeepPicture(Dialog, QStringLiteral("fit_%1.png").arg(opened));
        Dialog.hide();
        return 0;
    };
    // The smoothing window smooths the spectrum on show.
    ShowOneGrabbedFrame(s, w);
    if (QAction *item = w.DMInvisual()->Item(qPrintable(command)))
        item->trigger();
    else if (auto *button = w.findChild<QAbstractButton *>(command))
        button->click();
    else
        QFAIL("no such command");
    if (opened.isEmpty()) {
        QWidget *shownWindow = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == window && top->isVisible()) shownWindow = top;
        QVERIFY(shownWindow);
        opened = window;
        faults = FitFaults(*shownWindow);
        KeepPicture(*shownWindow, QStringLiteral("fit_%1.png").arg(window));
    }
    QCOMPARE(opened, window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestWindowFit::viewer_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("print");
    QTest::newRow("chart") << 0 << QStringLiteral("TBtnViewDataPrint");
    QTest::newRow("grid") << 1 << QString();
    QTest::newRow("cie") << 2 << QStringLiteral("TBViewDataPrintCIE");
}

// The data viewer page by page, and the report of a page with its band
// choice and preview.
void TestWindowFit::viewer() {
    QFETCH(int, page);
    QFETCH(QString, print);
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    TFrmViewData &viewer = OpenViewer(s, w, page);
    QStringList faults = FitFaults(viewer);
    KeepPicture(viewer, QStringLiteral("fit_FrmViewData_%1.png").arg(page));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    if (print.isEmpty()) return;

    QStringList opened;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        opened << Dialog.objectName();
        Dialog.show();
        faults << FitFaults(Dialog);
        KeepPicture(Dialog, QStringLiteral("fit_%1.png").arg(Dialog.objectName()));
        Dialog.hide();
        return 1;
    };
    QTest::mouseClick(viewer.findChild<QToolButton *>(print), Qt::LeftButton);
    QCOMPARE(opened, QStringList({QStringLiteral("DialogComment"), QStringLiteral("FrmReportPreview")}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
