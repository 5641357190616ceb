#include "support/PaneFixture.h"

#include "login/SignInCall.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace keld::test {

TestHost::TestHost()
{
    resize(1100, 560);
}

int TestHost::ShowSection(int section)
{
    shown << section;
    return 0;
}

void TestHost::SignInDemoShop()
{
    const SignInAnswer answer = CheckPartner(u"demoshop"_s, u"demo1234"_s);
    if (!answer.accepted)
        qFatal("the demo shop cannot sign in: %s", qPrintable(answer.message));
    session.SignIn(answer.shop);
}

PaneFixture::PaneFixture()
{
    RefDb::Reset();
    RefDb::UseInSettings();
    host.SignInDemoShop();
}

PaneFixture::~PaneFixture() = default;

bool PaneFixture::Show()
{
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
        return false;
    host.activateWindow();
    return QTest::qWaitForWindowActive(&host);
}

} // namespace keld::test
