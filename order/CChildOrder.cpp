/*
 * Takes a shop's new orders from a form, cancels orders and keeps the list of today's orders
 * fresh. Form values live both in the controls and in members: a handler reads them with
 * UpdateData(true), changes the members and writes them back with UpdateData(false). Database
 * calls run under a Waiting guard, and the refresh timer holds its reload back while one is
 * active. OnSubmit starts that timer; the timer and a cancellation both reload through OnSearch.
 * Address searches go to the picker, which answers in OnAddressPicked with the ID of the field
 * that asked.
 */
#include "order/CChildOrder.h"

#include "base/Message.h"
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/Format.h"
#include "db/WriteCall.h"
#include "grid/ReportControl.h"
#include "grid/ReportSetup.h"
#include "order/CRecordOrder.h"
#include "order/OrderColumns.h"
#include "order/OrderStateFilter.h"
#include "order/OrderTemplate.h"
#include "res/Resources.h"
#include "session/Shop.h"
#include "ui/ButtonKeys.h"
#include "ui/KeyEvents.h"
#include "ui/KitButton.h"
#include "ui/Theme.h"
#include "ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>

using namespace Qt::StringLiterals;
using namespace keld::order;

namespace {

constexpr int kMinCalls = 1;
constexpr int kMaxCalls = 10;

const QString kProcOrderSet = u"xf_App_Customer_OrderSet"_s;
const QString kProcTodayOrders = u"xf_Partner_TodayOrderGet_PartnerWeb"_s;
const QString kProcOrderDel = u"xf_OrderDel_PartnerWeb"_s;

// Gives the position in the list, not the control ID: with any, male and female listed and male
// checked, the result is 1. No checked button gives -1.
int checkedIndex(QWidget* pane, std::initializer_list<int> ids)
{
    int index = 0;
    for (int id : ids) {
        if (auto* b = keld::Control<QRadioButton>(pane, id); b && b->isChecked())
            return index;
        ++index;
    }
    return -1;
}

// An exclusive group refuses to uncheck its checked button, so the group is opened for each button
// that has to go off and closed again at once. With index -1 every button ends up unchecked, the
// counterpart of checkedIndex returning -1.
void setChecked(QWidget* pane, std::initializer_list<int> ids, int index)
{
    int i = 0;
    for (int id : ids) {
        auto* b = keld::Control<QRadioButton>(pane, id);
        if (!b)
            continue;
        QButtonGroup* group = b->group();
        const bool exclusive = group && group->exclusive();
        if (exclusive && i != index)
            group->setExclusive(false); // lets the last checked button be unchecked
        b->setChecked(i == index);
        if (exclusive)
            group->setExclusive(true);
        ++i;
    }
}

} // namespace

CChildOrder::CChildOrder(QWidget* parent) : keld::ListPane(parent)
{
    m_timerRefresh.setSingleShot(true);
    connect(&m_timerRefresh, &QTimer::timeout, this, [this] { OnTimer(kRefreshTimerId); });
    OnInitDialog();
    m_nBoardSeconds = keld::OrderRefreshSeconds();
    // With an interval of 0 or less there is no clock, no count strip and no board timer. The
    // setting is in seconds and the timer takes milliseconds: 30 becomes 30000.
    if (m_nBoardSeconds > 0) {
        m_boardClock.start();
        m_stripCounts = new QLabel(this);
        m_stripCounts->setObjectName(keld::ControlName(kCountStripId));
        m_stripCounts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_stripCounts->setTextFormat(Qt::PlainText);
        PlaceCountStrip();
        connect(&m_timerBoard, &QTimer::timeout, this, &CChildOrder::OnBoardTick);
        m_timerBoard.start(m_nBoardSeconds * 1000);
    }
}

CChildOrder::~CChildOrder() = default;

void CChildOrder::OnInitDialog()
{
    keld::BuildTemplate(OrderTemplate(), this, &ListPane::MakeControl);
    keld::ApplyFormTabOrder(this, OrderTemplate());
    keld::ReportLook look;
    look.minRowHeight = 28; // today's orders are the one list with taller rows
    SetUpList(keld::OrderColumns({45, 90, 70, 60, 150, 110, 70, 100, 100}), look);

    m_btnHistory = keld::Control<keld::KitButton>(this, kBtnHistory);
    m_btnDefault = keld::Control<keld::KitButton>(this, kBtnDefault);
    m_btnFindStart = keld::Control<keld::KitButton>(this, kBtnFindStart);
    m_btnFindDest = keld::Control<keld::KitButton>(this, kBtnFindDest);
    m_btnPlus = keld::Control<keld::KitButton>(this, kBtnPlus);
    m_btnMinus = keld::Control<keld::KitButton>(this, kBtnMinus);
    m_btnSubmit = keld::Control<keld::KitButton>(this, kBtnSubmit);
    m_btnCancelOrder = keld::Control<keld::KitButton>(this, kBtnCancelOrder);

    m_btnSubmit->SetImage(keld::ResourcePixmap(keld::kImageSubmit));
    for (keld::KitButton* find : {m_btnFindStart, m_btnFindDest}) {
        find->SetFlatStyle(true);
        find->SetImage(keld::ResourcePixmap(keld::kImageFind));
    }
    ApplyColours();

    connect(m_btnHistory, &QPushButton::clicked, this, &CChildOrder::OnHistory);
    connect(m_btnDefault, &QPushButton::clicked, this, &CChildOrder::OnDefaultLocation);
    connect(m_btnFindStart, &QPushButton::clicked, this, &CChildOrder::OnFindStart);
    connect(m_btnFindDest, &QPushButton::clicked, this, &CChildOrder::OnFindDest);
    connect(m_btnMinus, &QPushButton::clicked, this, &CChildOrder::OnMinus);
    connect(m_btnPlus, &QPushButton::clicked, this, &CChildOrder::OnPlus);
    connect(m_btnSubmit, &QPushButton::clicked, this, &CChildOrder::OnSubmit);
    connect(m_btnCancelOrder, &QPushButton::clicked, this, &CChildOrder::OnCancelOrder);
    for (int id : {kEditStart, kEditDest})
        keld::Control<QLineEdit>(this, id)->installEventFilter(this);
    SetUpKeys();

    // The form opens with the shop's own address, position and phone. The controls must exist by
    // now, because UpdateData looks each one up and uses it unchecked.
    const keld::Shop shop = keld::HostShop(this);
    m_strStart = shop.strAddress;
    m_nStartX = shop.nPosX;
    m_nStartY = shop.nPosY;
    m_strPhone = keld::FormatPhone(shop.strPhone);
    UpdateData(false);

    m_wndPicker.m_bCustomerMode = false;
    m_wndPicker.Create(this);
    m_wndPicker.SetOwner(this);
    // Direct, so the slot runs inside the picker's signal while the record behind the passed
    // pointer is still there.
    connect(&m_wndPicker, &CAutoDong::Picked, this, &CChildOrder::OnAddressPicked, Qt::DirectConnection);

    for (int id : {kEditStart, kEditDest, kEditPhone, kEditMemo, kEditCalls})
        CenterEditText(id);
}

// The buttons given to NameButtonKey have their key handled elsewhere: Enter in the address fields
// by eventFilter, Ctrl+Enter through MainAction. Changing the text here does not change those
// keys.
void CChildOrder::SetUpKeys()
{
    using keld::SetButtonKey;
    keld::NameButtonKey(m_btnHistory, QKeySequence(keld::SectionKey(keld::kSectionHistory)),
                        u"과거 내역 보기"_s);
    SetButtonKey(m_btnDefault, QKeySequence(Qt::CTRL | Qt::Key_D), u"기본 위치"_s);
    keld::NameButtonKey(m_btnFindStart, u"출발지 칸에서 Enter"_s, u"출발지 검색"_s);
    keld::NameButtonKey(m_btnFindDest, u"도착지 칸에서 Enter"_s, u"도착지 검색"_s);
    SetButtonKey(m_btnMinus, QKeySequence(Qt::CTRL | Qt::Key_Down), u"콜수 줄이기"_s);
    SetButtonKey(m_btnPlus, QKeySequence(Qt::CTRL | Qt::Key_Up), u"콜수 늘리기"_s);
    // Ctrl+Enter presses it wherever the focus is in the pane (MainAction).
    keld::NameButtonKey(m_btnSubmit, keld::MainActionKey(), u"접수하기"_s);
    // Delete edits text in a field; elsewhere (in the list) it cancels the selected order.
    SetButtonKey(m_btnCancelOrder, QKeySequence(Qt::Key_Delete), u"오더 취소"_s);
}

QWidget* CChildOrder::SearchField() const
{
    return keld::Control<QLineEdit>(this, kEditStart);
}

QAbstractButton* CChildOrder::MainAction() const
{
    return m_btnSubmit;
}

void CChildOrder::ApplyColours()
{
    // The read-only count reads like the labels: white on the pane's colour.
    keld::theme::ApplyShownFieldColours(keld::Control<QLineEdit>(this, kEditCalls));
}

// Reading goes in a fixed order, and a call count that is no number stops it halfway: the ticks
// and radio buttons are already taken over, while the count, addresses, phone and memo keep their
// old member values. " 3 " reads as 3; an empty field returns false.
bool CChildOrder::UpdateData(bool bSaveAndValidate)
{
    auto check = [this](int id) { return keld::Control<QCheckBox>(this, id); };
    auto edit = [this](int id) { return keld::Control<QLineEdit>(this, id); };
    // The casts turn the control IDs into plain ints, so that both lists have the type
    // checkedIndex and setChecked take.
    const auto transmission = {int(kRadioAuto), int(kRadioManual)};
    const auto driverSex = {int(kRadioAnySex), int(kRadioMale), int(kRadioFemale)};
    if (bSaveAndValidate) {
        m_bShowReceived = check(kChkReceived)->isChecked();
        m_bShowDispatched = check(kChkDispatched)->isChecked();
        m_bShowDone = check(kChkDone)->isChecked();
        m_bShowCancelled = check(kChkCancelled)->isChecked();
        m_nTransmission = checkedIndex(this, transmission);
        m_nDriverSex = checkedIndex(this, driverSex);
        bool ok = false;
        const int calls = edit(kEditCalls)->text().trimmed().toInt(&ok);
        if (!ok)
            return false; // the later fields keep their values, as a failed exchange leaves them
        m_nCalls = calls;
        m_strStart = edit(kEditStart)->text();
        m_strDest = edit(kEditDest)->text();
        m_strPhone = edit(kEditPhone)->text();
        m_strMemo = edit(kEditMemo)->text();
        return true;
    }
    check(kChkReceived)->setChecked(m_bShowReceived);
    check(kChkDispatched)->setChecked(m_bShowDispatched);
    check(kChkDone)->setChecked(m_bShowDone);
    check(kChkCancelled)->setChecked(m_bShowCancelled);
    setChecked(this, transmission, m_nTransmission);
    setChecked(this, driverSex, m_nDriverSex);
    edit(kEditCalls)->setText(QString::number(m_nCalls));
    edit(kEditStart)->setText(m_strStart);
    edit(kEditDest)->setText(m_strDest);
    edit(kEditPhone)->setText(m_strPhone);
    edit(kEditMemo)->setText(m_strMemo);
    return true;
}

void CChildOrder::CenterEditText(int controlId)
{
    if (auto* edit = keld::Control<QLineEdit>(this, controlId)) {
        // Replaces only the vertical part; the horizontal alignment the field already has is kept.
        edit->setAlignment((edit->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        edit->setTextMargins(3, 0, 3, 0);
    }
}

void CChildOrder::OnSearch()
{
    UpdateData(true);
    const int filter =
        keld::OrderStateFilter(m_bShowReceived, m_bShowDispatched, m_bShowDone, m_bShowCancelled);
    bool complete = false;
    {
        // The block ends the wait cursor before AfterLoad runs.
        keld::WaitCursor wait;
        complete = LoadToday(filter);
    }
    AfterLoad(complete);
}

bool CChildOrder::LoadToday(int filter)
{
    // Set before the call, so it names the filter last asked for even when the load fails.
    m_nShownFilter = filter;
    Waiting waiting(*this);
    bool complete = false;
    keld::LoadRows<OrderRow, CRecordOrder>(
        m_wndReport, kProcTodayOrders,
        [&](CDbQuery& q) {
            // The arguments follow the procedure's order: the shop first, then the state filter.
            AddShop(q);
            q.AddInt(filter);
        },
        &complete);
    ShowLoadResult(complete);
    return complete;
}

void CChildOrder::OnTimer(int id)
{
    if (id != kRefreshTimerId)
        return;
    // Inside another call's wait the reload would be a second blocking call: it comes after.
    if (HoldWhileWaiting([this] { OnTimer(kRefreshTimerId); }))
        return;
    // A held reload can run late, after a new submit has started the timer again; stopping it here
    // saves a second reload close behind this one.
    m_timerRefresh.stop();
    OnSearch();
    // The next delay starts only when the reload is done, so a slow load does not pile up calls.
    // After an order of 3 calls the counter goes 3, 2, 1, 0, which makes three reloads.
    if (--m_nRefreshLeft > 0)
        m_timerRefresh.start(kNextRefreshMs);
}

void CChildOrder::OnHistory()
{
    if (keld::ISectionHost* host = keld::SectionHost(this))
        host->ShowSection(keld::kSectionHistory);
}

void CChildOrder::OnDefaultLocation()
{
    // Reads the form first, or the write-back below would overwrite a destination or memo typed
    // since the last exchange. OnMinus and OnPlus do the same.
    UpdateData(true);
    const keld::Shop shop = keld::HostShop(this);
    m_strStart = shop.strAddress;
    m_nStartX = shop.nPosX;
    m_nStartY = shop.nPosY;
    UpdateData(false);
}

void CChildOrder::OnMinus()
{
    UpdateData(true);
    // At 1 the count stays at 1, as OnPlus leaves it at 10.
    if (m_nCalls > kMinCalls)
        --m_nCalls;
    UpdateData(false);
}

void CChildOrder::OnPlus()
{
    UpdateData(true);
    if (m_nCalls < kMaxCalls)
        ++m_nCalls;
    UpdateData(false);
}

void CChildOrder::OnFindStart()
{
    UpdateData(true);
    FindAddress(keld::Control<QLineEdit>(this, kEditStart), m_strStart, kEditStart);
}

void CChildOrder::OnFindDest()
{
    UpdateData(true);
    FindAddress(keld::Control<QLineEdit>(this, kEditDest), m_strDest, kEditDest);
}

// controlId travels with the search and comes back as requesterId in OnAddressPicked, which is how
// a result finds its field. An empty text starts no search. The Waiting guard covers the search
// alone, not the time the clerk takes to choose.
void CChildOrder::FindAddress(QLineEdit* edit, const QString& text, int controlId)
{
    if (text.isEmpty())
        return;
    {
        Waiting waiting(*this);
        m_wndPicker.SearchAddress(text, controlId);
    }
    m_wndPicker.ShowUnder(edit);
}

// A null pick only closes the list. A start address brings its coordinates along, while a
// destination is kept as text alone. The focus moves on from start to destination to memo, so the
// form can be filled from the keyboard.
void CChildOrder::OnAddressPicked(const CObjAddrData* picked, int requesterId)
{
    if (picked) {
        if (requesterId == kEditStart) {
            m_strStart = picked->m_strAddress;
            m_nStartX = picked->m_nX;
            m_nStartY = picked->m_nY;
            UpdateData(false);
            keld::Control<QLineEdit>(this, kEditDest)->setFocus();
        } else if (requesterId == kEditDest) {
            m_strDest = picked->m_strAddress;
            UpdateData(false);
            keld::Control<QLineEdit>(this, kEditMemo)->setFocus();
        }
    }
    if (m_wndPicker.isVisible())
        m_wndPicker.hide();
}

void CChildOrder::ResetForm()
{
    const keld::Shop shop = keld::HostShop(this);
    m_strStart = shop.strAddress;
    m_strPhone = keld::FormatPhone(shop.strPhone);
    m_strDest.clear();
    m_strMemo.clear();
    m_nStartX = shop.nPosX;
    m_nStartY = shop.nPosY;
    // Index 0 is the first button of each group: automatic transmission and any driver sex. The
    // four state ticks are not reset.
    m_nTransmission = 0;
    m_nDriverSex = 0;
    m_nCalls = 1;
    UpdateData(false);
}

void CChildOrder::OnSubmit()
{
    if (m_wndPicker.isVisible())
        m_wndPicker.hide(); // Ctrl+Enter while the results show: the order goes as typed
    UpdateData(true);
    std::optional<keld::WaitCursor> wait(std::in_place);
    std::optional<Waiting> waiting(std::in_place, *this);
    const keld::Shop shop = keld::HostShop(this);
    CDbQuery query(kProcOrderSet);
    if (!query.m_bConnected)
        return; // the connection's diagnostic has been shown; the form keeps its values
    keld::WriteAnswer answer;
    // Bound once, outside the loop: each Begin starts a new call on the same query, and every
    // answer lands in this one object, which has to outlive the loop.
    keld::BindWriteAnswer(answer, query);
    // One procedure call per requested driver call, each with its number and the total: a count of
    // 3 sends 1 of 3, 2 of 3 and 3 of 3. If the second is refused, the first has already been sent
    // and the third is not made.
    for (int call = 1; call <= m_nCalls; ++call) {
        query.Begin(kProcOrderSet);
        query.AddInt(shop.nGroupId);
        query.AddInt(shop.nPartnerId);
        query.AddText(m_strPhone);
        query.AddText(m_strStart);
        query.AddText(m_strDest);
        query.AddInt(m_nStartX);
        query.AddInt(m_nStartY);
        query.AddInt(call);
        query.AddInt(m_nCalls);
        query.AddText(m_strMemo);
        query.AddInt(m_nTransmission);
        query.AddInt(m_nDriverSex);
        query.AddInt(0);
        const keld::WriteOutcome outcome = keld::RunWriteCall(query, answer);
        if (outcome.failure == keld::WriteFailure::Fetch)
            return; // shown by the query; no later call, the form keeps its values
        if (outcome.status == keld::WriteStatus::Unknown) {
            // A failed execute (its diagnostics have been shown) or no answer row (or one without
            // a code): whether this call was placed is unknown, so neither a refusal nor success
            // may be reported, no later call is made, and the form stays as entered.
            wait.reset();
            waiting.reset();
            keld::AppMessage(
                u"%1번째 콜의 접수 결과를 알 수 없습니다. 오더 목록에서 접수 여부를 확인해 주세요."_s.arg(
                    call));
            return;
        }
        if (outcome.status == keld::WriteStatus::Refused) {
            // The cursor and the guard go before the box, so that neither lasts while the clerk
            // reads.
            wait.reset();
            waiting.reset();
            keld::AppMessage(outcome.message);
            return;
        }
    }
    // Must come before ResetForm, which sets m_nCalls back to 1: an order of 3 calls would
    // otherwise get a single reload. Starting a timer that is already running begins its delay
    // anew.
    m_nRefreshLeft = m_nCalls;
    ResetForm();
    m_timerRefresh.start(kFirstRefreshMs);
    wait.reset();
    waiting.reset();
    keld::AppNotice(u"접수 되었습니다. 잠시만 기다려 주세요."_s);
}

void CChildOrder::OnCancelOrder()
{
    // The cast gives null both for no selection and for a record of another type; an order number
    // below 1 is treated the same way.
    const auto* record = dynamic_cast<const CRecordOrder*>(m_wndReport->GetFirstSelectedRecord());
    if (!record || record->m_nOrderNo < 1) {
        keld::AppMessage(u"취소할 오더를 선택해 주세요."_s);
        return;
    }
    if (keld::GroupOfState(record->m_nState) == keld::StateGroup::Cancelled) {
        // Nothing to ask: a cancelled order stays cancelled.
        keld::AppMessage(u"이미 취소된 오더입니다."_s);
        return;
    }
    const int orderNo = record->m_nOrderNo; // the record goes with the reload below
    // A cancellation cannot be undone: the clerk confirms it once.
    if (keld::AppQuestion(u"선택한 오더를 취소하시겠습니까?"_s) != keld::MessageAnswer::Yes)
        return;
    // Declared outside the block so that it outlasts the query and the guard; both are gone before
    // a message shows or the list reloads.
    keld::WriteOutcome outcome;
    {
        Waiting waiting(*this);
        CDbQuery query(kProcOrderDel);
        AddShop(query);
        query.AddInt(orderNo);
        keld::WriteAnswer answer;
        keld::BindWriteAnswer(answer, query);
        outcome = keld::RunWriteCall(query, answer);
    }
    if (outcome.failure != keld::WriteFailure::None)
        return; // the call failed and its diagnostics have been shown: no reload
    if (outcome.status == keld::WriteStatus::Unknown)
        keld::AppMessage(u"오더 취소 결과를 알 수 없습니다. 오더 목록에서 오더 상태를 확인해 주세요."_s);
    else if (outcome.status == keld::WriteStatus::Refused)
        keld::AppMessage(outcome.message);
    // Runs after a refusal and an unknown result too, so the list shows the state the database
    // has. A successful cancellation gets no box; the reloaded list is its answer.
    OnSearch();
}

bool CChildOrder::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in an address field starts that field's search, and returning true keeps the key from
    // going further. Any other event is left to the base pane's filter.
    if (keld::IsEnterPress(event)) {
        if (watched->objectName() == keld::ControlName(kEditStart)) {
            OnFindStart();
            return true;
        }
        if (watched->objectName() == keld::ControlName(kEditDest)) {
            OnFindDest();
            return true;
        }
    }
    return keld::ListPane::eventFilter(watched, event);
}

QRect CChildOrder::ListRect(const QSize& client) const
{
    // Leaves 320 pixels on the left and 80 both above and below: a client of 1280 x 800 gives a
    // list of 960 x 640 at (320, 80).
    return QRect(320, 80, client.width() - 320, client.height() - 160);
}

void CChildOrder::resizeEvent(QResizeEvent* event)
{
    keld::ListPane::resizeEvent(event);
    // Called on every resize, also when the interval setting left the pane without a count strip,
    // so PlaceCountStrip has to cope with a missing label.
    PlaceCountStrip();
}
