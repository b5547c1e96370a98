#include "platform/vuzorere/FileDialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VFilePath.h"

namespace vuzorere {

namespace {

uint32_t& LastError() {
  static uint32_t error = 0;
  return error;
}

// The extensions of the chosen filter's pattern ("*.txt;*.PDF" -> txt, pdf); none for "*.*".
std::vector<std::string> ExtensionsOf(const char* filter, uint32_t index) {
  std::vector<std::string> out;
  if (!filter) return out;
  const char* at = filter;
  for (uint32_t n = 1; *at; ++n) {
    const char* name = at;
    const char* pattern = name + std::strlen(name) + 1;
    at = pattern + std::strlen(pattern) + 1;
    if (n != (index ? index : 1)) continue;
    std::string p(pattern);
    size_t start = 0;
    while (start <= p.size()) {
      size_t end = p.find(';', start);
      if (end == std::string::npos) end = p.size();
      const std::string one = p.substr(start, end - start);
      if (one.rfind("*.", 0) == 0 && one != "*.*") out.push_back(one.substr(2));
      start = end + 1;
    }
    break;
  }
  return out;
}

bool Fits(const std::string& result, const OpenFileName& r) {
  if (result.size() + 1 > r.maxFile) {
    LastError() = kFNErrBufferTooSmall;
    return false;
  }
  return true;
}

bool Run(OpenFileName* r, bool save) {
  LastError() = 0;
  if (!r || !r->file || r->maxFile == 0) return false;
  nexa::VGetFileDialog open;
  nexa::VPutFileDialog put;
  nexa::VFileDialog& dialog = save ? static_cast<nexa::VFileDialog&>(put) : open;
  if (r->title) dialog.SetMessage(nexa::VString(r->title));
  if (r->initialDir && *r->initialDir)
    dialog.SetDefaultFolder(nexa::VFilePath(nexa::VString(r->initialDir)).ToFolder());
  const std::string proposed(r->file, strnlen(r->file, r->maxFile));
  if (!proposed.empty() && proposed.find('*') == std::string::npos) dialog.SetDefaultFileName(nexa::VString(proposed.c_str()));
  dialog.SetFileTypes(ExtensionsOf(r->filter, r->filterIndex));
  if (!save && (r->flags & kOFNAllowMultiSelect)) dialog.SetFlags(nexa::kFileDialogMultiple);
  if (r->extraButton) dialog.SetExtraButton(nexa::VString(r->extraButton));
  nexa::VFilePath chosen;
  const bool ok = dialog.Run(chosen);
  r->extraButtonPressed = dialog.WasExtraButtonPressed();
  if (!ok) return false;
  const std::vector<nexa::VFilePath>& all = dialog.GetChosenPaths();
  std::string result;
  if (all.size() > 1) {
    // The folder, then each name, each ending in a zero, and one zero more.
    nexa::VString folder;
    nexa::VFilePath parent = all.front().GetParent();
    folder = parent.GetPath();
    std::string f = folder.ToUTF8();
    if (f.size() > 1 && f.back() == '/') f.pop_back();
    result = f;
    result += '\0';
    for (const nexa::VFilePath& path : all) {
      nexa::VString name;
      path.GetName(name);
      result += name.ToUTF8();
      result += '\0';
    }
    if (result.size() + 1 > r->maxFile) {
      LastError() = kFNErrBufferTooSmall;
      return false;
    }
    std::memcpy(r->file, result.data(), result.size());
    r->file[result.size()] = 0;
    return true;
  }
  result = chosen.GetPath().ToUTF8();
  if (!Fits(result, *r)) return false;
  // The proposed name's tail must not stay behind the answer: a caller of a multiple choice reads
  // names after the first zero.
  std::memset(r->file, 0, r->maxFile);
  std::memcpy(r->file, result.c_str(), result.size() + 1);
  return true;
}

}  // namespace

bool GetOpenFileNameA(OpenFileName* request) { return Run(request, false); }
bool GetSaveFileNameA(OpenFileName* request) { return Run(request, true); }

bool SHBrowseForFolderA(const char* title, char* path, size_t capacity) {
  LastError() = 0;
  if (!path || capacity == 0) return false;
  nexa::VGetFileDialog dialog;
  dialog.SetFlags(nexa::kFileDialogChooseFolder);
  if (title) dialog.SetMessage(nexa::VString(title));
  nexa::VFilePath chosen;
  if (!dialog.Run(chosen)) return false;
  std::string result = chosen.GetPath().ToUTF8();
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  if (result.size() + 1 > capacity) {
    LastError() = kFNErrBufferTooSmall;
    return false;
  }
  std::memcpy(path, result.c_str(), result.size() + 1);
  return true;
}

uint32_t CommDlgExtendedError() { return LastError(); }

}  // namespace vuzorere
