#pragma once
#include <QFont>
#include <QString>

namespace keld {

// A font asked for the way the Windows font call asks for it: by character cell height in pixels
// (ascent plus descent), with a weight of 100–900. Korean text falls back to a Korean family.
QFont CellHeightFont(const QString& family, int cellHeight, int weight);

} // namespace keld
