#pragma once
#include <QDialog>

// The about box, opened from the main window's top-bar menu.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;
    explicit CAboutDlg(QWidget* parent = nullptr);
};
