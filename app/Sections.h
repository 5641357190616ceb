#pragma once
// The sections of the main window: their captions and how each makes its pane.
#include "ui/SectionPane.h"

#include <QString>
#include <functional>
#include <vector>

namespace keld {

struct SectionInfo
{
    int id;
    QString caption;                                         // shown in the top bar
    std::function<SectionPane*(QWidget* mainWindow)> create; // null while the pane does not exist yet
};

// Every section of the main window, home excluded.
const std::vector<SectionInfo>& Sections();
const SectionInfo* FindSection(int id);

} // namespace keld
