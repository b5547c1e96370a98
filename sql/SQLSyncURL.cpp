#include "sql/SQLSyncURL.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <string>

#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VURLText.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::UniChar;
using nexa::VString;

void NextURLToken(VString& ioText, UniChar separator, VString& out) {
  if (!ioText.IsEmpty() && ioText[0] == u'[') return;
  const UniChar sep[2] = {separator, 0};
  const nexa::VIndex at = ioText.FindRawString(VString(sep));
  if (at == 0) {
    out.AppendString(ioText);
    ioText.Clear();
    return;
  }
  out.AppendString(ioText.GetSubString(1, at - 1));
  ioText.Remove(1, at);
}

void MakeSessionToken(const VString& user, const VString& password, VString& out) {
  // The ticket opens a session without the password: its digest takes 128 fresh random bits,
  // not only what a client could guess (name, time, ticks).
  unsigned char random[16] = {};
  if (RAND_bytes(random, sizeof random) != 1) std::abort();
  VString text(user);
  for (unsigned char byte : random) text.AppendLong(byte);
  text.AppendLong8(sLONG8(nexa::VSystem::GetTickCount()));
  text.AppendString(password);
  nexa::VTime now;
  nexa::VTime::Now(now);
  nexa::sWORD parts[7] = {};
  now.GetUTCTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
  for (nexa::sWORD part : parts) text.AppendLong(part);
  const std::string bytes = text.ToUTF8();
  nexa::VChecksumMD5::Digest digest{};
  nexa::VChecksumMD5::GetChecksumFromBytes(bytes.data(), bytes.size(), digest);
  for (nexa::uBYTE byte : digest) out.AppendLong(byte);
}

namespace {

sLONG8 Number(const VString& text) { return std::strtoll(text.ToUTF8().c_str(), nullptr, 10); }

bool TakeParameter(const VString& parameter, const char* name, VString& outRest) {
  const VString prefix(name);
  if (parameter.GetLength() < prefix.GetLength()) return false;
  VString head = parameter.GetSubString(1, prefix.GetLength());
  if (!head.EqualToString(prefix)) return false;
  outRest = parameter.GetSubString(prefix.GetLength() + 1, parameter.GetLength() - prefix.GetLength());
  return true;
}

void AddFormats(const VString& list, VSyncRequestParameters& out) {
  std::vector<VString> items;
  list.GetSubStrings(u',', items, false, true);
  for (VString& item : items) {
    if (item.IsEmpty()) continue;
    if (item.EqualToString(VString("json"))) out.json = true;
    if (item[0] != u'.') item.Insert(VString("."), 1);
    out.formats.push_back(item);
  }
}

}  // namespace

bool ParseSyncRequest(const VString& rest, const VSyncNames& names, VSyncRequestParameters& out, VString& outMessage) {
  out = VSyncRequestParameters();
  VString path = rest, query;
  for (sLONG i = rest.GetLength(); i >= 1; --i) {
    if (rest[i - 1] != u'?') continue;
    path = rest.GetSubString(1, i - 1);
    query = rest.GetSubString(i + 1, rest.GetLength() - i);
    break;
  }
  // The path is decoded, the query is not: its values are read as they were sent.
  path = nexa::DecodeURLText(path);
  VString tableName;
  NextURLToken(path, u'/', tableName);
  out.table = names.findTable ? names.findTable(tableName) : 0;
  if (out.table < 1) {
    outMessage = "Table does not exist.";
    return false;
  }
  if (!names.hasTable || !names.hasTable(out.table)) {
    outMessage = "Table handle does not exist.";
    return false;
  }
  while (!path.IsEmpty()) {
    VString fieldName;
    const sLONG before = path.GetLength();
    NextURLToken(path, u',', fieldName);
    const sLONG field = names.findField ? names.findField(out.table, fieldName) : 0;
    if (field < 1) {
      outMessage = "Field does not exist.";
      return false;
    }
    out.fields.push_back(field);
    if (path.GetLength() == before) break;  // a field name beginning with "[" cannot be taken
  }
  if (out.fields.empty()) {
    outMessage = "Field list is missing.";
    return false;
  }
  while (!query.IsEmpty()) {
    if (query[0] == u'[') {
      outMessage = "Failed to extract URL parameter.";
      return false;
    }
    VString parameter, value;
    NextURLToken(query, u'&', parameter);
    if (TakeParameter(parameter, "$stamp=", value))
      out.stamp = Number(value);
    else if (TakeParameter(parameter, "$skip=", value))
      out.skip = Number(value);
    else if (TakeParameter(parameter, "$top=", value))
      out.top = Number(value);
    else if (TakeParameter(parameter, "$format=", value))
      AddFormats(value, out);
  }
  return true;
}
