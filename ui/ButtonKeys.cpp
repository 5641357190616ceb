/*
 * Gives buttons their keys and names them in tooltips, both only while the shortcuts setting is
 * on.
 */
#include "ui/ButtonKeys.h"

#include "base/Settings.h"

#include <QAbstractButton>

namespace keld {

bool KeyboardShortcutsEnabled()
{
    // Shortcuts are on when nothing is stored.
    return SettingValue(QString::fromLatin1(kKeyboardShortcutsKey), true).toBool();
}

QString KeyToolTip(const QString& what, const QString& key)
{
    return QStringLiteral("%1 (%2)").arg(what, key);
}

void SetButtonKey(QAbstractButton* button, const QKeySequence& key, const QString& what)
{
    if (!KeyboardShortcutsEnabled())
        return;
    // A later setText would replace this shortcut with the caption's mnemonic.
    button->setShortcut(key);
    button->setToolTip(KeyToolTip(what, key.toString(QKeySequence::NativeText)));
}

// Sets only the tooltip; the key itself has to be handled elsewhere.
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
