// The print settings a method reads and changes: the numbered print options of the print record,
// the printers and their papers and sources, the current printer, and the PDF printer's
// automation options and actions by text key ("PDFOptions:" and "PDFInfo:").
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/PrintCommandSupport.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/vuzorere/printing/PrintOptions.h"
#include "reports/PDFCreatorMgr.h"
#include "reports/VQzPrintManager.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr const char* kPoOptionsKey = "PDFOptions:";
constexpr const char* kPoInfoKey = "PDFInfo:";


QzProcessPrintState& PoState() { return VQzPrintManager::Get()->CurrentProcessState(); }

// The file the PDF printer's automatic saving was last asked for, as the method gave it.
std::string gPoAutosavePath;

// The PDF printer saves its jobs by itself: both of its autosave options are on.
bool PoAutosaveOn(PDFCreatorMgr* driver) {
  QzVariant use, folder;
  return driver && driver->GetOptionValue("UseAutosave", use) && use.number == 1 &&
         driver->GetOptionValue("UseAutosaveDirectory", folder) && folder.number == 1;
}

// The list's index of the entry whose text is the name, byte for byte; -1 when none.
sLONG PoFindListText(sLONG code, const VString& name) {
  vuzorere::PrList list;
  if (!vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), code, list)) return -1;
  const std::string wanted = name.ToUTF8();
  for (sLONG i = 0; i < list.count; ++i)
    if (vuzorere::PrListText(list, i).ToUTF8() == wanted) return i;
  return -1;
}

sLONG PoFindListValue(sLONG code, sLONG value) {
  vuzorere::PrList list;
  if (!vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), code, list)) return -1;
  for (sLONG i = 0; i < list.count; ++i)
    if (vuzorere::PrListNumber(list, i) == value) return i;
  return -1;
}

// The first paper whose two sizes each differ by at most one tenth from the pair; -1 when none.
sLONG PoFindPaperBySize(sLONG first, sLONG second) {
  vuzorere::PrList sizes;
  if (!vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), vuzorere::kPrListPaperSizes, sizes)) return -1;
  for (sLONG i = 0; i < sizes.count; ++i) {
    sLONG a = 0, b = 0;
    vuzorere::PrListSize(sizes, i, &a, &b);
    if (std::abs(a - first) <= 1 && std::abs(b - second) <= 1) return i;
  }
  return -1;
}

sLONG PoListNumberAt(sLONG code, sLONG index) {
  vuzorere::PrList list;
  vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), code, list);
  return vuzorere::PrListNumber(list, index);
}

void PoPaperSizeAt(sLONG index, sLONG* first, sLONG* second) {
  vuzorere::PrList sizes;
  vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), vuzorere::kPrListPaperSizes, sizes);
  vuzorere::PrListSize(sizes, index, first, second);
}

std::vector<VString> PoListTexts(sLONG code) {
  vuzorere::PrList list;
  std::vector<VString> texts;
  vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), code, list);
  for (sLONG i = 0; i < list.count; ++i) texts.push_back(vuzorere::PrListText(list, i));
  return texts;
}

bool PoSetLongArray(const CommandCall& call, sLONG n, const std::vector<sLONG>& values) {
  auto* array = new nexa::VJSONArray;
  for (sLONG value : values) array->Push(nexa::VJSONValue(double(value)));
  const bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_LONGINT, array);
  array->Release();
  return done;
}

bool PoSetOption(sLONG option, sLONG value1, sLONG value2, const std::string* text = nullptr) {
  return vuzorere::PrSetOption(VQzPrintManager::GetPrintRecord(), option, value1, value2, text);
}

PDFCreatorMgr* PoConnectedDriver() {
  PDFCreatorMgr* driver = PDFCreatorMgr::Get();
  return QzSucceeded(driver->EnsureStarted()) ? driver : nullptr;
}

// A driver option set from a parameter: a number as a longint, anything else as text.
bool PoSetDriverOption(const CommandCall& call, const VString& name, sLONG n) {
  PDFCreatorMgr* driver = PoConnectedDriver();
  if (!driver || name.IsEmpty()) return false;
  const std::string key = name.ToUTF8();
  if (IsNumericParameter(call, n)) return driver->SetOptionLong(key.c_str(), GetLongParameter(call, n), false) == 0;
  VString text;
  if (!GetTextParameter(call, n, text)) return false;
  return driver->SetOptionText(key.c_str(), text, false) == 0;
}

// Driver actions by number (option 201 and their "PDFInfo:" names); false for no such action.
bool PoRunDriverAction(PDFCreatorMgr* driver, sLONG action, sLONG value) {
  switch (action) {
    case 1: driver->ResetPrint(); return true;
    case 2: driver->ResetStandardOptions(); return true;
    case 3: driver->SetPrinterStop(value == 1 ? 0 : 1); return true;
    case 4: driver->ResetPendingOptions(); return true;
    case 9: driver->SetSynchronous(value != 0); return true;
    case 100: driver->Shutdown(); return true;
    default: return false;
  }
}

sLONG PoDriverActionByName(const VString& name) {
  static const struct {
    const char* name;
    sLONG action;
  } kActions[] = {{"Reset print", 1}, {"Reset standard options", 2}, {"Start", 3}, {"Reset options", 4},
                  {"Synchronous Mode", 9}, {"Close Driver", 100}, {"Show", -1}};
  for (const auto& entry : kActions)
    if (name.ToUTF8() == entry.name) return entry.action;
  return 0;
}

// Items 5 to 8 of the driver: its version, its last error, whether it prints, its waiting jobs.
bool PoWriteDriverItem(const CommandCall& call, sLONG item, sLONG n) {
  PDFCreatorMgr* driver = PoConnectedDriver();
  if (!driver) return false;
  const bool numeric = IsNumericParameter(call, n);
  switch (item) {
    case 5: {
      const VString version = driver->GetVersion();
      return numeric ? SetLongParameter(call, n, sLONG(std::atol(version.ToUTF8().c_str())))
                     : SetTextParameter(call, n, version);
    }
    case 6: {
      sLONG number = 0;
      VString text;
      driver->GetLastError(&number, &text);
      return numeric ? SetLongParameter(call, n, number) : SetTextParameter(call, n, text);
    }
    case 7: {
      const bool printing = driver->IsJobPending();
      return numeric ? SetLongParameter(call, n, printing ? 1 : 0) : SetTextParameter(call, n, VString(printing ? "1" : "0"));
    }
    case 8: {
      const sLONG jobs = driver->GetJobCount();
      return numeric ? SetLongParameter(call, n, jobs) : SetTextParameter(call, n, VString(std::to_string(jobs).c_str()));
    }
    default: return false;
  }
}

sLONG PoDriverItemByName(const VString& name) {
  const std::string text = name.ToUTF8();
  if (text == "Version") return 5;
  if (text == "Last error") return 6;
  if (text == "Print in progress") return 7;
  if (text == "Job count") return 8;
  return 0;
}

// The rest of a key after its prefix; false when the key does not start with it.
bool PoKeyRest(const VString& key, const char* prefix, VString& rest) {
  const std::string text = key.ToUTF8(), start(prefix);
  if (text.compare(0, start.size(), start) != 0) return false;
  rest = VString(text.substr(start.size()).c_str());
  return true;
}

// PDF output saved automatically at the path: its folder, its name without ".pdf", format 0.
bool PoSetAutosaveDestination(const VString& path) {
  PDFCreatorMgr* driver = PoConnectedDriver();
  const std::string file = PrintDocumentPath(path.ToUTF8());
  if (!driver || file.empty() || file.back() == '/') return false;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (name.empty()) return false;
  const std::string extension = vuzorere::PrOutputFormatExtension(0);
  if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
    name.resize(name.size() - extension.size());
  // Each option must be one the driver has.
  if (driver->SetOptionLong("UseAutosave", 1, false) != 0 || driver->SetOptionLong("UseAutosaveDirectory", 1, false) != 0 ||
      driver->SetOptionText("AutosaveDirectory", VString(folder.c_str()), false) != 0 ||
      driver->SetOptionText("AutosaveFilename", VString(name.c_str()), false) != 0 ||
      driver->SetOptionLong("AutosaveFormat", 0, false) != 0)
    return false;
  driver->UseStandardOptionsForNextJob();
  driver->SetSynchronous(true);
  driver->RequestPrinterSwitch();
  PoState().fPrintPreviewForJob = false;
  // No file destination is left behind for when the saving is turned off by name.
  PoSetOption(vuzorere::kPrOptionDestination, vuzorere::kPrDestinationPrinter, 0);
  gPoAutosavePath = file;
  return true;
}

bool PoSetNumberedOption(const CommandCall& call, sLONG option) {
  const bool third = call.parameterCount >= 3;
  switch (option) {
    case vuzorere::kPrOptionPaper: {
      if (third) {
        return PoSetOption(option, vuzorere::PrPointsToTenths(GetLongParameter(call, 2)), vuzorere::PrPointsToTenths(GetLongParameter(call, 3)));
      }
      VString name;
      if (!GetTextParameter(call, 2, name)) return false;
      const sLONG index = PoFindListText(vuzorere::kPrListPaperNames, name);
      if (index < 0) return false;
      sLONG first = 0, second = 0;
      PoPaperSizeAt(index, &first, &second);
      const sLONG bySize = PoFindPaperBySize(first, second);
      const sLONG number = bySize >= 0 ? PoListNumberAt(vuzorere::kPrListPaperNumbers, bySize) : 0;
      return number >= 1 ? PoSetOption(option, number, 0) : PoSetOption(option, first, second);
    }
    case 2: case 3: case 4: case 6: case 7: case 8:
      return PoSetOption(option, GetLongParameter(call, 2), 0);
    case vuzorere::kPrOptionSource: {
      sLONG index = -1;
      if (IsTextParameter(call, 2)) {
        VString name;
        if (!GetTextParameter(call, 2, name)) return false;
        index = PoFindListText(vuzorere::kPrListSourceNames, name);
      } else {
        index = GetLongParameter(call, 2) - 1;
        vuzorere::PrList sources;
        vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), vuzorere::kPrListSourceNumbers, sources);
        if (index >= sources.count) index = -1;
      }
      return index >= 0 && PoSetOption(option, PoListNumberAt(vuzorere::kPrListSourceNumbers, index), 0);
    }
    case vuzorere::kPrOptionDestination: {
      const sLONG destination = GetLongParameter(call, 2);
      VString path;
      if (third && !GetTextParameter(call, 3, path)) return false;
      if (destination == 1 || destination == 2) {
        const std::string text = PrintDocumentPath(path.ToUTF8());
        if (destination == 2 && text.empty()) return false;
        if (!PoSetOption(option, destination, 0, &text)) return false;
        // The automatic saving would otherwise take this job and every later one (its options
        // stay pending from job to job).
        PDFCreatorMgr* driver = PDFCreatorMgr::GetIfExists();
        if (PoAutosaveOn(driver) && driver->SetOptionLong("UseAutosave", 0, false) != 0) return false;
        gPoAutosavePath.clear();
        return true;
      }
      return destination == 3 && PoSetAutosaveDestination(path);
    }
    case vuzorere::kPrOptionDuplex: {
      const sLONG first = GetLongParameter(call, 2), second = third ? GetLongParameter(call, 3) : 0;
      sLONG value = 1;
      if (first != 0) {
        if (second == 0)
          value = 2;
        else if (second == 1)
          value = 3;
        else
          return false;
      }
      return PoSetOption(option, value, 0);
    }
    case 12: {
      VString name;
      if (!GetTextParameter(call, 2, name)) return false;
      VQzPrintManager::Get()->SetDocumentNameOption(name);
      return true;
    }
    case 14: {
      const sLONG value = GetLongParameter(call, 2);
      if (value < 0 || value > 255) return false;  // kept as a byte: wrapping would read back another number
      PoState().fOption14 = nexa::uBYTE(value);
      return true;
    }
    case 200: {
      VString name;
      return GetTextParameter(call, 2, name) && third && PoSetDriverOption(call, name, 3);
    }
    case 201: {
      PDFCreatorMgr* driver = PoConnectedDriver();
      if (driver) PoRunDriverAction(driver, GetLongParameter(call, 2), third ? GetLongParameter(call, 3) : 0);
      return driver != nullptr;
    }
    default: return false;
  }
}

bool PoSetKeyedOption(const CommandCall& call, const VString& key) {
  VString name;
  if (PoKeyRest(key, kPoOptionsKey, name)) return PoSetDriverOption(call, name, 2);
  if (!PoKeyRest(key, kPoInfoKey, name)) return false;
  const sLONG action = PoDriverActionByName(name);
  PDFCreatorMgr* driver = action != 0 ? PoConnectedDriver() : nullptr;
  if (!driver) return false;
  const sLONG value = call.parameterCount >= 2 && IsNumericParameter(call, 2) ? GetLongParameter(call, 2) : 0;
  if (action == -1) {
    driver->SetVisible(value == 1);
    return true;
  }
  return PoRunDriverAction(driver, action, value);
}

bool PoGetNumberedOption(const CommandCall& call, sLONG option) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  sLONG value1 = 0, value2 = 0;
  std::string text;
  const bool third = call.parameterCount >= 3;
  switch (option) {
    case vuzorere::kPrOptionPaper: {
      if (!vuzorere::PrGetOption(record, option, &value1, &value2)) return false;
      const sLONG index = value2 != 0 ? PoFindPaperBySize(value1, value2) : PoFindListValue(vuzorere::kPrListPaperNumbers, value1);
      if (!third) {
        if (index < 0) return false;
        return SetTextParameter(call, 2, PoListTexts(vuzorere::kPrListPaperNames)[size_t(index)]);
      }
      sLONG first = value1, second = value2;
      if (index >= 0) PoPaperSizeAt(index, &first, &second);
      return SetLongParameter(call, 2, vuzorere::PrTenthsToPoints(first)) && SetLongParameter(call, 3, vuzorere::PrTenthsToPoints(second));
    }
    case 2: case 3: case 4: case 6: case 7: case 8:
      return vuzorere::PrGetOption(record, option, &value1, &value2) && SetLongParameter(call, 2, value1);
    case vuzorere::kPrOptionSource: {
      if (!vuzorere::PrGetOption(record, option, &value1, &value2)) return false;
      sLONG index = PoFindListValue(vuzorere::kPrListSourceNumbers, value1);
      if (index < 0) index = PoFindListValue(vuzorere::kPrListSourceNumbers, vuzorere::kPrAutomaticSource);
      return index >= 0 && SetLongParameter(call, 2, index + 1);
    }
    case vuzorere::kPrOptionDestination:
      if (!vuzorere::PrGetOption(record, option, &value1, &value2, &text)) return false;
      if (!gPoAutosavePath.empty() && PoAutosaveOn(PDFCreatorMgr::GetIfExists())) {
        value1 = 3;
        text = gPoAutosavePath;
      }
      return SetLongParameter(call, 2, value1) && (!third || SetTextParameter(call, 3, VString(text.c_str())));
    case vuzorere::kPrOptionDuplex:
      if (call.parameterCount > 3 || !vuzorere::PrGetOption(record, option, &value1, &value2)) return false;
      return SetLongParameter(call, 2, value1) && (!third || SetLongParameter(call, 3, value2));
    case 12: return SetTextParameter(call, 2, VQzPrintManager::Get()->GetDocumentNameOption());
    case 14: return SetLongParameter(call, 2, PoState().fOption14);
    case 201: return third && PoWriteDriverItem(call, GetLongParameter(call, 2), 3);
    default: return false;
  }
}

bool PoGetKeyedOption(const CommandCall& call, const VString& key) {
  VString name;
  if (PoKeyRest(key, kPoOptionsKey, name)) {
    PDFCreatorMgr* driver = PoConnectedDriver();
    QzVariant value;
    if (!driver || name.IsEmpty() || !driver->GetOptionValue(name.ToUTF8().c_str(), value)) return false;
    if (IsNumericParameter(call, 2)) {
      const sLONG number = value.kind == QzVariant::kText ? sLONG(std::atol(value.text.ToUTF8().c_str())) : value.number;
      return SetLongParameter(call, 2, number);
    }
    VString text = value.text;
    if (value.kind != QzVariant::kText) text = VString(std::to_string(value.number).c_str());
    return SetTextParameter(call, 2, text);
  }
  if (!PoKeyRest(key, kPoInfoKey, name)) return false;
  const sLONG item = PoDriverItemByName(name);
  return item != 0 && PoWriteDriverItem(call, item, 2);
}


}  // namespace

// Set print option: a numbered option of the print record, or a PDF printer key.
void Command_733(CommandCall& call, sLONG) {
  if (RefuseWhilePrintJobOpen(call)) return;
  bool done = false;
  if (IsTextParameter(call, 1)) {
    VString key;
    done = GetTextParameter(call, 1, key) && PoSetKeyedOption(call, key);
  } else {
    const sLONG option = GetLongParameter(call, 1);
    if (option >= 1 && option <= 201 && option != 10 && option != 13 && !(option >= 15 && option <= 199))
      VQzPrintManager::Get()->WithProcessOptions([&] { done = PoSetNumberedOption(call, option); });
  }
  if (done) PoState().fSettingsChanged = true;
  SetOKVariable(call, done);
}

// Get print option.
void Command_734(CommandCall& call, sLONG) {
  bool done = false;
  if (IsTextParameter(call, 1)) {
    VString key;
    done = GetTextParameter(call, 1, key) && PoGetKeyedOption(call, key);
  } else {
    VQzPrintManager::Get()->WithProcessOptions([&] { done = PoGetNumberedOption(call, GetLongParameter(call, 1)); });
  }
  SetOKVariable(call, done);
}

// Paper list (1: names and sizes in points) and paper sources (5: names and numbers).
void Command_785(CommandCall& call, sLONG) {
  const sLONG option = GetLongParameter(call, 1);
  bool done = false;
  if (option == 1) {
    const std::vector<VString> names = PoListTexts(vuzorere::kPrListPaperNames);
    vuzorere::PrList sizes;
    vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), vuzorere::kPrListPaperSizes, sizes);
    std::vector<sLONG> firsts, seconds;
    for (sLONG i = 0; i < sizes.count; ++i) {
      sLONG first = 0, second = 0;
      vuzorere::PrListSize(sizes, i, &first, &second);
      firsts.push_back(vuzorere::PrTenthsToPoints(first));
      seconds.push_back(vuzorere::PrTenthsToPoints(second));
    }
    done = SetTextArrayParameter(call, 2, names) && (call.parameterCount < 3 || PoSetLongArray(call, 3, firsts)) &&
           (call.parameterCount < 4 || PoSetLongArray(call, 4, seconds)) && !names.empty();
  } else if (option == 5) {
    const std::vector<VString> names = PoListTexts(vuzorere::kPrListSourceNames);
    vuzorere::PrList numbers;
    vuzorere::PrGetList(VQzPrintManager::GetPrintRecord(), vuzorere::kPrListSourceNumbers, numbers);
    std::vector<sLONG> values;
    for (sLONG i = 0; i < numbers.count; ++i) values.push_back(vuzorere::PrListNumber(numbers, i));
    done = (call.parameterCount < 3 || PoSetLongArray(call, 3, values)) && SetTextArrayParameter(call, 2, names) &&
           !names.empty() && !values.empty();
  }
  SetOKVariable(call, done);
}

// Set current printer: "PDFCreator" names the PDF driver's printer.
void Command_787(CommandCall& call, sLONG) {
  if (RefuseWhilePrintJobOpen(call)) return;
  VString name;
  if (!GetTextParameter(call, 1, name)) return;
  if (name.ToUTF8() == "PDFCreator") {
    PDFCreatorMgr* driver = PoConnectedDriver();
    name = driver ? driver->GetPdfPrinterName() : VString();
    if (name.IsEmpty()) {
      SetOKVariable(call, false);
      return;
    }
  }
  const bool done = SetCurrentPrinterName(name);
  if (done) PoState().fSettingsChanged = true;
  SetOKVariable(call, done);
}

// Current printer.
void Command_788(CommandCall& call, sLONG) {
  VString name;
  const bool known = GetCurrentPrinterName(name);
  SetOKVariable(call, known);
  SetTextResult(call, known ? name : VString());
}

// Printer list: the names, and with more arrays the printers' kinds and locations.
void Command_789(CommandCall& call, sLONG) {
  bool done = true;
  const sLONG lists[] = {vuzorere::kPrListPrinters, vuzorere::kPrListPrinterKinds, vuzorere::kPrListPrinterLocations};
  for (sLONG n = 1; n <= 3 && n <= call.parameterCount; ++n) {
    const std::vector<VString> texts = PoListTexts(lists[n - 1]);
    if (!SetTextArrayParameter(call, n, texts)) return;
    done = done && !texts.empty();
  }
  SetOKVariable(call, done);
}
