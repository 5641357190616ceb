#include "search/CAutoDong.h"

#include "db/CDbQuery.h"
#include "grid/ReportControl.h"
#include "grid/ReportSetup.h"
#include "search/CRecordAutoAddr.h"
#include "search/CRecordAutoCustomer.h"
#include "search/CustomerRow.h"
#include "search/Geocode.h"
#include "session/Shop.h"
#include "ui/DialogTemplate.h"
#include "ui/KeyEvents.h"
#include "ui/SectionPane.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const keld::DialogTemplate& template135()
{
    static const keld::DialogTemplate t{
        CAutoDong::kTemplateId,
        u"MS Shell Dlg"_s,
        8,
        {309, 177},
        u"주소 검색"_s,
        {{CAutoDong::kReportId, keld::ControlKind::Custom, {}, {0, 0, 309, 177}, keld::style::StaticEdge}}};
    return t;
}

const QString kNoCustomers = u"검색 결과가 없습니다."_s;
const QString kSearchFailed = u"조회하지 못했습니다."_s;

} // namespace

CAutoDong::CAutoDong(QWidget* parent) : QDialog(parent)
{
    m_settleTimer.setInterval(20);
    connect(&m_settleTimer, &QTimer::timeout, this, &CAutoDong::settle);
}

CAutoDong::~CAutoDong()
{
    ClearGeoResults();
}

void CAutoDong::SetOwner(QWidget* owner)
{
    m_owner = owner;
}

QWidget* CAutoDong::Owner() const
{
    return m_owner ? m_owner.data() : parentWidget();
}

void CAutoDong::Create(QWidget* parentPane)
{
    // The keys stay in the edit the picker shows under: a click on a row neither activates the
    // picker nor takes the focus, so the edit's window keeps both, and an input method keeps
    // composing where the clerk types.
    setParent(parentPane, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    keld::BuildTemplate(template135(), this, [this](const keld::ControlSpec&, QWidget* host) {
        m_wndReport = new CReportControl(host);
        return m_wndReport;
    });
    m_wndReport->setFocusPolicy(Qt::NoFocus);
    m_wndReport->installEventFilter(this);
    m_wndReport->viewport()->installEventFilter(this);
    m_notice = new QLabel(this);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_notice->setAutoFillBackground(true);
    m_notice->setBackgroundRole(QPalette::Base);
    m_notice->hide();
    setUpColumns();
    connect(m_wndReport, &CReportControl::RowClicked, this,
            [this](CReportRecord* record, int, int) { pick(record); });
    m_wndReport->Populate();
}

void CAutoDong::setUpColumns()
{
    keld::ReportLook look;
    look.minRowHeight = 32;
    look.gridColor = QColor(130, 130, 130);
    look.headerAlignedLikeColumns = true;
    look.exportable = false; // a picker, not a list to hand on
    keld::SetupReport(m_wndReport, look);
    if (m_bCustomerMode) {
        keld::AddReportColumns(m_wndReport, {{QString(), 30, Qt::AlignHCenter, false},
                                             {u"고객 ID"_s, 100, Qt::AlignHCenter},
                                             {u"전화번호"_s, 100, Qt::AlignHCenter}});
    } else {
        keld::AddReportColumns(m_wndReport, {{u"순번"_s, 30, Qt::AlignHCenter, false},
                                             {u"동"_s, 70, Qt::AlignLeft},
                                             {u"주소"_s, 120, Qt::AlignLeft}});
        m_wndReport->SetSortColumn(1, true);
    }
}

void CAutoDong::ClearGeoResults()
{
    m_listGeo.clear();
}

void CAutoDong::AddAddressRow(const CObjAddrData& result)
{
    m_wndReport->AddRecord(new CRecordAutoAddr(result));
}

void CAutoDong::AddCustomerRow(const CObjCustomer& customer)
{
    m_wndReport->AddRecord(new CRecordAutoCustomer(customer));
}

void CAutoDong::Populate()
{
    m_wndReport->Populate();
}

void CAutoDong::SearchAddress(const QString& text, int requesterId)
{
    setWindowTitle(u"주소검색"_s);
    m_nRequester = requesterId;
    m_wndReport->ResetContent();
    ClearGeoResults();

    keld::WaitCursor wait;
    // The answer is awaited in a local event loop; the results land in a list of our own until the
    // picker is known to be still there.
    QPointer<CAutoDong> self(this);
    keld::GeoList found;
    keld::GeoStatus status = keld::GeoStatus::Ok;
    const bool ok = keld::GeocodeAddress(text, found, keld::GeoSettings::Load(), &status);
    if (!self)
        return;
    m_listGeo = std::move(found);
    if (ok) {
        for (const keld::ZRGEO_ADDR_DATA& r : m_listGeo)
            AddAddressRow(CObjAddrData{r.szTitle, r.szLocalName3, r.nX, r.nY});
    }
    m_wndReport->Populate();
    showResult(keld::GeoNotice(status));
}

void CAutoDong::SearchCustomer(const QString& text)
{
    setWindowTitle(u"고객 조회"_s);
    m_wndReport->ResetContent();

    keld::CustomerRow row;
    keld::ClearRow(row);
    bool failed = true;
    {
        CDbQuery query(u"xf_App_Partner_User_Search_PartnerWeb"_s, CDbQuery::Route::ReadServer);
        const keld::Shop& shop = keld::HostShop(this);
        query.AddInt(shop.nGroupId);
        query.AddInt(shop.nPartnerId);
        query.AddText(text);
        keld::BindRow(row, query);
        const SQLRETURN rc = query.Execute();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            SQLRETURN f = query.Fetch();
            for (; f != SQL_ERROR && f != SQL_NO_DATA; f = query.Fetch())
                AddCustomerRow(keld::CustomerFromRow(row));
            failed = !query.m_bConnected || f == SQL_ERROR;
        }
    }
    // A failed call lists nobody: rows read before the failure would pass for the whole answer,
    // and "no result" for a customer who does not exist.
    if (failed)
        m_wndReport->ResetContent(false);
    m_wndReport->Populate();
    showResult(failed ? kSearchFailed : kNoCustomers);
}

void CAutoDong::showResult(const QString& notice)
{
    const bool empty = m_wndReport->GetRowCount() == 0;
    m_notice->setText(empty ? notice : QString());
    m_notice->setVisible(empty);
    m_wndReport->setVisible(!empty);
}

QString CAutoDong::Notice() const
{
    return m_notice && !m_notice->isHidden() ? m_notice->text() : QString();
}

void CAutoDong::ShowUnder(QWidget* edit)
{
    m_edit = edit;
    m_placeAt = edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(3, 7);
    place(); // with the frame as last seen: none before the first showing
    show();
    place(); // with the frame the window system has added by now
    raise();
    edit->setFocus(Qt::OtherFocusReason);
    // A window manager frames the window a moment later, and the window system need not report it
    // with a move or a resize: watch for the frame for a while.
    m_placing.start();
    m_settleTimer.start();
}

void CAutoDong::activatePane()
{
    QWidget* pane = parentWidget();
    if (pane && pane->isVisible() && !pane->window()->isActiveWindow())
        pane->window()->activateWindow();
}

QMargins CAutoDong::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void CAutoDong::place()
{
    // 400 x 270 is the whole window, frame included, with the frame's corner at m_placeAt (move
    // places the frame, so a window manager puts its title bar below the edit, not over it).
    m_placedWith = frameMargins();
    resize(QSize(400, 270) -
           QSize(m_placedWith.left() + m_placedWith.right(), m_placedWith.top() + m_placedWith.bottom()));
    move(m_placeAt);
}

void CAutoDong::settle()
{
    // Placed again only when the frame differs from the one the last placing allowed for, so a
    // picker the clerk moved stays where it was put.
    if (!isVisible() || !m_placing.isValid() || m_placing.elapsed() > kSettleMs) {
        m_settleTimer.stop();
        return;
    }
    if (frameMargins() != m_placedWith)
        place();
}

void CAutoDong::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    settle();
}

void CAutoDong::pickOnEnter()
{
    if (CReportRecord* record = m_wndReport->GetFirstSelectedRecord())
        pick(record);
}

void CAutoDong::pick(CReportRecord* record)
{
    if (!record)
        return;
    // The owner's handler runs now and may hide the picker; the data belongs to the row.
    QPointer<CAutoDong> self(this);
    if (m_bCustomerMode) {
        auto* row = dynamic_cast<CRecordAutoCustomer*>(record);
        Q_EMIT PickedCustomer(row ? row->m_pData.get() : nullptr);
    } else {
        auto* row = dynamic_cast<CRecordAutoAddr*>(record);
        Q_EMIT Picked(row ? row->m_pData.get() : nullptr, m_nRequester);
    }
    if (self)
        m_wndReport->ClearSelectedRows();
}

void CAutoDong::moveSelection(int step)
{
    const int rows = m_wndReport->GetRowCount();
    if (rows == 0)
        return;
    const int current = m_wndReport->GetFirstSelectedRow();
    const int next = current < 0 ? (step > 0 ? 0 : rows - 1) : std::clamp(current + step, 0, rows - 1);
    m_wndReport->SelectRow(next);
}

bool CAutoDong::editKey(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!keld::IsEnterPress(key))
            return false; // Ctrl+Enter is the pane's main action, never a pick
        if (!m_wndReport->GetFirstSelectedRecord())
            return false; // the edit's own Enter: a new search
        pickOnEnter();
        return true;
    default:
        // Typing on leaves the rows; Enter then searches for the new text.
        if (!key->text().isEmpty())
            m_wndReport->ClearSelectedRows();
        return false;
    }
}

bool CAutoDong::endsShowing(QObject* watched, const QEvent* event) const
{
    QWidget* pane = parentWidget();
    if (!pane || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const QWidget* window = pane->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return widget->window() == window; // the picker is a window of its own
    case QEvent::Hide:
        return widget == pane || widget->isAncestorOf(pane);
    case QEvent::FocusOut: {
        // Tabbing on to the next field; the picker taking the focus itself keeps it.
        const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
        return widget == m_edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
    }
    case QEvent::WindowStateChange:
        return widget == window && window->isMinimized();
    case QEvent::Move:
    case QEvent::Resize:
        return widget == window || widget == pane; // the edit moved away from under the picker
    default:
        return false;
    }
}

bool CAutoDong::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's keys (an object filter), and, while the picker shows, every event of the
    // application (an application filter, see showEvent).
    if (watched == m_wndReport || (m_wndReport && watched == m_wndReport->viewport())) {
        if (keld::IsEnterPress(event)) {
            pickOnEnter();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                moveSelection(key == Qt::Key_Down ? 1 : -1);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (!isVisible())
        return false;
    if (watched == m_edit && event->type() == QEvent::KeyPress)
        return editKey(static_cast<const QKeyEvent*>(event));
    if (endsShowing(watched, event))
        hide();
    return false;
}

void CAutoDong::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    qApp->installEventFilter(this);
}

void CAutoDong::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // Without a window manager nothing else would: the keys went on to the hidden window.
    if (isActiveWindow())
        activatePane();
    QDialog::hideEvent(event);
}

bool CAutoDong::event(QEvent* event)
{
    // The keys belong to the edit the picker shows under; picks are made with a click or from there.
    if (event->type() == QEvent::WindowActivate && isVisible())
        activatePane();
    return QDialog::event(event);
}

void CAutoDong::keyPressEvent(QKeyEvent* event)
{
    if (keld::IsEnterPress(event)) {
        pickOnEnter();
        return;
    }
    QDialog::keyPressEvent(event); // Escape hides the picker
}

void CAutoDong::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_wndReport)
        m_wndReport->setGeometry(rect());
    if (m_notice)
        m_notice->setGeometry(rect());
    settle();
}
