#pragma once
// QZ.INI: the program's INI file, section "Qz". Looked up at $QZ_INI, else in the user's
// configuration folder ($XDG_CONFIG_HOME or ~/.config, subfolder "Qz").
#include <string>

std::string GetQzIniPath();

// The integer value of key in section "Qz" of QZ.INI; the default when the file or the key is
// missing or the value is not a number.
int ReadIniInt(const char* key, int defaultValue);
