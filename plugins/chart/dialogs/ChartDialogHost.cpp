#include "plugins/chart/dialogs/ChartDialogHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

namespace {

DialogHostCall gCall = nullptr;
QzHostEntryPointProc gUnicodeCall = nullptr;

constexpr size_t kNameLimit = 31, kTextLimit = 255;

int16_t Call(int16_t selector, QzHostCallBlock& b) { return gCall ? gCall(selector, b) : int16_t(-1); }

// Counted texts, cut to what the block's fields hold (the Mac Roman bytes are characters).
void PutCounted(uint8_t* to, const std::string& text, size_t limit) {
  const size_t n = std::min(text.size(), limit);
  to[0] = uint8_t(n);
  std::memcpy(to + 1, text.data(), n);
}

std::string Counted(const uint8_t* from, size_t limit) {
  return std::string(reinterpret_cast<const char*>(from + 1), std::min<size_t>(from[0], limit));
}

QzHostCallBlock CallBlock(int32_t dialog, const std::string& name) {
  QzHostCallBlock b{};
  b.long1 = dialog;
  PutCounted(b.name, name, kNameLimit);
  return b;
}

void Send(int16_t selector, int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  Call(selector, b);
}

// The host's flag of the current process (414, position 0): set while it is being ended.
bool ProcessIsDying() {
  QzHostCallBlock b{};
  return Call(414, b) == 0 && b.flag != 0;
}

}  // namespace

void SetDialogHostCall(DialogHostCall call) { gCall = call; }
void SetDialogUnicodeHostCall(QzHostEntryPointProc call) { gUnicodeCall = call; }

int32_t NewDialogRecord() {
  QzHostCallBlock b{};
  return Call(200, b) == 0 ? b.long1 : 0;
}

int32_t OpenFormDialog(const std::string& form, const std::string& title, int16_t kind, int32_t record) {
  QzHostCallBlock b = CallBlock(record, form);
  PutCounted(b.variableArea, kind == 1 ? std::string() : title, kTextLimit);
  b.param1 = kind;
  return Call(201, b) == 0 ? b.long1 : 0;
}

void CloseFormDialog(int32_t dialog) { Send(202, dialog, {}); }

bool RunDialogStep(int32_t dialog, std::string& name, bool& cancelled, QzDialogEventProc handler) {
  QzHostCallBlock b = CallBlock(dialog, {});
  b.handle = reinterpret_cast<void*>(handler);
  b.long4 = handler ? QZ_DIALOG_PROC_TAG : 0;
  if (Call(203, b) != 0) {
    // A host that cannot run the dialog ends it cancelled: nothing is changed.
    name.clear();
    cancelled = true;
    return true;
  }
  name = Counted(b.name, kNameLimit);
  const bool finished = b.flag2 != 0;
  // Byte 8 is the accepted flag; a dying process answers both set, which must not apply an edit.
  cancelled = finished && (b.flag == 0 || ProcessIsDying());
  return finished;
}

void BeginDialogUpdate(int32_t dialog) { Send(226, dialog, {}); }
void EndDialogUpdate(int32_t dialog) { Send(227, dialog, {}); }

int32_t GetDialogLong(int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  return Call(207, b) == 0 ? b.longValue : 0;
}

void SetDialogLong(int32_t dialog, const std::string& name, int32_t value) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.longValue = value;
  Call(208, b);
}

double GetDialogReal(int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.nativeReal = 1;
  double value = 0;
  if (Call(209, b) == 0) std::memcpy(&value, b.real, sizeof value);
  return value;
}

void SetDialogReal(int32_t dialog, const std::string& name, double value) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.nativeReal = 1;
  std::memcpy(b.real, &value, sizeof value);
  Call(210, b);
}

std::string GetDialogText(int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  return Call(211, b) == 0 ? Counted(b.variableArea, kTextLimit) : std::string();
}

void SetDialogText(int32_t dialog, const std::string& name, const std::string& text) {
  QzHostCallBlock b = CallBlock(dialog, name);
  PutCounted(b.variableArea, text, kTextLimit);
  Call(212, b);
}

QzDate GetDialogDate(int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  QzDate date{};
  if (Call(231, b) == 0) std::memcpy(&date, b.date, sizeof date);
  return date;
}

void SetDialogDate(int32_t dialog, const std::string& name, const QzDate& date) {
  QzHostCallBlock b = CallBlock(dialog, name);
  std::memcpy(b.date, &date, sizeof date);
  Call(230, b);
}

void ClearDialogTextArray(int32_t dialog, const std::string& name) { Send(228, dialog, name); }

void SetDialogArrayText(int32_t dialog, const std::string& name, int32_t index, const std::string& text) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.long2 = index;
  PutCounted(b.variableArea, text, kTextLimit);
  Call(229, b);
}

std::string GetDialogArrayText(int32_t dialog, const std::string& name, int32_t index) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.long2 = index;
  return Call(218, b) == 0 ? Counted(b.variableArea, kTextLimit) : std::string();
}

int32_t GetDialogArraySize(int32_t dialog, const std::string& name) {
  QzHostCallBlock b = CallBlock(dialog, name);
  return Call(242, b) == 0 ? b.longValue : 0;
}

void ClearDialogLongArray(int32_t dialog, const std::string& name) { Send(239, dialog, name); }

void SetDialogArrayLong(int32_t dialog, const std::string& name, int32_t index, int32_t value) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.long2 = index;
  b.longValue = value;
  Call(240, b);
}

int32_t GetDialogArrayLong(int32_t dialog, const std::string& name, int32_t index) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.long2 = index;
  return Call(219, b) == 0 ? b.longValue : 0;
}

void DeleteDialogArrayElements(int32_t dialog, const std::string& name, int32_t position, int32_t count) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.long2 = position;
  b.long3 = count;
  Call(243, b);
}

bool GetDropInfo(int32_t dialog, bool& sameDialog, std::string& target, std::string& source) {
  QzHostCallBlock b = CallBlock(dialog, {});
  if (Call(237, b) != 0) return false;
  sameDialog = b.flag != 0;
  target = Counted(b.name, kNameLimit);
  source = Counted(b.variableArea, kTextLimit);
  return true;
}

void SetDialogButtonEnabled(int32_t dialog, const std::string& name, bool enabled) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.flag = enabled;
  Call(204, b);
}

void SetDialogObjectVisible(int32_t dialog, const std::string& name, bool visible) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.flag = visible;
  Call(232, b);
}

void SetDialogObjectTitle(int32_t dialog, const std::string& name, const std::string& title) {
  if (!gUnicodeCall) return;
  // The Unicode block is large: not on the stack.
  auto* u = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
  if (!u) return;
  auto put = [](uint16_t* to, const std::string& macRoman, size_t limit) {
    const std::u16string units = UTF16OfText(TextOfMacRoman(macRoman.substr(0, limit)));
    const size_t n = std::min<size_t>(units.size(), 255);
    std::copy(units.begin(), units.begin() + std::ptrdiff_t(n), to);
    to[n] = 0;
  };
  put(u->string, name, kNameLimit);
  put(u->name, title, kTextLimit);
  u->legacy.long1 = dialog;
  u->legacy.flag = 1;  // by the object's name
  gUnicodeCall(-340, u);
  std::free(u);
}

void SetDialogObjectEnterable(int32_t dialog, const std::string& name, bool enterable) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.flag = enterable;
  Call(251, b);
}

void SetDialogEntryMin(int32_t dialog, const std::string& name, std::optional<double> minimum) {
  QzHostCallBlock b = CallBlock(dialog, name);
  b.flag = minimum.has_value();
  b.nativeReal = 1;
  const double value = minimum.value_or(0);
  std::memcpy(b.real, &value, sizeof value);
  Call(252, b);
}

void RedrawDialogObject(int32_t dialog, const std::string& name) { Send(244, dialog, name); }

void InstallAreaProc(int32_t dialog, const std::string& area, QzDialogAreaProc proc) {
  QzHostCallBlock b = CallBlock(dialog, area);
  b.handle = reinterpret_cast<void*>(proc);
  Call(221, b);
}

bool MatchObjectName(const std::string& text, const std::string& pattern) {
  QzHostCallBlock b = CallBlock(0, pattern);
  PutCounted(b.variableArea, text, kTextLimit);
  return Call(214, b) == 0 && b.flag != 0;
}

void FillDialogList(int32_t dialog, const std::string& name, int menuId, int32_t selected) {
  ClearDialogTextArray(dialog, name);
  for (const std::string& item : ChartMenuItems(menuId)) SetDialogArrayText(dialog, name, 1000, item);
  SetDialogLong(dialog, name, selected);
}

void HostAlert(const std::string& text) {
  QzHostCallBlock b{};
  PutCounted(b.variableArea, text, kTextLimit);
  Call(249, b);
}

int16_t HostConfirm(const std::string& text) {
  QzHostCallBlock b{};
  PutCounted(b.variableArea, text, kTextLimit);
  return Call(250, b) == 0 && b.longValue == 1 ? 1 : 2;
}

bool HostChooseFile(bool save, const std::string& proposedName, const std::string& prompt, const std::string& types,
                    std::string& path) {
  QzHostCallBlock b{};
  QzBlock chosen{nullptr, 0};
  b.param1 = save ? 1 : 0;
  PutCounted(b.name, proposedName, QZ_HOST_NAME_SIZE - 1);
  PutCounted(b.string, prompt, QZ_HOST_STRING_SIZE - 1);
  PutCounted(b.variableArea, types, kTextLimit);
  b.handle = &chosen;
  const bool confirmed = Call(QZ_HOST_FILE_DIALOG, b) == 0 && b.flag != 0 && chosen.data;
  if (confirmed) path.assign(static_cast<const char*>(chosen.data), size_t(chosen.size));
  std::free(chosen.data);
  return confirmed;
}

int16_t TrackPopup(const std::vector<std::string>& items, int16_t current, int16_t v, int16_t h) {
  std::vector<std::string> texts;
  for (const std::string& item : items) texts.push_back(item == "-" ? item : TextOfMacRoman(item));
  std::vector<QzPopupItem> shown;
  for (size_t i = 0; i < texts.size(); ++i)
    shown.push_back({texts[i].c_str(), 1, uint8_t(int(i) + 1 == current), 0});
  const int32_t count = int32_t(shown.size());
  const QzPopupItem* menu = shown.data();
  const QzPopupMenu popup{1, &count, &menu};
  QzHostCallBlock b{};
  b.handle = const_cast<QzPopupMenu*>(&popup);
  b.long1 = v;
  b.long2 = h;
  if (Call(QZ_HOST_POPUP_MENU, b) != 0 || (b.longValue >> 16) != 1) return 0;
  return int16_t(b.longValue & 0xFFFF);
}

}  // namespace qzchart
