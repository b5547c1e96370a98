#pragma once
// Request 97: a client asks the application server to start, stop or only report its SQL server.
// Body: the action byte. Reply: the start or stop error (64-bit), whether the SQL server runs
// (byte) and its port (long, 0 when it does not run).
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VStream.h"

enum class EQzSQLServerAction : nexa::uBYTE { kStop = 0, kStart = 1, kAsk = 2 };

struct VQzSQLServerState {
  nexa::VError error = 0;
  bool running = false;
  nexa::sLONG port = 0;

  void WriteToStream(nexa::VStream* out) const {
    out->PutLong8(nexa::sLONG8(error));
    out->PutByte(running ? 1 : 0);
    out->PutLong(port);
  }
  // The stream's error when the reply is short or unreadable; nothing is kept then.
  nexa::VError ReadFromStream(nexa::VStream* in) {
    const nexa::VError answered = nexa::VError(in->GetLong8());
    const bool on = in->GetByte() != 0;
    const nexa::sLONG listening = in->GetLong();
    if (const nexa::VError err = in->GetLastError(); err != nexa::VE_OK) return err;
    error = answered;
    running = on;
    port = listening;
    return nexa::VE_OK;
  }
};
