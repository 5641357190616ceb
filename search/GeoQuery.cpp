/*
 * Turns the settings and a search text into the pieces of one geocoding request. GeoRequestTarget
 * joins the base path, the key and the text, which EncodeQuery has reduced to plain ASCII.
 */
#include "search/GeoQuery.h"

#include "base/Settings.h"
#include "search/GeoData.h"

#include <QUrl>

namespace keld {

GeoSettings GeoSettings::Load()
{
    GeoSettings s;
    s.baseUrl =
        SettingValue(QString::fromLatin1(kGeoBaseUrlKey), QString::fromLatin1(kGeoBaseUrlDefault)).toString();
    s.apiKey =
        SettingValue(QString::fromLatin1(kGeoApiKeyKey), QString::fromLatin1(kGeoApiKeyDefault)).toString();
    bool ok = false;
    s.timeoutMs = SettingValue(QString::fromLatin1(kGeoTimeoutKey), kGeoDefaultTimeoutMs).toInt(&ok);
    // Text that is no number, zero and negative values all fall back to 10000 ms.
    if (!ok || s.timeoutMs <= 0)
        s.timeoutMs = kGeoDefaultTimeoutMs;
    return s;
}

QString EncodeQuery(const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return text;
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        // Where char is signed, a byte such as 0xEB would be negative and index outside hex;
        // unsigned, "동" (EB 8F 99) gives %eb%8f%99.
        const auto b = static_cast<unsigned char>(c);
        out.append(QLatin1Char('%'));
        out.append(QLatin1Char(hex[b >> 4]));
        out.append(QLatin1Char(hex[b & 0x0f]));
    }
    return out;
}

QByteArray GeoRequestTarget(const QString& basePath, const QString& apiKey, const QString& text)
{
    QByteArray target = basePath.toUtf8();
    // The appended path starts with its own slash, so a base path of "/geo/" must shrink to "/geo"
    // and "/" to nothing.
    while (target.endsWith('/'))
        target.chop(1);
    target += "/local/geo/addr2coord?apikey=";
    target += QUrl::toPercentEncoding(apiKey);
    target += "&output=xml&q=";
    target += EncodeQuery(text).toLatin1();
    return target;
}

} // namespace keld
