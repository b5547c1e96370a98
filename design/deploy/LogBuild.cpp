#include "design/deploy/LogBuild.h"

#include <cstdio>
#include <ctime>

using namespace nexa;

namespace {

struct BuildResultEntry {
  sLONG code;
  sLONG logCode;
  const char* name;
};

// The published numbering of the build's outcome codes, with their names as they are published
// (spelling included).
constexpr BuildResultEntry kBuildResults[] = {
    {0, 0, "NO_ERR"},
    {16, 2, "ENGINE_NOT_FOUND"},
    {26, 3, "INCOMPATIBALE_ENGINE_VERSION"},
    {27, 4, "NOT_ENGINE_PACKAGE"},
    {33, 8, "INVALID_APP_NAME"},
    {34, 9, "CREATE_PACKAGE_ERROR"},
    {40, 10, "INVALID_FOLDER"},
    {44, 11, "INVALID_VOLUME"},
    {46, 12, "INVALID_PERM"},
    {47, 13, "INVALID_UNKOWN"},
    {64, 14, "NOT_CLIENT_PACKAGE"},
    {65, 15, "CLIENTWIN_NOT_FOUND"},
    {66, 16, "CLIENTMAC_NOT_FOUND"},
    {67, 17, "SERVER_NOT_FOUND"},
    {68, 18, "NOT_SERVER_PACKAGE"},
    {69, 19, "BAD_TARGET"},
    {70, 20, "PROJECTXML_NOT_FOUND"},
    {71, 21, "COMPRESSION_FAILED"},
    {72, 22, "COULDNT_OPEN_RESSOURCEFILE"},
    {73, 23, "INFOPLIST_NOT_FOUND"},
    {74, 24, "COPY_FILE_ERROR"},
    {75, 25, "COMPILED_TARGET_FAILED"},
    {77, 27, "APPLICATION_TARGET_FAILED"},
    {78, 28, "CLIENTSERVER_TARGET_FAILED"},
    {79, 29, "CANT_DELETE_FOLDER"},
    {80, 30, "MODIFY_CLIENT_ERROR"},
    {101, 33, "INVALID_XML"},
    {103, 34, "COMPACTING_ERROR"},
    {109, 0, "Component already exists"},
    {110, 35, "NOT_BUILDAPP_XML"},
    {111, 36, "INCOMPATIBLE_SERVER_VERSION"},
    {112, 37, "SIGNING_TOOL_NOT_FOUND"},
    {113, 38, "SIGNING_FAILED"},
    {118, 39, "INVALID_ENGINE_FOR_MAC_CLIENT_UPDATE"},
    {119, 40, "INVALID_ENGINE_FOR_WIN_CLIENT_UPDATE"},
    {120, 41, "CURRENT_APPLICATION_VERSION_MUST_BE_POSITIVE"},
    {121, 42, "APPLICATION_VERSION_NUMBERS_MUST_BE_POSITIVE"},
    {122, 43, "APPLICATION_VERSION_NUMBER_NOT_IN_RANGE"},
};

const char* BuildMessageTypeText(sLONG type) {
  switch (type) {
    case 0:
      return "Error";
    case 1:
      return "Warning";
    case 2:
      return "Comment";
    default:
      return "Unknown Type";
  }
}

const char* BuildTargetText(sLONG target) {
  switch (target) {
    case 0:
      return "Compilation";
    case 1:
      return "Application";
    case 3:
      return "ClientServer";
    case 4:
      return "Common";
    case 5:
      return "Component";
    default:
      return "Unknown Target";
  }
}

template <typename T>
T BuildLogAt(const std::vector<T>& list, sLONG index) {
  return index >= 1 && size_t(index) <= list.size() ? list[size_t(index) - 1] : T();
}

}  // namespace

sLONG GetBuildResultName(sLONG code, VString* outName) {
  for (const BuildResultEntry& entry : kBuildResults) {
    if (entry.code != code) continue;
    if (outName) *outName = VString(entry.name);
    return entry.logCode;
  }
  if (outName) *outName = VString("UNKNOWN_ERROR");
  return 13;
}

VString GetLogTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || !localtime_r(&now, &local)) return VString();
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return VString(text);
}

bool VXmlLogComplex::GetItemName(sLONG index, VString& outName) const {
  static const char* const kNames[] = {"MessageType", "Target", "CodeDesc", "CodeId", "Message"};
  if (index < 1 || index > 5) return false;
  outName = VString(kNames[index - 1]);
  return true;
}

void VXmlLogComplex::GetItemValue(sLONG index, VString& outValue) const {
  switch (index) {
    case 1:
      outValue = fMessageType;
      break;
    case 2:
      outValue = fTarget;
      break;
    case 3:
      outValue = fCodeDesc;
      break;
    case 4:
      outValue.FromLong(fCodeId);
      break;
    case 5:
      outValue = fMessage;
      break;
    default:
      outValue.Clear();
  }
}

LogBuild::LogBuild(const VString& path) : fDocument(std::make_unique<VXmlPrefsFile>(VFilePath(path))) {
  fDocument->Load(true);
  fDocument->Clear();
  VTime::Now(fStart);
}

LogBuild::~LogBuild() = default;

void LogBuild::AddMessage(sLONG code, sLONG type, sLONG target, const VString& message, bool addTimeStamp) {
  if (type == kBuildMessage_Error) fHasErrors = true;
  fTargets.emplace_back(BuildTargetText(target));
  VString name;
  fCodes.push_back(GetBuildResultName(code, &name));
  fCodeNames.push_back(name);
  fTypes.emplace_back(BuildMessageTypeText(type));
  VString text(message);
  if (addTimeStamp) text.AppendCString(" [").AppendString(GetLogTimeStamp()).AppendCString("]");
  fMessages.push_back(text);
}

VString LogBuild::GetTarget(sLONG index) const { return BuildLogAt(fTargets, index); }
VString LogBuild::GetMessageType(sLONG index) const { return BuildLogAt(fTypes, index); }
VString LogBuild::GetMessage(sLONG index) const { return BuildLogAt(fMessages, index); }

VError LogBuild::Save() {
  std::vector<VXmlLogComplex> nodes(fMessages.size());
  std::vector<const VXmlComplexNode*> list;
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].SetTarget(fTargets[i]);
    nodes[i].SetMessageType(fTypes[i]);
    nodes[i].SetCodeDesc(fCodeNames[i]);
    nodes[i].SetCodeId(fCodes[i]);
    nodes[i].SetMessage(fMessages[i]);
    list.push_back(&nodes[i]);
  }
  if (!list.empty()) fDocument->SetNodeListAtPath("/BuildApplicationLog", list);
  return fDocument->Save();
}
