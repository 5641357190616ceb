#pragma once
// How the updater tells the clerk that an update stopped: a message box where a screen is there.
#include <QCoreApplication>
#include <QString>
#include <memory>

namespace keld::updater {

// The caption of the updater's boxes.
inline constexpr auto kMessageCaption = "KELD 업데이트";

// The application object: on Linux one that can show a box when a display is there.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

// Shows text and waits for the clerk's OK. Without a screen to show it on, does nothing: the log
// has the text too.
void ShowClerkMessage(const QString& text);

} // namespace keld::updater
