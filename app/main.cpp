#include "app/BundledFonts.h"
#include "app/CKELDApp.h"
#include "app/ClientLocale.h"
#include "app/TrayNotification.h"
#include "ui/FocusMark.h"
#include "ui/MessageBoxUi.h"

int main(int argc, char** argv)
{
    CKELDApp app(argc, argv);
    keld::InstallBundledFonts();
    keld::InstallClientLocale(app);
    keld::InstallFocusStyle(app);
    keld::InstallMessageBoxHandler();
    keld::InstallTrayNotificationHandler();
    if (!app.InitInstance())
        return 0;
    return CKELDApp::exec();
}
