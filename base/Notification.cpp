/*
 * Passes notifications to the one installed handler, or to stderr while there is none.
 */
#include "base/Notification.h"

#include <cstdio>
#include <utility>

namespace keld {

namespace {
NotificationHandler& handlerSlot()
{
    static NotificationHandler handler;
    return handler;
}
} // namespace

void Notify(const QString& title, const QString& text)
{
    if (const auto& handler = handlerSlot()) {
        handler(Notification{title, text});
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(title), qUtf8Printable(text));
}

NotificationHandler SetNotificationHandler(NotificationHandler handler)
{
    // Taken out before the new one goes in, so the caller can put it back later; an empty handler
    // brings back stderr.
    NotificationHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace keld
