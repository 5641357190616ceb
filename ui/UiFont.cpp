#include "ui/UiFont.h"

#include "ui/DialogTemplate.h"

#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace keld {

namespace {
// Character cell height (Windows ascent plus descent) per em of the families the windows name.
qreal knownCellPerEm(const QString& family)
{
    if (family.compare(u"Arial"_s, Qt::CaseInsensitive) == 0)
        return (1854.0 + 434.0) / 2048.0;
    return 0;
}
} // namespace

QFont CellHeightFont(const QString& family, int cellHeight, int weight)
{
    QFont font = TemplateFont(family, 12); // installs the substitutes for the Windows families
    font.setFamilies(QStringList{family, u"NanumGothic"_s, u"Noto Sans CJK KR"_s, u"Malgun Gothic"_s});
    font.setWeight(static_cast<QFont::Weight>(weight));
    qreal cellPerEm = knownCellPerEm(family);
    if (cellPerEm <= 0) {
        font.setPixelSize(cellHeight);
        cellPerEm = QFontMetricsF(font).height() / cellHeight;
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight / cellPerEm))));
    return font;
}

} // namespace keld
