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
        box.setStandardButtons(QMessageBox::Ok);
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
        }
        box.exec();
    });
}

} // namespace keld
