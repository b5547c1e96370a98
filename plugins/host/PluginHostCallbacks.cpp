#include "plugins/host/PluginHostCallbacks.h"

#include <algorithm>
#include <cstring>

#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VariableNameText.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "maintenance/archive/HostBlockCompression.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostAppServices.h"
#include "plugins/host/PluginHostServerExchange.h"
#include "plugins/host/PluginHostArraySort.h"
#include "plugins/host/PluginHostCharsets.h"
#include "plugins/host/PluginHostClipboard.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginHostDataServices.h"
#include "plugins/host/PluginHostDesignResources.h"
#include "plugins/host/PluginHostDialogLists.h"
#include "plugins/host/PluginHostDialogs.h"
#include "plugins/host/PluginHostWindows.h"
#include "plugins/host/PluginHostCurrentForm.h"
#include "plugins/host/PluginHostFolderFiles.h"
#include "plugins/host/PluginHostPopupMenus.h"
#include "plugins/host/PluginHostMenuBar.h"
#include "plugins/host/PluginHostTracking.h"
#include "plugins/host/PluginHostToolboxObjects.h"
#include "plugins/host/PluginHostFields.h"
#include "plugins/host/PluginHostFiles.h"
#include "plugins/host/PluginHostFormulas.h"
#include "plugins/host/PluginHostPrinting.h"
#include "plugins/host/PluginHostProcesses.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginHostResources.h"
#include "plugins/host/PluginHostStructure.h"
#include "plugins/host/PluginHostTextBox.h"
#include "plugins/host/PluginHostTips.h"
#include "plugins/host/PluginHostToolboxServices.h"
#include "plugins/host/PluginHostVariables.h"
#include "plugins/host/PluginHostVirtualStructure.h"
#include "plugins/host/PluginHostWebServer.h"
#include "plugins/host/ToolboxVariableReference.h"
#include "platform/vuzorere/MacMemory.h"
#include "app/base/taskuser.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/NumberText.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kErrRefused = -1;

// The toolbox hands its value records to the variable services as value cells, and its text
// records as the text payloads 612 makes.
using oldbox::VHostValueRecord;
static_assert(sizeof(VHostValueRecord) == sizeof(ValueCell) && offsetof(VHostValueRecord, string) == offsetof(ValueCell, u));
static_assert(offsetof(VHostValueRecord, handle) == offsetof(ValueCell, u.array.block) &&
              offsetof(VHostValueRecord, handle) == offsetof(ValueCell, u.text.block) &&
              offsetof(VHostValueRecord, handle) == offsetof(ValueCell, u.blob.block) &&
              offsetof(VHostValueRecord, current) == offsetof(ValueCell, u.array.selected) &&
              offsetof(VHostValueRecord, fixedString) == offsetof(ValueCell, u.fixedString.string) &&
              offsetof(VHostValueRecord, text.chars) == offsetof(ValueCell, u.unitext.buffer) &&
              offsetof(VHostValueRecord, text.tag) == offsetof(ValueCell, u.unitext.tag));
static_assert(sizeof(oldbox::VHostTextElement) == kLegacyTextElementWidth &&
              sizeof(oldbox::VHostTextRecord) == kUniTextElementWidth && sizeof(QzUniText) == sizeof(TextPayload) &&
              offsetof(QzUniText, units) == offsetof(TextPayload, buffer));

// Selectors that would have the host read or write memory at an address the plug-in gives: the
// host does not follow addresses it did not hand out. The windows of 684 and 688 to 692 come by
// their number instead.
bool TakesRawAddress(int16_t selector) {
  const bool windowByNumber = selector == 684 || (selector >= 688 && selector <= 692);
  return selector == 258 || selector == 259 || selector == 300 || selector == 360 || selector == 361 ||
         selector == 441 || (selector >= 681 && selector <= 693 && !windowByNumber);
}

// Selectors that take the address of a value cell or a text payload (the variables by name,
// the text records): the toolbox's own entries serve them, the plug-ins' refuse them with the
// other raw addresses.
bool TakesToolboxAddress(int16_t selector) {
  return selector == 19 || selector == 20 || selector == 125 || selector == 126 || selector == 612 || selector == 613 ||
         selector == 614 || selector == 615 || selector == 632 || selector == 635 || selector == 636 || (selector >= 650 && selector <= 652) ||
         selector == 660 || selector == 678;
}

// The legacy toolbox's own services, answered only on the Unicode path.
bool IsToolboxSelector(int16_t s) {
  static constexpr std::pair<int16_t, int16_t> kRanges[] = {{612, 629}, {631, 654}, {658, 661}, {663, 669}, {671, 671},
                                                            {675, 676}, {678, 678}, {699, 700}, {718, 718}};
  for (const auto& [low, high] : kRanges)
    if (s >= low && s <= high) return true;
  return false;
}

bool IsEngineWorkObjectSelector(int16_t s) { return s >= 625 && s <= 629; }

// 16-bit negation: -32768 stays itself and ends in the default case.
int16_t Normalise(int16_t selector) { return selector < 0 && selector != -32768 ? int16_t(-selector) : selector; }

HostCallFrame MakeFrame(void* block, int16_t selector, bool engine) {
  HostCallFrame frame;
  frame.block = block;
  frame.selector = Normalise(selector);
  frame.calc = GetCurrentCalcBlock();
  if (!engine) {
    if (VQzPluginContext* context = VQzPluginContext::GetCurrent()) {
      frame.pluginNumber = int16_t(context->GetPluginIndex());
      if (context->GetCalcBlock()) frame.calc = context->GetCalcBlock();
    }
  }
  return frame;
}

void UniToString(const uint16_t* units, size_t capacity, VString& out) {
  out.Clear();
  for (size_t i = 0; i < capacity && units[i]; ++i) out.AppendUniChar(units[i]);
}

void StringToUni(const VString& text, uint16_t* units, size_t capacity) {
  size_t n = std::min<size_t>(size_t(text.GetLength()), capacity - 1);
  for (size_t i = 0; i < n; ++i) units[i] = text[sLONG(i)];
  units[n] = 0;
}

// A value as text with a display format (the chart's labels and tips): the kind at long1, the
// value in its field, a text or number format in the name, a date or time format code at long2.
// False for a kind the service does not take.
bool FormatValue(const QzHostCallBlock& b, calcblock* calc, VString& out) {
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VString format;
  MacStringToVString(b.name + 1, std::min<sLONG>(b.name[0], 80), format);
  out.Clear();
  double number = 0;
  switch (b.long1) {
    case 0: {
      MacStringToVString(b.string + 1, std::min<sLONG>(b.string[0], QZ_HOST_STRING_SIZE - 1), out);
      if (format.IsEmpty()) return true;
      VString resolved = format;
      if (format[0] == u'|') ResolveFormatText(resolved, format);
      ApplyTextFormat(out, resolved);
      return true;
    }
    case 1: std::memcpy(&number, b.real, sizeof number); break;
    case 8: number = b.shortValue; break;
    case 9: number = b.longValue; break;
    case 4: {
      DateRecord date{};
      std::memcpy(&date, b.date, sizeof date);
      FormatDate(date, 0, b.long2, out);
      return true;
    }
    case 11: FormatTimeSeconds(b.longValue, b.long2, out); return true;
    default: return false;
  }
  RealToString(number, out, false);
  if (!format.IsEmpty()) ApplyDisplayFormat(format, out, context, &number);
  return true;
}

// The toolbox's calls come with no block of their own: the running method of the task's process.
IInterpreterContext* InterpreterContextOf(calcblock* calc) {
  if (!calc) calc = GetCurrentCalcblock();
  return calc && calc->GetInterpreterContext() ? calc->GetInterpreterContext() : GetCurrentInterpreterContext();
}

// 19/125 read, 20/126 write a process or interprocess variable by name, with the value cell the
// handle points to. The name is the Unicode one on the Unicode path. A read borrows the
// variable's contents (undefined for a variable that does not exist); a write copies the cell,
// converted to the variable's kind, and leaves it to the caller. Without a running process, a
// cell or a name of at most 31 characters, nothing is done and -1 answered.
void VariableByName(QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc, uint8_t scope,
                    bool write) {
  uint8_t name[QZ_HOST_NAME_SIZE];
  if (unicode) {
    VString text;
    UniToString(unicode->name, 256, text);
    VStringToMacString(text, name, QZ_HOST_NAME_SIZE);
  } else {
    std::memcpy(name, b.name, sizeof name);
  }
  IInterpreterContext* context = InterpreterContextOf(calc);
  auto* cell = static_cast<ValueCell*>(b.handle);
  if (!context || !cell || name[0] == 0 || name[0] > 31) {
    b.error = kErrRefused;
    return;
  }
  if (!write) {
    bool declared = false;
    if (!context->GetVariable(scope, name, 0, cell, &declared)) cell->type = VT_UNDEFINED;
    return;
  }
  if (context->SetVariable(scope, name, 0, cell, kAssignNewStamp | kAssignConvert) != 0) b.error = kErrRefused;
}

// 513: a variable of the running process named as the legacy toolbox writes it (Mac set: "$"
// first for a local, 0xD7 for an interprocess variable, an element index in braces) answered
// as a new handle holding its reference in the toolbox's layout; none when no such variable
// exists, or an element is named of a variable that has none.
void AnswerToolboxVariableReference(QzHostCallBlock& b, calcblock* calc) {
  b.handle = nullptr;
  IInterpreterContext* context = InterpreterContextOf(calc);
  VString text;
  MacStringToVString(b.name + 1, b.name[0], text);
  VariableDesignator designator;
  if (!context || ParseVariableNameText(nullptr, text, &designator) != 0 || designator.name[0] == 0) {
    b.error = kErrRefused;
    return;
  }
  ValueCell cell{};
  bool declared = false;
  if (!context->GetVariable(designator.scope, designator.name, 0, &cell, &declared) ||
      (designator.elementIndex >= 0 && !IsArrayValueType(cell.type) && cell.type != VT_BLOB)) {
    b.error = kErrRefused;
    return;
  }
  VariableReference reference;
  ClearVariableReference(&reference);
  reference.isVariable = 1;
  reference.scope = designator.scope;
  std::memcpy(reference.u.variable.name, designator.name, sizeof designator.name);
  reference.u.variable.elementIndex = designator.elementIndex;
  reference.u.variable.owner = context->GetVariableOwner(designator.scope);
  vuzorere::Handle handle = vuzorere::NewHandle(kToolboxVariableReferenceSize);
  if (!handle) {
    b.error = kErrRefused;
    return;
  }
  ToToolboxVariableReference(reference, reinterpret_cast<uint8_t*>(*handle));
  b.handle = handle;
}

// The selectors a process with restricted calls mutes, by the path they came through.
bool IsMutedWhenRestricted(int16_t s, bool unicodePath) {
  static constexpr std::pair<int16_t, int16_t> kLegacy[] = {{1, 8},   {13, 20}, {24, 31}, {36, 36},  {40, 44},
                                                            {46, 46}, {48, 49}, {51, 51}, {57, 57},  {73, 76},
                                                            {166, 166}, {559, 559}};
  static constexpr std::pair<int16_t, int16_t> kUnicode[] = {{14, 14}, {17, 20}, {28, 33}, {36, 36},
                                                             {48, 49}, {74, 76}, {559, 559}};
  auto in = [s](const auto& ranges) {
    for (const auto& [low, high] : ranges)
      if (s >= low && s <= high) return true;
    return false;
  };
  return unicodePath ? in(kUnicode) : in(kLegacy);
}

void Dispatch(HostCallFrame& legacy, HostCallFrame* unicode) {
  auto* b = static_cast<QzHostCallBlock*>(legacy.block);
  const int16_t s = legacy.selector;
  if (TakesRawAddress(s)) {
    b->error = kErrRefused;
    return;
  }
  const taskuser* record = GetCurrentTaskUser();
  if (record && record->HasRestrictedCalls() && IsMutedWhenRestricted(s, unicode != nullptr)) return;
  switch (s) {
    case 91:
      b->long1 = CurrentProcessNumber();
      return;
    case 56:
      // Application state: the platform's version and that strings travel as Unicode.
      b->long2 = kPluginHostVersion;
      b->param1 = -1;
      b->param2 = 0;
      b->param3 = 0;
      b->flag2 = 1;
      if (b->long3 != int32_t(0x46415354)) {  // 'FAST' skips the names
        b->long1 = 0;
        if (unicode) {
          auto* u = static_cast<QzHostCallBlockUni*>(unicode->block);
          StringToUni(VString("QzDeskrun"), u->name, 256);
        }
      }
      return;
    case 47: {
      VString text;
      if (!FormatValue(*b, legacy.calc, text)) {
        b->error = kErrRefused;
        return;
      }
      if (text.GetLength() > 80) text.Truncate(80);
      VStringToMacString(text, b->string, QZ_HOST_STRING_SIZE);
      if (unicode) StringToUni(text, static_cast<QzHostCallBlockUni*>(unicode->block)->string, 256);
      return;
    }
    case 61: {
      // A text read as a value of the kind in long1 (its low byte), answered where 47 takes
      // that kind: a real, a date, a 16-bit or 32-bit integer, a time (seconds since midnight,
      // 0 when it is no time). Other kinds: nothing.
      uint8_t counted[QZ_HOST_STRING_SIZE];
      std::memcpy(counted, b->string, sizeof counted);
      counted[0] = uint8_t(std::min<int>(counted[0], QZ_HOST_STRING_SIZE - 1));
      VString text;
      MacStringToVString(counted + 1, counted[0], text);
      auto integer = [&counted] { return PStringToLong(counted); };
      switch (b->long1 & 0xFF) {
        case 1: {
          const double real = ParseRealString(text);
          std::memcpy(b->real, &real, sizeof real);
          return;
        }
        case 4: {
          DateRecord date{};
          ParseDateString(text, date);
          std::memcpy(b->date, &date, sizeof date);
          return;
        }
        case 8: b->shortValue = int16_t(integer()); return;
        case 9: b->longValue = integer(); return;
        case 11: {
          sLONG seconds = 0;
          b->longValue = ParseTimeString(text, seconds) ? seconds : 0;
          return;
        }
        default: return;
      }
    }
    case 531: {
      // The two-digit-year settings: years below the pivot fall in the century after this one.
      sLONG base = 0;
      sLONG pivot = 0;
      GetCenturyWindow(base, pivot);
      b->long1 = pivot;
      b->long2 = base / 100;
      return;
    }
    case 513:
      AnswerToolboxVariableReference(*b, legacy.calc);
      return;
    case 19:
    case 20:
    case 125:
    case 126:
      VariableByName(*b, unicode ? static_cast<const QzHostCallBlockUni*>(unicode->block) : nullptr, legacy.calc,
                     s < 100 ? kScopeProcess : kScopeInterprocess, s == 20 || s == 126);
      return;
    case 612:
    case 614: {
      // The toolbox's Unicode text records: a private copy of a zero-terminated UTF-16 string,
      // given back by 614. Only on the Unicode path.
      if (!unicode) {
        b->error = kErrRefused;
        return;
      }
      auto* payload = reinterpret_cast<TextPayload*>(&static_cast<QzHostCallBlockUni*>(unicode->block)->text);
      if (s == 614) {
        // Emptied too: a second release of the same block gives back nothing twice.
        ReleaseTextPayload(payload);
        InitEmptyTextPayload(payload);
        return;
      }
      VString text;
      if (const auto* units = static_cast<const uint16_t*>(b->handle))
        for (; *units; ++units) text.AppendUniChar(*units);
      InitTextPayload(payload, text);
      MakeTextPayloadPrivate(payload);
      return;
    }
    case 591: {
      // The keyboard descriptions of the mapping file, the plug-in's to delete.
      auto* settings = new oldbox::VKeyboardSettings;
      if (oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate()) {
        if (oldbox::VHandle mapping = delegate->GetKeyboardMapping()) {
          settings->ReadFromHandle(mapping);
          delegate->ReleaseKeyboardMapping(mapping);
        }
      }
      b->handle = settings;
      return;
    }
    case 167:
      CreatePluginTable(VQzDatabase::GetCurrentDatabase(), b,
                        unicode ? static_cast<const QzHostCallBlockUni*>(unicode->block) : nullptr);
      return;
    case 351:
      CreatePluginRelation(VQzDatabase::GetCurrentDatabase(), b);
      return;
    case QZ_HOST_CLIPBOARD:
      AnswerPluginClipboard(*b);
      return;
    case 305: {
      // The text: Unicode when the plug-in came through the Unicode block with one, else the
      // counted Mac text of the name; the rectangle by value in the four longs.
      VString text;
      const QzUniText* uni = unicode ? &static_cast<QzHostCallBlockUni*>(unicode->block)->text : nullptr;
      if (uni && uni->units && uni->length > 0)
        for (int32_t i = 0; i < std::min(uni->length, kPluginTipMaxLength); ++i) text.AppendUniChar(uni->units[i]);
      else
        MacStringToVString(b->name + 1, std::min<sLONG>(b->name[0], kPluginTipMaxLength), text);
      b->error = ShowPluginTip(text, {b->long1, b->long2, b->long3, b->long4});
      return;
    }
    case 518: {
      // The arrays of the calling method's process.
      VDBLanguageContext* context = legacy.calc ? legacy.calc->GetLanguageContext() : nullptr;
      b->error = SortContextArrays(context, *b);
      return;
    }
    case 410:
      // A value cell the host filled for the plug-in, emptied: only through the Unicode block's
      // object slot, as the legacy block's 32-bit field holds no address here.
      if (!unicode) {
        b->error = kErrRefused;
        return;
      }
      if (auto* cell = static_cast<ValueCell*>(static_cast<QzHostCallBlockUni*>(unicode->block)->objects[1]))
        ClearValueCell(cell);
      return;
    case 508:
      legacy.selector = 117;
      Dispatch(legacy, unicode);
      return;
    default: {
      auto* u = unicode ? static_cast<QzHostCallBlockUni*>(unicode->block) : nullptr;
      if (u && DispatchToolboxServiceSelector(s, *u, legacy.calc)) return;
      if (DispatchAppServiceSelector(s, *b, u, legacy.calc)) return;
      if (DispatchServerExchangeSelector(s, *b, u, legacy.calc)) return;
      if (DispatchRecordSelector(s, b, u, legacy.calc)) return;
      if (DispatchAreaSelector(s, b, legacy.calc)) return;
      if (DispatchFieldSelector(s, b, legacy.calc, u)) return;
      if (DispatchProcessSelector(s, b, u, legacy.calc)) return;
      if (DispatchVariableSelector(s, b, u, legacy.calc)) return;
      if (DispatchVirtualStructureSelector(s, b, legacy.calc)) return;
      if (DispatchFormulaSelector(s, b, u, legacy.calc)) return;
      if (DispatchFileSelector(s, b, u, legacy.calc)) return;
      if (DispatchResourceSelector(s, b, u)) return;
      if (DispatchPrintSelector(s, b, u)) return;
      if (DispatchUnicodeDialogSelector(s, u)) return;
      if (DispatchDialogListSelector(s, b, u, legacy.calc)) return;
      if (DispatchDialogSelector(s, b, legacy.calc)) return;
      if (DispatchWindowSelector(s, b)) return;
      if (DispatchCurrentFormSelector(s, b, u, legacy.calc)) return;
      if (DispatchCharsetSelector(s, b)) return;
      if (DispatchFolderFileSelector(s, b)) return;
      if (DispatchPopupSelector(s, b)) return;
      if (DispatchStructureMenuSelector(s, b, u, legacy.calc)) return;
      if (DispatchTrackingSelector(s, b)) return;
      if (DispatchMenuBarSelector(s, b)) return;
      if (DispatchWebServerSelector(s, *b)) return;
      if (DispatchTextBoxSelector(s, *b)) return;
      if (!DispatchDataService(s, b, u, legacy.calc)) b->error = kErrRefused;
      return;
    }
  }
}

}  // namespace

void ToUnicodeBlock(const QzHostCallBlock* legacy, QzHostCallBlockUni* u, int32_t flags) {
  std::memcpy(&u->legacy, legacy, sizeof(QzHostCallBlock));
  VString text;
  u->name[0] = 0;
  u->string[0] = 0;
  if (flags & 0x1) {
    MacStringToVString(legacy->name + 1, legacy->name[0], text);
    StringToUni(text, u->name, 256);
  }
  if (flags & 0x2) {
    const uint8_t length = std::min<uint8_t>(legacy->string[0], QZ_HOST_STRING_SIZE - 1);
    MacStringToVString(legacy->string + 1, length, text);
    StringToUni(text, u->string, QZ_HOST_STRING_SIZE);
  }
}

void FromUnicodeBlock(QzHostCallBlock* legacy, QzHostCallBlockUni* u, int32_t flags) {
  VString text;
  if (flags & 0x1) {
    UniToString(u->name, 256, text);
    VStringToMacString(text, legacy->name, QZ_HOST_NAME_SIZE);
  }
  if (flags & 0x2) {
    UniToString(u->string, 256, text);
    VStringToMacString(text, legacy->string, QZ_HOST_STRING_SIZE);
  }
}

void DispatchEngineSelectorExtended(HostCallFrame* legacy, HostCallFrame* unicode) { Dispatch(*legacy, unicode); }

void DispatchEngineSelector(HostCallFrame* frame) {
  auto* u = static_cast<QzHostCallBlockUni*>(frame->block);
  HostCallFrame legacy = *frame;
  legacy.block = &u->legacy;
  Dispatch(legacy, frame);
}

extern "C" void PluginHostCallback(int16_t selector, QzHostCallBlock* block) {
  if (!block) return;
  try {
    if (selector == 91) {
      block->long1 = CurrentProcessNumber();
      return;
    }
    block->error = 0;
    block->nativeReal = 1;  // reals travel as doubles
    HostCallFrame frame = MakeFrame(block, selector, false);
    // Toolbox selectors exist only on the Unicode path.
    if (IsToolboxSelector(frame.selector) || TakesToolboxAddress(frame.selector)) {
      block->error = kErrRefused;
      return;
    }
    DispatchEngineSelectorExtended(&frame, nullptr);
  } catch (...) {
    block->error = kErrRefused;
  }
}

extern "C" int32_t PluginEntryPoint(int16_t selector, QzHostCallBlockUni* block) {
  if (!block) return 0;
  try {
    if (selector == 91) {
      block->legacy.long1 = CurrentProcessNumber();
      return 0;
    }
    block->legacy.error = 0;
    block->legacy.nativeReal = 1;
    HostCallFrame frame = MakeFrame(block, selector, false);
    if (TakesToolboxAddress(frame.selector)) {
      block->legacy.error = kErrRefused;
      return 0;
    }
    if (IsEngineWorkObjectSelector(frame.selector)) {
      RunEngineWorkObjectSelector(frame.selector, *block, frame.calc);
      return 0;
    }
    DispatchEngineSelector(&frame);
  } catch (...) {
    block->legacy.error = kErrRefused;
  }
  return 0;
}

extern "C" int32_t EngineCallbackEntry(int16_t selector, QzHostCallBlock* block) {
  if (!block) return -1;
  try {
    block->error = 0;
    block->nativeReal = 1;
    if (Normalise(selector) == 441) {
      // The toolbox's block compression: raw addresses, so only on the toolbox's own entry,
      // never on the plug-ins' (there it is refused with the other raw-address services).
      block->longValue = HostBlockCompression(block->flag != 0, block->param1, block->handle, block->long1,
                                              block->textHandle, block->long2);
      return 0;
    }
    // The design resources' services carry raw handles too.
    if (DispatchDesignResourceService(Normalise(selector), block)) return block->error;
    // A legacy task's event loop: the record is written where the toolbox says.
    if (Normalise(selector) == 361) {
      WaitToolboxEvent(*block);
      return block->error;
    }
    if (Normalise(selector) == 360) {
      OfferToolboxEvent(*block);
      return block->error;
    }
    HostCallFrame frame = MakeFrame(block, selector, true);
    DispatchEngineSelectorExtended(&frame, nullptr);
    return block->error;
  } catch (...) {
    block->error = kErrRefused;
    return kErrRefused;
  }
}

extern "C" int32_t EngineEntryPoint(int16_t selector, QzHostCallBlockUni* block) {
  if (!block) return -1;
  try {
    block->legacy.error = 0;
    block->legacy.nativeReal = 1;
    // The toolbox's keyboard settings: served by the program's delegate, never by the plug-ins'
    // services that share the positive numbers.
    oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate();
    switch (selector) {
      case -592:  // the settings are the host's to keep; nothing is stored here
        return 0;
      case -598:
        block->legacy.handle = delegate ? delegate->GetKeyboardMapping() : nullptr;
        return 0;
      case -206:
        // The toolbox's typed write of a dialog variable from a value cell of its own; a plug-in's
        // 206 gives its array instead.
        SetDialogVariableFromToolboxCell(*block);
        return block->legacy.error;
      case -158:
      case 158:
        // Only the toolbox may name code for a new process to run: never a plug-in.
        StartToolboxProcess(*block);
        return block->legacy.error;
      case -599:
        if (delegate) delegate->ReleaseKeyboardMapping(static_cast<oldbox::VHandle>(block->legacy.handle));
        else oldbox::DisposeKeyboardSettingsRecord(static_cast<oldbox::VHandle>(block->legacy.handle));
        block->legacy.handle = nullptr;
        return 0;
      default:
        break;
    }
    HostCallFrame frame = MakeFrame(block, selector, true);
    frame.pluginNumber = 0;
    if (IsEngineWorkObjectSelector(frame.selector)) {
      block->legacy.error = kErrRefused;  // the plug-ins' entry alone serves them
      return kErrRefused;
    }
    DispatchEngineSelector(&frame);
    return block->legacy.error;
  } catch (...) {
    block->legacy.error = kErrRefused;
    return kErrRefused;
  }
}
