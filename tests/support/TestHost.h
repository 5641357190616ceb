#pragma once
// A window that hosts panes the way the main window does: it carries a shop session and records
// the sections a pane asks for.
#include "session/Session.h"
#include "ui/SectionPane.h"

#include <QList>
#include <QWidget>

namespace keld::test {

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

} // namespace keld::test
