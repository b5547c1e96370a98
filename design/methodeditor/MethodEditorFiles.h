#pragma once
// A method's text to and from files: a method file (its tokenized code, extension "CQZ") or a
// plain UTF-8 text file without a byte order mark, one line of the method a line of the file.
#include <filesystem>

#include "platform/fundus/VString.h"

// The text the file holds; false when it cannot be read, holds nothing, or (a method file) is
// not tokenized code. `outMethodFile`: it was read as a method file.
bool ReadMethodTextFile(const std::filesystem::path& path, nexa::VString& outText, bool* outMethodFile = nullptr);

// Writes the text: UTF-8 for a name ending in ".txt", else the text's tokens as a method file.
// The file is replaced whole, never left half written; false when the text does not tokenize
// whole or the file cannot be written (an earlier file then stays as it was).
bool WriteMethodTextFile(const std::filesystem::path& path, const nexa::VString& text);
