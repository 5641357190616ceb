/*
 * Brings all boxes and questions together in show(), which keeps them for a hold, passes them to
 * the handler or prints them. The handler is shared by the process, while the current hold and the
 * count of open boxes belong to each thread. Boxes taken from a hold pass through show() again on
 * the thread that calls ShowMessages.
 */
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

// The list of the innermost live hold on this thread, or null.
thread_local std::vector<Message>* t_held = nullptr;
thread_local int t_open = 0;
} // namespace

namespace {
MessageAnswer show(const Message& m)
{
    const MessageAnswer unanswered =
        m.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    // Checked before the handler, so a held box never counts as open.
    if (t_held) {
        t_held->push_back(m);
        return unanswered;
    }
    if (const auto& handler = handlerSlot()) {
        ++t_open;
        // The destructor lowers the count even if the handler throws. It is a count because a box
        // can open while another is still up.
        struct Closed
        {
            ~Closed() { --t_open; }
        } closed;
        return handler(m);
    }
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(m.caption), qUtf8Printable(m.text));
    return unanswered;
}
} // namespace

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    show(Message{text, caption, icon, MessageButtons::Ok});
}

void AppMessage(const QString& text)
{
    ShowMessage(text, ProgramName(), MessageIcon::Warning);
}

void AppNotice(const QString& text)
{
    ShowMessage(text, ProgramName(), MessageIcon::Information);
}

MessageAnswer AskQuestion(const QString& text, const QString& caption, MessageIcon icon)
{
    return show(Message{text, caption, icon, MessageButtons::YesNo});
}

MessageAnswer AppQuestion(const QString& text)
{
    return AskQuestion(text, ProgramName(), MessageIcon::Question);
}

QString ProgramName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("KELD");
}

bool MessageOpen()
{
    return t_open > 0;
}

MessageHold::MessageHold() : m_previous(t_held)
{
    t_held = &m_messages;
}

MessageHold::~MessageHold()
{
    // Holds nest, so they must end in reverse order, on the thread that made them.
    t_held = m_previous;
}

std::vector<Message> MessageHold::Take()
{
    // Leaves the list empty, so a second call returns only boxes raised since.
    return std::exchange(m_messages, {});
}

void ShowMessages(const std::vector<Message>& messages)
{
    // The answers are dropped: a held question already returned No to its caller.
    for (const Message& m : messages)
        show(m);
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace keld
