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
#include "ui/SectionPane.h"
#include "ui/WaitCursor.h"

#include <QKeyEvent>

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

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CAutoDong::CAutoDong(QWidget* parent) : QDialog(parent) {}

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
    setParent(parentPane,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    keld::BuildTemplate(template135(), this, [this](const keld::ControlSpec&, QWidget* host) {
        m_wndReport = new CReportControl(host);
        return m_wndReport;
    });
    m_wndReport->installEventFilter(this);
    m_wndReport->viewport()->installEventFilter(this);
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
    const bool ok = keld::GeocodeAddress(text, found);
    if (!self)
        return;
    m_listGeo = std::move(found);
    if (ok) {
        for (const keld::ZRGEO_ADDR_DATA& r : m_listGeo)
            AddAddressRow(CObjAddrData{r.szTitle, r.szLocalName3, r.nX, r.nY});
    }
    m_wndReport->Populate();
}

void CAutoDong::SearchCustomer(const QString& text)
{
    setWindowTitle(u"고객 조회"_s);
    m_wndReport->ResetContent();

    keld::CustomerRow row;
    keld::ClearRow(row);
    {
        CDbQuery query(u"xf_App_Partner_User_Search_PartnerWeb"_s);
        const keld::Shop& shop = keld::HostShop(this);
        query.AddInt(shop.nGroupId);
        query.AddInt(shop.nPartnerId);
        query.AddText(text);
        keld::BindRow(row, query);
        const SQLRETURN rc = query.Execute();
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
            for (SQLRETURN f = query.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = query.Fetch())
                AddCustomerRow(keld::CustomerFromRow(row));
        }
    }
    m_wndReport->Populate();
}

void CAutoDong::ShowUnder(QWidget* edit, bool activate)
{
    const QPoint topLeft = edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(3, 7);
    const QSize outer(400, 270);
    setGeometry(QRect(topLeft, outer));
    show();
    // 400 x 270 is the whole window; take the frame the window system added off the inside.
    const QRect frame = frameGeometry();
    if (frame.size() != size()) {
        resize(outer - (frame.size() - size()));
        move(topLeft);
    }
    raise();
    if (activate)
        activateWindow();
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

bool CAutoDong::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnter(event)) {
        pickOnEnter();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CAutoDong::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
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
}
