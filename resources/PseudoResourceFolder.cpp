#include "resources/PseudoResourceFolder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/fundus/VValueBag.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

OsType Reversed(OsType t) { return (t >> 24) | ((t >> 8) & 0xFF00) | ((t << 8) & 0xFF0000) | (t << 24); }

bool IsPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '#';
}

std::string EscapeXML(const std::string& text) {
  VString escaped(text.c_str());
  return escaped.TranscodeToXML().ToUTF8();
}

fs::path DataFolder(const fs::path& typeFolder, size_t count, size_t position) {
  if (count < 1001) return typeFolder;
  return typeFolder / ("Group" + std::to_string(position / 1000));
}

bool ReadFile(const fs::path& path, std::vector<uBYTE>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::string GetResourceTypeFolderName(OsType type) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", unsigned(Reversed(type)));
  const char c[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
  if (IsPlain(c[0]) && IsPlain(c[1]) && IsPlain(c[2]) && IsPlain(c[3])) return std::string(c, 4) + "_" + hex;
  return hex;
}

bool ParseResourceTypeFolderName(const std::string& name, OsType& out) {
  std::string hex = name.size() == 15 ? name.substr(5) : name;
  if (hex.size() != 10 || hex.compare(0, 2, "0x") != 0) return false;
  unsigned long value = 0;
  for (char c : hex.substr(2)) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value * 16 + unsigned(d);
  }
  out = Reversed(OsType(value));
  return true;
}

namespace {

// Clears what an earlier export left in the folder: its index and its type folders. Anything
// else stays, and a folder without an index is an export of nobody's: nothing goes.
void RemoveEarlierExport(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "AllResources.xml", ec)) return;
  std::vector<fs::path> doomed{folder / "AllResources.xml"};
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    OsType ignored;
    if (entry.is_directory(ec) && !entry.is_symlink(ec) &&
        ParseResourceTypeFolderName(entry.path().filename().string(), ignored))
      doomed.push_back(entry.path());
  }
  for (const fs::path& path : doomed) fs::remove_all(path, ec);
}

}  // namespace

bool ExportAllResources(const fs::path& folder, CPseudoResContainer& container) {
  std::error_code ec;
  RemoveEarlierExport(folder);
  fs::create_directories(folder, ec);
  std::ofstream index(folder / "AllResources.xml", std::ios::binary | std::ios::trunc);
  if (!index) return false;
  index << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n<database>\r\n";
  for (OsType type : container.GetResourceTypes()) {
    std::vector<sLONG> ids = container.GetResourceIDs(type);
    fs::path typeFolder = folder / GetResourceTypeFolderName(type);
    for (size_t i = 0; i < ids.size(); ++i) {
      std::vector<uBYTE> data;
      VString name;
      if (container.GetResource(type, ids[i], data, &name) != 0) continue;
      fs::path target = DataFolder(typeFolder, ids.size(), i + 1);
      fs::create_directories(target, ec);
      std::ofstream blob(target / (std::to_string(ids[i]) + ".blob"), std::ios::binary | std::ios::trunc);
      blob.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
      index << "<ressource type=\"" << EscapeXML(GetResourceTypeFolderName(type)) << "\" id=\"" << ids[i] << "\" ";
      if (!name.IsEmpty()) index << "name=\"" << EscapeXML(name.ToUTF8()) << "\" ";
      index << "little_endian=\"true\" stamp=\"" << container.GetResourceStamp(type, ids[i]) << "\" ";
      VTime time;
      if (container.GetResourceTime(type, ids[i], time)) {
        VString xml;
        time.GetXMLString(xml, kXMLTime_UTC);
        index << "modification_time=\"" << EscapeXML(xml.ToUTF8()) << "\" ";
      }
      index << "/>\r\n";
    }
  }
  index << "</database>\r\n";
  index.close();
  return !index.fail();
}

bool ImportAllResources(const fs::path& indexFile, CPseudoResContainer& container, std::string* problems) {
  auto note = [&](const std::string& text) {
    if (problems) *problems += text + "\n";
  };
  std::vector<uBYTE> xml;
  if (!ReadFile(indexFile, xml)) {
    note(indexFile.string() + ": cannot be read");
    return false;
  }
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VString root, errorText;
  if (bag->LoadFromXMLBytes(xml.data(), xml.size(), &root, &errorText) != VE_OK || root.ToUTF8() != "database") {
    note(indexFile.string() + ": " + (errorText.IsEmpty() ? std::string("the root element is not \"database\"") : errorText.ToUTF8()));
    return false;
  }
  const fs::path folder = indexFile.parent_path();
  bool ok = true;
  VIndex count = bag->GetElementsCount(VString("ressource"));
  for (VIndex i = 1; i <= count; ++i) {
    const VValueBag* r = bag->GetElement(VString("ressource"), i);
    VString typeText, name;
    sLONG id = 0;
    OsType type = 0;
    if (!r->GetString(VString("type"), typeText) || !ParseResourceTypeFolderName(typeText.ToUTF8(), type) ||
        !r->GetLong(VString("id"), id)) {
      note(indexFile.string() + ": resource " + std::to_string(i) + " has no valid type and id");
      ok = false;
      continue;
    }
    bool named = r->GetString(VString("name"), name);
    // The data file is in the type folder or in one of its sub-folders; a missing one leaves the
    // resource empty.
    const fs::path typeFolder = folder / GetResourceTypeFolderName(type);
    const std::string file = std::to_string(id) + ".blob";
    std::vector<uBYTE> data;
    if (!ReadFile(typeFolder / file, data)) {
      std::error_code ec;
      for (const auto& sub : fs::directory_iterator(typeFolder, ec))
        if (sub.is_directory() && ReadFile(sub.path() / file, data)) break;
    }
    if (container.WriteResource(type, id, data.data(), data.size(), named ? &name : nullptr) != 0) {
      note(indexFile.string() + ": resource " + typeText.ToUTF8() + " " + std::to_string(id) + " cannot be stored");
      ok = false;
    }
  }
  return ok;
}
