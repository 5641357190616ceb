#pragma once
// Every message the user sees goes through ShowMessage. The UI installs a handler that opens a
// real message box; tests install a recorder and read what the user would have seen.
#include <QString>
#include <functional>

namespace keld {

enum class MessageIcon { None, Information, Warning, Critical };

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

// The program's name as the standard box shows it (the executable's base name).
QString ProgramName();

// Installs a handler and returns the previous one. Without a handler boxes go to stderr.
MessageHandler SetMessageHandler(MessageHandler handler);

} // namespace keld
