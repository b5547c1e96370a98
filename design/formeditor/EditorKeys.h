#pragma once
// The text keys by which the context menu and the property list name border styles and the
// standard actions of buttons, and their 16-bit codes.
#include <vector>

#include "platform/fundus/VString.h"

// The code of one of the seven "layouteditorBorder..." keys; 0 (none) for any other text.
nexa::sWORD BorderStyleFromKey(const nexa::VString& key);
// The key of a border style code 0 to 6; false for another code (out left as it was).
bool BorderStyleKey(nexa::sWORD code, nexa::VString& out);
// The code of a "layouteditorAction..." key; 0 for any other text.
nexa::sWORD ActionFromKey(const nexa::VString& key);
// The key of an action code; a code without key (28-30, 33, 34, or outside 0-40) leaves out as
// it was.
void ActionKey(nexa::sWORD code, nexa::VString& out);
// The place (from 0) of an action in the standard action pop-up; 0 for a code not in it.
nexa::sLONG ActionMenuIndex(nexa::sWORD code);
// The standard action pop-up's names and codes: the older actions always, those of newer
// structures (their version above 16) and of the web area when asked.
void FillActionChoices(std::vector<nexa::sWORD>& codes, std::vector<nexa::VString>& names, bool newerStructure,
                       bool webArea);
