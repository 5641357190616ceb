#pragma once
// Keys as the window system hands them on: to the window that has the focus, which gives them to
// its focus widget after the shortcuts have had their say. Unlike a key sent to a chosen widget,
// these go wherever a clerk's keys would, so a test sees a focus that went astray.
#include <Qt>

class QString;

namespace keld::test {

// Fails the running test when no window has the focus: the keys would go nowhere.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Printable ASCII only.
void TypeKeys(const QString& ascii);

} // namespace keld::test
