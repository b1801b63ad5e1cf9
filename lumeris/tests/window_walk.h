// Opening every window of the application the way its commands do, for the
// tests that walk each of them (by keyboard, for size).
#pragma once

#include "about_box.h"
#include "data_viewers.h"
#include "delivered_frame.h"
#include "device_hookers.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_main_session.h"
#include "frm_view_data.h"
#include "kvd_fixture.h"
#include "spectrometer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <functional>
#include <memory>

namespace lumeris::test {

// One frame grabbed and on display in Kind, as the windows that work on the
// spectrum shown (smoothing) need: the charts draw only grabbed frames.
inline void ShowOneGrabbedFrame(Session &S, TFrmMain &W, std::int32_t Kind = dkRaw) {
    W.FrameDisplay()->SelectView(Kind);
    W.findChild<QAction *>(QStringLiteral("TBtnGrabOnce"))->trigger();
    W.AllowGuiUpdate();
    const std::int32_t pixels = S.G.Spectrometer->PixelCount;
    Frame f(std::vector<double>(static_cast<std::size_t>(pixels), 1000));
    const TSpectrometerFrameProperty prop{1, S.G.Spectrometer->Exposure, 1, 0, 0, 0, 0};
    OnDeviceFrame(1, pixels, &prop, f.Records, KV_FRAME_RECORD_SLOTS - 1);
    W.FrameDisplay()->RefreshDisplay(nullptr);
}

// The main window of a session, shown and active.
struct ShownWindow {
    explicit ShownWindow(Session &S) : Box(S.Ctx) {
        Window = S.Open();
        Window->SetAboutBox(&Box);
        Window->show();
        QCoreApplication::sendPostedEvents(Window.get());
    }
    TAboutBox Box;
    std::unique_ptr<TFrmMain> Window;
};

// The rows of the dialogs the main window's commands open: the command's
// name (a menu item, an action or a button of the window) as the row's tag, the dialog's name in the column "dialog".
// Qt's own print preview and file dialogs are left out.
inline void MainWindowDialogRows() {
    QTest::addColumn<QString>("dialog");
    const auto row = [](const char *Item, const char *Dialog) { QTest::newRow(Item) << QString::fromLatin1(Dialog); };
    row("MainMenuViewWavCal", "FrmWavCalViewer");
    row("MainMenuViewETC", "FrmETCCalCoeffViewer");
    row("MainMenuViewAIC", "FrmAICCalCoeffViewer");
    row("MainMenuToolETC", "FrmETC");
    row("MainMenuToolAIC", "FrmAIC");
    row("MainMenuSetupSmooth", "FrmDataSmooth");
    row("MainMenuSetupChart", "FrmSettingChart");
    row("MainMenuSetupRefDrk", "FormRefDarkSetup");
    row("MainMenuSetupPixelMonitor", "FormPixelMonitor");
    row("MainMenuSetupCIE", "FrmCIESetting");
    row("MainMenuHelpAbout", "AboutBox");
    row("MainMenuFilePrint", "DialogComment");
    row("TBtnComment", "FrmComment");
    row("TBtnGrabTimeLine", "FrmTimeLine");
    row("ToolBarCalibSet", "FrmWavCalibSetup");
}

// Opens, shown, the dialog of the current row of MainWindowDialogRows on a
// library calibrated for wavelength and exposure time (as the irradiance
// calibration needs), hands it to Look and closes it; the name of the
// dialog that opened.
inline QString OpenMainWindowDialog(const std::function<void(QDialog &)> &Look) {
    Session s;
    s.Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    s.Quellan.HasWavCal = true;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QString opened;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        opened = Dialog.objectName();
        Dialog.show();
        Look(Dialog);
        Dialog.hide();
        return 0;
    };
    QAction *item = w.DMInvisual()->Item(QTest::currentDataTag());
    if (!item) item = w.findChild<QAction *>(QString::fromLatin1(QTest::currentDataTag()));
    if (item)
        item->trigger();
    else if (auto *button = w.findChild<QAbstractButton *>(QString::fromLatin1(QTest::currentDataTag())))
        button->click();
    return opened;
}

// A data viewer of a spectrum data file, opened by the main window of S and
// showing its page Page.
inline TFrmViewData &OpenViewer(Session &S, TFrmMain &W, int Page) {
    std::ofstream(S.Folder.Work / "a.kvd", std::ios::binary) << KvdFile().Text();
    W.OpenDataFile(QString::fromStdString((S.Folder.Work / "a.kvd").string()));
    TFrmViewData &viewer = *W.DataViewers().Windows().at(0);
    viewer.findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(Page);
    return viewer;
}

} // namespace lumeris::test
