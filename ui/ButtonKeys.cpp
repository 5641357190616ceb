/*
 * Connects keys to buttons, either as the button's own shortcut or through shortcuts on a pane
 * that look up their button at each press. The setting is read at installation, so changing it
 * later leaves installed keys and tooltips as they are.
 */
#include "ui/ButtonKeys.h"

#include "base/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>

namespace keld {

bool KeyboardShortcutsEnabled()
{
    return SettingValue(QString::fromLatin1(kKeyboardShortcutsKey), true).toBool();
}

QKeySequence MainActionKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

void InstallMainActionKey(QWidget* pane, std::function<QAbstractButton*()> mainAction)
{
    if (!KeyboardShortcutsEnabled())
        return;
    for (const QKeySequence& key : {MainActionKey(), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, pane, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        // mainAction runs on every press, so the button may differ between presses. A null one is
        // ignored without a beep.
        QObject::connect(shortcut, &QShortcut::activated, pane, [mainAction] { PressForKey(mainAction()); });
    }
}

bool PressForKey(QAbstractButton* button)
{
    if (!button)
        return false;
    if (!button->isVisible() || !button->isEnabled()) {
        QApplication::beep();
        return false;
    }
    // animateClick returns at once and clicked follows shortly after, so true means the press has
    // begun, not that the action has run.
    button->animateClick();
    return true;
}

QString KeyToolTip(const QString& what, const QString& key)
{
    return QStringLiteral("%1 (%2)").arg(what, key);
}

void SetButtonKey(QAbstractButton* button, const QKeySequence& key, const QString& what)
{
    if (!KeyboardShortcutsEnabled())
        return;
    // A later setText on the button replaces or clears this shortcut.
    button->setShortcut(key);
    button->setToolTip(KeyToolTip(what, key.toString(QKeySequence::NativeText)));
}

void NameButtonKey(QAbstractButton* button, const QString& key, const QString& what)
{
    if (KeyboardShortcutsEnabled())
        button->setToolTip(KeyToolTip(what, key));
}

void NameButtonKey(QAbstractButton* button, const QKeySequence& key, const QString& what)
{
    NameButtonKey(button, key.toString(QKeySequence::NativeText), what);
}

} // namespace keld
