#include "search/Geocode.h"

#include "search/GeoAnswer.h"
#include "search/HttpGet.h"

#include <QUrl>

namespace keld {

bool LoadGeoResults(const QString& text, GeoList& list, const GeoSettings& settings, GeoStatus* status)
{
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
    EncodeCoordinates(list);
    return true;
}

bool GeocodeAddress(const QString& text, GeoList& list)
{
    return GeocodeAddress(text, list, GeoSettings::Load());
}

} // namespace keld
