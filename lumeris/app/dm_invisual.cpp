/*
 * Builds the two main menus from constant tables and holds two timers that are set up but not
 * started here. BuildMenu turns each table into a tree of named actions, and those names are the
 * link between the parts: the shortcut table, the home-page connection and Item all find an action
 * by its object name. Both menus exist from construction on, whatever the device state. A renamed
 * row must therefore be renamed wherever its name is looked up.
 */
#include "dm_invisual.h"

#include "app_config.h"
#include "event_log.h"
#include "key_routes.h"
#include "seams.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <map>
#include <span>
#include <string>

namespace lumeris {
namespace {

// Bits to be combined: Checkable | Checked | Disabled is 8 + 16 + 4 = 28, a ticked item that
// cannot be changed yet. 0 gives a plain item, visible and enabled.
enum ItemFlag : unsigned {
    Submenu = 1,
    Hidden = 2,
    Disabled = 4, // disabled at start, until the window enables or binds it
    Checkable = 8,
    Checked = 16,
};

// One row of a menu table. Rows sharing a parent appear in table order, and a submenu's row has to
// stand above the rows that name it as Parent.
struct MenuItem {
    const char *Parent; // "" for the menu's top level
    // Matches the Name of an earlier row that has the Submenu flag.
    const char *Name;
    // Becomes the object name, which has to be unique across both tables, because Item returns the
    // first match.
    const char *Caption;
    // A single "&" marks the access key and "&&" shows one ampersand, as in "&Reference&&Dark File
    // Setup".
    unsigned Flags;
};

// The device menu, in the order it shows, with the captions and the
// initial states of the form.
constexpr MenuItem DeviceMenu[] = {
    {"", "MainMenuFile", "&File", Submenu},
    {"MainMenuFile", "MainMenuFileLoad", "&Load", Disabled},
    {"MainMenuFile", "MainMenuFileSaveAs", "Save &As...", Disabled},
    {"MainMenuFile", "MainMenuFileExportTo", "&Export To", Submenu},
    {"MainMenuFileExportTo", "MainMenuFileExportToSPC", "&SPC File", Disabled},
    {"MainMenuFile", "MainMenuFileSaveMainChart", "Save &MainChart As", Submenu},
    {"MainMenuFileSaveMainChart", "MainMenuFileSaveMainChartAsText", "&Text Data File", Disabled},
    {"MainMenuFileSaveMainChart", "MainMenuFileSaveMainChartAsCSV", "&CSV Data File", Disabled},
    {"MainMenuFileSaveMainChart", "MainMenuFileSaveMainChartAspdf", "&PDF File", Hidden | Disabled},
    {"MainMenuFileSaveMainChart", "MainMenuFileSaveMainChartAsbmp", "&BMP File", Disabled},
    {"MainMenuFileSaveMainChart", "MainMenuFileSaveMainChartPrint", "P&rint", Disabled},
    {"MainMenuFile", "MainMenuFilePrint", "&Print Current Chart", Disabled},
    {"MainMenuFile", "MainMenuFilePrintCIE", "Print Current CIE &View", Disabled},
    {"MainMenuFile", "MainMenuFilePrinter", "Printer Set&up...", Hidden | Disabled},
    {"MainMenuFile", "MainMenuFileImport", "&Import", Submenu | Hidden},
    {"MainMenuFileImport", "MainMenuFileImportParameter", "&Import Parameter File", Disabled},
    {"MainMenuFile", "MainMenuFileExit", "E&xit", 0},

    {"", "MainMenuView", "&View", Submenu},
    {"MainMenuView", "MainMenuViewCursor", "&Cusor On", Submenu | Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries1", "Series &1", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries2", "Series &2", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries3", "Series &3", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries4", "Series &4", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries5", "Series &5", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSeries6", "Series &6", Checkable},
    {"MainMenuViewCursor", "MainMenuViewCursorSnap", "&Snap to Point", Checkable | Checked | Disabled},
    {"MainMenuViewCursor", "MainMenuViewCursorInfo", "Cursor &Info", Checkable | Disabled},
    {"MainMenuView", "MainMenuViewToolBar", "&ToolBar", Submenu},
    {"MainMenuViewToolBar", "MainMenuViewToolBarStandard", "&Standard", Checkable | Checked},
    {"MainMenuViewToolBar", "MainMenuViewToolBarViewer", "&Data Viewer", Checkable | Checked},
    {"MainMenuViewToolBar", "MainMenuViewToolBarFetcher", "Spectrum &Fetcher", Checkable | Checked},
    {"MainMenuViewToolBar", "MainMenuViewToolBarChart", "&Chart Control", Checkable | Checked},
    {"MainMenuViewToolBar", "MainMenuViewToolbarComment", "Co&mmentting Tools", Checkable | Checked},
    {"MainMenuViewToolBar", "MainMenuViewToolBarHelp", "&Help", Checkable | Checked},
    {"MainMenuView", "MainMenuViewWavCal", "&Wav. Cal. Coefficients", 0},
    {"MainMenuView", "MainMenuViewETC", "&ETC Coefficients", 0},
    {"MainMenuView", "MainMenuViewRRC", "&RRC Coefficients", Hidden},
    {"MainMenuView", "MainMenuViewAIC", "&AIC Coefficients", 0},
    {"MainMenuView", "MainMenuViewETLinearTest", "ET &Linear Test Form", Hidden},

    {"", "MainMenuTool", "&Tools", Submenu},
    {"MainMenuTool", "MainMenuToolETC", "&Exposure Time Linear Calibration(ETC)", 0},
    {"MainMenuTool", "MainMenuToolRRC", "&Relative Radiometric Calibration(RRC)", Hidden},
    {"MainMenuTool", "MainMenuToolAIC", "&Absolute Irradiance Calibration(AIC)", 0},

    {"", "MainMenuSetup", "&Setup", Submenu},
    {"MainMenuSetup", "MainMenuSetupSmooth", "S&mooth Function", 0},
    {"MainMenuSetup", "MainMenuSetupChart", "Setup &Chart", 0},
    {"MainMenuSetup", "MainMenuSetupRefDrk", "&Reference&&Dark File Setup", 0},
    {"MainMenuSetup", "MainMenuSetupPixelMonitor", "&Pixel Monitoring Mode", 0},
    {"MainMenuSetup", "MainMenuSetupCIE", "C&IE Parameters", 0},
    {"MainMenuSetup", "MainMenuSetupGPIO", "&GPIO", 0},

    {"", "MainMenuHelp", "&Help", Submenu},
    {"MainMenuHelp", "MainMenuHelpDoc", "&Online Help", 0},
    {"MainMenuHelp", "MainMenuHelpSpectrometer", "&Spectrometer Info", Hidden},
    {"MainMenuHelp", "MainMenuHelpHomePage", "&Visit Korvane", 0},
    {"MainMenuHelp", "MainMenuHelpAbout", "&About...", 0},
};

// The load-only menu of the no-device state.
constexpr MenuItem VoidMenu[] = {
    {"", "VoidMenuFile", "&File", Submenu},
    {"VoidMenuFile", "VoidMenuFileLoad", "&Load Data", Disabled},
    {"VoidMenuFile", "VoidMenuFileExit", "E&xit", 0},
    {"", "VoidMenuHelp", "&Help", Submenu},
    {"VoidMenuHelp", "VoidMenuHelpDoc", "&Online Help", 0},
    {"VoidMenuHelp", "VoidMenuHelpHomePage", "&Visit Korvane", 0},
    {"VoidMenuHelp", "VoidMenuHelpAbout", "&About...", 0},
};

// The desktop's usual keys for the menu commands that have them.
struct MenuKeys {
    // Has to name a row of DeviceMenu or VoidMenu, as the constructor dereferences the item it
    // finds.
    const char *Name;
    QKeyCombination Keys;
};

// Ctrl+O, Ctrl+Q and F1 appear twice, once for each menu. That stays unambiguous only while the
// window shows just one of the two.
constexpr MenuKeys MenuShortcuts[] = {
    {"MainMenuFileLoad", Qt::CTRL | Qt::Key_O},       {"MainMenuFileSaveAs", Qt::CTRL | Qt::Key_S},
    {"MainMenuFilePrint", Qt::CTRL | Qt::Key_P},      {"MainMenuFileExit", Qt::CTRL | Qt::Key_Q},
    {"MainMenuHelpDoc", QKeyCombination(Qt::Key_F1)}, {"VoidMenuFileLoad", Qt::CTRL | Qt::Key_O},
    {"VoidMenuFileExit", Qt::CTRL | Qt::Key_Q},       {"VoidMenuHelpDoc", QKeyCombination(Qt::Key_F1)},
};

// Sets all four states from the bits, so no Qt default shows through. For a submenu, Item is its
// menu action: hiding "MainMenuFileImport" takes the whole branch out of sight, though its
// children keep their own flags.
void ApplyFlags(QAction &Item, unsigned Flags) {
    Item.setVisible(!(Flags & Hidden));
    Item.setCheckable(Flags & Checkable);
    Item.setChecked(Flags & Checked);
    Item.setEnabled(!(Flags & Disabled));
}

// Builds the tree in a single pass over Items. The caller owns the returned root, and the submenus
// and actions are Qt children below it, so they go when it goes.
std::unique_ptr<QMenu> BuildMenu(const char *RootName, std::span<const MenuItem> Items) {
    auto root = std::make_unique<QMenu>();
    root->setObjectName(QLatin1String(RootName));
    // Maps a submenu's name to its menu. The entry for "" is the root, which is how top-level rows
    // find their parent.
    std::map<std::string, QMenu *> menus{{"", root.get()}};
    for (const MenuItem &m : Items) {
        // at() throws std::out_of_range when the parent is missing, stands further down or lacks
        // the Submenu flag, so a misordered table fails at construction. For
        // "MainMenuFileExportToSPC" it finds the menu that the "MainMenuFileExportTo" row added.
        QMenu *parent = menus.at(m.Parent);
        QAction *item = nullptr;
        if (m.Flags & Submenu) {
            QMenu *sub = parent->addMenu(QString::fromUtf8(m.Caption));
            sub->setObjectName(QLatin1String(m.Name));
            // Qt menus do not show their actions' tooltips unless told to, and a disabled item
            // explains itself there.
            sub->setToolTipsVisible(true);
            menus.emplace(m.Name, sub);
            // The entry that opens the submenu is an action too, so it gets a name and flags like
            // any plain item.
            item = sub->menuAction();
        } else {
            item = parent->addAction(QString::fromUtf8(m.Caption));
        }
        // A submenu and its action share one name; lookups stay clear because Item asks for a
        // QAction only.
        item->setObjectName(QLatin1String(m.Name));
        ApplyFlags(*item, m.Flags);
    }
    return root;
}

} // namespace

// The menus are complete before the body runs, which the lookups by name below rely on. The timers
// are children of this object, while the menus have no Qt parent and are held by the unique
// pointers.
TDMInvisual::TDMInvisual(IShell &Shell)
    : Shell_(Shell), MainMenuDevice_(BuildMenu("MainMenuDevice", DeviceMenu)),
      MainMenuVoid_(BuildMenu("MainMenuVoid", VoidMenu)), TimerPara_(new QTimer(this)),
      TimerUpdateDataToGUI_(new QTimer(this)) {
    setObjectName(QStringLiteral("DMInvisual"));
    TimerPara_->setObjectName(QStringLiteral("TimerPara"));
    TimerPara_->setInterval(1000);
    TimerUpdateDataToGUI_->setObjectName(QStringLiteral("TimerUpdateDataToGUI"));
    // At most 20 timeouts a second once it is started.
    TimerUpdateDataToGUI_->setInterval(50);
    AddEvent(" Create TDMInvisual");
    // Item gives null for an unknown name and the result is dereferenced unchecked, so each name
    // in MenuShortcuts has to exist in one of the menus.
    for (const MenuKeys &k : MenuShortcuts) SetShortcut(*Item(k.Name), QKeySequence(k.Keys));
    // The form binds the device menu's home-page item itself.
    connect(Item("MainMenuHelpHomePage"), &QAction::triggered, this, &TDMInvisual::MainMenuHelpHomePageClick);
}

// The entry is logged first; after it the members release both menus, and the QObject base then
// deletes the timers.
TDMInvisual::~TDMInvisual() { AddEvent(" Destroy TDMInvisual"); }

// Searches the device menu and then the load-only menu, through all levels of submenus. The
// "MainMenu" and "VoidMenu" prefixes keep the names of the two apart. Each call walks the tree, so
// a caller that needs an item often does better to keep the pointer.
QAction *TDMInvisual::Item(const char *Name) const {
    const QString name = QLatin1String(Name);
    for (const QMenu *menu : {MainMenuDevice_.get(), MainMenuVoid_.get()})
        if (auto *item = menu->findChild<QAction *>(name)) return item;
    return nullptr;
}

// The constructor connects only the device menu's item to this; "VoidMenuHelpHomePage" does
// nothing until it is connected elsewhere.
void TDMInvisual::MainMenuHelpHomePageClick() { Shell_.OpenUrl(LUMERIS_HOME_PAGE); }

} // namespace lumeris
