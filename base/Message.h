#pragma once
// Every message the user sees goes through ShowMessage, every question through AskQuestion. The UI
// installs a handler that opens a real message box; tests install a recorder, read what the user
// would have seen and queue the answers to the questions.
#include <QString>
#include <functional>
#include <vector>

namespace keld {

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Critical,
    Question
};

enum class MessageButtons
{
    Ok,
    YesNo
};

enum class MessageAnswer
{
    Ok,
    Yes,
    No
};

struct Message
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // For the operator rather than the clerk (a driver's own text): behind the box's detail button.
    QString detail;
};

// Shows the box and returns the button the user closed it with.
using MessageHandler = std::function<MessageAnswer(const Message&)>;

// Shows one box with an OK button and returns when the user has closed it.
void ShowMessage(const QString& text, const QString& caption, MessageIcon icon);

// Shows a box made up by the caller.
void ShowMessage(const Message& message);

// The standard application box: the program's name as caption, OK, warning icon.
void AppMessage(const QString& text);

// The same box reporting something done: the information icon.
void AppNotice(const QString& text);

// A box with Yes and No; returns the user's answer. No is the answer whenever nobody can give one
// (no handler, or the box is held by a MessageHold).
MessageAnswer AskQuestion(const QString& text, const QString& caption, MessageIcon icon);

// The standard application question: the program's name as caption, Yes and No, question icon.
MessageAnswer AppQuestion(const QString& text);

// The program's name as the standard box shows it (the executable's base name).
QString ProgramName();

// Whether a box or a question is open on this thread (its handler has not returned yet). Work
// started by a timer meanwhile would run inside the box's own event loop.
bool MessageOpen();

// Installs a handler and returns the previous one. Without a handler boxes go to stderr.
MessageHandler SetMessageHandler(MessageHandler handler);

// What runs just before and just after each box the handler shows (not around boxes a MessageHold
// keeps), whatever the handler: the UI takes its wait cursor away for the box and puts it back.
struct MessageBracket
{
    std::function<void()> opening;
    std::function<void()> closed;
};
void SetMessageBracket(MessageBracket bracket);

// While it lives, boxes raised on the thread that made it are kept instead of shown. Work done
// ahead on a worker thread hands them over with Take() and the thread that uses its result shows
// them, in their order, at the point where the work would have run.
class MessageHold
{
public:
    MessageHold();
    ~MessageHold();
    MessageHold(const MessageHold&) = delete;
    MessageHold& operator=(const MessageHold&) = delete;

    std::vector<Message> Take();

private:
    std::vector<Message> m_messages;
    std::vector<Message>* m_previous;
};

// Shows boxes kept by a MessageHold, one after the other.
void ShowMessages(const std::vector<Message>& messages);

} // namespace keld
