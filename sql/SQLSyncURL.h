#pragma once
// The words of the URLs that outside SQL clients send to the web server: the session tokens of
// a SQL login, and the table, fields and parameters of a synchronisation request
// ("/qzsync/<table>/<field>,<field>?$stamp=..&$skip=..&$top=..&$format=..").
#include <functional>
#include <vector>

#include "platform/fundus/VString.h"

// Moves the first token of the text, up to the separator, to the end of `out` and removes it
// and the separator from the text. A text that begins with "[" gives nothing and stays.
void NextURLToken(nexa::VString& ioText, nexa::UniChar separator, nexa::VString& out);

// Appends a token of 16 to 48 digits: each byte of a digest of the user, the password, the time
// and fresh random bytes, in decimal.
void MakeSessionToken(const nexa::VString& user, const nexa::VString& password, nexa::VString& out);

struct VSyncRequestParameters {
  nexa::sLONG table = 0;
  std::vector<nexa::sLONG> fields;
  nexa::sLONG8 stamp = 1;
  nexa::sLONG8 skip = -1;
  nexa::sLONG8 top = -1;
  std::vector<nexa::VString> formats;  // each begins with "."
  bool json = false;
};

// Table and field numbers by name (0 or less: none).
struct VSyncNames {
  std::function<nexa::sLONG(const nexa::VString& table)> findTable;
  std::function<bool(nexa::sLONG table)> hasTable;
  std::function<nexa::sLONG(nexa::sLONG table, const nexa::VString& field)> findField;
};

// Reads "<table>[/<fields>][?<query>]" (the URL after "/qzsync/"); false with the message the
// client is answered with.
bool ParseSyncRequest(const nexa::VString& rest, const VSyncNames& names, VSyncRequestParameters& out,
                      nexa::VString& outMessage);
