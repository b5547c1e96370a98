#include "ui/VHelpList.h"

#include <filesystem>

#include "platform/fundus_ipc/VProcessLauncher.h"
#include "runtime/StandardFolder.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

std::string gOpener = "xdg-open";
DocumentationSettings gDocumentation;
constexpr char kBuiltInDocumentation[] = "https://doc.qzengine.net/commands/";
constexpr nexa::sWORD kNoFolder = -50, kFileNotFound = -43, kCannotOpen = -1;

}  // namespace

void SetHelpOpener(const std::string& program) { gOpener = program.empty() ? "xdg-open" : program; }

bool AddHelpBesideFile(const std::string& path, sLONG kind, const VString& title, std::vector<VHelpItem>& list) {
  const struct {
    const char* extension;
    sLONG type;
  } kinds[] = {{".html", VHelpItem::kHtml}, {".htm", VHelpItem::kHtml}, {".chm", VHelpItem::kCompiledHtml}};
  for (const auto& k : kinds) {
    fs::path candidate(path);
    candidate.replace_extension(k.extension);
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;
    VHelpItem item;
    item.kind = kind;
    item.fileType = k.type;
    item.title = title;
    item.path = candidate.string();
    list.push_back(item);
    return true;
  }
  return false;
}

bool AddHelpForFile(const std::string& path, sLONG kind, std::vector<VHelpItem>& list, const VString& title) {
  if (AddHelpBesideFile(path, kind, title, list)) return true;
  const fs::path file(path);
  return AddHelpBesideFile((file.parent_path() / "Resources" / file.filename()).string(), kind, title, list);
}

bool OpenHelpFile(sLONG fileType, const std::string& path, sLONG context) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  if (fileType == VHelpItem::kWinHelp) return false;
  // An HTML page opens at the anchor of its context number; a compiled help file as it is (its
  // readers here take no map id).
  std::string target = fs::absolute(path, ec).string();
  if (fileType == VHelpItem::kHtml && context != 0) target = "file://" + target + "#" + std::to_string(context);
  return nexa::LaunchDesktopOpener(target, gOpener);
}

bool OpenDatabaseHelp(const std::string& structurePath, sLONG context) {
  std::vector<VHelpItem> found;
  if (!AddHelpForFile(structurePath, VHelpItem::kHelpFile, found, VString())) return false;
  return OpenHelpFile(found.front().fileType, found.front().path, context);
}

void SetDocumentationSettings(const DocumentationSettings& settings) { gDocumentation = settings; }
const DocumentationSettings& GetDocumentationSettings() { return gDocumentation; }

nexa::sWORD OpenLocalDocumentation(const std::string& fileName) {
  std::string folder = gDocumentation.localPath;
  if (folder.empty()) return kNoFolder;
  fs::path base;
  if (folder.rfind("./", 0) == 0) {
    base = GetStandardFolder(nexa::sLONG(1), false, nullptr) / folder.substr(2);
  } else if (folder.rfind("file://", 0) == 0) {
    base = folder.substr(7);
  } else {
    base = folder;
  }
  if (base.empty()) return kNoFolder;
  const fs::path page = base / fileName;
  std::error_code ec;
  if (!fs::is_regular_file(page, ec)) return kFileNotFound;
  return nexa::LaunchDesktopOpener("file://" + fs::absolute(page, ec).string(), gOpener) ? 0 : kCannotOpen;
}

std::string GetOnlineDocumentationBase() {
  std::string base = gDocumentation.url.empty() ? kBuiltInDocumentation : gDocumentation.url;
  if (base.back() != '/') base += '/';
  return base;
}

nexa::sWORD OpenOnlineDocumentation(const std::string& fileName) {
  return nexa::LaunchDesktopOpener(GetOnlineDocumentationBase() + fileName, gOpener) ? 0 : kCannotOpen;
}

bool ShowCommandHelp(sLONG command) {
  const std::string file = "page" + std::to_string(command) + ".html";
  if (gDocumentation.source != "url" && OpenLocalDocumentation(file) == 0) return true;
  return OpenOnlineDocumentation(file) == 0;
}
