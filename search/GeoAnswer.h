#pragma once
// Reading the service's XML answer into results, and the integer coordinate encoding.
#include "search/GeoData.h"

#include <QByteArrayView>

namespace keld {

// Reads the children "title", "localName_3", "lng" and "lat" of every "item" child of the root; the
// i-th of each belong together, and each holds all the text inside it. Appends the results to list
// (titles beginning with "경남" at its head, the others at its tail) only when the whole answer is
// well-formed, has no document type declaration, nests no deeper than kGeoMaxDepth, has no element
// with more than kGeoMaxAttributes attributes and the four lists are equally long; returns Ok when list then
// holds a result. Time and memory grow with the answer's length alone.
GeoStatus ReadGeoAnswer(QByteArrayView xml, GeoList& list);

// text cut to at most maxUnits UTF-16 units, never between the halves of a surrogate pair.
QString CutGeoText(const QString& text, int maxUnits);

// (degrees - origin) x 1,000,000 truncated toward zero; values beyond 32 bits saturate, NaN gives
// the lowest value.
int EncodeCoordinate(double degrees, double origin);
inline int EncodeLongitude(double lng)
{
    return EncodeCoordinate(lng, 125.0);
}
inline int EncodeLatitude(double lat)
{
    return EncodeCoordinate(lat, 33.0);
}

// nX and nY of every result from its dLng and dLat.
void EncodeCoordinates(GeoList& list);

} // namespace keld
