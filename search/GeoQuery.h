#pragma once
// The geocoding request: where it goes, with which key, and how the search text is written.
#include <QByteArray>
#include <QString>

namespace keld {

// Settings keys and their defaults.
inline constexpr auto kGeoBaseUrlKey = "GEO_BASE_URL"; // scheme, host, port and an optional path prefix
inline constexpr auto kGeoBaseUrlDefault = "http://127.0.0.1:8806";
inline constexpr auto kGeoApiKeyKey = "GEO_API_KEY";
inline constexpr auto kGeoApiKeyDefault = "3a0b7c1d5e2f94a8b6c0d3e7f1a2b5c8d9e0f4a7";
inline constexpr auto kGeoTimeoutKey = "GEO_TIMEOUT_MS"; // the whole request, in milliseconds

struct GeoSettings
{
    QString baseUrl;
    QString apiKey;
    int timeoutMs = 0;

    static GeoSettings Load();
};

// Every byte of the UTF-8 form of text as "%" and two lower-case hex digits; abc gives %61%62%63.
QString EncodeQuery(const QString& text);

// The path and query sent for text: "/local/geo/addr2coord?apikey=KEY&output=xml&q=" + EncodeQuery(text),
// after the base URL's own path when it has one. Characters of the key outside letters, digits and
// "-._~" are percent-encoded so a key can never add query keys of its own.
QByteArray GeoRequestTarget(const QString& basePath, const QString& apiKey, const QString& text);

} // namespace keld
