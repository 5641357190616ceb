#pragma once
// Desktop notifications (a short title and a line of text that the desktop shows beside the open
// windows) go through Notify. The UI installs a handler that hands them to the system tray; tests
// install a recorder and read what the clerk would have seen.
#include <QString>
#include <functional>

namespace keld {

struct Notification
{
    QString title;
    QString text;
};

using NotificationHandler = std::function<void(const Notification&)>;

// Raises one notification and returns at once. Without a handler it goes to stderr.
void Notify(const QString& title, const QString& text);

// Installs a handler and returns the previous one.
NotificationHandler SetNotificationHandler(NotificationHandler handler);

} // namespace keld
