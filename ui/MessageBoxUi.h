#pragma once

namespace keld {
// Routes ShowMessage to real message boxes (no owner window, OK button).
void InstallMessageBoxHandler();
} // namespace keld
