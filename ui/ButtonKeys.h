#pragma once
// The keyboard's way to the buttons: a key that presses a button while it shows, and the key named
// in the button's tooltip ("조회 (F9)"). The KEYBOARD_SHORTCUTS setting switches the added keys and
// their tooltips off; the keys a pane always had (Enter in a field) keep working either way.
#include <QKeySequence>
#include <QString>
#include <functional>

class QAbstractButton;
class QWidget;

namespace keld {

inline constexpr auto kKeyboardShortcutsKey = "KEYBOARD_SHORTCUTS";
bool KeyboardShortcutsEnabled();

// The tooltip that names a button's key: "what (key)".
QString KeyToolTip(const QString& what, const QString& key);

// Ctrl+Enter: a pane's main action, wherever the focus is in it (with Ctrl and the keypad's Enter
// too).
QKeySequence MainActionKey();
// Gives pane Ctrl+Enter (the main keyboard's and the keypad's): while the focus is in pane, the key
// presses the button mainAction returns then. The fields' own Enter (a search, the next field)
// never takes Ctrl.
void InstallMainActionKey(QWidget* pane, std::function<QAbstractButton*()> mainAction);
// Presses button as its key would, when it shows and is enabled; beeps for one that is hidden or
// off. True when it pressed it.
bool PressForKey(QAbstractButton* button);

// While the button shows (and is enabled), key presses it; the tooltip names the key.
void SetButtonKey(QAbstractButton* button, const QKeySequence& key, const QString& what);

// Names in the tooltip a key that reaches the button's action another way: a key of the window or
// Enter in a field ("출발지 칸에서 Enter").
void NameButtonKey(QAbstractButton* button, const QString& key, const QString& what);
void NameButtonKey(QAbstractButton* button, const QKeySequence& key, const QString& what);

} // namespace keld
