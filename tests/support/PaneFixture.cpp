/*
 * Prepares the state a pane test starts from and reads back what a report shows. The constructor's
 * order matters: the database is reset, the settings are pointed at it, and only then does the
 * shop sign in.
 */
#include "support/PaneFixture.h"

#include "grid/ReportControl.h"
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
    // A refused sign-in ends the whole test program, not just the current case.
    if (!answer.accepted)
        qFatal("the demo shop cannot sign in: %s", qPrintable(answer.message));
    session.SignIn(answer.shop);
}

QStringList ColumnTexts(const CReportControl* report, int column)
{
    QStringList out;
    for (int row = 0; row < report->GetRowCount(); ++row)
        out << report->model()->index(row, column).data().toString();
    return out;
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
    // Activation is requested once the window is exposed, and is then awaited separately.
    host.activateWindow();
    return QTest::qWaitForWindowActive(&host);
}

} // namespace keld::test
