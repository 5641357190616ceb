#pragma once
// The notifications of the running client, shown by the desktop through the system tray.
namespace keld {

// Installs the handler of keld::Notify that shows each notification as the tray icon's message.
// The icon (the program's) appears with the first notification; where the desktop has no tray,
// notifications go nowhere.
void InstallTrayNotificationHandler();

} // namespace keld
