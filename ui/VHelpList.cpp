#include "ui/VHelpList.h"

#include <filesystem>

#include "runtime/QzOpenURL.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

std::string gOpener = "xdg-open";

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
  return LaunchDesktopOpener(target, gOpener);
}

bool OpenDatabaseHelp(const std::string& structurePath, sLONG context) {
  std::vector<VHelpItem> found;
  if (!AddHelpForFile(structurePath, VHelpItem::kHelpFile, found, VString())) return false;
  return OpenHelpFile(found.front().fileType, found.front().path, context);
}
