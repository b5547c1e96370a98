#pragma once
// The plug-in's own texts, as its string lists and its forms' pop-up menus (Mac Roman). Lists:
// 14507 dialog titles, 14510 confirmations, 14511 the predefined number formats, 14512 short
// texts, 14520 messages of the platform's error codes, 14521 those of the plug-in's codes 1..66,
// 14522 the design view's texts.
#include <string>
#include <vector>

namespace qzchart {

// String index (from 1) of a list; empty when the list has no such string.
std::string ChartString(int list, int index);
int ChartStringCount(int list);
// The text with its marks "^0", "^1" ... each replaced by the value of that number.
std::string WithMarks(std::string text, const std::vector<std::string>& values);
// What a code the plug-in answers means: its own codes 1..66 (list 14521), the document
// reader's and the system's codes that pass through; empty for any other.
std::string ChartMessageText(int code);
// The items of a pop-up menu of the forms (14543 .. 14567), in order.
const std::vector<std::string>& ChartMenuItems(int menuId);

}  // namespace qzchart
