#pragma once
// What a test of the main window sets up for every case: a settings store of its own pointed at a
// fresh reference database and at a geocoding stand-in, a recorder for the boxes the clerk would
// see, and the main window itself.
#include "app/CKELDDlg.h"
#include "session/Session.h"
#include "support/GeoTestServer.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QSize>
#include <memory>

class CAutoDong;

namespace keld::test {

class WindowFixture
{
public:
    // The geocoding stand-in answers every search with geoXml.
    explicit WindowFixture(const QByteArray& geoXml);
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Shows the main window (maximised as it starts, or at size) and waits until it is active and
    // the sign-in has the focus; false when it never does.
    bool Open(const QSize& size = {});
    // Signs the demo shop in without the sign-in pane, which then hides, and shows section.
    bool SignInAndShow(int section);
    // The address or customer picker that shows over the window; null when none does.
    CAutoDong* ShownPicker() const;

    FreshSettings settings;
    MessageRecorder messages;
    GeoTestServer geo;
    Session session;
    std::unique_ptr<CKELDDlg> dlg;
};

} // namespace keld::test
