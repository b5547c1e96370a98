#include "plugins/host/PluginHostToolboxObjects.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/VDragContext.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "plugins/host/PluginHostAreas.h"
#include "plugins/host/PluginParameters.h"

namespace {

constexpr int16_t kObRefused = -1;

ToolboxFormObjectActions& FormObjectActions() {
  static ToolboxFormObjectActions actions;
  return actions;
}

int32_t AreaReferenceOf(const QzHostCallBlockUni& u) { return int32_t(reinterpret_cast<intptr_t>(u.objects[1])); }

// 633, 634: only the drag being handled, by its address or its reference.
void DropAction(int16_t selector, QzHostCallBlockUni& u) {
  VDragContext* drag = VDragContext::GetCurrentNamed(u.objects[1]);
  if (!drag) {
    u.legacy.error = kObRefused;
    return;
  }
  if (selector == 633) u.legacy.long2 = drag->GetLegacyAction();
  else drag->SetLegacyAction(u.legacy.long2);
}

// 635: the variable a drag source names by its variable reference, read in the calling process
// (interprocess when the reference says so), into the caller's cell as the toolbox reads values:
// texts in the legacy kinds, a picture as a BLOB of its legacy picture bytes. 1344 gets the
// reference's owner. The toolbox's alone: plug-ins are refused these addresses before they get
// here.
void DragSourceVariable(QzHostCallBlockUni& u, calcblock* calc) {
  QzHostCallBlock& b = u.legacy;
  const auto* source = static_cast<const VariableReference*>(u.objects[1]);
  auto* cell = static_cast<ValueCell*>(b.handle);
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  if (!source || !cell || !context || !source->isVariable || source->u.variable.name[0] == 0 ||
      source->u.variable.name[0] > 31) {
    b.error = kObRefused;
    return;
  }
  // A packed record: its owner is read as bytes.
  nexa::sLONG owner = 0;
  std::memcpy(&owner, reinterpret_cast<const uint8_t*>(source) + offsetof(VariableReference, u.variable.owner), 4);
  b.long1 = owner;
  const uint8_t scope = source->scope == kScopeInterprocess ? kScopeInterprocess : kScopeProcess;
  ValueCell lent{};
  lent.type = VT_UNDEFINED;
  bool declared = false;
  // The read lends the variable's own contents: the caller gets a copy.
  if (!VDBLanguageContext::RouteGetVariableInfo(context, scope, source->u.variable.name, owner, &lent,
                                                &declared, nullptr, nullptr) ||
      lent.type == VT_UNDEFINED) {
    b.error = kObRefused;
    return;
  }
  ValueCell value{};
  if (lent.type == VT_PICTURE) {
    std::vector<nexa::uBYTE> pict;
    if (lent.u.picture) lent.u.picture->GetPicHandle(pict);
    InitValueCell(VT_BLOB, 0, &value);
    if (SetBlobSize(&value, nexa::sLONG(pict.size()), false, 0) != 0) {
      b.error = -108;
      return;
    }
    if (!pict.empty()) std::memcpy(*value.u.blob.block, pict.data(), pict.size());
  } else {
    bool converted = false;
    if (!CopyValueCell(&lent, &value) || ConvertValueCellTextKind(false, &value, true, &converted) != 0) {
      DisposeValueCellContent(&value);
      b.error = -108;
      return;
    }
  }
  ClearValueCell(cell);
  const uint8_t marker = cell->marker;
  *cell = value;
  cell->marker = marker;
}

// 660: the program's international settings into the toolbox's record, no further than the size
// the record gives (a size too small for its first field is refused). The toolbox's alone:
// plug-ins are refused this address before it gets here.
void CopyIntlSettings(QzHostCallBlockUni& u) {
  auto* record = static_cast<uint8_t*>(u.legacy.handle);
  int32_t size = 0;
  if (record) std::memcpy(&size, record, sizeof size);
  nexa::VIntlMgr* settings = nexa::VIntlMgr::GetCurrentMgr();
  if (!record || size < int32_t(sizeof(int32_t)) || !settings) {
    u.legacy.error = kObRefused;
    return;
  }
  oldbox::VHostIntlSettings copy;
  copy.fDialect = int32_t(settings->GetCurrentDialectCode());
  copy.fDateOrder = int32_t(settings->GetDateOrder());
  copy.fUsesAmPm = settings->UseAmPm() ? 1 : 0;
  using Getter = void (nexa::VIntlMgr::*)(nexa::VString&) const;
  const struct {
    Getter get;
    oldbox::UniChar* to;
    size_t capacity;
  } texts[] = {{&nexa::VIntlMgr::GetDecimalSeparator, copy.fDecimalSeparator, std::size(copy.fDecimalSeparator)},
               {&nexa::VIntlMgr::GetThousandsSeparator, copy.fThousandsSeparator, std::size(copy.fThousandsSeparator)},
               {&nexa::VIntlMgr::GetDateSeparator, copy.fDateSeparator, std::size(copy.fDateSeparator)},
               {&nexa::VIntlMgr::GetTimeSeparator, copy.fTimeSeparator, std::size(copy.fTimeSeparator)},
               {&nexa::VIntlMgr::GetCurrency, copy.fCurrency, std::size(copy.fCurrency)},
               {&nexa::VIntlMgr::GetAMString, copy.fAM, std::size(copy.fAM)},
               {&nexa::VIntlMgr::GetPMString, copy.fPM, std::size(copy.fPM)}};
  for (const auto& t : texts) {
    nexa::VString text;
    (settings->*t.get)(text);
    const size_t n = std::min(size_t(text.GetLength()), t.capacity - 1);
    for (size_t i = 0; i < n; ++i) t.to[i] = text[nexa::sLONG(i)];
    t.to[n] = 0;
  }
  // The size stays the caller's.
  const size_t written = std::min(size_t(size), sizeof copy);
  std::memcpy(record + sizeof(int32_t), reinterpret_cast<const uint8_t*>(&copy) + sizeof(int32_t),
              written - sizeof(int32_t));
}

// 653: -1 without a form in the call.
void WebAreaView(QzHostCallBlockUni& u, calcblock* calc) {
  u.objects[1] = nullptr;
  void* form = calc ? calc->GetFormContext() : nullptr;
  const auto& view = FormObjectActions().webAreaView;
  if (!form || !view) {
    u.legacy.error = kObRefused;
    return;
  }
  nexa::VString name;
  UnitsToText(u.name, 256, name);
  void* native = nullptr;
  const int16_t error = view(form, name, &native);
  u.legacy.error = error;
  if (error == 0) u.objects[1] = native;
}

// 661: an area whose flag is clear takes the focus when asked; one whose flag is set tells the
// entry of a change when the caller gives 0.
void HandOverFocus(QzHostCallBlockUni& u, calcblock* calc) {
  const ToolboxFormObjectActions& actions = FormObjectActions();
  void* form = calc ? calc->GetFormContext() : nullptr;
  const int32_t reference = AreaReferenceOf(u);
  bool flag = false;
  if (!form || !actions.areaFlag || !actions.areaFlag(reference, form, &flag)) {
    u.legacy.error = kObRefused;
    return;
  }
  if (!flag && u.legacy.long1 != 0 && actions.focusArea) actions.focusArea(reference, form);
  else if (flag && u.legacy.long1 == 0 && actions.markAreaChanged) actions.markAreaChanged(reference, form);
}

// 718: the area's flag, the one 597 sets on the second path.
void SetAreaFlag(QzHostCallBlockUni& u, calcblock* calc) {
  void* form = calc ? calc->GetFormContext() : nullptr;
  const auto& setOption = GetPluginAreaObjectActions().setOption;
  if (!form || !setOption || !setOption(AreaReferenceOf(u), form, u.legacy.long1 != 0)) u.legacy.error = kObRefused;
}

// The events handed out (650, 678) and not given back yet, with how many times each was: only
// those are read (616) and released (651).
struct ObHandedEvents {
  std::mutex mutex;
  std::map<void*, int> counts;
};
ObHandedEvents& HandedEvents() {
  static ObHandedEvents events;
  return events;
}

bool IsHandedOutEvent(void* event) {
  std::lock_guard lock(HandedEvents().mutex);
  return event && HandedEvents().counts.count(event) != 0;
}

// 650 (the current process's event), 678 (the event of the process of that number): retained for
// the caller, its two native message records copied into the caller's. The toolbox's alone:
// plug-ins are refused these addresses before they get here.
void HandOutEvent(int16_t selector, QzHostCallBlockUni& u, oldbox::IEngineDelegate& delegate) {
  void* event = nullptr;
  oldbox::VNativeMessage first, second;
  oldbox::uBYTE flag = 0;
  if (selector == 650) delegate.GetCurrentNativeEvent(&event, &first, &second, &flag);
  else delegate.GetProcessNativeEvent(u.legacy.longValue, &event, &first, &second, &flag);
  u.objects[3] = event;
  if (!event) {
    u.objects[1] = nullptr;
    return;
  }
  {
    std::lock_guard lock(HandedEvents().mutex);
    ++HandedEvents().counts[event];
  }
  if (u.objects[1]) std::memcpy(u.objects[1], &first, sizeof first);
  if (u.objects[2]) std::memcpy(u.objects[2], &second, sizeof second);
  u.legacy.long1 = flag;
}

// 651: once for each time it was handed out; anything else is left alone.
void ReleaseEvent(QzHostCallBlockUni& u, oldbox::IEngineDelegate& delegate) {
  void* event = u.objects[1];
  {
    std::lock_guard lock(HandedEvents().mutex);
    auto found = HandedEvents().counts.find(event);
    if (!event || found == HandedEvents().counts.end()) {
      u.legacy.error = kObRefused;
      return;
    }
    if (--found->second == 0) HandedEvents().counts.erase(found);
  }
  delegate.ReleaseNativeEvent(event);
}

// 652: an event described by two native message records, posted to a process.
void PostEvent(QzHostCallBlockUni& u, oldbox::IEngineDelegate& delegate) {
  if (!u.objects[1] || !u.objects[2]) {
    u.legacy.error = kObRefused;
    return;
  }
  oldbox::VNativeMessage first, second;
  std::memcpy(&first, u.objects[1], sizeof first);
  std::memcpy(&second, u.objects[2], sizeof second);
  delegate.PostNativeEvent(first, second, u.legacy.long2 != 0 ? 1 : 0, u.legacy.long1);
}

// 616: the key of an event handed out, as the toolbox's key switch reads it (one switch, kept, so
// that a two-byte character's bytes meet across events): its key code, then its option, command
// and shift bits (bits 2, 0 and 4 of the switch's modifier byte) and the event's modifier word.
void KeyboardState(QzHostCallBlockUni& u, oldbox::IEngineDelegate& delegate) {
  static oldbox::VKeySwitch* keys = new oldbox::VKeySwitch;
  QzHostCallBlock& b = u.legacy;
  b.flag = 0;
  oldbox::VEventRecord record;
  if (!IsHandedOutEvent(b.handle) || !delegate.GetNativeEventRecord(b.handle, &record)) return;
  if (record.what != oldbox::kEventKeyDown && record.what != oldbox::kEventKeyUp && record.what != oldbox::kEventAutoKey)
    return;
  if (!keys->SetFromEvent(record, 0)) return;  // the first byte of a character: nothing typed yet
  const oldbox::uBYTE modifiers = keys->GetModifiers();
  b.flag = 1;
  b.long1 = keys->GetKeyCode();
  b.long2 = (modifiers >> 2) & 1;
  b.long3 = modifiers & 1;
  b.long4 = (modifiers >> 4) & 1;
  b.longValue = record.modifiers;
}

bool DispatchEventSelector(int16_t selector, QzHostCallBlockUni& u) {
  if (selector != 616 && (selector < 650 || selector > 652) && selector != 678) return false;
  oldbox::IEngineDelegate* delegate = oldbox::VEngine::GetEngineDelegate();
  if (!delegate) {
    u.legacy.error = kObRefused;
    if (selector == 616) u.legacy.flag = 0;
    return true;
  }
  switch (selector) {
    case 616: KeyboardState(u, *delegate); break;
    case 651: ReleaseEvent(u, *delegate); break;
    case 652: PostEvent(u, *delegate); break;
    default: HandOutEvent(selector, u, *delegate); break;
  }
  return true;
}

}  // namespace

void SetToolboxFormObjectActions(const ToolboxFormObjectActions& actions) { FormObjectActions() = actions; }
const ToolboxFormObjectActions& GetToolboxFormObjectActions() { return FormObjectActions(); }

bool DispatchToolboxObjectSelector(int16_t selector, QzHostCallBlockUni& u, calcblock* calc) {
  if (DispatchEventSelector(selector, u)) return true;
  switch (selector) {
    case 633:
    case 634: DropAction(selector, u); return true;
    case 635: DragSourceVariable(u, calc); return true;
    case 653: WebAreaView(u, calc); return true;
    case 660: CopyIntlSettings(u); return true;
    case 661: HandOverFocus(u, calc); return true;
    case 718: SetAreaFlag(u, calc); return true;
    default: return false;
  }
}

void RunEngineWorkObjectSelector(int16_t selector, QzHostCallBlockUni& u, calcblock* calc) {
  QzHostCallBlock& b = u.legacy;
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  const bool database = (base && base->GetDatabase()) || VQzDatabase::GetCurrentDatabase();
  const auto isFlag = [](int32_t value) { return value == 0 || value == 1; };
  constexpr int16_t kNoDatabase = -1, kNoObject = -2, kEngineFailed = -4;
  switch (selector) {
    case 625:
      b.handle = nullptr;
      b.error = kNoDatabase;  // the engine makes no work object
      return;
    case 626:
      // Only an object the host handed out could be released, and it hands none out.
      b.error = kNoDatabase;
      return;
    case 627:
    case 628: b.error = database ? kNoObject : kNoDatabase; return;
    case 629:
      b.handle = nullptr;
      if (!database) b.error = kNoDatabase;
      else if (!isFlag(b.long1)) b.error = -2;
      else if (!isFlag(b.long2)) b.error = -3;
      else b.error = kEngineFailed;
      return;
    default: b.error = kNoDatabase; return;
  }
}
