/*
 * Lays out the customer payment form as one constant table: each entry gives a control's ID, kind,
 * caption, rectangle (x, y, width, height) and style, and the two typed fields add a length limit
 * and a repeat of their caption. The form fills a column from x 6 to 151, with the date range and
 * the transfer list to its right. Captions that share kNoId cannot be told apart by ID, so a text
 * that must be found later needs an ID of its own.
 */
#include "pay/PayTemplate.h"

using namespace Qt::StringLiterals;

namespace keld::pay {

namespace {
// A customer ID or phone number, or part of one: IDs arrive with 31 characters at the most.
constexpr int kMaxLookupChars = 63;
// An amount with thousands separators; longer numbers leave the 32-bit range anyway.
constexpr int kMaxAmountChars = 15;
} // namespace

const DialogTemplate& PayTemplate()
{
    using K = ControlKind;
    namespace s = style;
    // Push buttons are kit buttons, made by the pane's factory (Custom).
    constexpr unsigned entry = s::AlignCenter | s::TabStop;
    // No TabStop here, unlike entry: these edits only display values.
    constexpr unsigned shown = s::ReadOnly | s::AlignCenter;
    constexpr unsigned rate = s::AlignCenter | s::VCenter | s::StaticEdge;
    // Built on the first call and shared by later ones. The columns must add up by hand: the
    // method buttons start at 6, 50 and 94 with widths 44, 44 and 57, ending at 151 like the
    // 145-wide group boxes, and the rate labels repeat those x positions and widths below them.
    static const DialogTemplate t{
        kTemplate,
        u"굴림체"_s,
        12,
        {442, 278},
        {},
        {
            {kNoId, K::Static, u"고객조회"_s, {8, 16, 39, 8}, 0},
            {kEditCustomer, K::Edit, {}, {47, 12, 67, 14}, entry, kMaxLookupChars, u"고객조회"_s},
            {kBtnLookup, K::Custom, {}, {116, 7, 27, 23}, 0},
            {kNoId, K::Static, u"전화번호"_s, {8, 36, 39, 8}, 0},
            {kEditPhone, K::Edit, {}, {47, 33, 67, 14}, shown},
            {kBtnCard, K::Custom, u"카드"_s, {6, 55, 44, 15}, s::Group},
            {kBtnCash, K::Custom, u"현금"_s, {50, 55, 44, 15}, 0},
            {kBtnMileage, K::Custom, u"마일리지"_s, {94, 55, 57, 15}, 0},
            {kLabelCardRate, K::Static, u"카드  %"_s, {6, 71, 44, 15}, rate},
            {kLabelCashRate, K::Static, u"현금  %"_s, {50, 71, 44, 15}, rate},
            {kLabelMileageRate, K::Static, u"마일리지  %"_s, {94, 71, 57, 15}, rate},
            {kGroupCustomer, K::GroupBox, u"고객"_s, {6, 87, 145, 49}, 0},
            {kNoId, K::Static, u"결제 금액"_s, {17, 101, 65, 8}, 0},
            {kEditAmount, K::Edit, {}, {85, 96, 54, 14}, entry, kMaxAmountChars, u"결제 금액"_s},
            {kNoId, K::Static, u"적립 마일리지"_s, {17, 119, 65, 8}, 0},
            {kEditCredit, K::Edit, {}, {85, 116, 54, 14}, shown},
            {kBtnAccrue, K::Custom, u"적립"_s, {6, 142, 145, 27}, 0},
            {kGroupShop, K::GroupBox, u"가맹점"_s, {6, 175, 145, 69}, 0},
            {kNoId, K::Static, u"현재 마일리지"_s, {23, 189, 60, 8}, 0},
            {kEditBalance, K::Edit, {}, {85, 185, 54, 14}, shown},
            {kNoId, K::Static, u"차감 마일리지"_s, {23, 208, 60, 8}, 0},
            {kEditDeduct, K::Edit, {}, {85, 204, 54, 14}, shown},
            {kNoId, K::Static, u"변경 후 마일리지"_s, {12, 226, 71, 8}, 0},
            {kEditAfter, K::Edit, {}, {85, 223, 54, 14}, shown},
            {kLabelDone, K::Static, {}, {6, 248, 145, 24}, s::VCenter},
            {kNoId, K::GroupBox, {}, {161, 0, 243, 36}, 0},
            {kNoId, K::Static, u"검색일"_s, {168, 11, 35, 19}, 0},
            {kDateFrom, K::DatePicker, {}, {206, 11, 77, 19}, s::TabStop},
            {kDateTo, K::DatePicker, {}, {288, 11, 77, 19}, s::TabStop},
            {kBtnSearch, K::Custom, {}, {370, 6, 28, 28}, 0},
            {kReport, K::Custom, {}, {164, 54, 271, 200}, s::StaticEdge},
        }};
    // The reference stays valid after return because the table is static.
    return t;
}

} // namespace keld::pay
