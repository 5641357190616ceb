// The message function: boxes and questions reach the installed handler (here the tests'
// recorder, with answers queued), a question nobody can answer is answered No, and boxes raised
// under a MessageHold are kept and shown later in their order.
#include "base/Message.h"
#include "support/TestSupport.h"

#include <QTest>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

// Sends boxes and questions through the public message calls and compares the answers with what
// the recorder saw. The three cases cover a handler with queued answers, no handler at all, and a
// hold that keeps messages from the handler.
class TestMessage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void questionsTakeQueuedAnswers();
    void questionWithoutHandlerIsNo();
    void heldQuestionIsNo();
};

void TestMessage::questionsTakeQueuedAnswers()
{
    MessageRecorder recorder;
    recorder.queueAnswer(MessageAnswer::Yes);
    recorder.queueAnswer(MessageAnswer::No);
    // A plain box must not use up a queued answer; if it did, "first" would get No instead of Yes.
    AppMessage(u"boxes take no answer"_s);
    QCOMPARE(AppQuestion(u"first"_s), MessageAnswer::Yes);
    QCOMPARE(AskQuestion(u"second"_s, u"caption"_s, MessageIcon::Warning), MessageAnswer::No);
    QCOMPARE(AppQuestion(u"none left"_s), MessageAnswer::No);

    const QList<Message> shown = recorder.messages();
    QCOMPARE(recorder.texts(),
             (QStringList{u"boxes take no answer"_s, u"first"_s, u"second"_s, u"none left"_s}));
    QCOMPARE(shown[0].buttons, MessageButtons::Ok);
    QCOMPARE(shown[1].buttons, MessageButtons::YesNo);
    QCOMPARE(shown[1].caption, ProgramName());
    QCOMPARE(shown[1].icon, MessageIcon::Question);
    QCOMPARE(shown[2].caption, u"caption"_s);
    QCOMPARE(shown[2].icon, MessageIcon::Warning);
}

void TestMessage::questionWithoutHandlerIsNo()
{
    const MessageHandler previous = SetMessageHandler({});
    const MessageAnswer answer = AppQuestion(u"nobody answers"_s);
    // Put back before the comparison, because a failing QCOMPARE returns at once and would leave
    // later cases without a handler.
    SetMessageHandler(previous);
    QCOMPARE(answer, MessageAnswer::No);
}

void TestMessage::heldQuestionIsNo()
{
    MessageRecorder recorder;
    // This Yes must stay unused: a held question that reached the recorder would be answered with
    // it.
    recorder.queueAnswer(MessageAnswer::Yes);
    std::vector<Message> held;
    {
        MessageHold hold;
        AppMessage(u"held box"_s);
        QCOMPARE(AppQuestion(u"held question"_s), MessageAnswer::No);
        // The messages are taken while the hold still exists, and shown after it has ended so that
        // they reach the recorder.
        held = hold.Take();
    }
    QCOMPARE(recorder.messages().size(), 0);
    ShowMessages(held);
    QCOMPARE(recorder.texts(), (QStringList{u"held box"_s, u"held question"_s}));
}

QTEST_GUILESS_MAIN(TestMessage)
#include "tst_message.moc"
