/*
 * Hooks the notification handler up to a tray icon that is created on demand and then reused.
 */
#include "app/TrayNotification.h"

#include "base/Message.h"
#include "base/Notification.h"
#include "res/Resources.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

namespace keld {

namespace {
constexpr int kShownMs = 10000;

QSystemTrayIcon* trayIcon()
{
    // The application owns the icon; QPointer turns null when it is deleted, so no dangling
    // pointer stays behind.
    static QPointer<QSystemTrayIcon> icon;
    // Asked again until an icon exists, so a tray that appears late is still used.
    if (!icon && QSystemTrayIcon::isSystemTrayAvailable()) {
        icon = new QSystemTrayIcon(AppIcon(), qApp);
        icon->setToolTip(ProgramName());
        icon->show();
    }
    return icon;
}
} // namespace

void InstallTrayNotificationHandler()
{
    SetNotificationHandler([](const Notification& n) {
        if (QSystemTrayIcon* icon = trayIcon())
            icon->showMessage(n.title, n.text, QSystemTrayIcon::Information, kShownMs);
    });
}

} // namespace keld
