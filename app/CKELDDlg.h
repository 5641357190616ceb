#pragma once
// The main window: a frameless window that paints its own top bar, carries its own minimise,
// maximise and close buttons and hosts one pane at a time below the top bar. It starts with the
// login pane; after sign-in it offers the four section buttons.
#include "app/VersionQuery.h"
#include "ui/SectionPane.h"

#include <QDialog>
#include <QFont>
#include <map>

class CChildLogin;
class QScrollArea;

namespace keld {
class KitButton;
class SectionButton;
} // namespace keld

class CKELDDlg : public QDialog, public keld::ISectionHost
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kFocusTimerId = 10001; // once, 1 ms after start: focus to the login pane
    static constexpr int kBtnClose = 2;
    static constexpr int kBtnMinimize = 3;
    static constexpr int kBtnMaximize = 4;

    // Start-up builds the window while the database answers the version query and completes it
    // only once the version says the window is to open; everything else builds it whole at once,
    // with the version its label shows.
    enum class Build
    {
        Whole,
        AheadOfVersion
    };
    explicit CKELDDlg(keld::Session& session, Build build = Build::Whole, int version = keld::kOwnVersion);
    ~CKELDDlg() override;

    // Switches the shown section: 1004 is home (section buttons, or the login pane before
    // sign-in); the others create their pane on first use, show it over the pane area and refresh
    // it. A section without a pane leaves the window as it is. Always 0.
    int ShowSection(int section) override;
    // The shop session the panes work for.
    keld::Session& GetSession() override { return m_session; }

    // The part of the set-up that waits for the version: the version label, timer 10001 and the
    // login pane's remembered sign-in (which may reach the credential store and tell the clerk).
    void CompleteBuild(int version);

    int Section() const { return m_nSection; }
    QString SectionCaption() const { return m_strCaption; }
    keld::SectionPane* Pane(int section) const;
    CChildLogin* LoginPane() const { return m_pLogin; }

protected:
    // Makes the pane of a section; null when the section has no pane yet.
    virtual keld::SectionPane* CreatePane(int section);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnInitDialog();
    void LayoutTopButtons();
    void OnMaximize();
    void FitToScreen();
    void OnAbout();
    QRect CaptionRect() const;
    // Sets the least size from the panes' templates, within the screen's available area.
    void ApplyMinimumSize();

    keld::Session& m_session;
    std::map<int, keld::SectionPane*> m_panes; // owned; created on first use
    CChildLogin* m_pLogin = nullptr;
    keld::KitButton* m_btnHome = nullptr;
    keld::KitButton* m_btnMin = nullptr;
    keld::KitButton* m_btnMax = nullptr;
    keld::KitButton* m_btnClose = nullptr;
    int m_nSection = keld::kSectionHome;
    QString m_strCaption;
    QFont m_fontCaption;
    QFont m_fontButton;
    int m_bLaidOut = 0;
    int m_nFocusTimer = 0; // Qt's number for timer 10001
    QRect m_rcNormal;      // the size and place to restore to
    // The pane area: the shown pane fills it, and scrolls in it when the screen is too small for
    // the pane's controls.
    QScrollArea* m_paneScroll = nullptr;
    QWidget* m_paneHost = nullptr; // the panes' parent, inside m_paneScroll
};
