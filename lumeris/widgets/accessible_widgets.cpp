#include "accessible_widgets.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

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
    QVariant currentValue() const override { return Slider().value() * Traits().PerStep(); }
    void setCurrentValue(const QVariant &Value) override {
        const double step = Traits().PerStep();
        if (step > 0) Slider().setValue(static_cast<int>(std::lround(Value.toDouble() / step)));
    }
    QVariant maximumValue() const override { return Slider().maximum() * Traits().PerStep(); }
    QVariant minimumValue() const override { return Slider().minimum() * Traits().PerStep(); }
    QVariant minimumStepSize() const override { return Slider().singleStep() * Traits().PerStep(); }

  private:
    QAbstractSlider &Slider() const { return *static_cast<QAbstractSlider *>(widget()); }
    const AccessibleTraits &Traits() const { return *TraitsOf(object()); }
};

// A combo box named by its accessible name (else by its current text, as
// Qt does), whose value is the index of its current item: setting it
// chooses that item as the list does.
class ComboAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ComboAccessible(QComboBox *C) : QAccessibleWidget(C, QAccessible::ComboBox) {}
    void *interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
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
    QVariant currentValue() const override { return Combo().currentIndex(); }
    void setCurrentValue(const QVariant &Value) override {
        QComboBox &c = Combo();
        bool number = false;
        const int index = Value.toInt(&number);
        if (!number || index < 0 || index >= c.count() || !c.isEnabled()) return;
        // As a choice from the list: the item becomes current, then is activated.
        c.setCurrentIndex(index);
        emit c.activated(index);
        emit c.textActivated(c.itemText(index));
    }
    QVariant maximumValue() const override { return std::max(Combo().count() - 1, 0); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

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
                           std::function<QString(double)> Text) {
    InstallFactory();
    AccessibleTraits &t = MakeTraits(Slider);
    t.PerStep = std::move(PerStep);
    t.Text = std::move(Text);
    Renew(Slider);
}

} // namespace lumeris
