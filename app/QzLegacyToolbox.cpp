#include "app/QzLegacyToolbox.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/VQzEngineDelegate.h"
#include "legacy/toolbox/engine/VLegacyToolbox.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/streams/VFileStreamCutter.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/fundus/VValueBag.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"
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

int ReadForcedKeyboardDialect(const std::string& mappingFile) {
  std::ifstream in(mappingFile, std::ios::binary);
  if (!in) return -2;
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  if (bag->LoadFromXMLBytes(bytes.data(), nexa::VSize(bytes.size())) != nexa::VE_OK) return -2;
  const nexa::VString wanted("ForceDialect");
  for (nexa::VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
    nexa::VString name;
    const nexa::VValueSingle* value = bag->GetNthAttribute(i, &name);
    if (value && name.EqualToString(wanted)) return int(value->GetLong());
  }
  return -2;
}

bool StartProgramLegacyToolbox(const std::string& resourcesFolder) {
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
  nexa::sWORD ref = -1;
  if (OpenResourceFileOfFile(resourcesFolder + "/Toolbox.rsrc", true, ref) == 0) chain->AddResourceFile(ref, true);
  InstallEngineDelegate(new VQzResourceFile(chain.Get()));
  const oldbox::sLONG failed = oldbox::StartLegacyToolbox(init, dialect, GetEngineDelegate(), 0);
  if (failed == 0) {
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
