/*
 * Stamps each line and flushes it at once, so whoever reads a pipe sees it immediately.
 */
#include "ServerLog.h"

#include <QDateTime>
#include <cstdio>

namespace keld::update {

void LogLine(const QString& line)
{
    std::fprintf(stdout, "%s %s\n", qUtf8Printable(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)),
                 qUtf8Printable(line));
    std::fflush(stdout);
}

} // namespace keld::update
