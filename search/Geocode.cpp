/*
 * Runs an address search from text to encoded results: LoadGeoResults fetches the answer and
 * parses it, then GeocodeAddress adds the integer coordinates. A failed search leaves the list as
 * it was; a successful one adds to what it holds, so a caller wanting only new results empties it
 * first.
 */
#include "search/Geocode.h"

#include "search/GeoAnswer.h"
#include "search/HttpGet.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace keld {

bool LoadGeoResults(const QString& text, GeoList& list, const GeoSettings& settings, GeoStatus* status)
{
    // The path is taken still encoded, since it goes into the request target as it stands.
    const QUrl base(settings.baseUrl);
    const QByteArray target = GeoRequestTarget(base.path(QUrl::FullyEncoded), settings.apiKey, text);
    QByteArray body;
    GeoStatus result = HttpGet(settings.baseUrl, target, settings.timeoutMs, kGeoMaxAnswerBytes, body);
    if (result == GeoStatus::Ok)
        result = ReadGeoAnswer(body, list);
    if (status)
        *status = result;
    return result == GeoStatus::Ok && !list.empty();
}

bool LoadGeoResults(const QString& text, GeoList& list)
{
    return LoadGeoResults(text, list, GeoSettings::Load());
}

bool GeocodeAddress(const QString& text, GeoList& list, const GeoSettings& settings, GeoStatus* status)
{
    if (!LoadGeoResults(text, list, settings, status))
        return false;
    // Parsing fills only dLng and dLat; until this runs nX and nY are 0. A longitude of 127.5
    // becomes 2500000.
    EncodeCoordinates(list);
    return true;
}

bool GeocodeAddress(const QString& text, GeoList& list)
{
    return GeocodeAddress(text, list, GeoSettings::Load());
}

QString GeoNotice(GeoStatus status)
{
    switch (status) {
    case GeoStatus::Ok:
        return {};
    case GeoStatus::NoItems:
        return u"검색 결과가 없습니다."_s;
    case GeoStatus::Unreachable:
    case GeoStatus::TimedOut:
        return u"주소 검색 서비스가 응답하지 않습니다."_s;
    case GeoStatus::HttpError:
    case GeoStatus::TooLarge:
    case GeoStatus::NotXml:
    case GeoStatus::HasDtd:
    case GeoStatus::ListMismatch:
    case GeoStatus::TooDeep:
    case GeoStatus::TooManyAttributes:
        break;
    }
    // Shared by the outcomes where something came back but could not be used.
    return u"주소 검색 서비스의 응답을 읽을 수 없습니다."_s;
}

} // namespace keld
