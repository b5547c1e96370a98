#pragma once
// Query by example: the criteria a user typed into the fields of a table's input form, each
// optionally led by a comparison sign, become query lines appended to the caller's lines.
#include <vector>

#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQueryLines;

// What one control of the form holds.
struct QueryByExampleEntry {
  VDBQzTableProxy* table = nullptr;  // the control's field
  nexa::sWORD field = 0;
  bool boolean = false;              // a boolean control: its state, 2 when not set
  nexa::sLONG state = 2;
  nexa::VString text;                // any other: the text typed
};

// The comparison the text starts with, removed from it: "#" 2, "<=" 6, "<" 5, "=" 1, ">=" 4,
// ">" 3; anything else is equal (1) and nothing is removed.
nexa::sLONG TakeQueryByExampleComparison(nexa::VString& ioText);

// One line per filled entry, joined by "and" to what the lines already hold. False at the first
// text that does not convert to its field's kind: the lines appended before it stay.
bool CollectQueryByExampleLines(const std::vector<QueryByExampleEntry>& entries, VQueryLines& lines);
