#include "search/GeoAnswer.h"

#include "db/Format.h"
#include "search/XmlText.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace keld {

namespace {

constexpr std::array<QStringView, 4> kFields{u"title", u"localName_3", u"lng", u"lat"};
enum Field
{
    Title,
    LocalName,
    Lng,
    Lat
};

} // namespace

const char* GeoStatusName(GeoStatus status)
{
    switch (status) {
    case GeoStatus::Ok:
        return "Ok";
    case GeoStatus::NoItems:
        return "NoItems";
    case GeoStatus::Unreachable:
        return "Unreachable";
    case GeoStatus::HttpError:
        return "HttpError";
    case GeoStatus::TooLarge:
        return "TooLarge";
    case GeoStatus::TimedOut:
        return "TimedOut";
    case GeoStatus::NotXml:
        return "NotXml";
    case GeoStatus::HasDtd:
        return "HasDtd";
    case GeoStatus::ListMismatch:
        return "ListMismatch";
    case GeoStatus::TooDeep:
        return "TooDeep";
    case GeoStatus::TooManyAttributes:
        return "TooManyAttributes";
    }
    return "?";
}

GeoStatus ReadGeoAnswer(QByteArrayView xml, GeoList& list)
{
    // The reader checks an element's attributes for twins in time that grows with the square of
    // their number, so they are counted first, on the characters the reader is then given.
    const std::optional<QString> text = DecodeXml(xml);
    if (!text)
        return GeoStatus::NotXml;
    if (!AttributesWithin(*text, kGeoMaxAttributes))
        return GeoStatus::TooManyAttributes;
    QXmlStreamReader reader(*text);
    reader.setNamespaceProcessing(false);
    std::array<QStringList, 4> texts;
    int depth = 0;       // elements open; the root is 1
    bool inItem = false; // an "item" child of the root is open
    int field = -1;      // the field open as a child of that item, an index into kFields
    bool sawRoot = false;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused before any declaration in it can be used: no entity is ever expanded.
            return GeoStatus::HasDtd;
        case QXmlStreamReader::StartElement: {
            sawRoot = true;
            if (++depth > kGeoMaxDepth)
                return GeoStatus::TooDeep;
            const QStringView name = reader.qualifiedName();
            if (depth == 2) {
                inItem = name == u"item";
            } else if (depth == 3 && inItem) {
                const auto at = std::find(kFields.begin(), kFields.end(), name);
                if (at != kFields.end()) {
                    field = int(at - kFields.begin());
                    texts[field].append(QString());
                }
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 3)
                field = -1;
            else if (depth == 2)
                inItem = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // A field's text is all the text inside it, white space and its descendants' included.
            if (field >= 0)
                texts[field].last() += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !sawRoot)
        return GeoStatus::NotXml;

    const qsizetype n = texts[Title].size();
    for (const QStringList& t : texts)
        if (t.size() != n)
            return GeoStatus::ListMismatch;
    if (n == 0)
        return GeoStatus::NoItems;

    for (qsizetype i = 0; i < n; ++i) {
        ZRGEO_ADDR_DATA r;
        r.szTitle = CutGeoText(texts[Title][i], kGeoTitleChars);
        r.szLocalName3 = CutGeoText(texts[LocalName][i], kGeoLocalNameChars);
        r.dLng = TextToDouble(texts[Lng][i]);
        r.dLat = TextToDouble(texts[Lat][i]);
        if (r.szTitle.startsWith(u"경남"_s))
            list.push_front(std::move(r));
        else
            list.push_back(std::move(r));
    }
    return list.empty() ? GeoStatus::NoItems : GeoStatus::Ok;
}

QString CutGeoText(const QString& text, int maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    qsizetype n = maxUnits;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

int EncodeCoordinate(double degrees, double origin)
{
    const double v = (degrees - origin) * 1000000.0;
    if (std::isnan(v) || v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

void EncodeCoordinates(GeoList& list)
{
    for (ZRGEO_ADDR_DATA& r : list) {
        r.nX = EncodeLongitude(r.dLng);
        r.nY = EncodeLatitude(r.dLat);
    }
}

} // namespace keld
