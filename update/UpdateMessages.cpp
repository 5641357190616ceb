/*
 * Supplies the Korean texts shown when an update fails, as fixed strings; the functions take no
 * input and share no state, so they can be called at any time and in any order.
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

} // namespace keld::update::msg
