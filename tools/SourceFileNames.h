#pragma once
// Names a structure holds (forms, tables, menu bars, objects) become file names when its
// sources are written. A stored name is outside input: one that is not a plain file name would
// write outside its folder.
#include <string>

inline bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}
