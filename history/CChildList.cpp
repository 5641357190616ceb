/*
 * Shows a shop's past orders, filtered by date range and by state. The constructor builds the
 * controls from the dialog template, sets up the list and connects the order button; OnSearch then
 * passes the shop, the dates and the chosen state to the stored procedure, and the rows arrive as
 * CRecordOrder records.
 */
#include "history/CChildList.h"

#include "history/HistoryTemplate.h"
#include "order/CRecordOrder.h"
#include "order/OrderColumns.h"
#include "ui/ButtonKeys.h"
#include "ui/KitButton.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QStyleFactory>

using namespace Qt::StringLiterals;
using namespace keld::history;

namespace {

const QString kProcOrderList = u"xf_Partner_OrderListGet_PartnerWeb"_s;

// The combo in the plain look of the system's classic controls, not the application's theme.
void drawWithoutTheme(QComboBox* combo)
{
    // The factory returns null for a style it does not have; the combo then keeps the current one.
    // QWidget::setStyle takes no ownership, so the combo is made the parent and deletes the style
    // with itself.
    if (QStyle* plain = QStyleFactory::create(u"Windows"_s)) {
        plain->setParent(combo);
        combo->setStyle(plain);
    }
}

} // namespace

CChildList::CChildList(QWidget* parent) : keld::ListPane(parent)
{
    OnInitDialog();
}

CChildList::~CChildList() = default;

void CChildList::OnInitDialog()
{
    keld::BuildTemplate(HistoryTemplate(), this, &ListPane::MakeControl);
    keld::ApplyFormTabOrder(this, HistoryTemplate());
    m_btnOrder = keld::Control<keld::KitButton>(this, kBtnOrder);
    m_cbState = keld::Control<QComboBox>(this, kComboState);

    drawWithoutTheme(m_cbState);
    // The order is fixed by kStateAll, kStateDone and kStateCancelled, because OnSearch sends the
    // bare index.
    m_cbState->addItems({u"전체"_s, u"완료"_s, u"취소"_s});
    m_cbState->setCurrentIndex(kStateAll);
    // A drop-down list is as high as its text: the template's height is that of the open list.
    m_cbState->resize(m_cbState->width(), m_cbState->sizeHint().height());

    SetUpList(keld::OrderColumns({45, 95, 70, 60, 200, 150, 70, 95, 95}));
    keld::theme::ApplyOrdinaryColours(m_cbState);

    connect(m_btnOrder, &QPushButton::clicked, this, &CChildList::OnOrder);
    keld::NameButtonKey(m_btnOrder, QKeySequence(keld::SectionKey(keld::kSectionOrder)), u"대리접수"_s);
}

void CChildList::OnSearch()
{
    const int state = m_cbState->currentIndex();
    // The parameters are added in the order shop, dates, state.
    LoadList<OrderRow, CRecordOrder>(kProcOrderList, [&](CDbQuery& q) {
        AddShop(q);
        AddDateRange(q);
        q.AddInt(state);
    });
}

void CChildList::OnOrder()
{
    if (keld::ISectionHost* host = keld::SectionHost(this))
        host->ShowSection(keld::kSectionOrder);
}
