#include "ui/ImeGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QPointer>
#include <QWidget>

namespace keld {

namespace {

// How long after a syllable was committed or left behind a second commit of it counts as the
// method's echo: the echo comes at once, typing the same syllable again takes a preedit first.
constexpr qint64 kEchoMs = 1000;

class ImeGuard : public QObject
{
public:
    explicit ImeGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::InputMethod:
            return inputMethod(watched, static_cast<QInputMethodEvent*>(event));
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == m_composing && !m_preedit.isEmpty())
                leftBehind();
            return false;
        default:
            return false;
        }
    }

private:
    struct Syllable
    {
        QString text;
        QPointer<QObject> field;
        bool committed = false; // committed where it was typed, or left behind there
        QElapsedTimer since;
    };

    bool inputMethod(QObject* target, const QInputMethodEvent* event)
    {
        const QString commit = event->commitString();
        const bool composed = target == m_composing && !m_preedit.isEmpty();
        if (!commit.isEmpty() && !composed && event->preeditString().isEmpty() && isEcho(target, commit))
            return true;
        if (!commit.isEmpty() && composed)
            remember(commit, target, true);
        m_composing = target;
        m_preedit = event->preeditString();
        return false;
    }

    bool isEcho(const QObject* target, const QString& commit) const
    {
        if (m_last.text != commit || !m_last.since.isValid() || m_last.since.elapsed() > kEchoMs)
            return false;
        // Committed already (here or elsewhere): a second copy. Left behind in another field: not
        // this field's text.
        return m_last.committed || m_last.field != target;
    }

    void remember(const QString& text, QObject* field, bool committed)
    {
        m_last.text = text;
        m_last.field = field;
        m_last.committed = committed;
        m_last.since.start();
    }

    // The field lost the focus with a syllable composing that was never committed (its text was
    // replaced meanwhile): the syllable goes with it, and the field stops showing it.
    void leftBehind()
    {
        QPointer<QObject> field = m_composing;
        remember(m_preedit, field, false);
        m_composing = nullptr;
        m_preedit.clear();
        QInputMethodEvent clear;
        QCoreApplication::sendEvent(field, &clear);
    }

    QPointer<QObject> m_composing; // the object the last composing syllable was shown in
    QString m_preedit;
    Syllable m_last;
};

} // namespace

void InstallImeGuard()
{
    static const QString name = QStringLiteral("keldImeGuard");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new ImeGuard(app);
    guard->setObjectName(name);
    app->installEventFilter(guard);
}

} // namespace keld
