#pragma once
// The main window's keys: once a shop is signed in, the function keys switch sections and Ctrl+F
// puts the focus into the shown pane's search field; the top bar's buttons have keys of their own
// and every button names its key in its tooltip. Off with the KEYBOARD_SHORTCUTS setting.
class CKELDDlg;

namespace keld {

void InstallMainKeys(CKELDDlg& window);

} // namespace keld
