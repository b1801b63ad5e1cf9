/*
 * Keeps the toolbar, the View menu and the chart's cursor in step, whichever of them the user
 * works. Toggles of the cursor, snap and info items run their commands through a guard, and each
 * command updates the matching controls with their signals blocked so that it does not start
 * itself again. A click on a series item first settles the checks, then switches the cursor on or
 * off, then selects the series. Series are numbered from 0 in the code and from 1 in the box and
 * the menu.
 */
#include "cursor_commands.h"

#include "chart.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "guarded_call.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace lumeris {

namespace {

// The item shows On without running its command again; its buttons follow.
void SetQuietly(QAction &Item, bool On) {
    // Blocking stops toggled, which would run the bound command. Qt still tells the widgets
    // showing the action of the change, by an event and not a signal.
    const QSignalBlocker quiet(&Item);
    Item.setChecked(On);
}

} // namespace

template <class F> void TCursorCommands::Guarded(F &&Command) { RunGuarded(Messages_, std::forward<F>(Command)); }

TCursorCommands::TCursorCommands(TFrameDisplay &Display, TDMInvisual &Menus, const Toolbar &Bar,
                                 IUserMessages &Messages, QObject *Parent)
    : QObject(Parent), Display_(Display), Menus_(Menus), Bar_(Bar), Messages_(Messages) {
    // Each runs on its item's change of state, however it came; the commands
    // set the states they keep in step without signals.
    const auto bindChecked = [this](QAction *Item, void (TCursorCommands::*Command)(bool)) {
        connect(Item, &QAction::toggled, this, [this, Command](bool On) { Guarded([&] { (this->*Command)(On); }); });
    };
    bindChecked(Bar_.Visible, &TCursorCommands::SetCursorVisible);
    bindChecked(Bar_.Snap, &TCursorCommands::SetCursorSnap);
    bindChecked(Bar_.Info, &TCursorCommands::ShowCursorInfo);
    bindChecked(Menus_.Item("MainMenuViewCursorSnap"), &TCursorCommands::SetCursorSnap);
    bindChecked(Menus_.Item("MainMenuViewCursorInfo"), &TCursorCommands::ShowCursorInfo);
    // The text holds the series number, so "3" selects index 2. The box's position would not do,
    // as inactive series are left out of it. Text that is no number gives -1, which
    // SelectCursorSeries ignores.
    connect(Bar_.Series, &QComboBox::textActivated, this,
            [this](const QString &Text) { Guarded([&] { SelectCursorSeries(Text.toInt() - 1); }); });
    const auto items = CursorSeriesItems();
    // Unlike toggled, triggered does not fire on setChecked, so the commands can change these
    // checks without coming back here.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        connect(items[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { Guarded([&] { CursorSeriesItemClick(i); }); });
}

Chart &TCursorCommands::Plot() const { return Display_.MainChart(); }

std::array<QAction *, 6> TCursorCommands::CursorSeriesItems() const {
    return {Menus_.Item("MainMenuViewCursorSeries1"), Menus_.Item("MainMenuViewCursorSeries2"),
            Menus_.Item("MainMenuViewCursorSeries3"), Menus_.Item("MainMenuViewCursorSeries4"),
            Menus_.Item("MainMenuViewCursorSeries5"), Menus_.Item("MainMenuViewCursorSeries6")};
}

void TCursorCommands::SetCursorVisible(bool On) {
    Chart &chart = Plot();
    const auto items = CursorSeriesItems();
    QComboBox &combo = *Bar_.Series;
    if (On) {
        const QSignalBlocker quiet(&combo);
        combo.clear();
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            // With series 0 and 2 active, the box lists "1" and "3" and the other four menu items
            // are hidden.
            const bool active = i < chart.SeriesCount() && chart.IsSeriesActive(i);
            items[static_cast<std::size_t>(i)]->setVisible(active);
            if (active) combo.addItem(QString::number(i + 1));
        }
        // With no series shown there is nothing to follow: the cursor stays off.
        On = combo.count() > 0;
    }
    chart.SetCursorActive(On);
    // On may have turned false above, so this also takes back the check of a button just pressed
    // with no series to follow.
    SetQuietly(*Bar_.Visible, On);
    for (QAction *option :
         {Bar_.Snap, Bar_.Info, Menus_.Item("MainMenuViewCursorSnap"), Menus_.Item("MainMenuViewCursorInfo")})
        option->setEnabled(On);
    combo.setEnabled(On);
    if (!On) {
        for (QAction *item : items) item->setChecked(false);
        return;
    }
    // The box was filled in ascending order, so its first entry is the lowest active series.
    SelectCursorSeries(combo.itemText(0).toInt() - 1);
}

void TCursorCommands::SelectCursorSeries(int Index) {
    Chart &chart = Plot();
    const auto items = CursorSeriesItems();
    // The index must suit both the chart and the six menu items, as either may have fewer.
    if (Index < 0 || Index >= std::min(chart.SeriesCount(), static_cast<int>(items.size()))) return;
    chart.SetCursorSeries(Index);
    chart.SetCursorColor(chart.SeriesColor(Index));
    for (int i = 0; i < static_cast<int>(items.size()); ++i) items[static_cast<std::size_t>(i)]->setChecked(i == Index);
    Menus_.Item("MainMenuViewCursor")->setChecked(true);
    const QSignalBlocker quiet(Bar_.Series);
    Bar_.Series->setCurrentText(QString::number(Index + 1));
}

void TCursorCommands::SetCursorSnap(bool On) {
    Plot().SetCursorSnap(On);
    // The command may come from the menu or the toolbar. Setting both brings the other one along
    // and leaves the sender as it is.
    SetQuietly(*Menus_.Item("MainMenuViewCursorSnap"), On);
    SetQuietly(*Bar_.Snap, On);
}

void TCursorCommands::ShowCursorInfo(bool On) {
    Plot().SetAnnotationActive(On);
    SetQuietly(*Menus_.Item("MainMenuViewCursorInfo"), On);
    SetQuietly(*Bar_.Info, On);
}

void TCursorCommands::UpdateCursorSeriesMenu() {
    const Chart &chart = Plot();
    const auto items = CursorSeriesItems();
    // The limit keeps IsSeriesActive from being asked about a series the chart does not have.
    for (int i = 0; i < std::min(chart.SeriesCount(), static_cast<int>(items.size())); ++i)
        items[static_cast<std::size_t>(i)]->setVisible(chart.IsSeriesActive(i));
}

// The items are radio items: checking one unchecks the others, and a click
// on the checked one unchecks it.
void TCursorCommands::CursorSeriesItemClick(int Position) {
    const auto items = CursorSeriesItems();
    QAction *item = items[static_cast<std::size_t>(Position)];
    if (!MenuAutoCheck_) {
        // Qt has already flipped the check by the time triggered arrives. Flipping it back leaves
        // the item as it was before the click, and the command below reads that state.
        const QSignalBlocker quiet(item);
        item->setChecked(!item->isChecked());
    } else if (item->isChecked()) {
        // This is needed only when the click checked the item. A click that unchecked it leaves
        // none to clear.
        for (QAction *other : items)
            if (other != item) other->setChecked(false);
    }
    MainMenuViewCursorSeriesClick(Position);
}

void TCursorCommands::MainMenuViewCursorSeriesClick(int Position) {
    if (!Display_.IsControlSheetShown()) return;
    // Read before SetCursorVisible, which changes the checks: it clears them all when turning off,
    // and moves the check to the first active series when turning on.
    const bool checked = CursorSeriesItems()[static_cast<std::size_t>(Position)]->isChecked();
    SetCursorVisible(checked);
    if (checked) {
        Menus_.Item("MainMenuViewCursor")->setChecked(true);
        // SetCursorVisible has put the cursor on the first active series, so the clicked one must
        // be selected after it. With series 0 and 2 active and Position 2, the cursor goes to 0
        // and then to 2.
        SelectCursorSeries(Position);
    } else {
        Menus_.Item("MainMenuViewCursor")->setChecked(false);
        Plot().SetCursorActive(false);
    }
}

} // namespace lumeris
