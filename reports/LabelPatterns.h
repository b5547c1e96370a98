#pragma once
// The label editor's attribute pop-ups: its two pattern lists (1300, what the frame and fill
// pop-ups give; 256, what they recognise an element's pattern by), read once from the program's
// Resources (LabelPatterns.json), and how pop-up items, patterns and colour codes meet.
#include <array>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

using QzLabelPattern = std::array<nexa::uBYTE, 8>;

// Empty when the file is missing or unreadable (every item then gives the "none" pattern).
const std::vector<QzLabelPattern>& GetLabelPatternList(nexa::sLONG id);
// The program's lists replaced by those of another file; false keeps them.
bool LoadLabelPatternLists(const std::string& path);
// The lists of a file; false, nothing read, when it does not hold both lists of 8-byte
// patterns in hexadecimal.
bool ReadLabelPatternLists(const std::string& path, std::vector<QzLabelPattern>& out1300,
                           std::vector<QzLabelPattern>& out256);

// The pattern pop-ups: item 1 "none" (pattern 20 of list 1300), item n pattern n - 1.
constexpr nexa::sLONG kLabelPatternItems = 35, kLabelNonePatternIndex = 20;
QzLabelPattern LabelPatternOfItem(nexa::sLONG item);
// The item showing an element's pattern: 1 when its colour is negative, else 2 + the place of the
// first of the 34 patterns of list 256 equal to it (item 1 when none is).
nexa::sLONG LabelItemOfPattern(const QzLabelPattern& pattern, nexa::sWORD color);

// The colour pop-ups: item n is palette code n + 255; no item gives 271 (foreground) and 255
// (background). The line width pop-up: width = item - 1.
constexpr nexa::sLONG kLabelColorItems = 256, kLabelThickItems = 6;
nexa::sWORD LabelColorOfItem(nexa::sLONG item, bool foreground);
