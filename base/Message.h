#pragma once
// Every message the user sees goes through ShowMessage. The UI installs a handler that opens a
// real message box; tests install a recorder and read what the user would have seen.
#include <QString>
#include <functional>
#include <vector>

namespace keld {

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Critical
};

struct Message
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
};

using MessageHandler = std::function<void(const Message&)>;

// Shows one box and returns when the user has closed it.
void ShowMessage(const QString& text, const QString& caption, MessageIcon icon);

// The standard application box: the program's name as caption, OK, warning icon.
void AppMessage(const QString& text);

// The same box reporting something done: the information icon.
void AppNotice(const QString& text);

// The program's name as the standard box shows it (the executable's base name).
QString ProgramName();

// Installs a handler and returns the previous one. Without a handler boxes go to stderr.
MessageHandler SetMessageHandler(MessageHandler handler);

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
