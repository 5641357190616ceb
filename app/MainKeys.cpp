/*
 * Sets up the main window's keys when shortcuts are enabled: section keys and Ctrl+F, which check
 * the session at each press and do nothing before sign-in, and Alt keys for the top bar's buttons.
 */
#include "app/MainKeys.h"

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

void focusSearchField(SectionPane* pane)
{
    // With no pane, a hidden one or one without a search field, the focus stays where it is.
    QWidget* field = pane && pane->isVisible() ? pane->SearchField() : nullptr;
    if (!field)
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

} // namespace

// The handlers keep a reference to the host, so it must live as long as the window; CKELDDlg
// passes itself as both.
void InstallMainKeys(QWidget& window, ISectionHost& host, std::function<SectionPane*()> shownPane,
                     const TopBarButtons& topBar)
{
    if (!KeyboardShortcutsEnabled())
        return;
    for (const SectionInfo& section : Sections()) {
        const QKeySequence key(SectionKey(section.id));
        if (key.isEmpty())
            continue;
        // Copied for the handler, which runs long after the loop.
        const int id = section.id;
        QObject::connect(new QShortcut(key, &window), &QShortcut::activated, &window, [&host, id] {
            if (host.GetSession().IsSignedIn())
                host.ShowSection(id);
        });
        // The home screen's buttons show the key; the window's key presses them.
        if (auto* button = Control<QAbstractButton>(&window, id))
            NameButtonKey(button, key, section.caption);
    }
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window), &QShortcut::activated,
                     &window, [&host, shownPane] {
                         if (host.GetSession().IsSignedIn())
                             focusSearchField(shownPane());
                     });

    // No sign-in check is made for these four.
    SetButtonKey(topBar.home, QKeySequence(Qt::ALT | Qt::Key_Home), u"처음 화면"_s);
    SetButtonKey(topBar.minimise, QKeySequence(Qt::ALT | Qt::Key_F9), u"최소화"_s);
    SetButtonKey(topBar.maximise, QKeySequence(Qt::ALT | Qt::Key_F10), u"최대화/이전 크기"_s);
    SetButtonKey(topBar.close, QKeySequence(Qt::ALT | Qt::Key_F4), u"닫기"_s);
}

} // namespace keld
