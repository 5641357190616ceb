#pragma once
// The settings store as the client opens it: when it is done with, a settings file that holds a
// password (the database password or connection string, or a remembered sign-in password left
// by an older installation) is made readable and writable by its owner only.
#include <QSettings>

namespace keld {

class PrivateSettings final : public QSettings
{
public:
    using QSettings::QSettings;
    ~PrivateSettings() override;
    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;
};

} // namespace keld
