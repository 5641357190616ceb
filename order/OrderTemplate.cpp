/*
 * Lays out the driver order pane as data: one entry per control, giving its ID, kind, caption,
 * rectangle and style. The order form comes first, from the history button down to the submit
 * button, then the state filter, the list and the cancel button. Nothing is created here and no
 * clicks are handled. The text limits of the address, phone and memo edits are set here as well,
 * so a longer limit starts in this table.
 */
#include "order/OrderTemplate.h"

#include "db/TextLimits.h"

using namespace Qt::StringLiterals;

namespace keld::order {

const DialogTemplate& OrderTemplate()
{
    using K = ControlKind;
    namespace s = style;
    // Push buttons are kit buttons, made by the pane's factory (Custom).
    constexpr unsigned edit = s::MultiLine | s::AutoHScroll | s::TabStop;
    // Captions that use this style carry kNoId, which several controls share, so code cannot find
    // one of them by its ID.
    constexpr unsigned label = s::VCenter;
    // Entry order matters for the radio buttons: Group marks the first of a set, and the entries
    // after it without Group belong to it. "자동" starts the transmission pair and "상관없음" the three
    // choices of driver's sex; an entry moved between them could join the wrong set.
    static const DialogTemplate t{
        kTemplate,
        u"굴림"_s,
        10,
        {468, 349},
        {},
        {
            {kBtnHistory, K::Custom, u"과거 내역 보기"_s, {11, 7, 137, 22}, s::TabStop},
            {kNoId, K::Static, u"출발지"_s, {13, 48, 25, 8}, label},
            {kBtnDefault, K::Custom, u"기본 위치"_s, {57, 40, 50, 18}, 0},
            {kEditStart, K::Edit, {}, {11, 60, 115, 18}, edit, kMaxAddressChars, u"출발지"_s},
            {kBtnFindStart, K::Custom, {}, {126, 57, 22, 24}, 0},
            {kNoId, K::Static, u"도착지"_s, {13, 84, 25, 8}, label},
            {kEditDest, K::Edit, {}, {11, 93, 115, 18}, edit, kMaxAddressChars, u"도착지"_s},
            {kBtnFindDest, K::Custom, {}, {126, 90, 22, 24}, 0},
            {kNoId, K::Static, u"연락처"_s, {13, 116, 25, 8}, label},
            {kEditPhone, K::Edit, {}, {11, 127, 115, 18}, edit, kMaxPhoneChars, u"연락처"_s},
            {kNoId, K::Static, u"메모"_s, {13, 151, 25, 8}, label},
            {kEditMemo, K::Edit, {}, {11, 161, 137, 18}, edit, kMaxMemoChars, u"메모"_s},
            {kNoId, K::GroupBox, {}, {44, 183, 104, 26}, 0},
            {kNoId, K::Static, u"변속장치"_s, {11, 190, 29, 14}, label},
            {kRadioAuto, K::RadioButton, u"자동"_s, {51, 191, 27, 14}, s::TextLeft | s::Group | s::TabStop},
            {kRadioManual, K::RadioButton, u"수동"_s, {101, 191, 27, 14}, s::TextLeft},
            {kNoId, K::GroupBox, {}, {43, 213, 105, 28}, 0},
            {kNoId, K::Static, u"기사성별"_s, {11, 222, 29, 14}, label},
            {kRadioAnySex,
             K::RadioButton,
             u"상관없음"_s,
             {46, 222, 35, 14},
             s::TextLeft | s::Group | s::TabStop},
            {kRadioMale, K::RadioButton, u"남자"_s, {86, 222, 22, 14}, s::TextLeft},
            {kRadioFemale, K::RadioButton, u"여자"_s, {115, 222, 22, 14}, s::TextLeft},
            {kNoId, K::Static, u"콜수"_s, {11, 251, 25, 14}, label},
            {kEditCalls,
             K::Edit,
             {},
             {79, 248, 34, 19},
             s::MultiLine | s::AlignCenter | s::ReadOnly | s::Number | s::Group},
            {kBtnMinus, K::Custom, u"-"_s, {43, 248, 32, 19}, s::Group},
            {kBtnPlus, K::Custom, u"+"_s, {116, 248, 32, 19}, 0},
            {kBtnSubmit, K::Custom, u"접수하기"_s, {11, 274, 137, 32}, s::Group},
            {kNoId, K::GroupBox, {}, {159, 0, 183, 43}, 0},
            {kChkReceived, K::CheckBox, u"접수"_s, {166, 19, 26, 10}, s::TextLeft | s::Group | s::TabStop},
            {kChkDispatched, K::CheckBox, u"배차"_s, {203, 19, 26, 10}, s::TextLeft},
            {kChkDone, K::CheckBox, u"완료"_s, {240, 19, 26, 10}, s::TextLeft},
            {kChkCancelled, K::CheckBox, u"취소"_s, {275, 19, 26, 10}, s::TextLeft},
            {kBtnSearch, K::Custom, {}, {310, 6, 28, 34}, 0},
            {kReport, K::Custom, {}, {160, 49, 301, 177}, s::StaticEdge},
            {kBtnCancelOrder, K::Custom, u"오더 취소"_s, {355, 14, 52, 22}, 0},
        }};
    // The table is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return t;
}

} // namespace keld::order
