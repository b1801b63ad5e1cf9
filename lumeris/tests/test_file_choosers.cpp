// Every file and folder chooser of the application answered with a file, as
// a keyboard user works it: the chooser runs through the dialog runner, over
// the window whose control asked for it, and when it closes that window is
// active again with the keyboard on the control that opened the chooser,
// whichever window the window manager activated.
#include "dm_invisual.h"
#include "focus_cycle.h"
#include "frm_main_session.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <fstream>

using namespace lumeris;
using namespace lumeris::test;

namespace {

// The control Name of Window, on the page of every tab or stack it lies in.
QObject *ShownControl(QWidget &Window, const QString &Name) {
    QObject *control = Window.findChild<QAbstractButton *>(Name);
    if (!control) return Window.findChild<QAction *>(Name);
    for (QWidget *w = static_cast<QWidget *>(control); w && w != &Window; w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
            stack->setCurrentWidget(w);
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) tabs->setCurrentWidget(w);
        }
    }
    return control;
}

// Makes Window active; false when the window system never does.
bool Activate(QWidget &Window) {
    Window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &Window; });
}

} // namespace

class TestFileChoosers : public QObject {
    Q_OBJECT

  private slots:
    void keyboardComesBack_data();
    void keyboardComesBack();
};

void TestFileChoosers::keyboardComesBack_data() {
    QTest::addColumn<QString>("command"); // what opens the window; none: the main window, "viewer": a data viewer
    QTest::addColumn<QString>("window");  // its object name
    QTest::addColumn<QString>("control"); // the button or item that asks for the file
    QTest::addColumn<bool>("folder");     // a folder is chosen, not a file
    QTest::addColumn<QString>("shows");   // a check box that shows the control, if any
    const auto row = [](const char *Tag, const char *Command, const char *Window, const char *Control, bool Folder,
                        const char *Shows = "") {
        QTest::newRow(Tag) << QString::fromLatin1(Command) << QString::fromLatin1(Window)
                           << QString::fromLatin1(Control) << Folder << QString::fromLatin1(Shows);
    };
    row("AIC lamp table", "MainMenuToolAIC", "FrmAIC", "BtnLoadFirstLamp", false);
    row("time line save folder", "TBtnGrabTimeLine", "FrmTimeLine", "TbtnOpenSaveDiag", true);
    row("time line load folder", "TBtnGrabTimeLine", "FrmTimeLine", "TBtnOpenLoadDiag", true);
    row("ETC export", "MainMenuToolETC", "FrmETC", "ExportData", false);
    row("ETC import", "MainMenuToolETC", "FrmETC", "ImportData", false);
    row("linearity test text", "MainMenuViewETLinearTest", "FrmETLinearTest", "SavetoTextFile1", false);
    row("reference file", "MainMenuSetupRefDrk", "FormRefDarkSetup", "BitBtnLoadRefFile", false);
    row("dark file", "MainMenuSetupRefDrk", "FormRefDarkSetup", "BitBtnLoadDarkFile", false);
    row("ETC coefficients", "MainMenuViewETC", "FrmETCCalCoeffViewer", "BtnSaveToText", false);
    row("AIC coefficients", "MainMenuViewAIC", "FrmAICCalCoeffViewer", "BtnSave", false);
    row("wavelength calibration table", "", "FrmMain", "ToolBarCalibOpen", false, "CheckBoxEnableDataSet");
    row("spectrum file", "", "FrmMain", "MainMenuFileLoad", false);
    row("data viewer export", "viewer", "FrmViewData", "TBViewDataSaveSpectrumData", false);
    row("report PDF", "MainMenuFilePrint", "FrmReportPreview", "BtnExportPdf", false);
}

void TestFileChoosers::keyboardComesBack() {
    QFETCH(QString, command);
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, folder);
    QFETCH(QString, shows);
    Session s;
    s.Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    s.Quellan.HasWavCal = true;
    s.Quellan.AICValid = true;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    s.G.ChartSetting.XUnit = 0; // pixels, as the Wav.Calib tab asks
    const std::filesystem::path file = s.Folder.Work / "chosen.txt";
    std::ofstream(file) << "400\t1\n500\t2\n600\t3\n700\t4\n";
    const QString chosen = QString::fromStdString((folder ? s.Folder.Work : file).string());

    QList<QWidget *> parents; // of the file dialogs
    QStringList faults;
    // What the window that asked was like once the chooser closed, taken
    // while it is there (the report's preview goes with its command).
    QString asker, parentWindow, active, focus, asking;
    // A file dialog that runs past the dialog runner is ended and noted.
    QTimer pastTheRunner;
    connect(&pastTheRunner, &QTimer::timeout, [&] {
        if (auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            faults << QStringLiteral("a file dialog runs past the dialog runner");
            files->reject();
        }
    });
    // The window asks for the file from the keyboard: Space on its button,
    // or the item with the keyboard on the control that had it.
    const auto ask = [&](QWidget &Window) {
        if (!Activate(Window)) {
            faults << QStringLiteral("the window is not active");
            return;
        }
        QObject *c = ShownControl(Window, control);
        if (!c && &Window == &w) c = w.DMInvisual()->Item(control.toLatin1().constData());
        if (!c) {
            faults << QStringLiteral("no control ") + control;
            return;
        }
        if (!shows.isEmpty()) Window.findChild<QAbstractButton *>(shows)->setChecked(true);
        pastTheRunner.start(10);
        QWidget *opener = nullptr;
        if (auto *button = qobject_cast<QAbstractButton *>(c)) {
            if (!button->isVisible()) faults << QStringLiteral("the control is not shown");
            button->setFocus(Qt::TabFocusReason);
            opener = button;
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != &Window)
                UsableControls(Window).front()->setFocus(Qt::TabFocusReason);
            opener = QApplication::focusWidget();
            static_cast<QAction *>(c)->trigger();
        }
        pastTheRunner.stop();
        // The window system activates a window after the event loop's turn.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &Window; }))
            faults << QStringLiteral("the window is not active again");
        asker = Window.objectName();
        asking = Describe(opener);
        parentWindow = parents.size() == 1 ? Describe(parents.front()->window()) : QString();
        active = Describe(QApplication::activeWindow());
        focus = Describe(QApplication::focusWidget());
    };
    s.Dialogs.Play = [&](QDialog &D) {
        if (auto *files = qobject_cast<QFileDialog *>(&D)) {
            parents << D.parentWidget();
            // The dialog takes the keyboard while it is open.
            D.show();
            if (!Activate(D)) faults << QStringLiteral("the file dialog is not active");
            if (folder) files->setDirectory(chosen);
            files->selectFile(chosen);
            D.hide();
            // Which window a window manager activates then is its own
            // choice: here the main window.
            if (!Activate(w)) faults << QStringLiteral("the main window is not active");
            return int(QDialog::Accepted);
        }
        // The report's bands, asked on the way to its preview: all of them.
        if (D.objectName() == QStringLiteral("DialogComment")) return 1;
        if (D.objectName() != window) return 0;
        D.show();
        ask(D);
        D.hide();
        return 0;
    };
    if (command.isEmpty()) {
        ask(w);
    } else if (command == QStringLiteral("viewer")) {
        ask(OpenViewer(s, w, 0));
    } else {
        QAction *item = w.DMInvisual()->Item(command.toLatin1().constData());
        if (!item) item = w.findChild<QAction *>(command);
        QVERIFY(item);
        item->trigger();
        // A window shown without waiting (the linearity test) is worked now.
        auto *tool = w.findChild<QWidget *>(window);
        if (asker.isEmpty() && tool && tool->isVisible()) ask(*tool);
    }
    QCOMPARE(asker, window);
    QCOMPARE(parents.size(), 1);
    QCOMPARE(parentWindow, active);
    QVERIFY2(active.endsWith(QStringLiteral("\"") + window + u'"'), qPrintable(active));
    QCOMPARE(focus, asking);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(TestFileChoosers)
#include "test_file_choosers.moc"
