#include "app/QzBuildApplicationDialog.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/base/VQzDialogResponder.h"
#include "design/deploy/BuildPlist.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

struct BuildDialogField {
  const char* variable;
  const char* key;
  const char* byDefault;
};

constexpr BuildDialogField kBuildDialogFields[] = {
    {"vBuildName", "BuildName", ""},          {"vPublishName", "PublishName", ""},
    {"vCurrentVers", "BuildCurrentVers", "1"}, {"vRangeVersMin", "BuildRangeVersMin", ""},
    {"vRangeVersMax", "BuildRangeVersMax", ""}, {"vIPAdress", "BuildIPAdress", ""},
    {"vIPPort", "BuildIPPort", ""},           {"vDestination", "BuildDestinationFolder", "Build"},
};

bool IsBuildDialogKey(const BuildDialogField& field, const char* key) { return std::string(field.key) == key; }
bool IsBuildDialogRange(const BuildDialogField& field) {
  return IsBuildDialogKey(field, "BuildRangeVersMin") || IsBuildDialogKey(field, "BuildRangeVersMax");
}

constexpr std::pair<const char*, char> kBuildDialogTargets[] = {{"cSingleUser", '1'}, {"cClient", '2'}, {"cServer", '3'}};

VString BuildDialogText(const char* key, const char* defaultText, const VString& detail = {}) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), defaultText);
  const sLONG at = text.Find(VString("$1"), 1, false);
  if (at > 0) text.Replace(detail, at, 2);
  return text;
}

}  // namespace

bool AskBuildApplicationSettings(const QzBuildDialogSettings& settings) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(settings.settingsFile, ec);
  VXmlPrefsFile document{VFilePath(VString(settings.settingsFile.c_str()))};
  // A file that is not a property list is the developer's to mend: it is not written over.
  xercesc::DOMElement *key = nullptr, *value = nullptr, *dict = nullptr;
  if (exists && (!document.Load(false) || (FindPlistEntry(document, VString("BuildName"), key, value, dict), !dict))) {
    ShowAlert(BuildDialogText("DM_BuildSettingsUnreadable",
                              "The build settings $1 are not a property list: mend or remove the file.",
                              VString(settings.settingsFile.c_str())),
              0);
    return false;
  }
  QzDialogRequest request;
  request.form = "BuildApplication";
  request.choices = {"bBuild", "bCancel"};
  request.defaultChoice = "bBuild";
  VString current("1");
  GetPlistString(document, VString("BuildCurrentVers"), current);
  for (const BuildDialogField& field : kBuildDialogFields) {
    VString text(field.byDefault);
    if (!GetPlistString(document, VString(field.key), text)) {
      if (IsBuildDialogKey(field, "BuildName")) text = VString(settings.applicationName.c_str());
      if (IsBuildDialogRange(field)) text = current;
    }
    request.texts.emplace_back(field.variable, text);
  }
  VString targets("1");
  GetPlistString(document, VString("BuildTargets"), targets);
  for (const auto& [variable, target] : kBuildDialogTargets)
    request.texts.emplace_back(variable, VString(targets.ToUTF8().find(target) != std::string::npos ? "1" : "0"));
  const QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || (!answer.hit.empty() && answer.hit != "bBuild")) return false;
  answer.Value("vCurrentVers", current);
  current.RemoveWhiteSpaces();
  for (const BuildDialogField& field : kBuildDialogFields) {
    VString text(request.Text(field.variable)), stored;
    answer.Value(field.variable, text);
    text.RemoveWhiteSpaces();
    // The accepted versions left empty are the current one, as when the file names none.
    if (text.IsEmpty() && IsBuildDialogRange(field)) text = current;
    if (text.IsEmpty() && !GetPlistString(document, VString(field.key), stored)) continue;
    VString problem;
    if (!SetPlistString(document, VString(field.key), text, &problem)) {
      ShowAlert(BuildDialogText("DM_BuildSettingsNotWritten", "The build settings cannot be written: $1", problem), 0);
      return false;
    }
  }
  std::string chosen;
  for (const auto& [variable, target] : kBuildDialogTargets) {
    VString checked(request.Text(variable));
    answer.Value(variable, checked);
    if (checked.ToUTF8() == "1") chosen += std::string(chosen.empty() ? "" : ",") + target;
  }
  if (chosen.empty()) {
    ShowAlert(BuildDialogText("DM_BuildNothingChosen",
                              "Nothing to build: choose the single-user application, the client or the server."),
              0);
    return false;
  }
  VString problem;
  if (!SetPlistString(document, VString("BuildTargets"), VString(chosen.c_str()), &problem) || document.Save() != VE_OK) {
    if (problem.IsEmpty()) problem = VString(settings.settingsFile.c_str());
    ShowAlert(BuildDialogText("DM_BuildSettingsNotWritten", "The build settings cannot be written: $1", problem), 0);
    return false;
  }
  return true;
}
