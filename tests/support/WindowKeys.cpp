/*
 * Sends key clicks through QTest to whichever window has the focus, so the focus widget is Qt's
 * choice, not the caller's.
 */
#include "support/WindowKeys.h"

#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWindow>

namespace keld::test {

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow* window = QGuiApplication::focusWindow();
    QVERIFY2(window, "no window has the focus");
    QTest::keyClick(window, key, modifiers);
}

void TypeKeys(const QString& ascii)
{
    for (const QChar c : ascii) {
        // Looked up again for each character, as a key may move the focus to another window.
        QWindow* window = QGuiApplication::focusWindow();
        QVERIFY2(window, "no window has the focus");
        QTest::keyClick(window, c.toLatin1());
    }
}

} // namespace keld::test
