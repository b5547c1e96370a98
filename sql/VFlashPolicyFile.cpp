#include "sql/VFlashPolicyFile.h"

#include <fstream>
#include <sstream>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus/VLong.h"
#include "runtime/StandardFolder.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kActive = "socketpolicy.xml";
constexpr const char* kDisabled = "disabled_socketpolicy.xml";
constexpr nexa::sLONG kPreferencesFolder = 39;
constexpr nexa::sLONG kDefaultPorts = 19812;

fs::path DefaultFolder() {
  fs::path preferences = GetStandardFolder(kPreferencesFolder, false, nullptr);
  return preferences.empty() ? fs::path() : preferences / "SQL" / "Flash";
}
}  // namespace

VFlashPolicyFile::VFlashPolicyFile() : VFlashPolicyFile(DefaultFolder()) {}

VFlashPolicyFile::VFlashPolicyFile(const fs::path& folder) : fFolder(folder) {
  std::error_code ec;
  fEnabled = !fs::exists(folder / kDisabled, ec);
  fFile = folder / (fEnabled ? kActive : kDisabled);
}

VFlashPolicyFile::~VFlashPolicyFile() = default;

bool VFlashPolicyFile::Read() {
  std::error_code ec;
  if (fFolder.empty() || !fs::exists(fFile, ec)) return false;
  std::ifstream in(fFile, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  nexa::VString root;
  if (bag->LoadFromXMLBytes(text.data(), nexa::VSize(text.size()), &root) != nexa::VE_OK) return false;
  if (root != nexa::VString("cross-domain-policy")) return false;
  const nexa::VString name("allow-access-from");
  const nexa::VValueBag* access = bag->GetElementsCount(name) == 1 ? bag->GetElement(name) : nullptr;
  if (!access) return false;
  nexa::VString domain;
  if (access->GetString(nexa::VString("domain"), domain)) fDomain = domain;
  nexa::VLong ports(kDefaultPorts);
  access->GetAttribute(nexa::VString("to-ports"), ports);
  fToPorts = ports.GetLong();
  return true;
}

bool VFlashPolicyFile::Write() {
  std::error_code ec;
  if (fFolder.empty() || (!fNeedsWriting && fs::exists(fFile, ec))) return false;
  fs::create_directories(fFolder, ec);
  nexa::VValueBag access;
  access.SetString(nexa::VString("domain"), fDomain);
  access.SetAttribute(nexa::VString("to-ports"), nexa::VLong(fToPorts));
  nexa::VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cross-domain-policy>");
  const nexa::VError dumped = access.DumpXML(xml, nexa::VString("allow-access-from"), false);
  xml.AppendCString("</cross-domain-policy>\n");
  const std::string utf8 = xml.ToUTF8();
  const bool ok = dumped == nexa::VE_OK &&
                  nexa::ReplaceFileContent(nexa::VFilePath(nexa::VString(fFile.string().c_str())), utf8.data(), nexa::VSize(utf8.size())) ==
                      nexa::VE_OK;
  fNeedsWriting = !ok;
  return ok;
}

bool VFlashPolicyFile::SetEnabled(bool on) {
  if (on == fEnabled || fFolder.empty()) return false;
  const fs::path source = fFolder / (on ? kDisabled : kActive);
  const fs::path destination = fFolder / (on ? kActive : kDisabled);
  std::error_code ec;
  if (!fs::exists(source, ec)) return false;
  fs::rename(source, destination, ec);
  if (ec) return false;
  fFile = destination;
  fEnabled = on;
  return true;
}
