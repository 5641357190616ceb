#pragma once
// Keys that windows of the client treat alike.
#include <QKeyEvent>

namespace keld {

// A key press of Return or of the keypad's Enter.
inline bool IsEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace keld
