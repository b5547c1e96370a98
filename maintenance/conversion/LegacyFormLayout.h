#pragma once
// Forms of a structure of the previous format stored as object records (not chunked).
#include <vector>

#include "platform/fundus/Kernel.h"

// The layout as the previous format stored it (big-endian) turned into the machine's order, in
// which this program reads such layouts: an optional page header (13, a spare byte, the page
// count), then per page a chain of records, each a kind byte and a spare byte followed by the
// kind's fields; a group's members follow it as a chain of their own. Names, texts, formats and
// pictures stay as they are. False, the bytes left in no useful state, when a record's text or
// picture runs past the end or groups nest deeper than a layout may.
bool SwapLegacyFormLayout(std::vector<nexa::uBYTE>& data);
