// A client for the end-to-end update test: runs the update branch of start-up for the version in
// KELD_E2E_TARGET, with KELD_E2E_UPDATER_VERSION as the database's updater version, and prints
// every message box on standard output.
#include "app/CKELDApp.h"
#include "base/Message.h"

#include <cstdio>

namespace {
class Client : public CKELDApp
{
public:
    using CKELDApp::CKELDApp;
    using CKELDApp::RunUpdate;
};
} // namespace

int main(int argc, char** argv)
{
    Client app(argc, argv);
    keld::SetMessageHandler([](const keld::Message& m) {
        std::printf("%s\n", qUtf8Printable(m.text));
        std::fflush(stdout);
        return keld::MessageAnswer::Ok;
    });
    app.m_strUpdaterVersion = qEnvironmentVariable("KELD_E2E_UPDATER_VERSION");
    app.RunUpdate(qEnvironmentVariableIntValue("KELD_E2E_TARGET"));
    return 0;
}
