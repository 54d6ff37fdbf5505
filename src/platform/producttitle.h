#pragma once

// The product's name as its windows show it: the main window's caption ends with it, and the
// About box and the logo show it.
inline constexpr const char *KestrinProductTitle = "Tolvan Developer";
