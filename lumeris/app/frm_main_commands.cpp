// The main window's menus, toolbar buttons and timers bound to their
// commands; each runs guarded, on the newest frame.
#include "frm_main.h"

#include "cursor_commands.h"
#include "data_viewers.h"
#include "dm_invisual.h"
#include "file_commands.h"
#include "frame_display.h"
#include "frm_view_data.h"
#include "key_routes.h"
#include "main_forms.h"
#include "qt_seams.h"
#include "qt_text.h"
#include "report_runner.h"
#include "spectrometer.h"
#include "view_commands.h"
#include "ui_FrmMain.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace lumeris {

// Leaves Item's enabled state and tooltip as they are; BindCommand is the variant that changes
// both. The member pointer is copied into the lambda and the window is the connection's context,
// so the binding ends with the window. The checked flag of triggered is dropped, as the commands
// take no arguments.
void TFrmMain::Bind(QAction *Item, void (TFrmMain::*Command)()) {
    connect(Item, &QAction::triggered, this, [this, Command] { Guarded([&] { (this->*Command)(); }); });
}

// Needs DMInvisual_ in both states. With a device, FileCommands_, FrameDisplay_ and CursorSeries_
// must exist as well, because BindFileCommands, BindViewCommands and the cursor commands use them
// while binding. Forms_ may still be null here, since its items test it at each click.
void TFrmMain::BindMenuHandlers() {
    TDMInvisual &dm = *DMInvisual_;
    if (G.AppState == AppStateDevice) {
        // addActions only lists the actions in the menu bar and takes no ownership, so the data
        // module must stay alive as long as its menus are shown.
        Ui_->MainFrmMenuBar->addActions(dm.MainMenuDevice().actions());
        Bind(dm.Item("MainMenuFileExit"), &TFrmMain::MainMenuFileExitClick);
        Bind(dm.Item("MainMenuHelpDoc"), &TFrmMain::MainMenuHelpDocClick);
        Bind(dm.Item("MainMenuHelpAbout"), &TFrmMain::MainMenuHelpAboutClick);
        BindFormCommands();
        BindToolbarItem("MainMenuViewToolBarStandard", Ui_->ToolBarFile);
        BindToolbarItem("MainMenuViewToolBarViewer", Ui_->ToolbarView);
        BindToolbarItem("MainMenuViewToolBarFetcher", Ui_->ToolBarGrab);
        BindToolbarItem("MainMenuViewToolBarChart", Ui_->ToolBarChart);
        BindToolbarItem("MainMenuViewToolbarComment", Ui_->ToolBarEdit);
        BindToolbarItem("MainMenuViewToolBarHelp", Ui_->ToolBarHelp);
        BindFileCommands();
        BindGrabButtons();
        BindViewCommands();
        // Takes the current value of CursorSeries_, so a combo box created after this point would
        // not reach the cursor commands.
        Cursor_ = std::make_unique<TCursorCommands>(
            *FrameDisplay_, dm,
            TCursorCommands::Toolbar{Ui_->tbnCursorVisible, Ui_->tbnCursorSnap, Ui_->tbnCursorInfo, CursorSeries_},
            Ctx_.Messages);
        connect(&dm.TimerPara(), &QTimer::timeout, this, [this] { Guarded([&] { ApplyPendingDeviceParameter(); }); });
        connect(&dm.TimerUpdateDataToGUI(), &QTimer::timeout, this, [this] { Guarded([&] { AllowGuiUpdate(); }); });
        // Started without an argument, so each timer runs at the interval already set on it.
        // Without a device neither is started here, as there is no parameter to apply and no frame
        // to draw.
        dm.TimerPara().start();
        dm.TimerUpdateDataToGUI().start();
    } else {
        Ui_->MainFrmMenuBar->addActions(dm.MainMenuVoid().actions());
        Bind(dm.Item("VoidMenuFileExit"), &TFrmMain::MainMenuFileExitClick);
        Bind(dm.Item("VoidMenuHelpDoc"), &TFrmMain::MainMenuHelpDocClick);
        Bind(dm.Item("VoidMenuHelpAbout"), &TFrmMain::MainMenuHelpAboutClick);
        connect(dm.Item("VoidMenuHelpHomePage"), &QAction::triggered, &dm, &TDMInvisual::MainMenuHelpHomePageClick);
        // FileCommands_ is looked up at the click, not now, unlike in BindFileCommands, which
        // binds to the object itself.
        BindCommand(dm.Item("VoidMenuFileLoad"), [this] { FileCommands_->MainMenuFileLoadClick(); });
    }
}

// The file commands and the data viewers, in both states: saved data opens
// without a device too. The commands reach the display's main chart through
// the display frame.
void TFrmMain::CreateFileCommands() {
    // Comes first because the viewers and the file commands are both given *FileDialogs_; creating
    // either of them earlier would dereference a null pointer.
    FileDialogs_ = std::make_unique<QtFileDialogs>(this, Ctx_.Dialogs);
    Viewers_ = std::make_unique<TDataViewers>(
        ViewerContext{Ctx_.Messages, Ctx_.Dialogs, *FileDialogs_, FrmCommentViewer(Ctx_.Dialogs), G.DataPath}, this);
    // The chart is passed as a function that asks FrameDisplay_ at each call. It gives null
    // without a device and after the display frame is freed, so these commands never hold a chart
    // pointer that has gone stale, and they can be created before the display frame.
    FileCommands_ = std::make_unique<TFileCommands>(
        G, TFileCommands::Surroundings{
               Ctx_.Messages, Ctx_.Dialogs, *FileDialogs_, [this](std::string_view Text) { return AskYesNo(Text); },
               [this]() -> Chart * { return FrameDisplay_ ? &FrameDisplay_->MainChart() : nullptr; },
               [this](const std::filesystem::path &File) { OpenDataFile(QString::fromStdString(File.string())); }});
}

// Command must be copyable and callable without arguments: the lambda keeps its own copy and
// Guarded wraps it in a std::function. The template is defined in this source file, so a call from
// another one would not link.
template <class F> void TFrmMain::BindCommand(QAction *Item, F Command) {
    Item->setEnabled(true);
    ShowShortcutInToolTip(*Item);
    connect(Item, &QAction::triggered, this, [this, Command] { Guarded(Command); });
}

// The tool forms' menu items and buttons.
void TFrmMain::BindFormCommands() {
    // One table serves menu items and toolbar buttons alike, so two entries may name the same
    // command: the chart menu item and TBtnChartSetting both run MainMenuSetupChartClick. The
    // items are connected only; their enabled state is not changed here.
    TDMInvisual &dm = *DMInvisual_;
    const std::pair<QAction *, void (TMainForms::*)()> items[] = {
        {dm.Item("MainMenuSetupRefDrk"), &TMainForms::MainMenuSetupRefDrkClick},
        {dm.Item("MainMenuSetupCIE"), &TMainForms::MainMenuSetupCIEClick},
        {dm.Item("MainMenuSetupGPIO"), &TMainForms::MainMenuSetupGPIOClick},
        {Ui_->TBtnComment, &TMainForms::TBtnCommentClick},
        {dm.Item("MainMenuSetupSmooth"), &TMainForms::MainMenuSetupSmoothClick},
        {dm.Item("MainMenuSetupPixelMonitor"), &TMainForms::MainMenuSetupPixelMonitorClick},
        {dm.Item("MainMenuSetupChart"), &TMainForms::MainMenuSetupChartClick},
        {Ui_->TBtnChartSetting, &TMainForms::MainMenuSetupChartClick},
        {dm.Item("MainMenuToolETC"), &TMainForms::MainMenuToolETCClick},
        {dm.Item("MainMenuToolAIC"), &TMainForms::MainMenuToolAICClick},
        {dm.Item("MainMenuViewETLinearTest"), &TMainForms::MainMenuViewETLinearTestClick},
        {dm.Item("MainMenuViewWavCal"), &TMainForms::MainMenuViewWavCalClick},
        {dm.Item("MainMenuViewETC"), &TMainForms::MainMenuViewETCClick},
        {dm.Item("MainMenuViewAIC"), &TMainForms::MainMenuViewAICClick},
        {Ui_->TBtnGrabTimeLine, &TMainForms::TBtnGrabTimeLineClick},
    };
    // The forms are freed when the window closes; the buttons stay.
    for (const auto &[item, command] : items)
        connect(item, &QAction::triggered, this, [this, command] {
            if (Forms_) Guarded([&] { (Forms_.get()->*command)(); });
        });
}

// The file commands of the device state.
void TFrmMain::BindFileCommands() {
    // The lambdas below refer to the TFileCommands object, not to the member that owns it.
    // FileCommands_ must therefore be filled before this call and must not be replaced while the
    // items can still be clicked.
    TFileCommands &c = *FileCommands_;
    const auto bind = [this](QAction *Item, auto Command) { BindCommand(Item, Command); };
    TDMInvisual &dm = *DMInvisual_;
    bind(dm.Item("MainMenuFileLoad"), [&c] { c.MainMenuFileLoadClick(); });
    bind(Ui_->TBtnLoad, [&c] { c.MainMenuFileLoadClick(); });
    bind(dm.Item("MainMenuFileSaveAs"), [&c] { c.MainMenuFileSaveAsClick(); });
    bind(dm.Item("MainMenuFileExportToSPC"), [&c] { c.MainMenuFileExportToSPCClick(); });
    bind(dm.Item("MainMenuFileImportParameter"), [&c] { c.MainMenuFileImportParameterClick(); });
    // The three save buttons share one handler and differ only in the file description they pass,
    // so another format needs a description and a binding, not a new handler.
    bind(Ui_->TBtnSave, [&c] { c.TBtnSaveClick(kv::SpectrumDataFileDesc); });
    bind(Ui_->TBtnSaveAsTxt, [&c] { c.TBtnSaveClick(kv::TxtFileDesc); });
    bind(Ui_->TBtnSaveAsCsv, [&c] { c.TBtnSaveClick(kv::CsvFileDesc); });
    bind(dm.Item("MainMenuFileSaveMainChartAsText"), [&c] { c.MainMenuFileSaveMainChartAsTextClick(); });
    bind(dm.Item("MainMenuFileSaveMainChartAsCSV"), [&c] { c.MainMenuFileSaveMainChartAsCSVClick(); });
    bind(dm.Item("MainMenuFileSaveMainChartAspdf"), [&c] { c.MainMenuFileSaveMainChartAspdfClick(); });
    bind(dm.Item("MainMenuFileSaveMainChartAsbmp"), [&c] { c.MainMenuFileSaveMainChartAsbmpClick(); });
    bind(dm.Item("MainMenuFileSaveMainChartPrint"), [&c] { c.MainMenuFileSaveMainChartPrintClick(); });
    // The print items get their tooltips here but no command: BindViewCommands connects them,
    // because what they print depends on the page shown.
    ShowShortcutInToolTip(*dm.Item("MainMenuFilePrint"));
    ShowShortcutInToolTip(*Ui_->TBtnPrint);
}

// Blocks in an event loop of its own, so timers and queued events still run while the question is
// open. Each carriage return becomes a line feed: "a\rb" shows as two lines, while "a\r\nb" gets
// an empty line between them. Only Yes gives true; closing the box with Escape counts as No.
bool TFrmMain::AskYesNo(std::string_view Text) {
    QString text = FromView(Text);
    text.replace(u'\r', u'\n');
    return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Each toolbar item shows and hides its toolbar and follows what the user
// does to the toolbar otherwise.
void TFrmMain::BindToolbarItem(const char *Item, QToolBar *Bar) {
    // The two connections cannot chase each other: triggered is raised by the user's action and
    // not by setChecked, so a toolbar hidden some other way only updates the check mark. The item
    // has to be checkable, since its checked state is what setVisible receives.
    QAction *item = DMInvisual_->Item(Item);
    connect(item, &QAction::triggered, Bar, &QToolBar::setVisible);
    connect(Bar, &QToolBar::visibilityChanged, item, &QAction::setChecked);
}

// TBtnGrabTimeLine is not among these although it sits with the grab commands: it opens a tool
// form, so BindFormCommands connects it.
void TFrmMain::BindGrabButtons() {
    Bind(Ui_->TBtnGrabOnce, &TFrmMain::TBtnGrabOnceClick);
    Bind(Ui_->TBtnGrabOverLay, &TFrmMain::TBtnGrabOverLayClick);
    Bind(Ui_->TBtnGrabContinue, &TFrmMain::TBtnGrabContinueClick);
    Bind(Ui_->TBtnGrabRef, &TFrmMain::TBtnGrabRefClick);
    Bind(Ui_->TBtnGrabDrk, &TFrmMain::TBtnGrabDrkClick);
    Bind(Ui_->TBtnGrabPixelModeTime, &TFrmMain::TBtnGrabPixelModeTimeClick);
}

// The page buttons and the print commands, which follow the page shown.
void TFrmMain::BindViewCommands() {
    // Dereferences FrameDisplay_, so this belongs to the device state only. Views_ is the context
    // of the connections made below: they end when it is freed, and a later click on a button that
    // is still there calls nothing.
    TDMInvisual &dm = *DMInvisual_;
    Views_ = std::make_unique<TViewCommands>(
        G, *FrameDisplay_,
        TViewCommands::Items{Ui_->TBtnViewGraph, Ui_->TBtnViewTable, Ui_->TBtnViewCIEGraph, Ui_->TBtnPrint,
                             dm.Item("MainMenuFilePrint"), dm.Item("MainMenuFilePrintCIE")},
        ReportServices{Ctx_.Dialogs, Ctx_.Messages, *FileDialogs_, ReportFolder_, G.DataPath}, *this);
    // The three view buttons show one page at a time, whichever way one is
    // checked; unchecking the one checked leaves it checked.
    auto *views = new QActionGroup(this);
    TViewCommands *commands = Views_.get();
    const std::pair<QAction *, void (TViewCommands::*)()> pages[] = {
        {Ui_->TBtnViewGraph, &TViewCommands::TBtnViewGraphClick},
        {Ui_->TBtnViewTable, &TViewCommands::TBtnViewTableClick},
        {Ui_->TBtnViewCIEGraph, &TViewCommands::TBtnViewCIEGraphClick},
    };
    // Uses toggled rather than triggered, so a page also changes when code checks its button.
    // Going from graph to table, the group unchecks the graph while the table is already checked,
    // so the none_of test fails and only the table's command runs. If code unchecks the graph with
    // no other view checked, it is checked again, which raises toggled(true) and runs the graph
    // command once more.
    for (const auto &[item, command] : pages) {
        views->addAction(item);
        connect(item, &QAction::toggled, commands, [this, views, item, commands, command](bool On) {
            if (On)
                Guarded([&] { (commands->*command)(); });
            else if (std::none_of(views->actions().cbegin(), views->actions().cend(),
                                  [](const QAction *View) { return View->isChecked(); }))
                item->setChecked(true);
        });
    }
    const std::pair<QAction *, void (TViewCommands::*)()> prints[] = {
        {dm.Item("MainMenuFilePrint"), &TViewCommands::MainMenuFilePrintClick},
        {dm.Item("MainMenuFilePrintCIE"), &TViewCommands::MainMenuFilePrintCIEClick},
        {Ui_->TBtnPrint, &TViewCommands::TBtnPrintClick},
    };
    for (const auto &[item, command] : prints)
        connect(item, &QAction::triggered, commands,
                [this, commands, command] { Guarded([&] { (commands->*command)(); }); });
    // Connecting raises no signal, so the print items are matched to the page once here; otherwise
    // they would wait for the first page change.
    commands->UpdatePrintItems();
}

} // namespace lumeris
