#include "app/QzLegacyToolbox.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "app/QzLegacyPrinting.h"
#include "app/VQzEngineDelegate.h"
#include "app/VXmlKeyboardMapping.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VLong.h"
#include "platform/vuzorere/MacScript.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/XkbKeyboardGroups.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"
#include "resources/VXmlPrefs.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/NumberText.h"
#include "runtime/QzFileDialog.h"

namespace {

void ToolboxFormatReal(double value, uint8_t* out81, bool usePeriod) { RealToPString(value, out81, usePeriod); }
void ToolboxFormatDate(const oldbox::VDateRecord& date, uint8_t* out81, nexa::sLONG format) {
  FormatDateToPString(DateRecord{date.fDay, date.fMonth, date.fYear}, out81, format);
}
void ToolboxFormatTime(nexa::sLONG seconds, uint8_t* out81, nexa::sLONG format) {
  FormatTimeToPString(seconds, out81, format);
}
void ToolboxApplyFormat(uint8_t* text256, const uint8_t* format) { ApplyFormatToPString(text256, format); }

// A segment of an archive that is not where its name says: the user is asked where it is, in the
// document dialog, starting where it was looked for.
bool LocateArchiveSegment(const oldbox::VString& expected, oldbox::VString& chosen) {
  const std::string path = oldbox::PathTextToUtf8(expected);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<nexa::VFilePath> paths;
  if (!ShowFileDialog(nexa::VFilePath(nexa::VString(folder.c_str())), nexa::VString(name.c_str()), nexa::VString(),
                      nexa::VString(("Where is the segment " + name + "?").c_str()), 0, paths, 0))
    return false;
  oldbox::Utf8ToPathText(paths.front().GetPath().ToUTF8(), chosen);
  return true;
}

}  // namespace

namespace {

// A whole decimal number, spaces around it allowed; anything else is no value at all, so that
// a mistyped "Version" reads as none rather than as 0.
bool ParseMappingNumber(const nexa::VString& text, nexa::sLONG& out) {
  const nexa::UniChar* units = text.GetCPointer();
  nexa::VIndex at = 0, end = text.GetLength();
  while (at < end && (units[at] == ' ' || units[at] == '\t' || units[at] == '\r' || units[at] == '\n')) ++at;
  while (end > at && (units[end - 1] == ' ' || units[end - 1] == '\t' || units[end - 1] == '\r' || units[end - 1] == '\n')) --end;
  const bool negative = at < end && units[at] == '-';
  if (negative) ++at;
  if (at == end || end - at > 9) return false;
  nexa::sLONG value = 0;
  for (; at < end; ++at) {
    if (units[at] < '0' || units[at] > '9') return false;
    value = value * 10 + (units[at] - '0');
  }
  out = negative ? -value : value;
  return true;
}

// A long of the file, strictly decimal; false when the element is missing or holds no number.
bool KeyboardMappingValue(VXmlPrefs& prefs, const char* path, nexa::sLONG& out) {
  nexa::VString text;
  return prefs.GetString(nexa::VString(path), text) && ParseMappingNumber(text, out);
}

// A zero-terminated UTF-16 field of 255 units: at most 254 characters.
void PutKeyboardMappingText(char* field, const nexa::VString& text) {
  size_t count = std::min<size_t>(size_t(text.GetLength()), oldbox::kKeyboardEntryTextUnits - 1);
  // Never keep half of a surrogate pair cut at the field's end.
  if (count < size_t(text.GetLength()) && count > 0 && (text.GetCPointer()[count - 1] & 0xFC00) == 0xD800) --count;
  std::memcpy(field, text.GetCPointer(), count * sizeof(nexa::UniChar));
}

// One entry of the record's layout at the end of `entries`.
void AppendKeyboardEntry(std::vector<char>& entries, const nexa::VString& name, nexa::sLONG id, nexa::sLONG dialect,
                         const nexa::VString& dialectName, int16_t mode, const nexa::VString& inputSource) {
  std::vector<char> entry(oldbox::kKeyboardEntrySize, 0);
  PutKeyboardMappingText(entry.data() + oldbox::kKeyboardEntryName, name);
  PutKeyboardMappingText(entry.data() + oldbox::kKeyboardEntryDialectName, dialectName);
  PutKeyboardMappingText(entry.data() + oldbox::kKeyboardEntryInputSource, inputSource);
  std::memcpy(entry.data() + oldbox::kKeyboardEntryId, &id, 4);
  std::memcpy(entry.data() + oldbox::kKeyboardEntryDialectCode, &dialect, 4);
  std::memcpy(entry.data() + oldbox::kKeyboardEntryMappingMode, &mode, 2);
  entries.insert(entries.end(), entry.begin(), entry.end());
}

constexpr const char* kKeyboardMappingNamespace = "urn:qz:xml/2004/keyboardmapping";

// The one reader of the mapping file: false when it is missing or no XML.
bool LoadKeyboardMapping(const std::string& mappingFile, VXmlPrefsFile& prefs) {
  return std::filesystem::is_regular_file(mappingFile) && prefs.Load() && prefs.GetDocument();
}

nexa::VFilePath KeyboardMappingPath(const std::string& mappingFile) {
  return nexa::VFilePath(nexa::VString(std::string_view(mappingFile)));
}

}  // namespace

// The root's "ForceDialect", strictly decimal like the file's other numbers; -2 for none.
int ReadForcedKeyboardDialect(const std::string& mappingFile) {
  VXmlPrefsFile prefs(KeyboardMappingPath(mappingFile), kKeyboardMappingNamespace);
  if (!LoadKeyboardMapping(mappingFile, prefs)) return -2;
  const xercesc::DOMElement* root = prefs.GetDocument()->getDocumentElement();
  if (!root || !xercesc::XMLString::equals(root->getTagName(), u"KeyboardMapping")) return -2;
  nexa::sLONG dialect = 0;
  return ParseMappingNumber(nexa::VString(std::u16string_view(root->getAttribute(u"ForceDialect"))), dialect)
             ? int(dialect)
             : -2;
}

char** NewKeyboardMappingRecord(const std::string& mappingFile, const std::vector<std::string>& displayLayouts) {
  oldbox::VKeyboardSettingsRecord record{-1, 1, -1, 0, 0, nullptr};
  std::vector<char> entries;
  VXmlPrefsFile prefs(KeyboardMappingPath(mappingFile), kKeyboardMappingNamespace);
  if (LoadKeyboardMapping(mappingFile, prefs)) {
    // Keyboard[1], [2]... up to the first one that is missing or names no item.
    std::vector<VXmlComplexNode*> found;
    prefs.GetComplexNodeList(nexa::VString("/KeyboardMapping/Mapping"), nexa::VString("Keyboard"), VXmlKeyboardMapping(),
                             found);
    for (VXmlComplexNode* node : found) {
      const auto& keyboard = static_cast<const VXmlKeyboardMapping&>(*node);
      AppendKeyboardEntry(entries, keyboard.GetKeyboardName(), keyboard.GetKeyboardID(), keyboard.GetDialectCode(),
                          keyboard.GetDialectName(), keyboard.GetMappingMode(), keyboard.GetInputSourceID());
      ++record.fEntryCount;
      delete node;
    }
    record.fEntrySize = oldbox::kKeyboardEntrySize;
    KeyboardMappingValue(prefs, "/KeyboardMapping/Version", record.fVersion);
    KeyboardMappingValue(prefs, "/KeyboardMapping/Enable_Keyboard_Switching", record.fSwitchingEnabled);
    KeyboardMappingValue(prefs, "/KeyboardMapping/KeyBoardSync", record.fKeyboardSync);
  }
  std::vector<nexa::sLONG> mapped;
  for (nexa::sLONG i = 0; i < record.fEntryCount; ++i) {
    nexa::sLONG dialect = 0;
    std::memcpy(&dialect, entries.data() + size_t(i) * oldbox::kKeyboardEntrySize + oldbox::kKeyboardEntryDialectCode, 4);
    mapped.push_back(dialect);
  }
  for (size_t group = 0; group < displayLayouts.size(); ++group) {
    std::string languageName;
    const auto dialect = nexa::sLONG(nexa::GetKeyboardLayoutLanguage(displayLayouts[group], &languageName));
    if (dialect == 0 || std::find(mapped.begin(), mapped.end(), dialect) != mapped.end()) continue;
    mapped.push_back(dialect);
    const nexa::VString layout{std::string_view(displayLayouts[group])};
    nexa::VString source("xkb:");
    source += layout;
    AppendKeyboardEntry(entries, layout, nexa::sLONG(group), dialect, nexa::VString().FromUTF8(languageName),
                        VXmlKeyboardMapping::kByName, source);
    ++record.fEntryCount;
    record.fEntrySize = oldbox::kKeyboardEntrySize;
  }
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  if (!entries.empty()) {
    record.fEntries = memory->NewHandleFromData(entries.data(), nexa::sLONG(entries.size()));
    if (!record.fEntries) return nullptr;
  }
  char** handle = memory->NewClearedHandle(oldbox::kKeyboardRecordSize, 0);
  if (!handle) {
    if (record.fEntries) memory->DisposeHandle(record.fEntries);
    return nullptr;
  }
  std::memcpy(*handle, &record, sizeof record);
  return handle;
}

std::vector<std::string> GetDisplayKeyboardLayouts() {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  return server && server->GetKind() == nexa::EWindowServerKind::X11 ? nexa::GetKeyboardGroupLayouts()
                                                                      : std::vector<std::string>();
}

void AddIntlTableResources(VResourceChain& chain, const std::string& tableFolder) {
  if (tableFolder.empty()) return;
  auto tables = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
  tables->SetReadOnly(false);  // filled here, never written to a file
  auto add = [&](const char* type, nexa::sWORD id) {
    const std::string path = tableFolder + "/" + type + "-" + std::to_string(id) + ".table";
    std::vector<nexa::uBYTE> bytes;
    if (nexa::VFile(nexa::VString(path.c_str())).GetContent(bytes) != nexa::VE_OK) return;
    // Written in the machine's order; resources are stored big-endian.
    const nexa::OsType code = nexa::MakeOsType(type[0], type[1], type[2], type[3]);
    oldbox::FlipResource(0, code, nexa::sLONG(bytes.size()), bytes.data());
    tables->AddResource(code, id, nexa::VString(), bytes.data(), bytes.size());
  };
  for (const char* type : {"lwrn", "lwra", "uprn", "upra"}) add(type, 0);
  for (nexa::sWORD set = 0; set < 4; ++set) add("uset", set);
  if (tables->CountTypes() > 0) chain.AddResourceFile(tables.Get());
}

namespace {

// The set of each Mac code page of the script table, by the name others know it by.
nexa::CharSet CharSetOfMacCodePage(oldbox::sLONG codePage) {
  switch (codePage) {
    case 932: return nexa::VTC_SHIFT_JIS;
    case 10002: return nexa::VTC_MAC_CHINESE_TRAD;
    case 10003: return nexa::VTC_MAC_KOREAN;
    case 10004: return nexa::VTC_MAC_ARABIC;
    case 10005: return nexa::VTC_MAC_HEBREW;
    case 10006: return nexa::VTC_MAC_GREEK;
    case 10007: return nexa::VTC_MAC_CYRILLIC;
    case 10008: return nexa::VTC_MAC_CHINESE_SIMP;
    case 10010: return nexa::VTC_MAC_ROMANIAN;
    case 10021: return nexa::VTC_MAC_THAI;
    case 10029: return nexa::VTC_MAC_CENTRAL_EUROPE;
    case 10079: return nexa::VTC_MAC_ICELANDIC;
    case 10081: return nexa::VTC_MAC_TURKISH;
    case 10082: return nexa::VTC_MAC_CROATIAN;
    default: return nexa::VTC_MAC_ROMAN;
  }
}

// One more file of the toolbox's chain. A missing one leaves its resources out in silence (the
// program runs without the legacy editors' pieces it holds); one that is there but cannot be
// read is said, with what is lost.
void AddToolboxResourceFile(VResourceChain& chain, const std::string& path) {
  nexa::sWORD ref = -1;
  if (OpenResourceFileOfFile(path, true, ref) == 0) {
    chain.AddResourceFile(ref, true);
    return;
  }
  std::error_code error;
  if (std::filesystem::exists(path, error))
    std::cerr << "qzdeskrun: the resource file " << path
              << " is damaged or cannot be read; the legacy editors go without its resources\n";
}

}  // namespace

void InstallSystemMacCharSet() {
  const oldbox::VIntlMgr* settings = oldbox::GetDefaultIntlMgr();
  const oldbox::VIntlConverterData* data = settings ? settings->GetConverterData() : nullptr;
  // Tables of the older sorted layout are the toolbox's own: the set stays as it was.
  if (!data || data->GetTablesFlag() == 0) return;
  oldbox::sLONG macCodePage = 0, ansiCodePage = 0;
  if (!oldbox::GetScriptCodePagesOfScript(data->GetScript(), &macCodePage, &ansiCodePage, nullptr)) return;
  const nexa::CharSet charSet = CharSetOfMacCodePage(macCodePage ? macCodePage : ansiCodePage);
  // The compatibility layer's script services read texts of the system's script in its set.
  vuzorere::SetSystemScript(int16_t(data->GetScript()), charSet);
  InstallMacCharSetTables(charSet, data->GetMacToUni(), data->GetUniToMac());
}

bool StartProgramLegacyToolbox(const std::string& resourcesFolder, const std::string& tableFolderGiven) {
  oldbox::VRuntimeFormatters formatters;
  formatters.fRealToPString = ToolboxFormatReal;
  formatters.fFormatDateToPString = ToolboxFormatDate;
  formatters.fFormatTimeToPString = ToolboxFormatTime;
  formatters.fApplyFormatToPString = ToolboxApplyFormat;
  oldbox::InstallRuntimeFormatters(formatters);

  oldbox::VToolboxInitRecord init;
  init.hostVersion = kPluginHostVersion;
  init.size = sizeof(QzInitBlock);
  init.three = 3;
  init.callbackEntry = EngineCallbackEntry;
  init.apiVersion = 0;
  init.entryPoint = EngineEntryPoint;
  init.index = -1;
  const int dialect = ReadForcedKeyboardDialect(resourcesFolder + "/KeyboardMapping.xml");
  // The toolbox reads its own resources through the delegate's file, over a chain that holds
  // the toolbox's resource file (a missing one leaves the chain empty: every lookup fails).
  auto chain = nexa::VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  AddToolboxResourceFile(*chain, resourcesFolder + "/Toolbox.rsrc");
  // The build's table generator writes the script table files and the case and character-set
  // tables beside the program.
  std::string tableFolder = tableFolderGiven;
  if (tableFolder.empty()) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) tableFolder = (program.parent_path() / "IntlTables").string();
  }
  AddIntlTableResources(*chain, tableFolder);
  // The property list's catalogue, compiled beside the program (a missing one gives empty lists).
  {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) AddToolboxResourceFile(*chain, (program.parent_path() / "PropertyList.rsrc").string());
    // The import and export dialogs' page maps, compiled there too.
    if (!error) AddToolboxResourceFile(*chain, (program.parent_path() / "ImportExport.rsrc").string());
    // The form editor's key tables, compiled there too.
    if (!error) AddToolboxResourceFile(*chain, (program.parent_path() / "FormEditor.rsrc").string());
  }
  // A delegate installed before keeps its own file: this one is not needed then.
  auto* file = new VQzResourceFile(chain.Get());
  if (!InstallEngineDelegate(file)) delete file;
  GetEngineDelegate()->SetKeyboardMappingFile(resourcesFolder + "/KeyboardMapping.xml");
  GetEngineDelegate()->SetConverterTableFolder(tableFolder);
  const oldbox::sLONG failed = oldbox::StartLegacyToolbox(init, dialect, GetEngineDelegate(), 0);
  if (failed == 0) {
    InstallSystemMacCharSet();
    InstallLegacyPrinting();
    oldbox::VFileStreamCutter::SetSegmentLocator(LocateArchiveSegment);
    return true;
  }
  RemoveEngineDelegate();
  std::cerr << "qzdeskrun: the legacy toolbox could not start (step " << failed
            << "); the legacy editors are not available\n";
  return false;
}

void StopProgramLegacyToolbox() {
  // The resources the toolbox still holds are given back while its memory manager is there.
  if (VQzEngineDelegate* delegate = GetEngineDelegate()) delegate->ReleaseHeldResources();
  oldbox::VFileStreamCutter::SetSegmentLocator(nullptr);
  oldbox::StopLegacyToolbox();
  RemoveEngineDelegate();
  oldbox::InstallRuntimeFormatters(oldbox::VRuntimeFormatters{});
}
