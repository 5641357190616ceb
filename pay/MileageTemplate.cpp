/*
 * Lays out a pane that lists entries between two dates, pairing date pickers, search button and
 * report area with the header's control numbers.
 */
#include "pay/MileageTemplate.h"

using namespace Qt::StringLiterals;

namespace keld::mileage {

const DialogTemplate& MileageTemplate()
{
    using K = ControlKind;
    namespace s = style;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; plain texts and frames carry kNoId.
    static const DialogTemplate t{kTemplate,
                                  u"굴림체"_s,
                                  12,
                                  {418, 226},
                                  {},
                                  {
                                      {kDateFrom, K::DatePicker, {}, {49, 11, 77, 19}, s::TabStop},
                                      {kDateTo, K::DatePicker, {}, {131, 11, 77, 19}, s::TabStop},
                                      {kBtnSearch, K::Custom, {}, {213, 6, 30, 28}, 0},
                                      {kNoId, K::Static, u"검색일"_s, {11, 11, 35, 19}, s::AlignCenter},
                                      {kReport, K::Custom, {}, {0, 49, 343, 177}, s::StaticEdge},
                                      {kNoId, K::GroupBox, {}, {4, 0, 246, 37}, 0},
                                  }};
    return t;
}

} // namespace keld::mileage
