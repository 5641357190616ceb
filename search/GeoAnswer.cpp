#include "search/GeoAnswer.h"

#include "db/Format.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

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

struct Open
{
    bool isItem = false;
    int field = -1;      // index into kFields when this element is read as one
    qsizetype slot = -1; // its entry in that field's list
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
    }
    return "?";
}

GeoStatus ReadGeoAnswer(QByteArrayView xml, GeoList& list)
{
    QXmlStreamReader reader(xml.toByteArray());
    reader.setNamespaceProcessing(false);
    std::array<QStringList, 4> texts;
    std::vector<Open> open;
    bool sawRoot = false;

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Refused before any declaration in it can be used: no entity is ever expanded.
            return GeoStatus::HasDtd;
        case QXmlStreamReader::StartElement: {
            sawRoot = true;
            const QStringView name = reader.qualifiedName();
            Open e;
            e.isItem = open.size() >= 1 && name == u"item"; // an item below the root, at any depth
            if (!open.empty() && open.back().isItem) {
                for (int f = 0; f < int(kFields.size()); ++f)
                    if (name == kFields[f]) {
                        e.field = f;
                        e.slot = texts[f].size();
                        texts[f].append(QString());
                    }
            }
            open.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // An element's text is all the text inside it, white space included.
            for (const Open& e : open)
                if (e.field >= 0)
                    texts[e.field][e.slot] += reader.text();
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
