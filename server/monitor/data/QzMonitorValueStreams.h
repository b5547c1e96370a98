#pragma once
// Stream forms shared by the figures, and helpers of their gathering.
#include <initializer_list>
#include <vector>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VString.h"

// A 32-bit count, then that many texts; a count the bytes left cannot hold is refused.
nexa::VError PutMonitorTexts(nexa::VStream* stream, const std::vector<nexa::VString>& texts);
nexa::VError GetMonitorTexts(nexa::VStream* stream, std::vector<nexa::VString>& texts);
// Addresses as the window shows them: joined with ", ".
nexa::VString MonitorJoinAddresses(const std::vector<nexa::VString>& addresses);
// The sampling data controller invalidates its values of those kinds (dependent figures).
void MonitorInvalidateKinds(std::initializer_list<nexa::sLONG> kinds);
