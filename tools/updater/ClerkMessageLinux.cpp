/*
 * Picks a widget or a plain application from the environment, and that choice later decides
 * whether a message is shown.
 */
#include "ClerkMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace keld::updater {

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    // Asked before construction, because QApplication aborts the process when it cannot reach a
    // display.
    const bool display = qEnvironmentVariableIsSet("DISPLAY") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                         qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (display)
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

void ShowClerkMessage(const QString& text)
{
    // Widgets need a QApplication, and on the offscreen platform nobody could press OK, so exec
    // would never return.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kMessageCaption), text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("확인")); // Qt's own texts are not loaded here
    box.exec();
}

} // namespace keld::updater
