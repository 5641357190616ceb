#include "base/PrivateSettings.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

// In the store's current group (the client's "SETTING").
bool holdsPassword(const QSettings& s)
{
    static const QRegularExpression pwdKey(u"(?:^|;)\\s*PWD\\s*="_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return !s.value(u"DB_PWD"_s).toString().isEmpty() || !s.value(u"USER_PW"_s).toString().isEmpty() ||
           s.value(u"DB_CONNECTION"_s).toString().contains(pwdKey);
}

} // namespace

PrivateSettings::~PrivateSettings()
{
    sync();
    // A registry store has no file; a file already closed to others needs nothing.
    QFile file(fileName());
    constexpr auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
    if (!file.exists() || !(file.permissions() & others) || !holdsPassword(*this))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace keld
