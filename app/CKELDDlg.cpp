/*
 * Builds the frameless main window from a template and switches what lies below its top bar: the
 * login pane, the section buttons or one section's pane. ShowSection() finds or creates the pane,
 * hides the one shown before and records the section in m_nSection, from which the resize filter
 * and the main keys find the shown pane. Set-up has two steps: OnInitDialog() makes all controls,
 * and CompleteBuild() adds what depends on the version and has to come after it. Later sizes come
 * from ComputeMainLayout() through resizeEvent().
 */
#include "app/CKELDDlg.h"

#include "app/CAboutDlg.h"
#include "app/MainKeys.h"
#include "app/MainLayout.h"
#include "app/SectionButton.h"
#include "app/Sections.h"
#include "app/VersionQuery.h"
#include "login/CChildLogin.h"
#include "res/Resources.h"
#include "session/Session.h"
#include "ui/DialogTemplate.h"
#include "ui/KitButton.h"
#include "ui/Theme.h"
#include "ui/UiFont.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace keld;

namespace {

// This control and the pane area are never shown; their geometry tells where the caption is
// painted and where the panes go.
constexpr int kCaptionPlaceholder = 1005;
constexpr int kPaneArea = 1007;
constexpr int kVersionLabel = 1049;
// The order counts: resizeEvent() gives entry i the rectangle MainLayout::sections[i], so
// reordering would swap the buttons' places.
constexpr std::array kSectionButtons{kSectionMileage, kSectionPay, kSectionOrder, kSectionCoupon};

const DialogTemplate& mainTemplate()
{
    using enum ControlKind;
    // The section buttons start hidden because home offers them only to a signed-in session. Their
    // OwnerDraw style is what makes makeControl() choose a SectionButton.
    static const DialogTemplate t{
        CKELDDlg::kTemplateId,
        u"굴림체"_s,
        12,
        {500, 293},
        {},
        {{kSectionHome, Custom, {}, {5, 1, 39, 38}, style::TabStop},
         {CKELDDlg::kBtnMinimize, Custom, {}, {391, 0, 31, 22}, style::TabStop},
         {CKELDDlg::kBtnMaximize, Custom, {}, {423, 0, 31, 22}, style::TabStop},
         {CKELDDlg::kBtnClose, Custom, {}, {463, 0, 31, 22}, style::TabStop},
         {kSectionMileage, Custom, u"마일리지"_s, {42, 64, 185, 90}, style::OwnerDraw | style::Hidden},
         {kSectionPay, Custom, u"고객결제"_s, {270, 64, 185, 90}, style::OwnerDraw | style::Hidden},
         {kSectionOrder, Custom, u"대리접수"_s, {42, 180, 185, 90}, style::OwnerDraw | style::Hidden},
         {kSectionCoupon, Custom, u"쿠폰조회"_s, {270, 180, 185, 90}, style::OwnerDraw | style::Hidden},
         {kCaptionPlaceholder, Static, {}, {73, 2, 194, 38}, style::Hidden},
         {kPaneArea, Frame, {}, {1, 46, 492, 240}, style::Hidden},
         {kVersionLabel, Static, {}, {425, 26, 60, 8}, style::AlignRight}}};
    return t;
}

QWidget* makeControl(const ControlSpec& c, QWidget* host)
{
    if (c.style & style::OwnerDraw)
        return new SectionButton(c.caption, SectionColour(c.id), host);
    // The four top-bar buttons end up here; OnInitDialog() fetches them as KitButton.
    return new KitButton(c.caption, host);
}

} // namespace

CKELDDlg::CKELDDlg(keld::Session& session, Build build, int version)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint), m_session(session)
{
    OnInitDialog();
    if (build == Build::Whole)
        CompleteBuild(version);
    // Filtering the application, not just this window, lets eventFilter() see keys sent to any
    // control inside it.
    qApp->installEventFilter(this);
}

CKELDDlg::~CKELDDlg()
{
    // Panes go in section order (mileage, payment, order, coupon, history), the login pane last.
    for (auto& [id, pane] : m_panes)
        delete pane;
    // Leaves no dangling pointers for Pane() to find while the login pane is deleted.
    m_panes.clear();
    delete m_pLogin;
}

void CKELDDlg::OnInitDialog()
{
    // Has to come first: everything below fetches its controls by id.
    BuildTemplate(mainTemplate(), this, makeControl);

    m_btnHome = Control<KitButton>(this, kSectionHome);
    m_btnMin = Control<KitButton>(this, kBtnMinimize);
    m_btnMax = Control<KitButton>(this, kBtnMaximize);
    m_btnClose = Control<KitButton>(this, kBtnClose);
    const std::pair<KitButton*, int> images[]{{m_btnHome, kImageLogo},
                                              {m_btnMin, kImageMinimize},
                                              {m_btnMax, kImageMaximize},
                                              {m_btnClose, kImageClose}};
    for (auto [button, image] : images) {
        button->SetImage(ResourcePixmap(image));
        button->SetFlatStyle(true);
    }

    setWindowIcon(AppIcon());
    m_fontCaption = CellHeightFont(u"Arial"_s, 48, 400);
    m_fontButton = CellHeightFont(u"Arial"_s, 80, 700);
    for (int id : kSectionButtons)
        Control(this, id)->setFont(m_fontButton);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(theme::kPaneBack));
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    setPalette(pal);

    const int W = width();
    const int H = height();
    // Leaves the 80 pixels of the top bar and its 2-pixel line free, with a margin of 2 at the
    // other sides: a height of 600 gives 516, from y 82 to 597. resizeEvent() replaces this later.
    Control(this, kPaneArea)->setGeometry(2, 82, W - 4, H - 84);

    m_paneScroll = new QScrollArea(this);
    m_paneScroll->setFrameShape(QFrame::NoFrame);
    m_paneScroll->setFocusPolicy(Qt::NoFocus);
    // The host grows with the scroll area but never below its minimum size; on a smaller area
    // scroll bars appear instead.
    m_paneScroll->setWidgetResizable(true);
    m_paneHost = new QWidget;
    m_paneHost->setMinimumSize(MinimumPaneArea());
    m_paneHost->setAutoFillBackground(true);
    m_paneScroll->setWidget(m_paneHost);
    m_paneScroll->viewport()->setAutoFillBackground(false);
    // The panes are in no layout, so eventFilter() has to pass each new host size on to the shown
    // pane.
    m_paneHost->installEventFilter(this);
    m_paneScroll->setGeometry(Control(this, kPaneArea)->geometry());
    m_paneScroll->hide();

    m_pLogin = new CChildLogin(this); // its remembered sign-in comes with CompleteBuild()
    m_pLogin->setGeometry(LoginPaneRect(size(), m_pLogin->size()));
    // Shown explicitly so that isVisibleTo() holds in resizeEvent() and the pane is placed there,
    // even before the window itself is visible.
    m_pLogin->show();

    LayoutTopButtons();
    // From here on resizeEvent() may lay out: it uses the login pane, the scroll area and the
    // buttons, which were null until now.
    m_bLaidOut = 1;

    // CKELDApp::RaiseMainWindow() finds the window by exactly this title.
    setWindowTitle(u"CKELDApp"_s);

    connect(m_btnHome, &QPushButton::clicked, this, [this] { ShowSection(kSectionHome); });
    for (int id : kSectionButtons)
        connect(Control<QPushButton>(this, id), &QPushButton::clicked, this, [this, id] { ShowSection(id); });
    connect(m_btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMax, &QPushButton::clicked, this, &CKELDDlg::OnMaximize);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The function looks up m_nSection at each call, so it follows every switch and gives null on
    // home. The buttons must be in the order of TopBarButtons; a swapped pair would still compile.
    InstallMainKeys(*this, *this, [this] { return Pane(m_nSection); },
                    {m_btnHome, m_btnMin, m_btnMax, m_btnClose});

    // Restoring from the maximised start gives a good part of the screen, never less than the
    // panes need.
    ApplyMinimumSize();
    // Needs the minimum size set just above. An available area of 1920 × 1040 gives 1536 × 832,
    // unless the minimum is larger.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(RestoreRect(screen->availableGeometry(), minimumSize()));
    // Taken before the maximised state is set, so the first click on the maximise button has a
    // size to restore to.
    m_rcNormal = geometry();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void CKELDDlg::ApplyMinimumSize()
{
    QSize least = MinimumClientSize(MinimumPaneArea());
    // Width and height are cut separately: a least size of 1200 × 900 on an available 1024 × 1000
    // becomes 1024 × 900, and the pane then scrolls sideways.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        least = least.boundedTo(screen->availableGeometry().size());
    setMinimumSize(least);
}

void CKELDDlg::CompleteBuild(int version)
{
    Control<QLabel>(this, kVersionLabel)->setText(VersionLabel(version));
    // Call this once per window: a second call before the timer has fired would overwrite the id
    // by which timerEvent() stops the first.
    m_nFocusTimer = startTimer(1);
    // Comes last because events may be handled during this call, and the timer's id must be stored
    // by then.
    m_pLogin->LoadRememberedSignIn();
}

void CKELDDlg::FitToScreen()
{
    // A window manager maximises the window by itself; on a bare X server nobody does, so once
    // the platform has had its turn, a maximised window not covering the work area takes it.
    QTimer::singleShot(0, this, [this] {
        // Everything is checked again here, as the window may have been restored or moved to
        // another screen since the timer was set.
        const QScreen* s = screen();
        if (s && isMaximized() && geometry() != s->availableGeometry())
            setGeometry(s->availableGeometry());
    });
}

void CKELDDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (isMaximized())
        FitToScreen();
}

SectionPane* CKELDDlg::Pane(int section) const
{
    const auto it = m_panes.find(section);
    // Null for home, which has no pane, and for a section not opened yet.
    return it == m_panes.end() ? nullptr : it->second;
}

SectionPane* CKELDDlg::CreatePane(int section)
{
    const SectionInfo* info = FindSection(section);
    return info && info->create ? info->create(this) : nullptr;
}

int CKELDDlg::ShowSection(int section)
{
    // Each early return lies before the first change to the window, so a section that is unknown
    // or has no pane leaves the shown one untouched.
    const SectionInfo* info = section == kSectionHome ? nullptr : FindSection(section);
    SectionPane* next = nullptr;
    if (section != kSectionHome) {
        if (!info)
            return 0;
        next = Pane(section);
        if (!next) {
            next = CreatePane(section);
            if (!next)
                return 0;                        // no pane for this section yet: the window stays as it is
            next->setParent(m_paneHost);         // hides it
            next->setWindowTitle(info->caption); // names its list's saved files
            m_panes[section] = next;
        }
    }

    // This may be the same pane as next: choosing the shown section again hides it, shows it and
    // searches anew.
    if (SectionPane* current = Pane(m_nSection))
        current->hide();

    if (section == kSectionHome) {
        m_paneScroll->hide();
        // Before sign-in the buttons stay hidden and the login pane keeps its place.
        if (m_session.IsSignedIn())
            for (int id : kSectionButtons)
                Control(this, id)->show();
        m_strCaption.clear();
        update(CaptionRect());
    } else {
        for (int id : kSectionButtons)
            Control(this, id)->hide();
        m_paneScroll->show();
        m_paneScroll->raise();
        // Set directly because the resize filter still goes by m_nSection, which names the section
        // being left.
        next->setGeometry(m_paneHost->rect());
        next->raise();
        next->show();
        // The pane's keys (Ctrl+S, F9, Ctrl+Enter) work at once: the focus goes where Ctrl+F puts it.
        if (QWidget* field = next->SearchField())
            field->setFocus(Qt::OtherFocusReason);
        m_strCaption = info->caption;
        update(CaptionRect());
        next->OnSearch();
    }
    // Changed last: while OnSearch() runs, Section() still gives the former section.
    m_nSection = section;
    return 0;
}

QRect CKELDDlg::CaptionRect() const
{
    return Control(this, kCaptionPlaceholder)->geometry();
}

void CKELDDlg::LayoutTopButtons()
{
    const MainLayout l = ComputeMainLayout(size(), m_btnMin->size());
    m_btnMin->setGeometry(l.minimize);
    m_btnMax->setGeometry(l.maximize);
    m_btnClose->setGeometry(l.close);
}

void CKELDDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_bLaidOut)
        return;
    const MainLayout l = ComputeMainLayout(size(), m_btnMin->size());
    for (size_t i = 0; i < kSectionButtons.size(); ++i)
        Control(this, kSectionButtons[i])->setGeometry(l.sections[i]);
    Control(this, kPaneArea)->setGeometry(l.paneArea);
    m_paneScroll->setGeometry(l.paneArea);
    m_btnMin->setGeometry(l.minimize);
    m_btnMax->setGeometry(l.maximize);
    m_btnClose->setGeometry(l.close);
    Control(this, kVersionLabel)->move(l.version);
    // After sign-in the login pane is hidden and needs no place.
    if (m_pLogin->isVisibleTo(this))
        m_pLogin->setGeometry(LoginPaneRect(size(), m_pLogin->size()));
    // The line under the top bar spans the window, so a new width needs a full repaint.
    update();
}

void CKELDDlg::OnMaximize()
{
    // A window manager may leave the window covering the screen without calling it maximised
    // (openbox does with this frameless window): that counts as maximised too, or the button
    // could never restore it.
    const QScreen* s = screen();
    if (isMaximized() || (s && geometry() == s->availableGeometry())) {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        // The rectangle is set explicitly because a window that merely covers the screen has no
        // maximised state to come back from.
        setGeometry(m_rcNormal);
    } else {
        // Must be read before the state changes, or the button would restore to the maximised
        // size.
        m_rcNormal = geometry();
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        FitToScreen();
    }
}

void CKELDDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nFocusTimer) {
        // Qt timers repeat, so the first event stops this one. Zero is no valid timer id, so later
        // events go to the base class.
        killTimer(m_nFocusTimer);
        m_nFocusTimer = 0;
        // A sign-in may already be through (the credential store's calls let the timer in).
        if (!m_pLogin->isHidden())
            m_pLogin->setFocus();
        return;
    }
    QDialog::timerEvent(event);
}

void CKELDDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(theme::kPaneBack));
    // Covers y 80 and 81, which is why the pane area first set in OnInitDialog() starts at 82.
    p.fillRect(QRect(0, kTopBarHeight, width(), 2), QColor::fromRgb(theme::kTopBarLine));
    if (!m_strCaption.isEmpty()) {
        const QRect placeholder = CaptionRect();
        p.setFont(m_fontCaption);
        p.setPen(Qt::white);
        p.drawText(
            QRect(placeholder.left(), placeholder.top() + 10, width() - placeholder.left(), kTopBarHeight),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_strCaption);
    }
}

bool CKELDDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The shown pane fills the pane area, or the least size its scroll area keeps it at.
    if (watched == m_paneHost && event->type() == QEvent::Resize) {
        if (SectionPane* pane = Pane(m_nSection))
            pane->setGeometry(m_paneHost->rect());
        // The event is only observed here; the host still has to handle its own resize.
        return false;
    }
    // Escape must not close the main window, whichever of its controls has the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf() stops at window borders, so dialogs opened over this window still close
        // with Escape. Inside it the key is swallowed, and no field of a pane receives it.
        if (widget && (widget == this || isAncestorOf(widget)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CKELDDlg::mousePressEvent(QMouseEvent* event)
{
    // Any free spot of the window drags it, as a title bar would.
    if (event->button() == Qt::LeftButton) {
        QWidget* child = childAt(event->position().toPoint());
        // Labels count as free space, while buttons, the login pane and the pane area do not. The
        // window handle is null until the native window exists.
        if ((!child || qobject_cast<QLabel*>(child)) && windowHandle()) {
            windowHandle()->startSystemMove();
            event->accept();
            return;
        }
    }
    QDialog::mousePressEvent(event);
}

void CKELDDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a title bar there is no system menu: its item lives in the top bar's menu.
    if (event->pos().y() >= kTopBarHeight) {
        // The top bar is y 0 to 79; from 80 on the request gets the default handling.
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(u"KELD 정보(&A)..."_s, this, &CKELDDlg::OnAbout);
    menu.exec(event->globalPos());
}

void CKELDDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}
