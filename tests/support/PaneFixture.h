#pragma once
// What a test of a pane sets up for every case: a settings store of its own pointed at a fresh
// reference database, a recorder for the boxes the clerk would see, and a window that hosts the
// pane the way the main window does, with the demo shop signed in.
#include "session/Session.h"
#include "support/TestSupport.h"
#include "ui/SectionPane.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class CReportControl;

namespace keld::test {

// A window that hosts panes: it carries a shop session and records the sections a pane asks for.
class TestHost : public QWidget, public ISectionHost
{
    Q_OBJECT
public:
    TestHost();

    int ShowSection(int section) override;
    Session& GetSession() override { return session; }

    // Signs the demo shop in against the reference database ("demoshop", as the demo's sign-in).
    void SignInDemoShop();

    Session session;
    QList<int> shown; // sections asked for, in order
};

// The texts of one column of a report, top to bottom, as shown.
QStringList ColumnTexts(const CReportControl* report, int column);

class PaneFixture
{
public:
    PaneFixture();
    ~PaneFixture();
    PaneFixture(const PaneFixture&) = delete;
    PaneFixture& operator=(const PaneFixture&) = delete;

    // Shows the host (1100 x 560) and waits until it is exposed and active; false when it never is.
    bool Show();

    FreshSettings settings;
    MessageRecorder messages;
    TestHost host;
};

} // namespace keld::test
