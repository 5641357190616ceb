/*
 * Credits mileage points from the shop's balance to a customer and lists these transfers. A lookup
 * fills the picker, and the pick sets the customer number that enables the accrue button; the
 * amount and payment method give the points and the figures shown. OnAccrue checks all of this,
 * sends one transfer, passes the new balance to the session and reloads the list. The customer
 * number, the credit and the too-large flag are shared by these steps, and typing over the
 * customer's ID drops the pick. A single-shot timer keeps the button off for a moment after a
 * transfer that did not go through.
 */
#include "pay/CChildPay.h"

#include "base/Message.h"
#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/Format.h"
#include "db/WriteCall.h"
#include "pay/CRecordMileage.h"
#include "pay/Credit.h"
#include "pay/MileageColumns.h"
#include "pay/PayTemplate.h"
#include "res/Resources.h"
#include "session/Session.h"
#include "session/Shop.h"
#include "ui/ButtonKeys.h"
#include "ui/KeyEvents.h"
#include "ui/KitButton.h"
#include "ui/Theme.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;
using namespace keld::pay;

namespace {

const QString kProcTransfer = u"xf_App_Partner_MileageToCustomer"_s;
const QString kProcTransferList = u"xf_Partner_MileageToCustomer_List_PartnerWeb"_s;

const QString kMsgEnterLookup = u"고객 ID 또는 전화번호를 입력해 주세요."_s;
const QString kMsgSelectCustomer = u"고객을 선택해 주세요."_s;
const QString kMsgZeroCredit = u"적립할 마일리지가 0입니다. 결제 금액을 입력해 주세요."_s;
const QString kMsgShortBalance = u"현재 마일리지가 부족합니다."_s;
const QString kMsgAmountTooLarge =
    u"결제 금액이 너무 큽니다. 적립할 마일리지가 처리할 수 있는 범위를 넘습니다. 결제 금액을 확인해 주세요."_s;
const QString kMsgUnknownOutcome =
    u"마일리지 적립 결과를 알 수 없습니다. 고객 적립 목록에서 적립 여부를 확인한 뒤 다시 시도해 주세요."_s;

// FormatThousands gets an int here, so a wider value is held at the int limits: a deduction of
// 4,294,967,294 is shown as 2,147,483,647.
QString figure(long long value)
{
    return keld::FormatThousands(static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)));
}

// Two lines: who got how many points, and the shop's balance now; a customer ID too long for the
// line is cut with an ellipsis.
QString doneText(const QFontMetrics& metrics, int width, const QString& customer, int points, int balance)
{
    // This part is measured first because it must stay whole; the customer ID gets the width that
    // remains.
    const QString credited = u" 고객에게 %1P 적립했습니다."_s.arg(keld::FormatThousands(points));
    const QString who =
        metrics.elidedText(customer, Qt::ElideRight, width - metrics.horizontalAdvance(credited));
    return who + credited + u"\n가맹점 잔액 %1P"_s.arg(keld::FormatThousands(balance));
}

// One decimal, with no space after the method: a rate of 2.5 for "카드" gives "카드2.5%".
QString rateLabel(const QString& method, float rate)
{
    return u"%1%2%"_s.arg(method).arg(static_cast<double>(rate), 0, 'f', 1);
}

} // namespace

CChildPay::CChildPay(QWidget* parent) : keld::ListPane(parent)
{
    m_timerAccrueReady.setSingleShot(true);
    // The customer is checked when the time is up, not when the timer starts, so the button stays
    // off if nobody is picked by then.
    connect(&m_timerAccrueReady, &QTimer::timeout, this,
            [this] { m_btnAccrue->setEnabled(m_nCustomerNo > 0); });
    OnInitDialog();
}

CChildPay::~CChildPay() = default;

void CChildPay::OnInitDialog()
{
    // Must come first: the lookups below find the controls this call creates.
    keld::BuildTemplate(PayTemplate(), this, &ListPane::MakeControl);
    keld::ApplyFormTabOrder(this, PayTemplate());
    SetUpList(keld::MileageColumns({45, 110, 55, 70, 70, 60, 200}));

    m_btnLookup = keld::Control<keld::KitButton>(this, kBtnLookup);
    m_btnCard = keld::Control<keld::KitButton>(this, kBtnCard);
    m_btnCash = keld::Control<keld::KitButton>(this, kBtnCash);
    m_btnMileage = keld::Control<keld::KitButton>(this, kBtnMileage);
    m_btnAccrue = keld::Control<keld::KitButton>(this, kBtnAccrue);

    m_btnAccrue->setEnabled(false);
    m_btnLookup->SetFlatStyle(true);
    m_btnLookup->SetImage(keld::ResourcePixmap(keld::kImageFind));
    m_btnAccrue->SetImage(keld::ResourcePixmap(keld::kImageSubmit));
    m_btnCard->SetImage(keld::ResourcePixmap(keld::kImageCard));
    m_btnCash->SetImage(keld::ResourcePixmap(keld::kImageCash));
    m_btnMileage->SetImage(keld::ResourcePixmap(keld::kImageMileage));
    for (keld::KitButton* method : {m_btnCard, m_btnCash, m_btnMileage})
        method->setCheckable(true);
    ApplyColours();

    const keld::Shop& shop = keld::HostShop(this);
    keld::Control<QLabel>(this, kLabelCardRate)->setText(rateLabel(u"카드"_s, shop.fCardRate));
    keld::Control<QLabel>(this, kLabelCashRate)->setText(rateLabel(u"현금"_s, shop.fCashRate));
    keld::Control<QLabel>(this, kLabelMileageRate)->setText(rateLabel(u"마일리지"_s, shop.fMileageRate));

    m_wndPicker.m_bCustomerMode = true;
    m_wndPicker.Create(this);
    m_wndPicker.SetOwner(this);
    // The slot runs inside the picker's signal, so the picked record is read before the emit
    // returns; OnCustomerPicked copies what it needs and keeps no pointer.
    connect(&m_wndPicker, &CAutoDong::PickedCustomer, this, &CChildPay::OnCustomerPicked,
            Qt::DirectConnection);

    connect(m_btnLookup, &QPushButton::clicked, this, &CChildPay::OnLookup);
    // The Enter named here is caught by eventFilter, which calls OnLookup itself.
    keld::NameButtonKey(m_btnLookup, u"고객조회 칸에서 Enter"_s, u"고객 조회"_s);
    keld::SetButtonKey(m_btnCard, QKeySequence(Qt::CTRL | Qt::Key_1), u"카드"_s);
    keld::SetButtonKey(m_btnCash, QKeySequence(Qt::CTRL | Qt::Key_2), u"현금"_s);
    keld::SetButtonKey(m_btnMileage, QKeySequence(Qt::CTRL | Qt::Key_3), u"마일리지"_s);
    // Ctrl+Enter presses it wherever the focus is in the pane (MainAction).
    keld::NameButtonKey(m_btnAccrue, keld::MainActionKey(), u"적립"_s);
    connect(m_btnAccrue, &QPushButton::clicked, this, &CChildPay::OnAccrue);
    connect(m_btnCard, &QPushButton::clicked, this, &CChildPay::OnMethodCard);
    connect(m_btnCash, &QPushButton::clicked, this, &CChildPay::OnMethodCash);
    connect(m_btnMileage, &QPushButton::clicked, this, &CChildPay::OnMethodMileage);
    auto* amount = keld::Control<QLineEdit>(this, kEditAmount);
    // textChanged also fires when code changes the text, so clearing the amount after a transfer
    // recalculates the figures too.
    connect(amount, &QLineEdit::textChanged, this, &CChildPay::OnAmountChange);
    auto* customer = keld::Control<QLineEdit>(this, kEditCustomer);
    // textEdited fires for typing but not for setText. With textChanged, writing the picked
    // customer's ID into the edit would at once let go of that customer.
    connect(customer, &QLineEdit::textEdited, this, &CChildPay::OnCustomerTextEdited);
    customer->installEventFilter(this);
    m_btnAccrue->installEventFilter(this);
    // A balance changed elsewhere in the session shows up here without the amount being retyped.
    if (keld::ISectionHost* host = keld::SectionHost(this))
        connect(&host->GetSession(), &keld::Session::Changed, this, &CChildPay::ShowFigures);

    // Marks the starting method and fills the figures once, before anything has been typed.
    SetMethod(m_nPayMethod);
    OnAmountChange();
}

void CChildPay::ApplyColours()
{
    // The read-only fields and the rate labels read like the labels: white on the pane's colour.
    for (int id : {kEditPhone, kEditCredit, kEditBalance, kEditDeduct, kEditAfter})
        keld::theme::ApplyShownFieldColours(keld::Control<QWidget>(this, id));
}

// True copies the customer and phone edits into the members, false writes the members back. The
// amount and the credit are not part of it: OnAmountChange and OnAccrue read those themselves.
void CChildPay::UpdateData(bool bSaveAndValidate)
{
    auto* customer = keld::Control<QLineEdit>(this, kEditCustomer);
    auto* phone = keld::Control<QLineEdit>(this, kEditPhone);
    if (bSaveAndValidate) {
        m_strCustomer = customer->text();
        m_strPhone = phone->text();
        return;
    }
    customer->setText(m_strCustomer);
    phone->setText(m_strPhone);
}

void CChildPay::OnSearch()
{
    LoadList<MileageRow, CRecordMileage>(kProcTransferList, [this](CDbQuery& q) {
        AddShop(q);
        AddDateRange(q);
    });
}

// Sets all three buttons each time. A checkable button toggles itself when clicked, so a click on
// the method already chosen would otherwise leave none marked.
void CChildPay::SetMethod(int method)
{
    m_nPayMethod = method;
    m_btnCard->setChecked(method == int(keld::PayMethod::Card));
    m_btnCash->setChecked(method == int(keld::PayMethod::Cash));
    m_btnMileage->setChecked(method == int(keld::PayMethod::Mileage));
}

void CChildPay::OnMethodCard()
{
    SetMethod(int(keld::PayMethod::Card));
    OnAmountChange();
}

void CChildPay::OnMethodCash()
{
    SetMethod(int(keld::PayMethod::Cash));
    OnAmountChange();
}

void CChildPay::OnMethodMileage()
{
    SetMethod(int(keld::PayMethod::Mileage));
    OnAmountChange();
}

// Also called when the method changes, since the rate depends on it. The line about the last
// transfer goes away as soon as a new amount or method is entered.
void CChildPay::OnAmountChange()
{
    ShowDone({});
    UpdateMileageFields(keld::TextToInt(keld::Control<QLineEdit>(this, kEditAmount)->text()));
}

void CChildPay::UpdateMileageFields(int amount)
{
    const keld::Shop& shop = keld::HostShop(this);
    if (amount > 0) {
        const std::optional<int> credit =
            keld::CreditFor(amount, keld::RateFor(shop, m_nPayMethod), shop.nMileage);
        // No value means the points are out of range. The credit then shows 0, and the flag lets
        // OnAccrue tell this case from a real zero.
        m_bAmountTooLarge = !credit;
        m_nCredit = credit.value_or(0);
    } else {
        // The points credited are those shown: none for an amount that is not a positive number.
        m_bAmountTooLarge = false;
        m_nCredit = 0;
    }
    ShowFigures();
}

void CChildPay::ShowFigures()
{
    const long long balance = keld::HostShop(this).nMileage;
    // A transfer costs the shop twice the points credited: with a balance of 3,000 and a credit of
    // 500, 1,000 is deducted and 2,000 remains. The product is taken in long long because twice an
    // int can overflow. The remainder may be negative here; OnAccrue is what refuses it.
    const long long deduct = 2LL * m_nCredit;
    keld::Control<QLineEdit>(this, kEditCredit)->setText(figure(m_nCredit));
    keld::Control<QLineEdit>(this, kEditBalance)->setText(figure(balance));
    keld::Control<QLineEdit>(this, kEditDeduct)->setText(figure(deduct));
    keld::Control<QLineEdit>(this, kEditAfter)->setText(figure(balance - deduct));
}

void CChildPay::OnLookup()
{
    ShowDone({});
    UpdateData(true);
    auto* edit = keld::Control<QLineEdit>(this, kEditCustomer);
    // At least two characters are needed before a search is sent.
    if (m_strCustomer.size() < 2) {
        keld::AppMessage(kMsgEnterLookup);
        edit->setFocus();
        return;
    }
    {
        // The block ends the wait cursor and the waiting state before the results are shown for
        // choosing.
        keld::WaitCursor wait;
        Waiting waiting(*this);
        m_wndPicker.SearchCustomer(m_strCustomer);
    }
    m_wndPicker.ShowUnder(edit);
}

void CChildPay::OnCustomerPicked(const CObjCustomer* picked)
{
    // Without a record the form keeps its customer, and the picker is just closed.
    if (picked) {
        m_nCustomerNo = picked->m_nCustomerNo;
        m_strCustomer = picked->m_strCustomerId;
        m_strPhone = picked->m_strPhone;
        UpdateData(false);
        keld::Control<QLineEdit>(this, kEditAmount)->setFocus();
        // A hold left running from an earlier transfer could switch the button back on after the
        // next one has turned it off.
        m_timerAccrueReady.stop();
        m_btnAccrue->setEnabled(true);
    }
    if (m_wndPicker.isVisible())
        m_wndPicker.hide();
}

void CChildPay::OnCustomerTextEdited()
{
    ShowDone({});
    // The customer credited is the one shown: typing over a picked customer's ID lets go of him.
    if (m_nCustomerNo == 0)
        return;
    // Zero means no customer: OnAccrue refuses to send and the timer leaves the button off.
    m_nCustomerNo = 0;
    m_strPhone.clear();
    keld::Control<QLineEdit>(this, kEditPhone)->clear();
    m_timerAccrueReady.stop();
    m_btnAccrue->setEnabled(false);
}

void CChildPay::OnAccrue()
{
    if (m_wndPicker.isVisible())
        m_wndPicker.hide(); // Ctrl+Enter while the results show: the customer picked before
    ShowDone({});
    UpdateData(true);
    // The points sent are read back from the field, so the transfer matches the figure the clerk
    // sees.
    m_nCredit = keld::TextToInt(keld::Control<QLineEdit>(this, kEditCredit)->text());
    auto focus = [this](int id) { keld::Control<QWidget>(this, id)->setFocus(); };
    if (m_nCustomerNo <= 0) {
        keld::AppMessage(kMsgSelectCustomer);
        focus(kEditCustomer);
        return;
    }
    // Checked before the zero test: an amount that is too large also has a credit of 0 and would
    // get the wrong message.
    if (m_bAmountTooLarge) {
        keld::AppMessage(kMsgAmountTooLarge);
        focus(kEditAmount);
        return;
    }
    if (m_nCredit == 0) {
        keld::AppMessage(kMsgZeroCredit);
        focus(kEditAmount);
        return;
    }
    // The balance must cover both halves: a credit of 500 needs 1,000, so 999 is refused and
    // exactly 1,000 passes, leaving 0.
    if (keld::HostShop(this).nMileage < 2LL * m_nCredit) {
        keld::AppMessage(kMsgShortBalance);
        focus(kEditAmount);
        return;
    }

    // From the click until the answer has been handled, and a moment after, the button is off:
    // one action sends one transfer.
    m_btnAccrue->setEnabled(false);
    bool connected = false;
    keld::WriteOutcome outcome;
    SQLINTEGER balance = 0;
    // Starts as null, so a balance that never arrives is not taken for a real 0.
    SQLLEN balanceInd = SQL_NULL_DATA;
    {
        // The query lives only in this block. It is gone, along with the wait cursor, before a
        // message is shown or OnSearch runs its own query.
        keld::WaitCursor wait;
        Waiting waiting(*this);
        CDbQuery query(kProcTransfer);
        connected = query.m_bConnected;
        if (connected) {
            // The arguments go in this order: shop, customer number, points.
            AddShop(query);
            query.AddInt(m_nCustomerNo);
            query.AddInt(m_nCredit);
            keld::WriteAnswer answer;
            keld::BindWriteAnswer(answer, query);
            // Bound after the answer's own columns, so the balance is read from the column that
            // follows them.
            keld::ColumnBinder(query).Int(balance, balanceInd);
            outcome = keld::RunWriteCall(query, answer);
        }
    }

    if (!connected) {
        HoldAccrueButton(); // nothing was sent; its diagnostics have been shown
        return;
    }
    switch (outcome.status) {
    case keld::WriteStatus::Done: {
        keld::ISectionHost* host = keld::SectionHost(this);
        // The balance check above guarantees that this does not go below zero.
        const int shown = keld::HostShop(this).nMileage - 2 * m_nCredit;
        // The server's balance; should it send none, the one the form showed after.
        const int newBalance = balanceInd == SQL_NULL_DATA ? shown : balance;
        if (host)
            host->GetSession().SetMileage(newBalance);
        const auto* line = keld::Control<QLabel>(this, kLabelDone);
        // Built before the reset, which clears the customer ID and the credit it names.
        const QString done =
            doneText(line->fontMetrics(), line->contentsRect().width(), m_strCustomer, m_nCredit, newBalance);
        ResetAfterTransfer();
        // Must follow the reset: clearing the amount there runs OnAmountChange, which empties this
        // line.
        ShowDone(done);
        OnSearch();
        return;
    }
    case keld::WriteStatus::Refused:
        // The customer and the amount stay in the form, so the clerk can correct them and send
        // again once the hold ends.
        keld::AppMessage(outcome.message);
        HoldAccrueButton();
        return;
    case keld::WriteStatus::Unknown:
        // Nothing tells whether the points moved: the form stays as it is, the clerk checks the list.
        keld::AppMessage(kMsgUnknownOutcome);
        OnSearch();
        HoldAccrueButton();
        return;
    }
}

// The members are cleared before the edits, because clearing the amount already triggers a
// recalculation that shows them. The method stays chosen for the next customer.
void CChildPay::ResetAfterTransfer()
{
    m_strCustomer.clear();
    m_strPhone.clear();
    m_nCustomerNo = 0;
    m_nCredit = 0;
    m_bAmountTooLarge = false;
    keld::Control<QLineEdit>(this, kEditAmount)->clear(); // the next amount is typed into nothing
    keld::Control<QLineEdit>(this, kEditCredit)->setText(u"0"_s);
    m_timerAccrueReady.stop();
    m_btnAccrue->setEnabled(false);
    UpdateData(false);
    ShowFigures();
    keld::Control<QLineEdit>(this, kEditCustomer)->setFocus(); // ready for the next customer
}

void CChildPay::ShowDone(const QString& text)
{
    keld::Control<QLabel>(this, kLabelDone)->setText(text);
}

QString CChildPay::DoneText() const
{
    return keld::Control<QLabel>(this, kLabelDone)->text();
}

void CChildPay::HoldAccrueButton()
{
    // Clicks queued during the call, and the second half of a double click, find it still off.
    m_btnAccrue->setEnabled(false);
    // Starting a running timer begins the interval again, so the hold counts from the latest
    // outcome.
    m_timerAccrueReady.start(QApplication::doubleClickInterval());
}

bool CChildPay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_btnAccrue &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return true; // a key held down on the button is one press
    // Returning true keeps the Enter from reaching the edit or its parents after the lookup has
    // run.
    if (keld::IsEnterPress(event) && watched->objectName() == keld::ControlName(kEditCustomer)) {
        OnLookup();
        return true;
    }
    return keld::ListPane::eventFilter(watched, event);
}

QWidget* CChildPay::SearchField() const
{
    return keld::Control<QLineEdit>(this, kEditCustomer);
}

QAbstractButton* CChildPay::MainAction() const
{
    return m_btnAccrue;
}

QRect CChildPay::ListRect(const QSize& client) const
{
    // The list takes all the space right of x 320 and below y 80: a client area of 1000 by 700
    // gives it 680 by 620.
    return QRect(320, 80, client.width() - 320, client.height() - 80);
}
