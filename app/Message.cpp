/*
 * Sends message boxes to one replaceable handler kept for the whole process, or to stderr while
 * none is installed. AppMessage goes through ShowMessage too, so a handler sees both.
 */
#include "app/Message.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace keld {

namespace {
MessageHandler& handlerSlot()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static MessageHandler handler;
    return handler;
}
} // namespace

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    if (const auto& handler = handlerSlot()) {
        handler(Message{text, caption, icon});
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
}

void AppMessage(const QString& text)
{
    ShowMessage(text, ProgramName(), MessageIcon::Warning);
}

QString ProgramName()
{
    // Qt can only tell the executable's path once the application object exists.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("KELD");
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace keld
