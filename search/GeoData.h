#pragma once
// One geocoding result and the list a search fills, with the outcome of a search.
#include <QString>
#include <list>

namespace keld {

inline constexpr int kGeoTitleChars = 127;            // longer titles are cut
inline constexpr int kGeoLocalNameChars = 63;         // longer neighbourhood names are cut
inline constexpr qint64 kGeoMaxAnswerBytes = 1 << 20; // a longer answer body is refused unread
inline constexpr int kGeoDefaultTimeoutMs = 10000;    // the whole request, connect to last byte
inline constexpr int kGeoMaxDepth = 32;               // elements nested deeper refuse the answer
inline constexpr int kGeoMaxAttributes = 32;          // so do more attributes on one element

struct ZRGEO_ADDR_DATA
{
    QString szTitle;      // full address text, at most kGeoTitleChars UTF-16 units
    QString szLocalName3; // neighbourhood name, at most kGeoLocalNameChars UTF-16 units
    int nX = 0;           // encoded longitude
    int nY = 0;           // encoded latitude
    double dLat = 0;
    double dLng = 0;
};

// Results in the order the picker adds them.
using GeoList = std::list<ZRGEO_ADDR_DATA>;

enum class GeoStatus
{
    Ok,                // at least one result
    NoItems,           // a well-formed answer without items
    Unreachable,       // no connection, or it broke before the answer was complete
    HttpError,         // the service answered with a status other than 200, or not in HTTP
    TooLarge,          // the body exceeds kGeoMaxAnswerBytes; reading stopped there
    TimedOut,          // no complete answer within the deadline
    NotXml,            // not well-formed XML, or no root element
    HasDtd,            // the answer declares a document type; refused before anything is expanded
    ListMismatch,      // an item lacks one of title, localName_3, lng, lat
    TooDeep,           // elements nested deeper than kGeoMaxDepth
    TooManyAttributes, // an element with more than kGeoMaxAttributes attributes
};

const char* GeoStatusName(GeoStatus status);

} // namespace keld
