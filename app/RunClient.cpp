#include "app/RunClient.h"

#include "app/BundledFonts.h"
#include "app/CKELDApp.h"
#include "app/ClientLocale.h"
#include "app/TrayNotification.h"
#include "ui/FocusMark.h"
#include "ui/MessageBoxUi.h"

namespace keld {

int RunClient(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // Qt's regular expressions compile to machine code by default; that code crashes in this MinGW
    // build (a page fault in PCRE2's JIT, first seen under Wine). Interpreted matching is plenty.
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    CKELDApp app(argc, argv);
    InstallBundledFonts();
    InstallClientLocale(app);
    InstallFocusStyle(app);
    InstallMessageBoxHandler();
    InstallTrayNotificationHandler();
    if (!app.InitInstance())
        return 0;
    return CKELDApp::exec();
}

} // namespace keld
