/*
 * Brings up the main window for a test case, over a reset database, with the connection and the
 * geocoder's address already in the settings when the window is made. Open has to come first:
 * SignInAndShow and ShownPicker both use the window it makes. SignInAndShow then checks the demo
 * account and puts the shop into the session that window was given.
 */
#include "support/WindowFixture.h"

#include "base/Settings.h"
#include "login/CChildLogin.h"
#include "login/SignInCall.h"
#include "search/CAutoDong.h"
#include "search/GeoQuery.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace keld::test {

WindowFixture::WindowFixture(const QByteArray& geoXml)
{
    RefDb::Reset();
    RefDb::UseInSettings();
    geo.setXml(geoXml);
    SetSettingValue(QString::fromLatin1(kGeoBaseUrlKey), geo.baseUrl());
}

// Members go in reverse order of declaration: the window before the session it was given.
WindowFixture::~WindowFixture() = default;

bool WindowFixture::Open(const QSize& size)
{
    dlg = std::make_unique<CKELDDlg>(session);
    if (!size.isEmpty()) {
        dlg->setWindowState(Qt::WindowNoState);
        dlg->setGeometry(QRect(QPoint(0, 0), size));
    }
    dlg->show();
    dlg->activateWindow();
    if (!QTest::qWaitForWindowActive(dlg.get()))
        return false;
    if (!size.isEmpty() && !QTest::qWaitFor([&] { return dlg->size() == size; }))
        return false;
    // The start gives the focus to the sign-in a moment after the window shows.
    return QTest::qWaitFor([this] { return dlg->LoginPane()->isAncestorOf(QApplication::focusWidget()); });
}

bool WindowFixture::SignInAndShow(int section)
{
    const SignInAnswer answer = CheckPartner(u"demoshop"_s, u"demo1234"_s);
    if (!answer.accepted)
        return false;
    session.SignIn(answer.shop);
    dlg->LoginPane()->hide();
    dlg->ShowSection(section);
    // Home passes without a pane; another section passes only when the window has a pane for it.
    return section == kSectionHome || dlg->Pane(section);
}

CAutoDong* WindowFixture::ShownPicker() const
{
    for (CAutoDong* picker : dlg->findChildren<CAutoDong*>())
        if (picker->isVisible())
            return picker;
    return nullptr;
}

} // namespace keld::test
