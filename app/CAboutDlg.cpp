/*
 * Builds the about box from a static dialog template, then looks up the icon and the button by id
 * to size the one and wire the other.
 */
#include "app/CAboutDlg.h"

#include "res/Resources.h"
#include "ui/ButtonKeys.h"
#include "ui/DialogTemplate.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace keld;

namespace {
constexpr int kIconControl = 1100;

const DialogTemplate& aboutTemplate()
{
    static const DialogTemplate t{
        CAboutDlg::kTemplateId,
        u"MS Shell Dlg"_s,
        9,
        {170, 62},
        u"KELD 정보"_s,
        {{kIconControl, ControlKind::Custom, {}, {14, 14, 21, 20}, 0},
         {kNoId, ControlKind::Static, u"KELD, 버전 1.0"_s, {42, 14, 114, 8}, 0},
         {kNoId, ControlKind::Static, u"Copyright (C) 2017"_s, {42, 26, 114, 8}, 0},
         {1, ControlKind::PushButton, u"확인"_s, {113, 41, 50, 14}, style::Default | style::TabStop}}};
    return t;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    // The template holds one Custom control, the icon, so the callback ignores the spec it is
    // given.
    BuildTemplate(aboutTemplate(), this, [](const ControlSpec&, QWidget* host) {
        auto* icon = new QLabel(host);
        icon->setPixmap(AppIcon().pixmap(32, 32));
        return icon;
    });
    // Must follow BuildTemplate(): it freezes whatever size the dialog has at this point.
    setFixedSize(size());
    // The icon control takes the icon's size, as an icon static does.
    if (auto* icon = Control<QLabel>(this, kIconControl))
        icon->resize(32, 32);
    auto* ok = Control<QPushButton>(this, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Return presses the button too, and so ends in accept() like a click.
    NameButtonKey(ok, QKeySequence(Qt::Key_Return), u"확인"_s);
}
