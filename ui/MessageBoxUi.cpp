/*
 * Installs the handler that shows a Message as a modal QMessageBox and turns the button pressed
 * into a MessageAnswer. exec runs a local event loop, so the asker is held until the box closes
 * while other events of the program still come in.
 */
#include "ui/MessageBoxUi.h"

#include "base/Message.h"

#include <QMessageBox>

namespace keld {

void InstallMessageBoxHandler()
{
    SetMessageHandler([](const Message& m) {
        QMessageBox box;
        box.setWindowTitle(m.caption);
        box.setText(m.text);
        if (!m.detail.isEmpty())
            box.setDetailedText(m.detail);
        switch (m.icon) {
        case MessageIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        }
        // Escape or closing the window counts as No through the escape button, so only a press of
        // Yes answers Yes.
        if (m.buttons == MessageButtons::YesNo) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    });
}

} // namespace keld
