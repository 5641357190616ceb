#pragma once
// Keys that windows of the client treat alike.
#include <QKeyEvent>

namespace keld {

// A key press of Return or of the keypad's Enter, without Ctrl, Alt or Meta: Ctrl+Enter is the
// pane's main action wherever the focus is, never a field's own Enter.
inline bool IsEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* press = static_cast<const QKeyEvent*>(event);
    const int key = press->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           !(press->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace keld
