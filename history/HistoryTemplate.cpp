/*
 * Holds the fixed layout of the order history pane as one table, from which CChildList builds its
 * controls and their tab order.
 */
#include "history/HistoryTemplate.h"

using namespace Qt::StringLiterals;

namespace keld::history {

// Built on the first call and shared afterwards, so the reference stays valid. Rectangles are x,
// y, width, height: the list starts at 41 and is 185 high, which ends it at the template's height
// of 226. The search button ends at 364 + 32 = 396, inside the frame's right edge at 66 + 334 =
// 400. CChildList fetches controls by their ids, so an id changed here must stay in step with
// ControlId.
const DialogTemplate& HistoryTemplate()
{
    using K = ControlKind;
    namespace s = style;
    constexpr unsigned label = s::AlignCenter | s::VCenter;
    // The group box that frames the filter comes first, so it lies under the controls it frames
    // and never takes their clicks.
    static const DialogTemplate t{kTemplate,
                                  u"굴림체"_s,
                                  12,
                                  {423, 226},
                                  {},
                                  {
                                      {kNoId, K::GroupBox, {}, {66, 0, 334, 36}, 0},
                                      {kDateFrom, K::DatePicker, {}, {104, 10, 77, 19}, s::TabStop},
                                      {kDateTo, K::DatePicker, {}, {186, 10, 77, 19}, s::TabStop},
                                      {kBtnSearch, K::Custom, {}, {364, 5, 32, 29}, s::TabStop},
                                      {kNoId, K::Static, u"검색일"_s, {66, 10, 35, 19}, label},
                                      {kReport, K::Custom, {}, {0, 41, 417, 185}, s::StaticEdge},
                                      {kBtnOrder, K::Custom, u"대리접수"_s, {7, 8, 51, 22}, s::TabStop},
                                      {kNoId, K::Static, u"접수상태"_s, {265, 10, 41, 19}, label},
                                      {kComboState, K::ComboBox, {}, {309, 14, 48, 30}, s::TabStop},
                                  }};
    return t;
}

} // namespace keld::history
