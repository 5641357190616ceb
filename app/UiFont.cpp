/*
 * Makes a font whose measured line height, rather than its nominal pixel size, comes close to the
 * wanted cell height.
 */
#include "app/UiFont.h"

#include "app/DialogTemplate.h"

#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace keld {

QFont CellHeightFont(const QString& family, int cellHeight, int weight)
{
    QFont font = TemplateFont(family, 12); // installs the substitutes for the Windows families
    font.setFamilies(QStringList{family, u"NanumGothic"_s, u"Noto Sans CJK KR"_s, u"Malgun Gothic"_s});
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setPixelSize(cellHeight);
    // Measures at a trial size, then scales: 20 wanted but 25 measured gives 20 * 20 / 25 = 16.
    const qreal cell = QFontMetricsF(font).height();
    if (cell > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight * cellHeight / cell))));
    return font;
}

} // namespace keld
