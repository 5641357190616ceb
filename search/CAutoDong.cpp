#include "search/CAutoDong.h"

#include "app/DialogTemplate.h"

using namespace Qt::StringLiterals;

namespace {

const keld::DialogTemplate& template135()
{
    static const keld::DialogTemplate t{
        135,
        u"MS Shell Dlg"_s,
        8,
        {309, 177},
        u"주소 검색"_s,
        {{1011, keld::ControlKind::Custom, {}, {0, 0, 309, 177}, keld::style::StaticEdge}}};
    return t;
}

} // namespace

CAutoDong::CAutoDong(QWidget* parent) : QDialog(parent) {}

CAutoDong::~CAutoDong() = default;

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
    setParent(parentPane, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    keld::BuildTemplate(template135(), this);
}

void CAutoDong::SearchAddress(const QString& text, int requesterId)
{
    Q_UNUSED(text);
    setWindowTitle(u"주소검색"_s);
    m_nRequester = requesterId;
}

void CAutoDong::SearchCustomer(const QString& text)
{
    Q_UNUSED(text);
    setWindowTitle(u"고객 조회"_s);
}

void CAutoDong::ShowUnder(QWidget* edit, bool activate)
{
    const QPoint topLeft = edit->mapToGlobal(QPoint(0, edit->height())) + QPoint(3, 7);
    setGeometry(QRect(topLeft, QSize(400, 270)));
    show();
    raise();
    if (activate)
        activateWindow();
}
