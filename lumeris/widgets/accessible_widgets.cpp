#include "accessible_widgets.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace lumeris {

namespace {

// What a widget was given for assistive tools, kept beside it.
class AccessibleTraits final : public QObject {
  public:
    explicit AccessibleTraits(QWidget &Control) : QObject(&Control) {}
    std::optional<QAccessible::Role> Role;
    std::function<void()> Press;
    std::function<double()> PerStep;
    std::function<QString(double)> Text;
    std::function<double()> Largest;
};

AccessibleTraits *TraitsOf(const QObject *Control) {
    if (Control)
        for (QObject *child : Control->children())
            if (auto *traits = dynamic_cast<AccessibleTraits *>(child)) return traits;
    return nullptr;
}

AccessibleTraits &MakeTraits(QWidget &Control) {
    if (AccessibleTraits *t = TraitsOf(&Control)) return *t;
    return *new AccessibleTraits(Control);
}

// A widget in the role it was given, pressed as its press action says.
class RoleAccessible final : public QAccessibleWidget {
  public:
    RoleAccessible(QWidget *W, QAccessible::Role Role) : QAccessibleWidget(W, Role) {}
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        const AccessibleTraits *t = TraitsOf(object());
        if (t && t->Press) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &Name) override {
        const AccessibleTraits *t = TraitsOf(object());
        if (Name == pressAction() && t && t->Press && widget()->isEnabled()) {
            t->Press();
            return;
        }
        QAccessibleWidget::doAction(Name);
    }
};

// A slider read and set in the quantity of its steps.
class QuantitySliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit QuantitySliderAccessible(QAbstractSlider *S) : QAccessibleWidget(S, QAccessible::Slider) {}
    void *interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
    QString text(QAccessible::Text T) const override {
        if (T == QAccessible::Value) return Traits().Text(currentValue().toDouble());
        return QAccessibleWidget::text(T);
    }
    QVariant currentValue() const override { return QuantityAt(Slider().value()); }
    void setCurrentValue(const QVariant &Value) override {
        const double step = Traits().PerStep();
        if (step > 0) Slider().setValue(static_cast<int>(std::lround(Value.toDouble() / step)));
    }
    QVariant maximumValue() const override { return QuantityAt(Slider().maximum()); }
    QVariant minimumValue() const override { return QuantityAt(Slider().minimum()); }
    QVariant minimumStepSize() const override { return Slider().singleStep() * Traits().PerStep(); }

  private:
    double QuantityAt(int Position) const {
        const double quantity = Position * Traits().PerStep();
        return Traits().Largest ? std::min(quantity, Traits().Largest()) : quantity;
    }
    QAbstractSlider &Slider() const { return *static_cast<QAbstractSlider *>(widget()); }
    const AccessibleTraits &Traits() const { return *TraitsOf(object()); }
};

// The combo's list selects its current item, whether chosen from the list,
// by key on the closed combo or from code: a reader that looks for the
// list's selected child finds the current item there.
void ListFollowsCurrentItem(QComboBox &Combo) {
    static constexpr const char *Tag = "lumeris_list_follows_current";
    if (Combo.property(Tag).toBool()) return;
    Combo.setProperty(Tag, true);
    const auto follow = [&Combo] {
        QItemSelectionModel *selection = Combo.view()->selectionModel();
        if (!selection) return;
        const QModelIndex item =
            Combo.model()->index(Combo.currentIndex(), Combo.modelColumn(), Combo.rootModelIndex());
        if (item.isValid())
            selection->select(item, QItemSelectionModel::ClearAndSelect);
        else
            selection->clearSelection();
    };
    QObject::connect(&Combo, &QComboBox::currentIndexChanged, &Combo, follow);
    follow();
}

// A combo box named by its accessible name (else by its current text, as
// Qt does), its current item's text as its value and as its list's
// selected item. Like Qt's own, it has no numeric value: over AT-SPI a
// change is then told as the combo's change of name and selection, on
// which readers speak the item, not an index.
class ComboAccessible final : public QAccessibleWidget {
  public:
    explicit ComboAccessible(QComboBox *C) : QAccessibleWidget(C, QAccessible::ComboBox) { ListFollowsCurrentItem(*C); }
    QString text(QAccessible::Text T) const override {
        if (T == QAccessible::Name && !Combo().accessibleName().isEmpty()) return Combo().accessibleName();
        if (T == QAccessible::Name || T == QAccessible::Value)
            return Combo().isEditable() ? Combo().lineEdit()->text() : Combo().currentText();
        return QAccessibleWidget::text(T);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int Index) const override {
        return Index == 0 ? QAccessible::queryAccessibleInterface(Combo().view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *Child) const override {
        return Child && Child->object() == Combo().view() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &Name) override {
        if (Name == showMenuAction() || Name == pressAction()) {
            if (Combo().view()->isVisible())
                Combo().hidePopup();
            else
                Combo().showPopup();
            return;
        }
        QAccessibleWidget::doAction(Name);
    }

  private:
    QComboBox &Combo() const { return *static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *Factory(const QString &Key, QObject *Object) {
    auto *w = qobject_cast<QWidget *>(Object);
    if (!w) return nullptr;
    if (const AccessibleTraits *t = TraitsOf(w)) {
        if (t->PerStep) {
            if (auto *slider = qobject_cast<QAbstractSlider *>(w)) return new QuantitySliderAccessible(slider);
        }
        if (t->Role) return new RoleAccessible(w, *t->Role);
    }
    if (Key == QLatin1String("QComboBox")) {
        if (auto *combo = qobject_cast<QComboBox *>(w)) return new ComboAccessible(combo);
    }
    return nullptr;
}

void InstallFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(Factory); });
}

// Qt makes a widget's interface as soon as its name is set (in setupUi):
// dropped, the next one asked for comes from the factory.
void Renew(QWidget &Control) {
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&Control))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void UseAccessibleComboBoxes() { InstallFactory(); }

void SetAccessibleRole(QWidget &Control, QAccessible::Role Role, std::function<void()> Press) {
    InstallFactory();
    AccessibleTraits &t = MakeTraits(Control);
    t.Role = Role;
    t.Press = std::move(Press);
    Renew(Control);
}

void SetAccessibleQuantity(QAbstractSlider &Slider, std::function<double()> PerStep,
                           std::function<QString(double)> Text, std::function<double()> Largest) {
    InstallFactory();
    AccessibleTraits &t = MakeTraits(Slider);
    t.PerStep = std::move(PerStep);
    t.Text = std::move(Text);
    t.Largest = std::move(Largest);
    Renew(Slider);
}

} // namespace lumeris
