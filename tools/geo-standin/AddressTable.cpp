/*
 * Holds a fixed table of addresses and searches it by words. The search walks the table from the
 * top and hands out pointers to its entries instead of copies, which works because the table is
 * built once and is const from then on. Only the title is searched: "부전동" finds 부전동 503-15 but not
 * 서면로 68, which has that name in localName3 alone.
 */
#include "AddressTable.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace standin {

const std::vector<Address>& DemoAddresses()
{
    // Built on the first call and kept until the program exits, so pointers to its entries stay
    // valid between calls. The order of the rows is the order of the results, and a limit cuts off
    // the later ones. In each row the longitude comes before the latitude.
    static const std::vector<Address> table{
        {u"부산 해운대구 우동 1408"_s, u"부산"_s, u"해운대구"_s, u"우동"_s, 129.1586, 35.1631},
        {u"부산 해운대구 우동 1411-2"_s, u"부산"_s, u"해운대구"_s, u"우동"_s, 129.1601, 35.1627},
        {u"부산 해운대구 우동 629"_s, u"부산"_s, u"해운대구"_s, u"우동"_s, 129.1481, 35.1690},
        {u"부산 해운대구 중동 1394-65"_s, u"부산"_s, u"해운대구"_s, u"중동"_s, 129.1707, 35.1622},
        {u"부산 해운대구 좌동 1474"_s, u"부산"_s, u"해운대구"_s, u"좌동"_s, 129.1775, 35.1700},
        {u"부산 수영구 광안동 192-20"_s, u"부산"_s, u"수영구"_s, u"광안동"_s, 129.1133, 35.1577},
        {u"부산 수영구 남천동 148-1"_s, u"부산"_s, u"수영구"_s, u"남천동"_s, 129.1131, 35.1446},
        // the demo shop's own address (its "기본 위치"), written as the shop's record has it
        {u"부산광역시 부산진구 서면로 68"_s, u"부산광역시"_s, u"부산진구"_s, u"부전동"_s, 129.0592, 35.1577},
        {u"부산 부산진구 부전동 503-15"_s, u"부산"_s, u"부산진구"_s, u"부전동"_s, 129.0596, 35.1579},
        {u"부산 부산진구 전포동 668-1"_s, u"부산"_s, u"부산진구"_s, u"전포동"_s, 129.0650, 35.1530},
        {u"부산 중구 중앙동4가 17-1"_s, u"부산"_s, u"중구"_s, u"중앙동"_s, 129.0366, 35.1040},
        {u"부산 중구 남포동6가 85"_s, u"부산"_s, u"중구"_s, u"남포동"_s, 129.0283, 35.0976},
        {u"부산 동래구 온천동 1468"_s, u"부산"_s, u"동래구"_s, u"온천동"_s, 129.0806, 35.2176},
        {u"부산 남구 대연동 1793-3"_s, u"부산"_s, u"남구"_s, u"대연동"_s, 129.0968, 35.1357},
        {u"부산 사하구 하단동 555-1"_s, u"부산"_s, u"사하구"_s, u"하단동"_s, 128.9666, 35.1060},
        {u"부산 기장군 기장읍 대라리 49"_s, u"부산"_s, u"기장군"_s, u"기장읍"_s, 129.2133, 35.2446},
        {u"경남 김해시 내동 1074-1"_s, u"경남"_s, u"김해시"_s, u"내동"_s, 128.8686, 35.2360},
        {u"경남 김해시 삼계동 1470"_s, u"경남"_s, u"김해시"_s, u"삼계동"_s, 128.8840, 35.2620},
        {u"경남 양산시 물금읍 범어리 2699-9"_s, u"경남"_s, u"양산시"_s, u"물금읍"_s, 129.0120, 35.3100},
        {u"경남 양산시 중부동 690"_s, u"경남"_s, u"양산시"_s, u"중부동"_s, 129.0370, 35.3400},
        {u"경남 창원시 성산구 중앙동 99-3"_s, u"경남"_s, u"창원시 성산구"_s, u"중앙동"_s, 128.6810, 35.2270},
        {u"경남 창원시 진해구 중앙동 41"_s, u"경남"_s, u"창원시 진해구"_s, u"중앙동"_s, 128.6970, 35.1480},
        {u"경남 창원시 마산합포구 오동동 177-1"_s, u"경남"_s, u"창원시 마산합포구"_s, u"오동동"_s, 128.5710,
         35.2050},
        {u"경남 진주시 칠암동 490-5"_s, u"경남"_s, u"진주시"_s, u"칠암동"_s, 128.0890, 35.1800},
        {u"경남 거제시 고현동 972"_s, u"경남"_s, u"거제시"_s, u"고현동"_s, 128.6210, 34.8880},
        {u"경남 통영시 도남동 644"_s, u"경남"_s, u"통영시"_s, u"도남동"_s, 128.4330, 34.8270},
        {u"울산 남구 삼산동 1521-2"_s, u"울산"_s, u"남구"_s, u"삼산동"_s, 129.3380, 35.5390},
        {u"울산 중구 성남동 219-1"_s, u"울산"_s, u"중구"_s, u"성남동"_s, 129.3190, 35.5550},
    };
    return table;
}

// Words match anywhere in the title and in any order. "중앙동" finds three entries, one in 부산 and two
// in 창원시; with a limit of 2 the one in 진해구 is left out. "중구 중앙동" finds only 중앙동4가 17-1.
std::vector<const Address*> FindAddresses(const QString& text, int limit)
{
    std::vector<const Address*> found;
    // Skipping empty parts matters for doubled blanks: an empty word is contained in every title
    // and would test nothing.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // Without this return, all would stay true for each entry and a blank text would match the
    // start of the table.
    if (words.isEmpty())
        return found;
    for (const Address& a : DemoAddresses()) {
        bool all = true;
        for (const QString& w : words)
            all = all && a.title.contains(w, Qt::CaseInsensitive);
        // The cast keeps the comparison signed, so a limit of zero or below yields an empty
        // result.
        if (all && int(found.size()) < limit)
            found.push_back(&a);
    }
    return found;
}

} // namespace standin
