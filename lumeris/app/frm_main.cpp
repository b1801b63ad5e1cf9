#include "frm_main.h"

#include "about_box.h"
#include "app_globals.h"
#include "app_message_event.h"
#include "app_texts.h"
#include "chart.h"
#include "cie_sheet.h"
#include "cursor_commands.h"
#include "data_viewers.h"
#include "device_hookers.h"
#include "device_startup.h"
#include "dm_invisual.h"
#include "event_log.h"
#include "file_commands.h"
#include "frame_camera_ctrl.h"
#include "frame_display.h"
#include "frm_view_data.h"
#include "guarded_call.h"
#include "key_routes.h"
#include "korvane_messages.h"
#include "main_forms.h"
#include "qt_seams.h"
#include "qt_text.h"
#include "ref_dark_setup.h"
#include "report_runner.h"
#include "settings_files.h"
#include "spectrometer.h"
#include "value_label.h"
#include "view_commands.h"
#include "accessible_widgets.h"
#include "ui_FrmMain.h"

#include "kv_text_files.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace lumeris {
namespace {

// An error (or information) raised where no box may open (a callback, the
// window's creation), shown when the event loop handles this event.
class QueuedMessageEvent final : public QEvent {
  public:
    static QEvent::Type Kind() {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    QueuedMessageEvent(std::string Message, bool IsError) : QEvent(Kind()), Text(std::move(Message)), Error(IsError) {}
    const std::string Text;
    const bool Error;
};

struct StatusPane {
    const char *Name;
    const char *Hint;    // the tooltip, and the purpose assistive tools read
    const char *Purpose; // for the panes without a hint
    int Width;
};

constexpr StatusPane StatusPanes[] = {
    {"StatusPaneSpectrometerNum", "Total number of connectted spectrometer", nullptr, 40},
    {"StatusPaneSpectrometerID", "Current spectrometer ID", nullptr, 40},
    {"StatusPaneSpectrometerModuleNo", "Current Spectrometer Module Infomation", nullptr, 200},
    {"StatusPaneRTInfo", nullptr, "Long exposure progress", 140},
    {"StatusPaneTest1", nullptr, "Status 1", 80},
    {"StatusPaneTest2", nullptr, "Frame rate", 80},
    {"StatusPaneTest3", nullptr, "Status 3", 80},
    {"StatusPaneTest4", nullptr, "Status 4", 80},
};

// A check-style button that is toggled rather than clicked (by an assistive
// tool or a script) hands its new state to its action, whose toggled signal
// runs the command; a click triggers the action itself.
void PassButtonStatesToActions(QToolBar &Bar) {
    for (QAction *action : Bar.actions())
        if (action->isCheckable())
            if (auto *button = qobject_cast<QAbstractButton *>(Bar.widgetForAction(action)))
                QObject::connect(button, &QAbstractButton::toggled, action, &QAction::setChecked);
}

} // namespace

// A command (a save, a capture, a tool) works on the newest frame: one held
// back for the next redraw joins its series first.
void TFrmMain::Guarded(const std::function<void()> &Command) {
    RunGuarded(Ctx_.Messages, [&] {
        Grab_.TakeHeldFrame();
        Command();
    });
}

TFrmMain::TFrmMain(const AppContext &Ctx, AppGlobals &Globals, QWidget *Parent)
    : QMainWindow(Parent), Ctx_(Ctx), G(Globals), Ui_(std::make_unique<Ui::TFrmMain>()),
      Grab_(Globals, Ctx.Quellan, *this, Ctx.Clock) {
    Ui_->setupUi(this);
    UseAccessibleComboBoxes();
    UseSharedKeyRoutes();
    CreateStatusPanes();
    auto *series = CursorSeries_ = new QComboBox(Ui_->ToolBarChart);
    series->setObjectName(QStringLiteral("tbnedtCursorSeries"));
    series->setAccessibleName(QStringLiteral("Cursor Series"));
    series->setToolTip(series->accessibleName());
    series->addItem(QStringLiteral("1"));
    Ui_->ToolBarChart->insertWidget(Ui_->tbnCursorSnap, series);
    // The cursor's options wait for the cursor.
    series->setEnabled(false);
    Ui_->tbnCursorSnap->setEnabled(false);
    Ui_->tbnCursorInfo->setEnabled(false);
    Ui_->ToolBarDebug->hide();
    for (QToolBar *bar : findChildren<QToolBar *>()) {
        PassButtonStatesToActions(*bar);
        // Tab reaches the toolbars' buttons too (a click still takes no focus),
        // also from the table page, where they are the only other controls.
        for (QToolButton *button : bar->findChildren<QToolButton *>()) button->setFocusPolicy(Qt::TabFocus);
    }
    MarkNotAvailableYet();
    GiveToolbarShortcuts();
    // The help button opens the manual in both states.
    Bind(Ui_->TBtnHelp, &TFrmMain::TBtnHelpClick);
    FormCreate();
}

TFrmMain::~TFrmMain() {
    FormCloseQuery();
    setAcceptDrops(false);
}

void TFrmMain::SetAboutBox(TAboutBox *Box) { AboutBox_ = Box; }

void TFrmMain::CreateStatusPanes() {
    for (const StatusPane &p : StatusPanes) {
        auto *pane = new TValueLabel(Ui_->MainFrmStatusBar);
        pane->setObjectName(QLatin1String(p.Name));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(p.Width);
        pane->setAlignment(Qt::AlignCenter);
        if (p.Hint) pane->setToolTip(QString::fromUtf8(p.Hint));
        pane->setAccessibleDescription(QString::fromUtf8(p.Hint ? p.Hint : p.Purpose));
        Ui_->MainFrmStatusBar->addWidget(pane);
    }
    StatusPaneSpectrometerNum = findChild<QLabel *>(QStringLiteral("StatusPaneSpectrometerNum"));
    StatusPaneSpectrometerID = findChild<QLabel *>(QStringLiteral("StatusPaneSpectrometerID"));
    StatusPaneSpectrometerModuleNo = findChild<QLabel *>(QStringLiteral("StatusPaneSpectrometerModuleNo"));
    StatusPaneRTInfo = findChild<QLabel *>(QStringLiteral("StatusPaneRTInfo"));
    StatusPaneTest2 = findChild<QLabel *>(QStringLiteral("StatusPaneTest2"));
}

// The file buttons wait for the device state to bind their commands; the
// debug dump's button comes with a later version and says so.
void TFrmMain::MarkNotAvailableYet() {
    for (QAction *button : {Ui_->TBtnLoad, Ui_->TBtnSave, Ui_->TBtnSaveAsTxt, Ui_->TBtnSaveAsCsv, Ui_->TBtnPrint})
        button->setEnabled(false);
    QAction *dump = Ui_->TBtnOpenSPCFile;
    dump->setEnabled(false);
    dump->setToolTip(dump->text() + u'\n' + FromView(text::NotAvailableYet));
}

// The toolbar commands, which take no focus, reached from the keyboard:
// the function keys acquire, Ctrl+1..3 switch the pages.
void TFrmMain::GiveToolbarShortcuts() {
    const std::pair<QAction *, QKeySequence> keys[] = {
        {Ui_->TBtnGrabOnce, QKeySequence(Qt::Key_F5)},
        {Ui_->TBtnGrabOverLay, QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {Ui_->TBtnGrabContinue, QKeySequence(Qt::Key_F6)},
        {Ui_->TBtnGrabDrk, QKeySequence(Qt::Key_F7)},
        {Ui_->TBtnGrabRef, QKeySequence(Qt::Key_F8)},
        {Ui_->TBtnGrabPixelModeTime, QKeySequence(Qt::Key_F9)},
        {Ui_->TBtnGrabTimeLine, QKeySequence(Qt::CTRL | Qt::Key_T)},
        {Ui_->TBtnViewGraph, QKeySequence(Qt::CTRL | Qt::Key_1)},
        {Ui_->TBtnViewTable, QKeySequence(Qt::CTRL | Qt::Key_2)},
        {Ui_->TBtnViewCIEGraph, QKeySequence(Qt::CTRL | Qt::Key_3)},
        {Ui_->TBtnComment, QKeySequence(Qt::CTRL | Qt::Key_M)},
    };
    for (const auto &[item, sequence] : keys) SetShortcut(*item, sequence);
}

// ---- Creation ----------------------------------------------------------------

void TFrmMain::FormCreate() {
    setWindowTitle(QString::fromStdString(MainWindowCaption(G.AppVersion)));
    SetHookTarget(this);
    Ctx_.Quellan.InstallMsgHooker(OnSDKMessage);
    AddEvent("Main : Initating Spectrometer. ");
    DeviceOpen_ = InitSpectrometerDevice(
        Ctx_.Quellan, G, [this](unsigned Msg, std::intptr_t WParam) { PostAppMessage(this, Msg, WParam); },
        [this](std::string Text) { QueueError(std::move(Text)); },
        [this](std::string Text) { QueueMessage(std::move(Text), false); });
    StatusPaneSpectrometerNum->setText(QString::number(G.DeviceCount));
    if (G.AppState == AppStateDevice) {
        AddEvent("Main :Loading Files : PixelMode, Para, ref, drk");
        // A failure here is reported once the window runs; start-up goes on.
        try {
            LoadSettings(G);
            LoadRefDarkOnStart(G, [this](std::string Text) { QueueError(std::move(Text)); });
        } catch (const std::exception &e) {
            QueueError(e.what());
        }
        // Said now, not first at close after a session of changes.
        if (const auto files = UnwritableSettingsFiles(G); !files.empty()) QueueError(UnwritableSettingsMessage(files));
        InitGrabState(G);
    }
    CreateSubForms();
    BindMenuHandlers();
    UpdateToolbars();
    UpdateGrabButtons();
    ShowDeviceIdentity();
    if (FrameDisplay_) {
        try {
            FrameDisplay_->CameraCtrl().LoadCameraControls();
        } catch (const std::exception &e) {
            QueueError(e.what());
        }
    }
    setAcceptDrops(true);
}

void TFrmMain::CreateSubForms() {
    AddEvent("Main: Create GUI Form...");
    DMInvisual_ = std::make_unique<TDMInvisual>(Ctx_.Shell);
    CreateFileCommands();
    if (G.AppState != AppStateDevice) return;
    FrameDisplay_ = std::make_unique<TFrameDisplay>(
        Ctx_, G, [this](unsigned Msg, std::intptr_t WParam) { PostAppMessage(this, Msg, WParam); }, Ui_->PanelMain);
    auto *layout = new QVBoxLayout(Ui_->PanelMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FrameDisplay_.get());
    // A refresh runs inside the frame callback: its failure is shown after it.
    connect(FrameDisplay_.get(), &TFrameDisplay::errorRaised, this,
            [this](const QString &Message) { QueueError(Message.toStdString()); });
    Forms_ = std::make_unique<TMainForms>(
        TMainForms::Surroundings{Ctx_, G, Grab_, *FileDialogs_, *FrameDisplay_, *this, *this,
                                 [this](std::string_view Text) { return AskYesNo(Text); }});
}

void TFrmMain::UpdateToolbars() {
    const bool device = G.AppState == AppStateDevice;
    for (QToolBar *bar : {Ui_->ToolBarChart, Ui_->ToolBarFile, Ui_->ToolBarGrab, Ui_->ToolbarView, Ui_->ToolBarEdit})
        bar->setVisible(device);
    // The CIE view needs wavelengths.
    Ui_->TBtnViewCIEGraph->setEnabled(device && G.Spectrometer && G.Spectrometer->WavCalPara.Valid);
}

void TFrmMain::ShowDeviceIdentity() {
    if (!G.Spectrometer) return;
    const TSpectrometer &s = *G.Spectrometer;
    StatusPaneSpectrometerID->setText(QString::number(s.DeviceIndex));
    StatusPaneSpectrometerModuleNo->setText(QString::fromStdString(s.ModuleNo + "_" + s.SerialNo));
}

// ---- Show and close ------------------------------------------------------------

void TFrmMain::showEvent(QShowEvent *Event) {
    QMainWindow::showEvent(Event);
    if (!Shown_) {
        Shown_ = true;
        FormShow();
    }
}

// Centres the window on the primary screen; a result of (0, 0) is left to
// the window manager.
void TFrmMain::FormShow() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    FitFrameToScreen();
    const QRect area = screen->geometry();
    const QRect frame = frameGeometry();
    const int left = area.left() + (area.width() - frame.width()) / 2;
    const int top = area.top() + (area.height() - frame.height()) / 2;
    if (left != 0 || top != 0) MoveFrameWithin(QPoint(left, top), screen->availableGeometry());
}

// The window with its frame (title bar, borders) within the screen's room
// for windows: a design size that does not fit with the frame gives way,
// as the status bar at its foot is the only place that tells of a missing
// device. The frame is known once the window manager has framed the window.
void TFrmMain::FitFrameToScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QSize margins = frame.size() - size();
    if (margins != QSize(0, 0)) FrameFitted_ = true;
    const QRect area = screen->availableGeometry();
    const QSize room = (area.size() - margins).expandedTo(minimumSize());
    if (width() <= room.width() && height() <= room.height()) return;
    resize(size().boundedTo(room));
    MoveFrameWithin(frame.topLeft(), area);
}

// Moves the frame to At, or as near to it as keeps it within Area.
void TFrmMain::MoveFrameWithin(QPoint At, const QRect &Area) {
    const QSize frame = frameGeometry().size();
    const int left = std::max(Area.left(), std::min(At.x(), Area.left() + Area.width() - frame.width()));
    const int top = std::max(Area.top(), std::min(At.y(), Area.top() + Area.height() - frame.height()));
    if (QPoint(left, top) != frameGeometry().topLeft()) move(left, top);
}

void TFrmMain::closeEvent(QCloseEvent *Event) {
    FormCloseQuery();
    Event->accept();
}

// The open tools first, as the user closes them (a stop signal may come
// while one is open); the device next, so that no callback arrives while the
// rest is freed; then the forms; then the settings, only with a spectrometer;
// then the spectrometer object.
void TFrmMain::FormCloseQuery() {
    if (Closed_) return;
    Closed_ = true;
    if (Forms_) Guarded([&] { Forms_->CloseOpenForms(); });
    // Told while the window is still whole; the write at the end then says
    // nothing more of these files.
    const auto unwritable = UnwritableSettingsFiles(G);
    if (!unwritable.empty()) Ctx_.Messages.Error(UnwritableSettingsMessage(unwritable));
    if (DeviceOpen_) {
        Ctx_.Quellan.UnInitDevice();
        DeviceOpen_ = false;
    }
    if (HookTarget() == this) SetHookTarget(nullptr);
    Forms_.reset();
    if (Viewers_) {
        for (TFrmViewData *viewer : Viewers_->Windows()) delete viewer;
    }
    Cursor_.reset();
    Views_.reset();
    FrameDisplay_.reset();
    DMInvisual_.reset();
    if (G.Spectrometer) {
        Guarded([&] {
            try {
                SaveSettings(G);
            } catch (const kv::IoError &) {
                if (unwritable.empty()) throw;
            }
        });
        G.Spectrometer.reset();
    }
    G.Comments.reset();
}

void TFrmMain::OpenDataFile(const QString &FileName) { Viewers_->OpenDataFile(FileName); }

void TFrmMain::dragEnterEvent(QDragEnterEvent *Event) {
    if (Event->mimeData() && !TDataViewers::DroppedDataFiles(*Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent *Event) {
    if (!Event->mimeData() || !Viewers_) return;
    Event->acceptProposedAction();
    Guarded([&] { Viewers_->OpenDropped(*Event->mimeData()); });
}

// ---- Messages and callbacks ----------------------------------------------------

bool TFrmMain::event(QEvent *Event) {
    const int type = Event->type();
    if (type == QueuedMessageEvent::Kind()) {
        const auto &queued = *static_cast<QueuedMessageEvent *>(Event);
        Guarded([&] {
            if (queued.Error)
                Ctx_.Messages.Error(queued.Text);
            else
                Ctx_.Messages.Information(queued.Text);
        });
        return true;
    }
    if (type >= QEvent::User + int(WM_UPDATE_CURSOR_MENU) && type <= QEvent::User + int(WM_SET_CURSOR_MENU_AUTOCHECK)) {
        if (const auto *m = dynamic_cast<const AppMessageEvent *>(Event)) {
            Guarded([&] { HandleAppMessage(m->Msg, m->WParam); });
            emit appMessageHandled(m->Msg, m->WParam);
            return true;
        }
    }
    // The window manager frames the window after it is shown: once the frame
    // is known, the window is fitted again.
    if ((type == QEvent::Move || type == QEvent::Resize) && Shown_ && !FrameFitted_) FitFrameToScreen();
    return QMainWindow::event(Event);
}

// Each message acts only with what it updates; WM_RRCPARA_CHANGED is
// ignored.
void TFrmMain::HandleAppMessage(unsigned Msg, std::intptr_t WParam) {
    switch (Msg) {
    case WM_REFDATA_CHANGED: ShowRefStatus(false); break;
    case WM_DARKDATA_CHANGED: ShowDarkStatus(false); break;
    case WM_UPDATE_CURSOR_MENU:
        if (Cursor_) Cursor_->UpdateCursorSeriesMenu();
        break;
    case WM_SET_CURSOR_MENU_AUTOCHECK:
        if (Cursor_ && (WParam == 0 || WParam == 1)) Cursor_->SetMenuAutoCheck(WParam == 0);
        break;
    default: break;
    }
    TFrameDisplay *display = FrameDisplay_.get();
    if (!display) return;
    switch (Msg) {
    case WM_WAVCAL_CHANGED:
        display->InitDataGrid();
        display->UpdateUnitButton();
        display->CameraCtrl().UpdateCIECheckBox();
        break;
    case WM_ETCPARA_CHANGED: display->CameraCtrl().UpdateETCCheckBox(); break;
    case WM_AICPARA_CHANGED: display->UpdateAbsIrradOption(); break;
    // The spectrometer object has derived its spectra from the new one.
    case WM_REFDATA_CHANGED:
    case WM_DARKDATA_CHANGED: display->RefreshDisplay(nullptr); break;
    default: break;
    }
}

void TFrmMain::ShowRefStatus(bool Select) {
    if (FrameDisplay_) FrameDisplay_->UpdateRefIndicator(Select ? 1 : 0);
}

void TFrmMain::ShowDarkStatus(bool Select) {
    if (FrameDisplay_) FrameDisplay_->UpdateDarkIndicator(Select ? 1 : 0);
}

void TFrmMain::QueueError(std::string Text) noexcept { QueueMessage(std::move(Text), true); }

void TFrmMain::QueueMessage(std::string Text, bool Error) noexcept {
    try {
        QCoreApplication::postEvent(this, new QueuedMessageEvent(std::move(Text), Error));
    } catch (...) {
        // Out of memory: the report is lost, the window goes on.
    }
}

void TFrmMain::SDKMessage(std::int32_t MsgType, std::int32_t Param2) { Grab_.OnSDKMessage(MsgType, 0, Param2, 0); }

void TFrmMain::DeviceFrame(std::int32_t FrameType, std::int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                           TFrameArrayRecord *const *Frames, std::int32_t FramesHigh) {
    if (auto problem = Grab_.OnDeviceFrame(FrameType, PixelCount, Prop, Frames, FramesHigh))
        QueueError(std::move(*problem));
    if (Prop) emit frameDispatched(Prop->TimeStamp, Prop->ExposureTime);
}

// The engine serves the device no more: the grab ends once the callback has
// returned, before the message shows.
void TFrmMain::USBDeviceError(std::int32_t) {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!Closed_) Guarded([&] { Grab_.EndGrabOnDeviceFault(); });
        },
        Qt::QueuedConnection);
    QueueError(std::string(msg::DeviceCommunicationError));
}

// ---- Acquisition ---------------------------------------------------------------

void TFrmMain::StartGrab() { Grab_.StartGrab(); }
void TFrmMain::UpdateGrabButtons() { Grab_.UpdateGrabButtons(); }
void TFrmMain::TBtnGrabOnceClick() { Grab_.GrabOnce(); }
void TFrmMain::TBtnGrabOverLayClick() { Grab_.GrabOverLay(); }
void TFrmMain::TBtnGrabContinueClick() { Grab_.GrabContinue(); }
void TFrmMain::TBtnGrabRefClick() { Grab_.GrabRef(); }
void TFrmMain::TBtnGrabDrkClick() { Grab_.GrabDrk(); }
void TFrmMain::TBtnGrabPixelModeTimeClick() { Grab_.GrabPixelModeTime(); }

void TFrmMain::ShowOnMainChart(const std::string &Title, std::span<const double> X, std::span<const double> Y, bool) {
    if (!FrameDisplay_) return;
    Chart &chart = FrameDisplay_->MainChart();
    chart.SetTitle(QString::fromStdString(Title));
    chart.SetSeriesData(0, X, Y);
}
void TFrmMain::AllowGuiUpdate() { Grab_.AllowGuiUpdate(); }
void TFrmMain::ApplyPendingDeviceParameter() {
    const bool exposure = G.PendingPara.Changed && G.PendingPara.Kind == 0;
    Grab_.ApplyPendingDeviceParameter();
    if (exposure && FrameDisplay_) FrameDisplay_->ShowExposureInForce();
}

bool TFrmMain::HasDisplay() const { return FrameDisplay_ != nullptr; }
void TFrmMain::ClearMainChart() { FrameDisplay_->ClearMainChart(); }
void TFrmMain::UpdateBtmChartAxes() { FrameDisplay_->UpdateBtmChartAxes(); }
void TFrmMain::HideBtmChartLegend() { FrameDisplay_->HideBtmChartLegend(); }

void TFrmMain::RefreshDisplay(const TSpectrometerFrameProperty *Prop) {
    if (FrameDisplay_) FrameDisplay_->RefreshDisplay(Prop);
}

std::int32_t TFrmMain::DisplayKind() const { return FrameDisplay_ ? FrameDisplay_->DisplayKind() : dkCalibrated; }

namespace {

// A grab button's picture, named by its image index, and what it does then.
void ShowImage(QAction &Button, int Image, const char *StartIcon, const QString &StartText) {
    const bool stop = Image == ImageGrabStop;
    Button.setProperty("imageIndex", Image);
    Button.setIcon(QIcon(stop ? QStringLiteral(":/icons/grab_stop.svg") : QString::fromLatin1(StartIcon)));
    Button.setText(stop ? QString(StartText).replace(QStringLiteral("Start"), QStringLiteral("Stop")) : StartText);
    ShowShortcutInToolTip(Button);
}

} // namespace

void TFrmMain::ShowGrabButtons(const TGrabButtons &B) {
    Ui_->TBtnGrabOnce->setEnabled(B.Once);
    Ui_->TBtnGrabOverLay->setEnabled(B.OverLay);
    Ui_->TBtnGrabContinue->setEnabled(B.Continue);
    Ui_->TBtnGrabRef->setEnabled(B.Ref);
    Ui_->TBtnGrabDrk->setEnabled(B.Drk);
    Ui_->TBtnGrabPixelModeTime->setEnabled(B.PixelModeTime);
    ShowImage(*Ui_->TBtnGrabContinue, B.ContinueImage, ":/icons/grab_start.svg",
              QStringLiteral("Start Continuous Grabbing"));
    ShowImage(*Ui_->TBtnGrabPixelModeTime, B.PixelModeImage, ":/icons/grab_pixel_time.svg",
              QStringLiteral("Start Pixel Monitoring"));
    Ui_->TBtnGrabTimeLine->setEnabled(B.TimeLine);
    if (!B.DeviceLost) return;
    // Each grab button answers with this when clicked; its tip says so before.
    const QString lost = FromView(DeviceLostText);
    for (QAction *button : {Ui_->TBtnGrabOnce, Ui_->TBtnGrabOverLay, Ui_->TBtnGrabContinue, Ui_->TBtnGrabRef,
                            Ui_->TBtnGrabDrk, Ui_->TBtnGrabPixelModeTime, Ui_->TBtnGrabTimeLine}) {
        button->setToolTip(button->text() + u'\n' + lost);
        button->setStatusTip(lost);
    }
}

void TFrmMain::ShowFrameRate(const std::string &Text) { StatusPaneTest2->setText(QString::fromStdString(Text)); }
void TFrmMain::ShowRTInfo(const std::string &Text) { StatusPaneRTInfo->setText(QString::fromStdString(Text)); }

// ---- Commands ------------------------------------------------------------------

// Closing frees the menus, so it waits until the menu that asked for it has
// finished handling the click.
void TFrmMain::MainMenuFileExitClick() {
    QTimer::singleShot(0, this, [this] { close(); });
}

void TFrmMain::TBtnHelpClick() { MainMenuHelpDocClick(); }

// The user manual, as PDF or else as DOC, in the Documents folder beside the
// working folder.
void TFrmMain::MainMenuHelpDocClick() {
    std::filesystem::path base = G.AppPath;
    if (!base.has_filename()) base = base.parent_path(); // the trailing separator
    const std::filesystem::path folder = base.parent_path() / text::UserManualFolder / "";
    for (const char *extension : {".pdf", ".doc"}) {
        const auto file = folder / (std::string(text::UserManualName) + extension);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            if (!Ctx_.Shell.OpenDocument(file.string()))
                Ctx_.Messages.Error(std::string(text::UserManualMissing) + folder.string());
            return;
        }
    }
    Ctx_.Messages.Error(std::string(text::UserManualMissing) + folder.string());
}

void TFrmMain::MainMenuHelpAboutClick() {
    if (AboutBox_) Ctx_.Dialogs.Exec(*AboutBox_);
}

} // namespace lumeris
