#pragma once
// Includes what it uses: compiles alone.
#include <string>

inline std::size_t CheckAloneLength(const std::string& text) { return text.size(); }
