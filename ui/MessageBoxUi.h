#pragma once

namespace keld {
// Routes ShowMessage and AskQuestion to real message boxes (no owner window; OK, or Yes and No
// with No the default).
void InstallMessageBoxHandler();
} // namespace keld
