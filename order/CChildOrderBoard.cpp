// The live board of the order pane: the periodic refresh of today's orders and what each load of
// the list brings to the board (counts, lit rows, notifications).
#include "base/Message.h"
#include "base/Notification.h"
#include "grid/ReportCells.h"
#include "grid/ReportControl.h"
#include "grid/RowHighlight.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "session/Session.h"
#include "ui/KitButton.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::StringLiterals;

bool CChildOrder::BoardMayRefresh() const
{
    // A box or another modal window runs its own event loop: a refresh would run inside it. The
    // main window itself runs modally, so it does not count.
    const QWidget* top = window();
    const QWidget* modal = QApplication::activeModalWidget();
    if (keld::MessageOpen() || (modal && modal != top))
        return false;
    if (IsWaiting())
        return false;
    for (const keld::SectionPane* pane : top->findChildren<keld::SectionPane*>())
        if (pane->IsWaiting())
            return false;
    // The clerk is choosing among search results: the refresh waits for the next tick.
    for (const CAutoDong* picker : top->findChildren<CAutoDong*>())
        if (picker->isVisible())
            return false;
    return true;
}

void CChildOrder::OnBoardTick()
{
    keld::ISectionHost* host = keld::SectionHost(this);
    if (!host || !host->GetSession().IsSignedIn() || !BoardMayRefresh())
        return;
    const auto* selected = dynamic_cast<const CRecordOrder*>(m_wndReport->GetFirstSelectedRecord());
    const int selectedOrder = selected ? selected->m_nOrderNo : 0;
    const int top = m_wndReport->verticalScrollBar()->value();
    const int left = m_wndReport->horizontalScrollBar()->value();

    bool complete = false;
    std::vector<keld::Message> diagnostics;
    {
        keld::MessageHold hold;
        complete = LoadToday(m_nShownFilter);
        diagnostics = hold.Take();
    }
    if (selectedOrder > 0) {
        for (int row = 0; row < m_wndReport->GetRowCount(); ++row) {
            if (static_cast<const CRecordOrder*>(m_wndReport->GetRecordAt(row))->m_nOrderNo ==
                selectedOrder) {
                m_wndReport->SelectRow(row);
                break;
            }
        }
    }
    m_wndReport->doItemsLayout(); // the scroll range of the new rows, before the position is put back
    m_wndReport->verticalScrollBar()->setValue(top);
    m_wndReport->horizontalScrollBar()->setValue(left);

    const bool failedBefore = m_bBoardFailed;
    AfterLoad(complete);
    if (!complete && !failedBefore)
        keld::ShowMessages(diagnostics);
}

void CChildOrder::AfterLoad(bool complete)
{
    m_bBoardFailed = !complete;
    if (m_nBoardSeconds <= 0)
        return;
    const int rows = m_wndReport->GetRowCount();
    std::vector<keld::OrderState> loaded;
    std::vector<int> states;
    loaded.reserve(static_cast<size_t>(rows));
    states.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const auto* record = static_cast<const CRecordOrder*>(m_wndReport->GetRecordAt(row));
        loaded.push_back({record->m_nOrderNo, record->m_nState});
        states.push_back(record->m_nState);
    }

    const qint64 now = m_boardClock.elapsed();
    const std::vector<keld::StateChange> changes = m_tracker.Update(loaded);
    for (const keld::StateChange& change : changes)
        m_changedAt[change.orderNo] = now;
    std::erase_if(m_changedAt, [now](const auto& c) { return now - c.second >= keld::kHighlightMs; });
    if (!m_changedAt.empty()) {
        for (int row = 0; row < rows; ++row) {
            const auto* record = static_cast<const CRecordOrder*>(m_wndReport->GetRecordAt(row));
            if (const auto it = m_changedAt.find(record->m_nOrderNo); it != m_changedAt.end())
                m_wndReport->HighlightRecord(record, now - it->second);
        }
    }

    // Told only when the clerk may not be looking at the window.
    if (!changes.empty() && !window()->isActiveWindow()) {
        std::unordered_map<int, QString> departures;
        for (int row = 0; row < rows; ++row) {
            const CReportRecord* record = m_wndReport->GetRecordAt(row);
            const CReportItem* start = record->GetItem(4);
            departures.emplace(static_cast<const CRecordOrder*>(record)->m_nOrderNo,
                               start ? start->GetCaption() : QString());
        }
        for (const keld::StateChange& change : changes)
            if (keld::IsNotableChange(change))
                NotifyChange(change, departures[change.orderNo]);
    }

    m_stripCounts->setText(keld::CountStripText(keld::CountStates(states), m_nShownFilter, complete));
}

void CChildOrder::NotifyChange(const keld::StateChange& change, const QString& departure) const
{
    keld::Notify(u"오더 %1"_s.arg(keld::OrderStateText(change.newState)),
                 u"출발지 %1 (오더 번호 %2)"_s.arg(departure).arg(change.orderNo));
}

void CChildOrder::PlaceCountStrip()
{
    if (!m_stripCounts || !m_btnCancelOrder)
        return;
    // In the band above the list, right of "오더 취소" and level with it, up to the list's right edge.
    const QRect cancel = m_btnCancelOrder->geometry();
    const QRect list = ListRect(size());
    const int left = cancel.right() + 1 + 12;
    m_stripCounts->setGeometry(left, cancel.top(), std::max(0, list.right() - 4 - left + 1), cancel.height());
}
