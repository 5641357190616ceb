#pragma once
// The sections of the main window: their captions and how each makes its pane.
#include "ui/SectionPane.h"

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace keld {

struct DialogTemplate;

struct SectionInfo
{
    int id;
    QString caption;                                         // shown in the top bar
    std::function<SectionPane*(QWidget* mainWindow)> create; // null while the pane does not exist yet
    const DialogTemplate& (*layout)();                       // the pane's template; null without a pane
};

// Every section of the main window, home excluded.
const std::vector<SectionInfo>& Sections();
const SectionInfo* FindSection(int id);

// The least pane area at which every section's pane shows all of its controls.
QSize MinimumPaneArea();

} // namespace keld
