#pragma once
// The program's version text, set once by the program at start-up ("0.1.0"); empty in tools and
// tests that set none.
#include <string>

void SetProgramVersionText(const std::string& text);
std::string GetProgramVersionText();
