#include "ui/EditLimit.h"

#include "base/Message.h"
#include "db/Format.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace keld {

namespace {

// Removes a high surrogate left alone at the end of what the edit took.
void dropSplitCharacter(QLineEdit* edit)
{
    const QString text = edit->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool paired = c.isHighSurrogate()  ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                            : c.isLowSurrogate() ? i > 0 && text.at(i - 1).isHighSurrogate()
                                                 : true;
        if (!paired) {
            const int cursor = edit->cursorPosition();
            QString mended = text;
            mended.remove(i, 1);
            edit->setText(mended);
            edit->setCursorPosition(cursor > i ? cursor - 1 : cursor);
            return;
        }
    }
}

} // namespace

QString EditLimitText(const QString& name, int maxChars)
{
    return QStringLiteral("%1 칸에는 %2자까지 들어갑니다. 넘는 부분은 넣지 않았습니다.")
        .arg(name, FormatThousands(maxChars));
}

void LimitEdit(QLineEdit* edit, int maxChars, const QString& name)
{
    edit->setMaxLength(maxChars);
    // inputRejected also comes for text a validator refuses: only a full edit was cut.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, maxChars, name] {
        if (edit->text().size() < maxChars || edit->property("keldLimitTold").toBool())
            return;
        // Mended and told once the edit has finished the input, not from inside it; one box for
        // one input however many keys of it came meanwhile.
        edit->setProperty("keldLimitTold", true);
        QTimer::singleShot(0, edit, [edit = QPointer<QLineEdit>(edit), maxChars, name] {
            if (edit)
                dropSplitCharacter(edit);
            AppMessage(EditLimitText(name, maxChars));
            if (edit)
                edit->setProperty("keldLimitTold", false);
        });
    });
}

} // namespace keld
