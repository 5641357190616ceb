/*
 * Routes boxes and questions to one of three places. The public functions build a Message and pass
 * it to show(), which keeps it if the thread has a MessageHold, else calls the installed handler
 * between the two bracket callbacks, else prints to stderr. Handler and bracket are shared by the
 * whole process, while the hold and the count of open boxes belong to each thread.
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

MessageBracket& bracketSlot()
{
    static MessageBracket bracket;
    return bracket;
}

// Per thread, so that a worker's hold does not catch boxes raised on the window's thread.
thread_local std::vector<Message>* t_held = nullptr;
thread_local int t_open = 0;
} // namespace

namespace {
MessageAnswer show(const Message& m)
{
    const MessageAnswer unanswered =
        m.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    // Checked before the handler: a held box must not open on the worker, and its caller goes on
    // at once with the default answer.
    if (t_held) {
        t_held->push_back(m);
        return unanswered;
    }
    if (const auto& handler = handlerSlot()) {
        const MessageBracket& bracket = bracketSlot();
        ++t_open;
        if (bracket.opening)
            bracket.opening();
        // A destructor does the closing, so it runs after the handler's answer is ready and also
        // if the handler throws. The count drops last: MessageOpen() is still true inside the
        // closed callback.
        struct Closed
        {
            const MessageBracket& bracket;
            ~Closed()
            {
                if (bracket.closed)
                    bracket.closed();
                --t_open;
            }
        } closed{bracket};
        return handler(m);
    }
    std::fprintf(stderr, "[%s] %s\n", qUtf8Printable(m.caption), qUtf8Printable(m.text));
    if (!m.detail.isEmpty())
        std::fprintf(stderr, "%s\n", qUtf8Printable(m.detail));
    return unanswered;
}
} // namespace

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    show(Message{text, caption, icon, MessageButtons::Ok, {}});
}

void ShowMessage(const Message& message)
{
    show(message);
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
    return show(Message{text, caption, icon, MessageButtons::YesNo, {}});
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

// Holds nest: the inner one collects until it ends, then the outer one takes over again. They must
// therefore end in reverse order, on the thread that made them.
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
    // Leaves an empty list behind, so the hold keeps collecting; what is not taken is lost with
    // it.
    return std::exchange(m_messages, {});
}

void ShowMessages(const std::vector<Message>& messages)
{
    // Goes through show() again, so a hold on the calling thread keeps these boxes once more.
    for (const Message& m : messages)
        show(m);
}

void SetMessageBracket(MessageBracket bracket)
{
    bracketSlot() = std::move(bracket);
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

} // namespace keld
