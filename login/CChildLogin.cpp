/*
 * Builds the sign-in pane over its picture and carries a sign-in through. The ID, password and
 * ticks live both in the controls and in members, and UpdateData copies between them:
 * LoadRememberedSignIn fills the members and pushes them out, OnLogin pulls them in before it
 * reads them. OnLogin then asks the database, hands the shop to the host's session, leaves for the
 * home section and last of all saves the remembered values through m_store.
 */
#include "login/CChildLogin.h"

#include "base/Message.h"
#include "db/TextLimits.h"
#include "login/SecretStore.h"
#include "login/SignInCall.h"
#include "login/SignInMemory.h"
#include "res/Resources.h"
#include "session/Session.h"
#include "ui/BitmapButton.h"
#include "ui/ButtonKeys.h"
#include "ui/DialogTemplate.h"
#include "ui/ImeGuard.h"
#include "ui/KeyEvents.h"
#include "ui/SectionPane.h"
#include "ui/Theme.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <optional>

using namespace Qt::StringLiterals;
using namespace keld;

namespace {

constexpr int kEditId = 1013;
constexpr int kEditPassword = 1014;
constexpr int kCheckSaveId = 1015;
constexpr int kCheckSavePassword = 1016;
constexpr int kBtnLogin = 1017;

const DialogTemplate& loginTemplate()
{
    using enum ControlKind;
    // Built on the first call and then shared, so the controls and their tab order come from one
    // object. The two length limits are the constants CheckPartner sizes its parameters with.
    static const DialogTemplate t{
        CChildLogin::kTemplateId,
        u"굴림체"_s,
        12,
        {281, 190},
        {},
        {{kEditId,
          Edit,
          {},
          {68, 90, 91, 12},
          style::NoBorder | style::AutoHScroll | style::TabStop,
          kMaxLoginIdChars,
          u"아이디"_s},
         {kEditPassword,
          Edit,
          {},
          {68, 107, 91, 12},
          style::NoBorder | style::Password | style::AutoHScroll | style::TabStop,
          kMaxPasswordChars,
          u"비밀번호"_s},
         {kCheckSaveId, CheckBox, u"아이디 저장"_s, {58, 138, 55, 10}, style::TextLeft | style::TabStop},
         {kCheckSavePassword,
          CheckBox,
          u"비밀번호 저장"_s,
          {131, 138, 62, 10},
          style::TextLeft | style::TabStop},
         {kBtnLogin, Custom, u"LOGIN"_s, {164, 89, 54, 39}, style::OwnerDraw | style::TabStop}}};
    return t;
}

// The check boxes' captions sit on picture 151 beside its drawn labels "아 이 디" and "비밀번호", so
// they take the labels' face (res/art/keld_art.cpp) rather than the template's fixed-pitch one.
QFont labelFont()
{
    QFont font;
    font.setFamilies({u"NanumGothic"_s, u"Noto Sans CJK KR"_s, u"Malgun Gothic"_s});
    font.setPixelSize(15);
    font.setBold(true);
    return font;
}

const QString kNoStoreText = u"비밀번호 저장소를 사용할 수 없어 비밀번호를 기억할 수 없습니다."_s;
const QString kPasswordLeftText =
    u"비밀번호 저장소에서 저장된 비밀번호를 지우지 못했습니다. 비밀번호가 저장소에 남아 있을 수 있습니다."_s;

} // namespace

// The store is only obtained here. Its first read waits for LoadRememberedSignIn, so
// UseSecretStore can still replace it after construction.
CChildLogin::CChildLogin(QWidget* mainWindow)
    : QWidget(mainWindow), m_store(PlatformSecretStore(u"CKELDApp"_s))
{
    InstallImeGuard();
    OnInitDialog();
}

CChildLogin::~CChildLogin() = default;

bool CChildLogin::OnInitDialog()
{
    // The maker ignores the spec and returns a BitmapButton each time, which fits because LOGIN is
    // the template's one Custom control.
    BuildTemplate(loginTemplate(), this,
                  [](const ControlSpec&, QWidget* host) { return new BitmapButton(host); });
    ApplyFormTabOrder(this, loginTemplate());

    // Colours: blue on white in the edits, white on black in the check boxes.
    for (int id : {kEditId, kEditPassword}) {
        auto* edit = Control<QLineEdit>(this, id);
        QPalette pal = edit->palette();
        pal.setBrush(QPalette::Base, m_brushEdit);
        pal.setColor(QPalette::Text, QColor(0, 0, 255));
        edit->setPalette(pal);
    }
    for (int id : {kCheckSaveId, kCheckSavePassword}) {
        auto* check = Control<QCheckBox>(this, id);
        check->setFont(labelFont());
        QPalette pal = check->palette();
        pal.setBrush(QPalette::Window, m_brushCheck);
        pal.setColor(QPalette::WindowText, Qt::white);
        check->setPalette(pal);
        // A check box fills no background by itself; the role and the auto-fill together put the
        // black brush behind the caption.
        check->setBackgroundRole(QPalette::Window);
        check->setAutoFillBackground(true);
    }

    m_btnLogin = Control<BitmapButton>(this, kBtnLogin);
    m_btnLogin->LoadBitmaps(ResourcePixmap(kBitmapLoginUp), ResourcePixmap(kBitmapLoginDown),
                            ResourcePixmap(kBitmapLoginUp), ResourcePixmap(kBitmapLoginUp));
    m_btnLogin->SizeToContent();
    connect(m_btnLogin, &QAbstractButton::clicked, this, &CChildLogin::OnLogin);
    // Enter in the password signs in, Enter in the ID goes on to the password; Ctrl+Enter is the
    // pane's key for the button, wherever the focus is in it.
    NameButtonKey(m_btnLogin, MainActionKey(), u"로그인"_s);
    InstallMainActionKey(this, [this] { return MainAction(); });
    for (int id : {kEditId, kEditPassword})
        Control(this, id)->installEventFilter(this);

    // Focus given to the pane goes to the ID, as it does in a dialog.
    setFocusProxy(Control(this, kEditId));
    return true;
}

void CChildLogin::LoadRememberedSignIn()
{
    bool storeFailed = false;
    const RememberedSignIn remembered = LoadSignIn(*m_store, storeFailed);
    m_bSaveId = remembered.saveId;
    m_bSavePassword = remembered.savePassword;
    // A member whose tick is off keeps its value. With both ticks set and no store answering, the
    // ID and the ticks still reach the controls before the box appears.
    if (m_bSaveId)
        m_strId = remembered.id;
    if (m_bSavePassword)
        m_strPassword = remembered.password;
    UpdateData(false);
    if (storeFailed)
        TellNoStore();
}

// The ticks are ints: a stored 2 shows as checked and comes back as 1.
void CChildLogin::UpdateData(bool saveAndValidate)
{
    auto* id = Control<QLineEdit>(this, kEditId);
    auto* password = Control<QLineEdit>(this, kEditPassword);
    auto* saveId = Control<QCheckBox>(this, kCheckSaveId);
    auto* savePassword = Control<QCheckBox>(this, kCheckSavePassword);
    if (saveAndValidate) {
        m_strId = id->text();
        m_strPassword = password->text();
        m_bSaveId = saveId->isChecked() ? 1 : 0;
        m_bSavePassword = savePassword->isChecked() ? 1 : 0;
    } else {
        id->setText(m_strId);
        password->setText(m_strPassword);
        saveId->setChecked(m_bSaveId != 0);
        savePassword->setChecked(m_bSavePassword != 0);
    }
}

void CChildLogin::TellNoStore()
{
    if (m_bToldNoStore)
        return;
    // Set before the box opens, and shared by the load and the sign-in: a store already reported
    // at the start is not reported again after LOGIN.
    m_bToldNoStore = true;
    AppMessage(kNoStoreText);
}

void CChildLogin::OnLogin()
{
    UpdateData(true);
    // Nothing is trimmed, so spaces count; a single character is turned away like an empty field,
    // without a database call.
    if (m_strId.size() < 2) {
        AppMessage(u"아이디를 입력해 주세요."_s);
        Control(this, kEditId)->setFocus();
        return;
    }
    if (m_strPassword.size() < 2) {
        AppMessage(u"비밀번호를 입력해 주세요."_s);
        Control(this, kEditPassword)->setFocus();
        return;
    }

    // The wait cursor shows while the database and the credential store are at work, never over
    // a box the clerk has to read.
    std::optional<WaitCursor> wait(std::in_place);
    const SignInAnswer answer = CheckPartner(m_strId, m_strPassword);
    if (!answer.accepted) {
        wait.reset();
        ShowMessage(answer.message, u"로그인 실패"_s, MessageIcon::Warning);
        return;
    }

    ISectionHost* host = SectionHost(this);
    // The session is filled before the section switches, so the home section already finds the
    // shop. Without a host the pane still hides and the values are still saved.
    if (host)
        host->GetSession().SignIn(answer.shop);
    hide();
    if (host)
        host->ShowSection(kSectionHome);
    if (QWidget* main = parentWidget())
        main->setFocus();
    // Reached only after an accepted sign-in, so a mistyped password never replaces the remembered
    // one. The store may block, and by now the window has already moved on.
    const SaveOutcome saved = SaveSignIn(*m_store, {m_bSaveId, m_bSavePassword, m_strId, m_strPassword});
    wait.reset();
    // At most one of the two boxes shows: passwordKept turns false only with the password tick
    // set, passwordLeft turns true only without it.
    if (!saved.passwordKept)
        TellNoStore();
    if (saved.passwordLeft)
        AppMessage(kPasswordLeftText);
}

void CChildLogin::UseSecretStore(std::unique_ptr<ISecretStore> store)
{
    // The previous store is destroyed here. The new one must not be null, since loading and saving
    // dereference it unchecked.
    m_store = std::move(store);
}

QAbstractButton* CChildLogin::MainAction() const
{
    return m_btnLogin;
}

bool CChildLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterPress(event)) {
        // Only the two edits are watched, so the other branch is the ID field. The Tab reason
        // makes the line edit select its text, and typing then replaces a remembered password.
        // Returning true keeps Enter from the edit itself.
        if (watched == Control(this, kEditPassword))
            PressForKey(m_btnLogin);
        else
            Control(this, kEditPassword)->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CChildLogin::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is drawn from the top left corner; the fill covers whatever it does not reach.
    p.fillRect(rect(), QColor::fromRgb(theme::kPaneBack));
    p.drawPixmap(0, 0, ResourcePixmap(kBitmapLogin));
}
