#include "runtime/QzFileDialog.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "platform/fundus/VFolder.h"

using nexa::VFilePath;
using nexa::VString;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::vector<std::string> SplitTypes(const VString& fileTypes) {
  std::vector<std::string> types;
  std::string current;
  for (char c : fileTypes.ToUTF8() + ";") {
    if (c == ';' || c == ',') {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      size_t start = current.find_first_not_of(" .");
      if (start != std::string::npos) types.push_back(Lower(current.substr(start)));
      current.clear();
    } else {
      current += c;
    }
  }
  return types;
}

bool MatchesTypes(const VFilePath& path, const std::vector<std::string>& types) {
  if (types.empty()) return true;
  VString name;
  path.GetName(name);
  std::string text = name.ToUTF8();
  size_t dot = text.rfind('.');
  if (dot == std::string::npos) return false;
  return std::find(types.begin(), types.end(), Lower(text.substr(dot + 1))) != types.end();
}

// Runs the dialog with its buttons OK and Cancel, Cancel the default; whether OK ended it.
bool AnsweredOK(QzDialogRequest& request, QzDialogAnswer& answer) {
  request.choices = {"ok", "cancel"};
  request.defaultChoice = "cancel";
  answer = RunHeadlessDialog(request);
  return !answer.cancelled && answer.hit == "ok";
}

}  // namespace

bool ShowFileDialog(const VFilePath& startFolder, const VString& defaultName, const VString& fileTypes,
                    const VString& prompt, uint8_t options, std::vector<VFilePath>& outPaths, QzWindowRef) {
  outPaths.clear();
  VFilePath folder = startFolder;
  if (!folder.IsEmpty()) {
    auto* existing = new nexa::VFolder(folder);
    if (!existing->Exists()) folder = VFilePath();
    existing->Release();
  }
  QzDialogRequest request;
  request.form = "file_dialog";
  request.texts = {{"folder", folder.GetPath()},
                   {"name", defaultName},
                   {"types", fileTypes},
                   {"prompt", prompt},
                   {"kind", VString(options & kFileDialogSave ? "save" : "open")}};
  QzDialogAnswer answer;
  if (!AnsweredOK(request, answer)) return false;
  for (const auto& [name, value] : answer.values) {
    // Only full paths: a chosen document never lies relative to where the process happens to be.
    if (name != "path" || value.IsEmpty() || value.ToUTF8()[0] != '/') continue;
    outPaths.emplace_back(value);
  }
  const std::vector<std::string> types = SplitTypes(fileTypes);
  for (const VFilePath& path : outPaths) {
    // A name typed without extension into a save dialog receives the caller's.
    VString extension;
    path.GetExtension(extension);
    if ((options & kFileDialogSave) && extension.IsEmpty()) continue;
    if (!MatchesTypes(path, types)) return false;
  }
  return !outPaths.empty();
}

bool ShowFolderDialog(const VFilePath& startFolder, const VString& prompt, VFilePath& outFolder, QzWindowRef) {
  outFolder = VFilePath();
  QzDialogRequest request;
  request.form = "folder_dialog";
  request.texts = {{"folder", startFolder.GetPath()}, {"prompt", prompt}};
  QzDialogAnswer answer;
  if (!AnsweredOK(request, answer)) return false;
  for (const auto& [name, value] : answer.values) {
    if (name != "path" || value.IsEmpty() || value.ToUTF8()[0] != '/') continue;
    outFolder = VFilePath(value).ToFolder();
    return true;
  }
  return false;
}
