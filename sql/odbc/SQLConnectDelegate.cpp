#include "sql/odbc/SQLConnectDelegate.h"

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <set>

#include "app/base/VQzDialogResponder.h"
#include "database/VQzFavoritesManager.h"
#include "network/transport/VQzServerDiscoveryService.h"

using nexa::sLONG;
using nexa::VString;

sLONG FillDataSourceList(nexa::sWORD firstDirection, std::vector<VString>& out) {
  out.clear();
  SQLHENV environment = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return -1;
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  std::set<std::u16string> names;
  SQLUSMALLINT direction = SQLUSMALLINT(firstDirection);
  sLONG result = 0;
  for (;;) {
    SQLWCHAR name[33] = {0};
    SQLSMALLINT length = 0, descriptionLength = 0;
    const SQLRETURN rc = SQLDataSourcesW(environment, direction, name, 33, &length, nullptr, 0, &descriptionLength);
    if (!SQL_SUCCEEDED(rc)) {
      if (rc != SQL_NO_DATA) result = rc;
      break;
    }
    names.insert(std::u16string(reinterpret_cast<const char16_t*>(name), size_t(length < 0 ? 0 : (length > 32 ? 32 : length))));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  for (const std::u16string& name : names) out.emplace_back(name.data(), sLONG(name.size()));
  return result;
}

void FillTargetList(bool network, ODBCTargetList& targets) {
  if (!network) {
    ReadShortcutServerTargets(targets);
    return;
  }
  constexpr sLONG kDiscoveryWaitMs = 600;
  std::vector<VServerInfo> servers = FindServersOnNetwork(kDiscoveryWaitMs);
  if (servers.empty()) return;
  std::map<std::string, std::pair<VString, VString>> byName;
  for (const VServerInfo& server : servers)
    byName.emplace(server.GetPublishedName().ToUTF8(), std::make_pair(server.GetPublishedName(), server.GetAddress()));
  targets.clear();
  for (auto& [key, target] : byName) targets.push_back(std::move(target));
}

namespace {

// An answer naming a list element by its text or its number.
VString Chosen(const QzDialogAnswer& answer, const char* variable, const std::vector<VString>& list) {
  VString value;
  if (!answer.Value(variable, value)) return list.empty() ? VString() : list.front();
  const sLONG n = value.GetLong();
  bool digits = !value.IsEmpty();
  for (sLONG i = 0; i < value.GetLength(); ++i) digits = digits && value[i] >= u'0' && value[i] <= u'9';
  if (digits && n >= 1 && size_t(n) <= list.size()) return list[size_t(n - 1)];
  return value;
}

VString Joined(const std::vector<VString>& list) {
  VString out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out.AppendUniChar(u'\r');
    out.AppendString(list[i]);
  }
  return out;
}

std::vector<VString> TargetNames(const ODBCTargetList& targets) {
  std::vector<VString> names;
  for (const auto& [name, address] : targets) names.push_back(name);
  return names;
}

ODBCLoginWindowRunner& LoginWindowRunner() {
  static ODBCLoginWindowRunner runner;
  return runner;
}

}  // namespace

void SetODBCLoginWindowRunner(ODBCLoginWindowRunner runner) { LoginWindowRunner() = std::move(runner); }

sLONG RunODBCLoginDialog(VString& outSource, VString& outUser, VString& outPassword, bool withTCPIP) {
  std::vector<VString> users, systems;
  FillDataSourceList(SQL_FETCH_FIRST_USER, users);
  FillDataSourceList(SQL_FETCH_FIRST_SYSTEM, systems);
  ODBCTargetList targets;
  if (withTCPIP) FillTargetList(false, targets);
  if (LoginWindowRunner()) {
    ODBCLoginWindowCall call;
    call.userSources = users;
    call.systemSources = systems;
    call.withTCPIP = withTCPIP;
    call.refresh = [](std::vector<VString>& u, std::vector<VString>& s) {
      FillDataSourceList(SQL_FETCH_FIRST_USER, u);
      FillDataSourceList(SQL_FETCH_FIRST_SYSTEM, s);
    };
    call.targets = targets;
    call.refreshTargets = FillTargetList;
    const ODBCLoginWindowAnswer shown = LoginWindowRunner()(call);
    if (shown.shown) {
      if (!shown.accepted) return 100;
      outSource = shown.source;
      outUser = shown.user;
      outPassword = shown.password;
      return 0;
    }
  }
  QzDialogRequest request;
  request.form = "ODBC Login";
  request.texts = {{"aODBCUserDSN", Joined(users)},
                   {"aODBCSysDSN", Joined(systems)},
                   {"ODBC_W_DisplayTCPIP", VString(withTCPIP ? "1" : "0")}};
  if (withTCPIP) {
    request.texts.push_back({"aODBCTcpIPTarget", Joined(TargetNames(targets))});
    request.texts.push_back({"vODBCNetworkAddr", targets.empty() ? VString() : targets.front().second});
  }
  request.choices = {"bOk", "bCancel"};
  request.defaultChoice = "bCancel";
  const QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || answer.hit != "bOk") return 100;
  VString tab;
  sLONG kind = withTCPIP ? 1 : 2;  // 1 TCP/IP, 2 user source, 3 system source
  if (answer.Value("ODBC_R_vOnglet", tab)) {
    const sLONG page = tab.GetLong();
    if (page == 1) kind = 2;
    else if (page == 2) kind = 3;
    else if (page == 3) kind = 1;
  }
  if (kind == 1) {
    // An address typed wins; else the target chosen (by name or number), else the first.
    VString address;
    if (!answer.Value("vODBCNetworkAddr", address)) {
      const VString target = Chosen(answer, "aODBCTcpIPTarget", TargetNames(targets));
      for (const auto& [name, at] : targets)
        if (name.EqualToString(target)) address = at;
    }
    outSource = VString("IP:");
    outSource.AppendString(address);
  } else {
    outSource = kind == 2 ? Chosen(answer, "aODBCUserDSN", users) : Chosen(answer, "aODBCSysDSN", systems);
  }
  outUser.Clear();
  outPassword.Clear();
  answer.Value("vODBCLogUserName", outUser);
  answer.Value("vODBCLogPassword", outPassword);
  return 0;
}
