// The client's own start-up (single instance, version query, main window with the login pane),
// which prints "shown" once the login pane has painted and then ends. Run by bench_startup.
#include "app/CKELDApp.h"
#include "app/CKELDDlg.h"
#include "app/ClientLocale.h"
#include "login/CChildLogin.h"
#include "ui/MessageBoxUi.h"

#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {

class ShownProbe : public QObject
{
public:
    explicit ShownProbe(QDialog* dlg) : m_dlg(dlg) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            // Right after this paint has been delivered.
            QTimer::singleShot(0, m_dlg, [this] {
                std::printf("shown\n");
                std::fflush(stdout);
                m_dlg->reject();
            });
        }
        return false;
    }

private:
    QDialog* m_dlg;
    bool m_done = false;
};

class BenchApp : public CKELDApp
{
public:
    using CKELDApp::CKELDApp;

protected:
    void RunMainWindow() override
    {
        const std::unique_ptr<CKELDDlg> window = TakeMainWindow();
        ShownProbe probe(window.get());
        window->LoginPane()->installEventFilter(&probe);
        window->exec();
    }
};

} // namespace

int main(int argc, char** argv)
{
    BenchApp app(argc, argv);
    keld::InstallClientLocale(app);
    keld::InstallMessageBoxHandler();
    if (!app.InitInstance())
        return 0;
    return CKELDApp::exec();
}
