#pragma once
// Fonts shipped in a "fonts" folder beside the program, for systems without the Korean faces the
// windows name (a Windows in another language). Installed for this process only.
#include <QString>

namespace keld {

// Loads the TrueType and OpenType files of `folder` (default: "fonts" beside the program); returns
// how many were loaded. A missing folder loads nothing.
int InstallBundledFonts(const QString& folder = {});

} // namespace keld
