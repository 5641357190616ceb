#include "app/CKELDApp.h"
#include "app/MessageBoxUi.h"

int main(int argc, char** argv)
{
    CKELDApp app(argc, argv);
    keld::InstallMessageBoxHandler();
    if (!app.InitInstance())
        return 0;
    return CKELDApp::exec();
}
