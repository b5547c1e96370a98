#pragma once
// Engine requests sent by hand on a client's process connection, as the tests of the server's
// engine requests check their replies.
#include <memory>
#include <string>

#include "network/protocol/QzEngineRequests.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

namespace engine_request_test {

using nexa::sLONG;
using nexa::sWORD;
using nexa::VStream;

// Request 10010 for "field = value" on the table: the records found, -1 when it failed.
inline sLONG QueryEquals(VQzRemoteClient& client, sLONG table, sLONG field, sLONG value) {
  sLONG count = -1;
  client.Request(
      kQzEngine_Query,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(1);
        s->PutLong(0);
        s->PutLong(field);
        s->PutLong(1);
        s->PutValue(nexa::VLong(value));
      },
      [&](VStream* s) { count = s->GetLong(); });
  return count;
}

// Request 10020 for the first selected record, for writing: the reply's status; locked and
// holder from its body.
inline sWORD LoadFirst(VQzRemoteClient& client, sLONG table, sLONG& locked, std::string& holder) {
  sWORD status = 0;
  client.Request(
      kQzEngine_Load,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(0);
        s->PutLong(0);
      },
      [&](VStream* s) {
        s->GetLong();
        locked = s->GetLong();
        nexa::VString text;
        s->GetString(text);
        holder = text.ToUTF8();
      },
      &status);
  return status;
}

// Request 10020 read-only at the index of the selection: the text of the field, "?" when the
// load was refused.
inline std::string LoadedText(VQzRemoteClient& client, sLONG table, sLONG index, sLONG field) {
  std::string text = "?";
  sWORD status = 0;
  client.Request(
      kQzEngine_Load,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(index);
        s->PutLong(1);
      },
      [&](VStream* s) {
        s->GetLong();
        s->GetLong();
        nexa::VString ignored;
        for (int i = 0; i < 3; ++i) s->GetString(ignored);
        const sLONG count = s->GetLong();
        for (sLONG i = 0; i < count && s->GetLastError() == nexa::VE_OK; ++i) {
          const sLONG number = s->GetLong();
          std::unique_ptr<nexa::VValue> value(s->GetValue());
          nexa::VString got;
          if (auto* single = dynamic_cast<nexa::VValueSingle*>(value.get())) single->GetString(got);
          if (number == field) text = got.ToUTF8();
        }
      },
      &status);
  return status == 0 ? text : "?";
}

// Request 10025 on the table: the reply's status. With a depth (-1: none, as an older client
// sends it) the depth the server answered goes to outDepth (-1 for none).
inline sWORD RecordState(VQzRemoteClient& client, sLONG table, sLONG action, sLONG depth = -1,
                         sLONG* outDepth = nullptr) {
  sWORD status = 0;
  if (outDepth) *outDepth = -1;
  client.Request(
      kQzEngine_RecordState,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(action);
        if (depth >= 0) s->PutLong(depth);
      },
      [&](VStream* s) {
        if (outDepth && s->GetRemaining() >= 4) *outDepth = s->GetLong();
      },
      &status);
  return status;
}

// Request 10022 with one text field: the reply's status.
inline sWORD SaveText(VQzRemoteClient& client, sLONG table, sLONG field, const char* text) {
  sWORD status = 0;
  client.Request(
      kQzEngine_SaveFields,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(1);
        s->PutLong(field);
        s->PutValue(nexa::VString(text));
      },
      nullptr, &status);
  return status;
}

}  // namespace engine_request_test
