#pragma once
// The server's handlers of the monitor requests: 84 (the figures' changes since a version) and
// 85 (the monitor commands and actions). The request switch of the server calls them for the
// administrators' sessions only; client is the UUID of the client's session, or null.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VUUID.h"

namespace nexa {
class VStream;
}

nexa::VError AnswerMonitorDataRequest(nexa::VStream* body, nexa::VStream* reply, const nexa::VUUID* client);
nexa::VError HandleMonitorCommandRequest(nexa::VStream* body, nexa::VStream* reply, const nexa::VUUID* client);
