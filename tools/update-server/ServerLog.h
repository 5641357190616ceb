#pragma once
// The update server's log: one line at a time on standard output, with the local time.
#include <QString>

namespace keld::update {

void LogLine(const QString& line);

} // namespace keld::update
