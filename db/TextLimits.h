#pragma once
// What the database keeps of each text a clerk types. The edits take no more, so typing never
// reaches the cut of the call text and the server never refuses a text for its length.
namespace keld {

inline constexpr int kMaxAddressChars = 1023; // departure and destination of an order
inline constexpr int kMaxMemoChars = 1023;    // memo of an order
inline constexpr int kMaxPhoneChars = 32;     // contact phone of an order, blanks around it aside
inline constexpr int kMaxLoginIdChars = 63;   // a shop's sign-in ID
inline constexpr int kMaxPasswordChars = 72;  // a password: the hash keeps no more than 72 bytes

} // namespace keld
