#include "base/Message.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <utility>

namespace keld {

namespace {
MessageHandler& handlerSlot()
{
    static MessageHandler handler;
    return handler;
}

thread_local std::vector<Message>* t_held = nullptr;
} // namespace

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    if (t_held) {
        t_held->push_back(Message{text, caption, icon});
        return;
    }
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

void AppNotice(const QString& text)
{
    ShowMessage(text, ProgramName(), MessageIcon::Information);
}

QString ProgramName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("KELD");
}

MessageHold::MessageHold() : m_previous(t_held)
{
    t_held = &m_messages;
}

MessageHold::~MessageHold()
{
    t_held = m_previous;
}

std::vector<Message> MessageHold::Take()
{
    return std::exchange(m_messages, {});
}

void ShowMessages(const std::vector<Message>& messages)
{
    for (const Message& m : messages)
        ShowMessage(m.text, m.caption, m.icon);
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace keld
