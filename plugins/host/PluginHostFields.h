#pragma once
// The host's field services for plug-ins beyond the value reads: sorting and querying a table
// by lines the plug-in lays out in the variable area, and the related field of a field.
//
// A line is 50 bytes from the start of the variable area, the count in itemCount: +0 the
// conjunction (query), +2 the field, +4 the table (0: the call's table), +6 the comparison
// (query) or 5 for descending (sort), +8 the query value in the field's kind: a counted Mac
// string (alpha, text), a double (real), the 6-byte date, a byte (boolean), 16 bits (integer),
// 32 bits (long integer, time).
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

constexpr int kPluginLineSize = 50;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchFieldSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc,
                           QzHostCallBlockUni* unicode = nullptr);
