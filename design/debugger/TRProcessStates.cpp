#include "design/debugger/TRProcessStates.h"

#include <array>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr std::array<TRStateLook, kMonitorStateCount> kStates = {{
    {"ProcStateExecuting", 11, 540},
    {"ProcStateDelayed", 12, 541},
    {"ProcStateWaitingEvent", 13, 542},
    {"ProcStateWaitingIO", 14, 543},
    {"ProcStateWaitingSem", 15, 544},
    {"ProcStatePaused", 16, 545},
    {"ProcStateHiddenMoDialog", 18, 546},
}};

// The label cache: the states' keys in their order, then these.
constexpr std::array<const char*, 3> kOtherLabelKeys = {"ProcStateRuntExplor", "ProcStateAborted",
                                                        "ProcStateNotCreated"};

std::vector<VString>& Labels() {
  static std::vector<VString> labels;
  return labels;
}

// Processes in the order the pane first met them, by their records' serials.
std::vector<sLONG>& Serials() {
  static std::vector<sLONG> serials;
  return serials;
}

void MeetNewProcesses() {
  LanguageProcessTable& table = LanguageProcessTable::Get();
  std::vector<sLONG>& serials = Serials();
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i) {
    const taskuser* entry = table.GetAt(i);
    if (!entry) continue;
    bool known = false;
    for (sLONG serial : serials) known = known || serial == entry->GetSerial();
    if (!known) serials.push_back(entry->GetSerial());
  }
}

}  // namespace

TRStateLook LookOfProcessState(sLONG state, bool aborted, bool inTable) {
  if (!inTable || state == kMonitorNoProcess) return {"", -1, kMonitorFirstIcon + state};
  if (aborted) return {"ProcStateAborted", 0, kMonitorAbortedIcon};
  if (state >= 0 && state < kMonitorStateCount) return kStates[size_t(state)];
  return {"ProcStateNotCreated", 10, kMonitorFirstIcon + state};
}

const VString& ProcessStateLabel(sLONG state, sLONG n) {
  static const VString kEmpty;
  std::vector<VString>& labels = Labels();
  if (labels.empty()) {
    std::vector<const char*> keys;
    for (const TRStateLook& look : kStates) keys.push_back(look.labelKey);
    keys.insert(keys.end(), kOtherLabelKeys.begin(), kOtherLabelKeys.end());
    for (const char* key : keys) {
      VString text;
      GetLocalizedStringByKeyString(VString(key), text);
      labels.push_back(text);
    }
  }
  if (n <= 0) return labels[size_t(kMonitorStateCount)];
  if (n > CountMonitoredProcesses()) return kEmpty;
  const TRStateLook look = LookOfProcessState(state, IsMonitoredProcessAborted(n), true);
  if (look.labelKey[0] == 0) return kEmpty;
  if (state >= 0 && state < kMonitorStateCount && look.labelKey == kStates[size_t(state)].labelKey)
    return labels[size_t(state)];
  for (size_t i = 0; i < kOtherLabelKeys.size(); ++i)
    if (VString(kOtherLabelKeys[i]).EqualToStringRaw(VString(look.labelKey))) return labels[kStates.size() + i];
  return kEmpty;
}

void ForgetProcessStateLabels() { Labels().clear(); }

VString ProcessStateIconPath(sLONG icon) {
  VString path("Images/runtimeExplorer/Process/PS_");
  path.AppendLong(icon).AppendCString(".png");
  return path;
}

TRMonitorFigures& MonitorFigures() {
  static TRMonitorFigures figures;
  return figures;
}

taskuser* MonitoredProcess(sLONG n) {
  MeetNewProcesses();
  const std::vector<sLONG>& serials = Serials();
  if (n < 1 || n > sLONG(serials.size())) return nullptr;
  LanguageProcessTable& table = LanguageProcessTable::Get();
  for (nexa::sWORD i = 0; i < table.GetCount(); ++i)
    if (taskuser* entry = table.GetAt(i); entry && entry->GetSerial() == serials[size_t(n - 1)]) return entry;
  return nullptr;
}

bool IsMonitoredProcessAborted(sLONG n) {
  // An ended process has left the table: its rows stay and say it is gone.
  const taskuser* entry = MonitoredProcess(n);
  return !entry || entry->IsEnded() || entry->IsAbortRequested();
}

void RestartMonitoredProcesses() {
  Serials().clear();
  MeetNewProcesses();
}

sLONG CountMonitoredProcesses() {
  MeetNewProcesses();
  return sLONG(Serials().size());
}
