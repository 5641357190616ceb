#pragma once
// The address search against the geocoding service: one GET per search, the answer read into
// results, the coordinates encoded. Every failure ends with no results.
#include "search/GeoData.h"
#include "search/GeoQuery.h"

namespace keld {

// The request and the reading of the answer, without the coordinate encoding. Fills list (which the
// caller has emptied); true when it then holds at least one result. status, when given, says why not.
bool LoadGeoResults(const QString& text, GeoList& list, const GeoSettings& settings,
                    GeoStatus* status = nullptr);
bool LoadGeoResults(const QString& text, GeoList& list);

// LoadGeoResults, then nX and nY of every result.
bool GeocodeAddress(const QString& text, GeoList& list, const GeoSettings& settings,
                    GeoStatus* status = nullptr);
bool GeocodeAddress(const QString& text, GeoList& list);

// What the clerk is told when a search lists nothing, by why: no result, no answer from the
// service, or an answer that could not be read. Empty for Ok.
QString GeoNotice(GeoStatus status);

} // namespace keld
