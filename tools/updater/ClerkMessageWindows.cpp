#include "ClerkMessage.h"

#include <string>
#include <windows.h>

namespace keld::updater {

// A box of Windows' own: the updater runs from the cache folder, where Qt's window plugins are not.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

void ShowClerkMessage(const QString& text)
{
    const std::wstring body = text.toStdWString();
    const std::wstring caption = QString::fromUtf8(kMessageCaption).toStdWString();
    MessageBoxW(nullptr, body.c_str(), caption.c_str(),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
}

} // namespace keld::updater
