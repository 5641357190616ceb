#pragma once
// The demo addresses the stand-in answers from.
#include <QString>
#include <vector>

namespace standin {

struct Address
{
    QString title;      // full address text as the service writes it
    QString localName1; // province or metropolitan city
    QString localName2; // city, county or district
    QString localName3; // neighbourhood
    double lng;
    double lat;
};

const std::vector<Address>& DemoAddresses();

// The addresses whose title contains every blank-separated word of text, in table order, at most
// limit of them. An empty text matches nothing.
std::vector<const Address*> FindAddresses(const QString& text, int limit);

} // namespace standin
