#pragma once

// The answer of the question asked before an existing item is replaced, carried across the items
// of one command: Ask until the user answers Yes to All, then replace without asking; Cancel ends
// the command.
namespace OverwriteAnswer {
inline constexpr int Ask = 0;
inline constexpr int YesToAll = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace OverwriteAnswer
