#include "app/MainKeys.h"

#include "app/CKELDDlg.h"
#include "app/Sections.h"
#include "session/Session.h"
#include "ui/ButtonKeys.h"
#include "ui/DialogTemplate.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

void focusSearchField(CKELDDlg& window)
{
    SectionPane* pane = window.Pane(window.Section());
    QWidget* field = pane && pane->isVisible() ? pane->SearchField() : nullptr;
    if (!field)
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

} // namespace

void InstallMainKeys(CKELDDlg& window)
{
    if (!KeyboardShortcutsEnabled())
        return;
    for (const SectionInfo& section : Sections()) {
        const QKeySequence key(SectionKey(section.id));
        if (key.isEmpty())
            continue;
        const int id = section.id;
        QObject::connect(new QShortcut(key, &window), &QShortcut::activated, &window, [&window, id] {
            if (window.GetSession().IsSignedIn())
                window.ShowSection(id);
        });
        // The home screen's buttons show the key; the window's key presses them.
        if (auto* button = Control<QAbstractButton>(&window, id))
            NameButtonKey(button, key, section.caption);
    }
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window), &QShortcut::activated,
                     &window, [&window] {
                         if (window.GetSession().IsSignedIn())
                             focusSearchField(window);
                     });

    SetButtonKey(Control<QAbstractButton>(&window, kSectionHome), QKeySequence(Qt::ALT | Qt::Key_Home),
                 u"처음 화면"_s);
    SetButtonKey(Control<QAbstractButton>(&window, CKELDDlg::kBtnMinimize),
                 QKeySequence(Qt::ALT | Qt::Key_F9), u"최소화"_s);
    SetButtonKey(Control<QAbstractButton>(&window, CKELDDlg::kBtnMaximize),
                 QKeySequence(Qt::ALT | Qt::Key_F10), u"최대화/이전 크기"_s);
    SetButtonKey(Control<QAbstractButton>(&window, CKELDDlg::kBtnClose), QKeySequence(Qt::ALT | Qt::Key_F4),
                 u"닫기"_s);
}

} // namespace keld
