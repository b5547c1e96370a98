#pragma once
// Uses std::string without including <string>: compiles only after a file (or the precompiled
// header) that brings it in.
inline std::size_t CheckAloneMissingLength(const std::string& text) { return text.size(); }
