/*
 * Builds the Korean texts an update shows, one function for each situation. Most return a fixed
 * sentence, while VersionDisagrees and RunsOwnVersion set version strings into theirs. Nothing is
 * stored or shown here, so the caller formats the versions and displays the result.
 */
#include "update/UpdateMessages.h"

using namespace Qt::StringLiterals;

namespace keld::update::msg {

QString ServerUnreachable()
{
    return u"업데이트 서버에 접속할수 없습니다."_s;
}
QString ServerUnreachableSequence()
{
    return u"업데이트 서버에 접속할수 없습니다. "_s;
}
QString FileNotFound()
{
    return u"업데이트 파일을 찾을수 없습니다."_s;
}
QString CloseRunningPrograms()
{
    return u"현재 실행되고 있는 프로그램을 모두 종료후 다시 실행하세요."_s;
}
QString HandOffFailed()
{
    return u"서버 연결 실패(201)"_s;
}
QString SignatureMissing()
{
    return u"업데이트 파일에 서명이 없습니다. 업데이트를 중단합니다."_s;
}
QString SignatureInvalid()
{
    return u"업데이트 파일의 서명이 올바르지 않습니다. 업데이트를 중단합니다."_s;
}
QString VersionDisagrees(const QString& fileVersion, const QString& wanted)
{
    // Both values go in with one arg call, so a percent sign inside fileVersion could not be taken
    // for the second placeholder.
    return u"받은 프로그램의 버전(%1)이 업데이트할 버전(%2)과 달라 업데이트하지 않았습니다. 지금 버전은 "
           u"그대로 있습니다.\n본사에 알려 주세요."_s.arg(fileVersion, wanted);
}
QString UpdaterNotStarted()
{
    return u"업데이트 프로그램을 시작하지 못해 업데이트하지 않았습니다. 지금 버전은 그대로 있습니다.\n"
           u"KELD를 다시 실행하세요. 같은 일이 되풀이되면 본사에 알려 주세요."_s;
}
QString RunsOwnVersion(const QString& wanted, const QString& own, bool failed)
{
    if (failed)
        return u"업데이트(%1)가 이 PC에서 제대로 시작되지 않아 되돌렸습니다. 지금은 원래 버전(%2)으로 "
               u"실행합니다.\n본사에 알려 주세요. 본사에서 고친 프로그램을 새 버전 번호로 올리면 그때 "
               u"업데이트합니다."_s.arg(wanted, own);
    // Reached when the update is only held back for now, so the text promises another try at a
    // later start.
    return u"업데이트(%1)를 받지 못해 지금은 이 버전(%2)으로 실행합니다.\n나중에 KELD를 다시 실행하면 "
           u"업데이트를 다시 시도합니다. 같은 일이 되풀이되면 본사에 알려 주세요."_s.arg(wanted, own);
}

} // namespace keld::update::msg
