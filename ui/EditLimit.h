#pragma once
// An edit that takes no more characters than the database keeps of its text tells the clerk when
// a paste, a drop, an input method's text or a key went beyond that: the edit keeps what fits, and
// a box names the field and its limit, once for each such input. A cut never splits a character
// that takes two UTF-16 units.
#include <QString>

class QLineEdit;

namespace keld {

// Gives edit its limit (maxChars) and the notice for the field called name ("메모").
void LimitEdit(QLineEdit* edit, int maxChars, const QString& name);

// What the clerk is told for the field name with limit maxChars.
QString EditLimitText(const QString& name, int maxChars);

} // namespace keld
