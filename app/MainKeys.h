#pragma once
// The main window's keys: once a shop is signed in, the function keys switch sections and Ctrl+F
// puts the focus into the shown pane's search field; the top bar's buttons have keys of their own
// and every button names its key in its tooltip. Off with the KEYBOARD_SHORTCUTS setting.
#include <functional>

class QAbstractButton;
class QWidget;

namespace keld {

class ISectionHost;
class SectionPane;

struct TopBarButtons
{
    QAbstractButton* home;
    QAbstractButton* minimise;
    QAbstractButton* maximise;
    QAbstractButton* close;
};

// window: the main window, which hosts the panes as host; shownPane: the pane shown, or null.
void InstallMainKeys(QWidget& window, ISectionHost& host, std::function<SectionPane*()> shownPane,
                     const TopBarButtons& topBar);

} // namespace keld
