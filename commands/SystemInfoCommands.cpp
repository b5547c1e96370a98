// Facts of the machine, the user, the running program and its database, the system's regional
// settings, localized texts, and document types registered with the file kinds.
#include <sys/utsname.h>

#include <array>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/base/QzMonitorWindowService.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzPreferences.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "design/formwizard/ExternalAreaWindows.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "commands/CommandHandlers.h"
#include "commands/CommandLengthLimits.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/ResourceSynchronizer.h"
#include "database/VQzDatabase.h"
#include "network/protocol/QzTransport.h"
#include "security/VSecurityManager.h"
#include "platform/fenestra/VTrayObject.h"
#include "platform/storex/DBQzCacheWatch.h"
#include "platform/vuzorere/Gestalt.h"
#include "platform/vuzorere/LayerOptions.h"
#include "platform/fundus/VFileKind.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzAlerts.h"
#include "runtime/StandardFolder.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::sWORD kErrBadFourCharacterCode = 65;
constexpr sLONG kHostDatabaseKind = 4;
constexpr sLONG kLocalDatabaseKind = 1;
constexpr sLONG kLogsFolderKind = 44;
// The program's own texts are English.
constexpr nexa::DialectCode kProgramDialect = nexa::DC_ENGLISH_US;

// The program's version: the major number in the high byte of the low word, the minor and
// bug-fix numbers in its nibbles below; the high word is 0 for a final release.
nexa::uLONG ProgramVersionNumber() {
  auto nibble = [](int value) { return nexa::uLONG(value < 0 ? 0 : value > 15 ? 15 : value); };
  nexa::uLONG major = nexa::uLONG(QZ_VERSION_MAJOR / 10 * 16 + QZ_VERSION_MAJOR % 10) & 0xFF;
  return major << 8 | nibble(QZ_VERSION_MINOR) << 4 | nibble(QZ_VERSION_PATCH);
}

VString HexDigits(nexa::uLONG value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = digits - 1; i >= 0; --i) text += kHex[(value >> (4 * i)) & 15];
  return VString(text.c_str());
}

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

// The calling database, or with the star its host.
VQzDatabase* DatabaseOfCall(const CommandCall& call, bool host) {
  VQzDatabase* database = GetCallDatabase(call);
  if (host && database && database->GetHostDatabase()) database = database->GetHostDatabase();
  return database;
}

bool StarIsLast(const CommandCall& call) { return call.parameterCount >= 1 && IsStarParameter(call, call.parameterCount); }

VString DialectText(nexa::DialectCode dialect) {
  VString code;
  if (!nexa::VIntlMgr::GetBCP47LanguageCode(dialect, code)) code.Clear();
  return code;
}

// The position (1-3) of the day, month and year in each date order.
const sLONG kDatePositions[6][3] = {{2, 1, 3}, {1, 2, 3}, {3, 2, 1}, {3, 1, 2}, {1, 3, 2}, {2, 3, 1}};

}  // namespace

void Command_483(CommandCall& call, sLONG) {
  VString name;
  nexa::VSystem::GetHostName(name);
  SetTextResult(call, name);
}

void Command_484(CommandCall& call, sLONG) {
  VString name;
  nexa::VSystem::GetLoginUserName(name);
  SetTextResult(call, name);
}

void Command_491(CommandCall& call, sLONG) { SetTextResult(call, VString(ExecutablePath().c_str())); }

void Command_489(CommandCall& call, sLONG) {
  VQzDatabase* database = DatabaseOfCall(call, StarIsLast(call));
  VString path;
  if (database) {
    path = database->GetStructureFile();
    // A component without a structure file of its own answers its host's.
    if (path.IsEmpty() && database->GetHostDatabase() && database->GetHostDatabase() != database)
      path = database->GetHostDatabase()->GetStructureFile();
  }
  // Here the structure is always a file of its own; the program's path only stands in for none.
  if (path.IsEmpty()) path = VString(ExecutablePath().c_str());
  SetTextResult(call, path);
}

void Command_492(CommandCall& call, sLONG) {
  VQzDatabase* database = DatabaseOfCall(call, StarIsLast(call));
  SetBooleanResult(call, database ? database->GetEffectiveUnicodeMode() : IsUnicodeCall(call));
}

void Command_494(CommandCall& call, sLONG) {
  VQzDatabase* database = DatabaseOfCall(call, true);
  SetLongResult(call, database && database->IsRemote() ? kHostDatabaseKind : kLocalDatabaseKind);
}

void Command_493(CommandCall& call, sLONG) {
  int digits = 4;
  bool build = false;
  if (call.parameterCount == 1) {
    if (IsStarParameter(call, 1))
      digits = 8;
    else
      build = true;
  } else if (call.parameterCount == 2) {
    build = true;
    digits = 8;
  }
  if (build && !SetLongParameter(call, 1, QZ_BUILD_NUMBER)) return;
  SetTextResult(call, HexDigits(ProgramVersionNumber(), digits));
}

void Command_699(CommandCall& call, sLONG) { SetLongResult(call, GetLongParameter(call, 3)); }

void Command_366(CommandCall& call, sLONG) {
  VString type, extension, description;
  GetTextParameter(call, 1, type);
  GetTextParameter(call, 2, extension);
  GetTextParameter(call, 3, description);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::OsType osType = 0;
  if (!nexa::VFileKindManager::OsTypeFromText(type, osType)) {
    RaiseCallError(kErrBadFourCharacterCode, call);
    return;
  }
  nexa::VFileKindManager* kinds = nexa::VFileKindManager::Get();
  nexa::VFileKind known;
  if (kinds->FindKindByOsType(osType, known)) return;
  VString identifier("dyn.private.Qz.OsKind.");
  identifier.AppendString(type);
  kinds->RegisterPrivateFileKind(identifier, description, {osType}, {extension}, {});
}

void Command_994(CommandCall& call, sLONG) {
  sLONG selector = GetLongParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr();
  VString text;
  bool ok = true;
  switch (selector) {
    case 0: intl->GetDecimalSeparator(text); break;
    case 1: intl->GetThousandsSeparator(text); break;
    case 2: intl->GetCurrency(text); break;
    case 3: intl->GetTimePattern(nexa::eOS_SHORT_FORMAT, text); break;
    case 4: intl->GetTimePattern(nexa::eOS_MEDIUM_FORMAT, text); break;
    case 5: intl->GetTimePattern(nexa::eOS_LONG_FORMAT, text); break;
    case 6: intl->GetDatePattern(nexa::eOS_SHORT_FORMAT, text); break;
    case 7: intl->GetDatePattern(nexa::eOS_MEDIUM_FORMAT, text); break;
    case 8: intl->GetDatePattern(nexa::eOS_LONG_FORMAT, text); break;
    case 13: intl->GetDateSeparator(text); break;
    case 14: intl->GetTimeSeparator(text); break;
    case 15:
    case 16:
    case 17: {
      sLONG order = intl->GetDateOrder();
      if (order >= 0 && order <= 5) text = VString(std::to_string(kDatePositions[order][selector - 15]).c_str());
      break;
    }
    case 18: intl->GetAMString(text); break;
    case 19: intl->GetPMString(text); break;
    default: ok = false; break;
  }
  SetTextParameter(call, 2, text);
  SetOKVariable(call, ok);
}

void Command_991(CommandCall& call, sLONG) {
  VString key;
  GetTextParameter(call, 1, key);
  if (GetPendingLanguageErrorCode() != 0) return;
  VQzDatabase* database = GetCallDatabase(call);
  VQzLocalizationManager* localization = database ? database->GetLocalizationManager() : nullptr;
  VString text;
  bool found = localization && !key.IsEmpty() && localization->LocalizeKey(key, text);
  if (!found) text.Clear();
  SetTextResult(call, text);
  SetOKVariable(call, found);
}

void Command_1009(CommandCall& call, sLONG) {
  sLONG kind = call.parameterCount >= 1 && !IsStarParameter(call, 1) ? GetLongParameter(call, 1) : 0;
  if (GetPendingLanguageErrorCode() != 0) return;
  VQzDatabase* database = DatabaseOfCall(call, StarIsLast(call));
  VString code;
  if (database && database->GetLocalizationManager()) {
    nexa::DialectCode dialect = kProgramDialect;
    if (kind == 2)
      dialect = nexa::VIntlMgr::GetSystemDefaultDialectCode();
    else if (kind == 3)
      dialect = nexa::VIntlMgr::GetCurrentMgr()->GetCurrentDialectCode();
    code = DialectText(dialect);
  }
  SetTextResult(call, code);
}

// Platform properties(platform {; system {; processor {; language}}}): the platform code of the
// system this program stands in for, the running kernel's version as major + minor * 256, the
// processor family code, and the current dialect's low byte.
void GetPlatformPropertiesCommand(CommandCall& call, sLONG) {
  constexpr sLONG kPlatformCode = 3;
  constexpr sLONG kProcessorCode = 586;
  SetLongParameter(call, 1, kPlatformCode);
  if (call.parameterCount >= 2) {
    struct utsname names {};
    int major = 0, minor = 0;
    if (uname(&names) == 0) std::sscanf(names.release, "%d.%d", &major, &minor);
    SetLongParameter(call, 2, sLONG(minor) * 256 + (major & 0xFF));
  }
  if (call.parameterCount >= 3) SetLongParameter(call, 3, kProcessorCode);
  if (call.parameterCount >= 4) {
    nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr();
    nexa::DialectCode dialect = intl ? intl->GetCurrentDialectCode() : nexa::VIntlMgr::GetSystemDefaultDialectCode();
    SetLongParameter(call, 4, sLONG(dialect) & 0xFF);
  }
}

// Show notification(title; message {; seconds})
void ShowNotificationCommand(CommandCall& call, sLONG) {
  VString title, message;
  GetTextParameter(call, 1, title);
  GetTextParameter(call, 2, message);
  sLONG seconds = call.parameterCount >= 3 ? GetLongParameter(call, 3) : 999999;
  if (GetPendingLanguageErrorCode() != 0) return;
  nexa::sLONG8 milliseconds = 0;
  if (!NotificationMilliseconds(seconds, milliseconds)) {
    RaiseCallError(kCmdErrOutOfRange, call);
    return;
  }
  nexa::VTrayObject& tray = nexa::VTrayObject::Get();
  tray.Hide();
  tray.SetBalloonMessage(title.ToUTF8(), message.ToUTF8(), 1, milliseconds, 2);
  tray.SetIconFromMainWindow();
  tray.Show();
  SetOKVariable(call, true);
}

// Data file locked: true without a database or when its data file cannot be written.
void Command_716(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  VQzDatabase_application_impl* application = database ? database->GetApplicationDatabase() : nullptr;
  SetBooleanResult(call, !application || !application->IsDataWritable());
}

// Two commands kept for old methods; they do nothing.
void Command_433(CommandCall&, sLONG) {}
void Command_434(CommandCall&, sLONG) {}

// Environment query(selector; response): the selector's first four characters as a code.
void Command_488(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  std::string selector = text.ToUTF8();
  if (GetPendingLanguageErrorCode() != 0) return;
  if (text.GetLength() < 4) {
    SetLongResult(call, -1);
    return;
  }
  nexa::uLONG code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | (nexa::uLONG(text.View()[size_t(i)]) & 0xFF);
  nexa::sLONG response = 0;
  nexa::sWORD error = vuzorere::Gestalt(code, &response);
  if (error == 0) SetLongParameter(call, 2, response);
  SetLongResult(call, error);
}

// Open administration window: a client of a server, or the server itself, opens (or shows) its
// window; OK says whether its process runs. Elsewhere there is none: OK 0.
void Command_1047(CommandCall& call, sLONG) {
  auto open = GetMonitorWindowService().openWindow;
  if (GetCallDatabase(call)) SetOKVariable(call, open && open());
}

// Synchronize resources(optional boolean, unused): a client's copy of its server's Resources
// folder brought up to date now; a local database has nothing to follow. A failure raises its
// code: a file's, else the lost connection.
namespace {
ResourceSynchronizer gResourceSynchronizer = nullptr;
}  // namespace

void SetResourceSynchronizer(ResourceSynchronizer synchronizer) { gResourceSynchronizer = synchronizer; }

void Command_1052(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  if (database && database->GetHostDatabase()) database = database->GetHostDatabase();
  if (!database || !gResourceSynchronizer) return;
  if (const nexa::VError error = gResourceSynchronizer(database); error != nexa::VE_OK)
    RaiseCallError(FileErrorCode(error, kQzStatus_ConnectionBroken), call);
}

// Cache report(optional BLOB; optional star): the engine's cache report, or with the star the
// compatibility layer's report of its live blocks, written to the logs folder and read back.
void Command_1119(CommandCall& call, sLONG) {
  bool star = StarIsLast(call);
  VString text;
  if (!star) {
    text = nexa::GetCacheReport(*nexa::CDBQzManager::RetainManager());
  } else {
    std::filesystem::path folder = GetStandardFolder(kLogsFolderKind, true, DatabaseOfCall(call, true));
    if (!folder.empty()) {
      std::string path = (folder / "vuzorere.leaks").string();
      std::error_code ec;
      if (vuzorere::WriteLeakReport(path) && std::filesystem::is_regular_file(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.FromUTF8(bytes);
      }
    }
  }
  if (call.parameterCount >= (star ? 2 : 1)) SetBlobParameter(call, 1, text.ToUTF8());
  SetTextResult(call, text);
}

// Set cache switch(on; optional star): the engine's cache watch, or with the star the
// compatibility layer's option bit.
void Command_1120(CommandCall& call, sLONG) {
  bool on = GetBooleanParameter(call, 1);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (call.parameterCount >= 2 && IsStarParameter(call, 2)) {
    vuzorere::SetLayerOptions(vuzorere::kOptionStarredCacheSwitch, on ? vuzorere::kOptionStarredCacheSwitch : 0);
    return;
  }
  nexa::VRefPtr<nexa::CDBQzManager> manager = nexa::CDBQzManager::RetainManager();
  if (on) nexa::StartCacheWatch(*manager);
  else nexa::StopCacheWatch(*manager);
}

namespace {

// Design access: the current user may use what the structure gives its design access group.
bool CheckDesignAccess(VQzDatabase* application) {
  VSecurityManager* security = application ? application->GetSecurityManager() : nullptr;
  return !security || security->CheckUserAccess(security->GetDesignAccessGroup());
}

}  // namespace

// Open settings(page; optional boolean; optional flag): the settings dialog; OK when validated.
void Command_903(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  VQzDatabase* application = database ? database->GetApplicationDatabase() : nullptr;
  if (!CheckDesignAccess(application)) {
    ShowIndexedAlert(0, 90, 108);
    SetOKVariable(call, false);
    return;
  }
  VString page;
  GetTextParameter(call, 1, page);
  bool option = false;
  bool optionGiven = ReadOptionalBooleanParameter(call, 2, &option);
  sLONG flag = 0;
  ReadOptionalLongParameter(call, optionGiven ? 3 : 2, &flag);
  if (GetPendingLanguageErrorCode() != 0) return;
  VString name;
  if (application) application->GetName(name);
  SetOKVariable(call, VQzPreferences::ShowSettingsDialog(page, application, name, flag != 0, option));
}

// Open external window(left; top; right; bottom; type; title; area name): a window showing the
// plug-in area of that name alone in a form, in a window of the calling process; its reference,
// 0 when none opened.
void Command_309(CommandCall& call, sLONG) {
  std::array<int16_t, 4> rect{};
  for (sLONG i = 0; i < 4; ++i) rect[size_t(i)] = int16_t(GetLongParameter(call, i + 1));
  const sLONG type = GetLongParameter(call, 5);
  VString title, area;
  GetTextParameter(call, 6, title);
  GetTextParameter(call, 7, area);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VDBLanguageContext* context = GetCallLanguageContext(call)) context->HideDebugWindow();
  // A length-prefixed name: what passes 255 characters is not part of it.
  if (area.GetLength() > 255) area.Truncate(255);
  SetLongResult(call, OpenExternalAreaWindowReference(area, rect, title, ExternalWindowStyleOfType(type)));
}
