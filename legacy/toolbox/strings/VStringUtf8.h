#pragma once
// Texts handed to the program, which speaks UTF-8: the toolbox's C strings come only in its own
// code pages, so a block is extracted instead.
#include <string>

namespace oldbox {

class VString;

std::string ToUtf8String(const VString& text);
// A C string of the toolbox's ANSI code page (what the native menus hold), in UTF-8.
std::string AnsiToUtf8String(const std::string& ansi);

}  // namespace oldbox
