#include "web/VWebLogSettings.h"

#include <strings.h>

#include <vector>

#include "platform/tagwork/VPreferences.h"

using nexa::sLONG;

namespace {

struct TokenNames {
  const char* written;
  const char* accepted[3];
};

constexpr TokenNames kTokens[27] = {
    {"DATE", {"date"}},
    {"TIME", {"time"}},
    {"HOST-NAME", {"host-name"}},
    {"URL", {"url"}},
    {"PATH_ARGS", {"path_args", "path-args"}},
    {"SEARCH_ARGS", {"search_args"}},
    {"METHOD", {"method"}},
    {"CS-URI", {"cs-uri"}},
    {"BYTES_SENT", {"bytes_sent", "bytes-sent"}},
    {"TIME-TAKEN", {"time-taken", "transfer_time", "transfer-time"}},
    {"AGENT", {"agent"}},
    {"USER", {"user"}},
    {"REFERER", {"referer"}},
    {"CONNECTION_ID", {"connection-id"}},
    {"SC-STATUS", {"sc-status", "status"}},
    {"C-IP", {"c-ip"}},
    {"CS-CDNS", {"cs-cdns", "c-dns"}},
    {"CS-URI-STEM", {"cs-uri-stem"}},
    {"CS-URI-QUERY", {"cs-uri-query"}},
    {"CS(HOST)", {"cs(host)"}},
    {"CS(REFERER)", {"cs(referer)"}},
    {"CS(USER-AGENT)", {"cs(user-agent)"}},
    {"CS(COOKIE)", {"cs(cookie)"}},
    {"CS-SIP", {"cs-sip"}},
    {"BYTES_RECEIVED", {"bytes_received", "bytes-received"}},
    {"RFC-931", {"rfc-931"}},
    {"HTTP-REQUEST", {"http-request"}},
};

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

const char* kBackupKeys[] = {"", "", "hourly", "daily", "weekly", "monthly"};

}  // namespace

sLONG ParseLogToken(const std::string& name) {
  for (sLONG n = 0; n < 27; ++n)
    for (const char* accepted : kTokens[n].accepted)
      if (accepted && ::strcasecmp(accepted, name.c_str()) == 0) return n;
  return -1;
}

const char* LogTokenName(sLONG number) { return number >= 0 && number <= 26 ? kTokens[number].written : "UNKNWON"; }

void VWebLogBackupSettings::LoadFromPreferences(const nexa::VPreferences* prefs, const std::string& setRoot) {
  days.clear();
  if (!prefs) return;
  std::string path = setRoot + "/log/backup";
  criterion = prefs->GetLongPref(path.c_str(), "mode", 0);
  if (criterion == 1) size = prefs->GetLongPref(path.c_str(), "size", 1048576);
  if (criterion >= 2 && criterion <= 5) {
    nexa::VString text;
    prefs->GetStringPref(path.c_str(), kBackupKeys[criterion], text);
    std::vector<std::string> parts = Split(text.ToUTF8());
    if (!text.IsEmpty() && parts.size() > 1) {
      every = std::atoi(parts[0].c_str());
      if (criterion >= 4) {
        for (size_t i = 1; i + 1 < parts.size(); i += 2) days[std::atoi(parts[i].c_str())] = std::atoi(parts[i + 1].c_str());
      } else {
        hour = std::atoi(parts[1].c_str());
      }
    }
  }
  if (criterion == 1 && size <= 0) size = 1048576;
  if ((criterion == 4 || criterion == 5) && days.empty()) criterion = 0;
}

void VWebLogBackupSettings::SaveToPreferences(nexa::VPreferences* prefs, const std::string& setRoot) const {
  if (!prefs) return;
  std::string path = setRoot + "/log/backup";
  prefs->SetLongPref(path.c_str(), "mode", criterion);
  if (criterion == 1) {
    prefs->SetLongPref(path.c_str(), "size", size);
    return;
  }
  if (criterion >= 2 && criterion <= 5) {
    std::string text = std::to_string(every);
    if (criterion >= 4) {
      for (const auto& [day, h] : days) text += ";" + std::to_string(day) + ";" + std::to_string(h);
    } else {
      text += ";" + std::to_string(hour);
    }
    prefs->SetStringPref(path.c_str(), kBackupKeys[criterion], nexa::VString(text.c_str()));
    return;
  }
  prefs->SetLongPref(path.c_str(), "size", 0);
  for (int k = 2; k <= 5; ++k) prefs->SetStringPref(path.c_str(), kBackupKeys[k], nexa::VString());
}
