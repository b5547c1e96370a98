#include "plugins/chart/commands/ChartGlobals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

namespace {
ChartGlobals* gGlobals = nullptr;
}

ChartGlobals* Globals() { return gGlobals; }
void SetGlobals(ChartGlobals* globals) { gGlobals = globals; }

int16_t CallHost(int16_t selector, QzHostCallBlock& block) {
  ChartGlobals* g = Globals();
  if (!g || !g->host) return -1;
  block.error = 0;
  // Services are asked with negative selectors.
  g->host(selector > 0 ? int16_t(-selector) : selector, &block);
  return block.error;
}

bool HostPickColour(uint32_t& packed) {
  ChartGlobals* g = Globals();
  if (!g || !g->hostUnicode) return false;
  // The Unicode block is large: not on the stack.
  auto* block = static_cast<QzHostCallBlockUni*>(std::calloc(1, sizeof(QzHostCallBlockUni)));
  if (!block) return false;
  // The picker's colour is 0x00BBGGRR.
  const uint32_t r = packed >> 24 & 0xFF, gr = packed >> 16 & 0xFF, b = packed >> 8 & 0xFF;
  block->legacy.longValue = int32_t(b << 16 | gr << 8 | r);
  g->hostUnicode(int16_t(-699), block);
  const bool picked = block->legacy.error == 0;
  if (picked) {
    const auto c = uint32_t(block->legacy.longValue);
    packed = (c & 0xFF) << 24 | (c >> 8 & 0xFF) << 16 | (c >> 16 & 0xFF) << 8;
  }
  std::free(block);
  return picked;
}

bool HostClipboardClear() {
  QzHostCallBlock block{};
  block.param1 = QZ_CLIPBOARD_CLEAR;
  return CallHost(QZ_HOST_CLIPBOARD, block) == 0;
}

bool HostClipboardPut(int32_t kind, const Bytes& bytes) {
  QzHostCallBlock block{};
  QzBlock data{const_cast<uint8_t*>(bytes.data()), int64_t(bytes.size())};
  block.param1 = QZ_CLIPBOARD_PUT;
  block.long1 = kind;
  block.handle = &data;
  return CallHost(QZ_HOST_CLIPBOARD, block) == 0;
}

int16_t HostClipboardGet(int32_t kind, Bytes& out) {
  out.clear();
  QzHostCallBlock block{};
  QzBlock data{nullptr, 0};
  block.param1 = QZ_CLIPBOARD_GET;
  block.long1 = kind;
  block.handle = &data;
  const int16_t e = CallHost(QZ_HOST_CLIPBOARD, block);
  if (e == 0 && data.data && data.size > 0) {
    const auto* p = static_cast<const uint8_t*>(data.data);
    out.assign(p, p + data.size);
  }
  std::free(data.data);
  return e == 0 ? 0 : e == 1 ? 1 : -1;
}

int16_t HostGetEnvironment(int16_t& version, int32_t& flags) {
  QzHostCallBlock block{};
  const int16_t e = CallHost(56, block);
  version = int16_t(block.long2 & 0xFFFF);
  flags = block.long1;
  return e;
}

bool HostCurrentProcess(int32_t& process) {
  QzHostCallBlock block{};
  if (CallHost(91, block) != 0) return false;
  process = block.long1;
  return true;
}

int32_t HostFrontDocumentWindow() {
  QzHostCallBlock block{};
  block.long1 = 0;  // the window asked for
  block.long2 = 1;  // the front document window's form of the request
  if (CallHost(90, block) != 0) return 0;
  return block.long1;
}

int32_t HostFreeStackSize(int32_t needed) {
  QzHostCallBlock block{};
  block.long1 = needed;
  if (CallHost(255, block) != 0) return INT32_MAX;
  return block.long2;
}

ChartArea* FindArea(int32_t reference) {
  ChartGlobals* g = Globals();
  if (!g) return nullptr;
  if (reference == -1) return DefaultArea();
  auto it = g->areas.find(reference);
  return it == g->areas.end() ? nullptr : it->second.get();
}

namespace {
ChartArea* NewArea(bool offscreen) {
  ChartGlobals* g = Globals();
  if (!g) return nullptr;
  auto area = std::make_unique<ChartArea>();
  area->offscreen = offscreen;
  area->areaMode = offscreen ? 4 : 0;
  area->prefByte1 = g->prefByte1;
  area->prefByte2 = g->prefByte2;
  area->document = ChartDocument::New();
  if (ChartArea* d = g->defaultArea ? FindArea(g->defaultArea) : nullptr) {
    area->actionMask = d->actionMask;
    area->menuMethodName = d->menuMethodName;
  }
  while (g->areas.count(g->nextReference) || g->nextReference == 0 || g->nextReference == -1) ++g->nextReference;
  area->reference = g->nextReference++;
  ChartArea* raw = area.get();
  g->areas[raw->reference] = std::move(area);
  g->currentArea = raw;
  return raw;
}
}  // namespace

ChartArea* NewOffscreenArea() { return NewArea(true); }
ChartArea* NewFormArea() { return NewArea(false); }

void HostSetCursor(int16_t id) {
  ChartGlobals* g = Globals();
  if (!g || g->cursorShown == id) return;
  QzHostCallBlock block{};
  block.param1 = id;
  if (CallHost(QZ_HOST_SET_CURSOR, block) == 0) g->cursorShown = id;
}

void BeginBusy(ChartArea& area) {
  ChartGlobals* g = Globals();
  if (!g) return;
  if (g->busyDepth == 0 && !area.cursorReset) HostSetCursor(QZ_CURSOR_BUSY);
  area.cursorReset = false;
  ++g->busyDepth;
}

void EndBusy(int16_t cursorId) {
  ChartGlobals* g = Globals();
  if (!g || g->busyDepth == 0) return;
  if (--g->busyDepth == 0) HostSetCursor(cursorId);
}

int16_t ToolCursor(const ChartArea& area) {
  if (area.currentTool == 0) return QZ_CURSOR_ARROW;
  if (area.currentTool == 1) return QZ_CURSOR_TEXT;
  return int16_t(14500 + area.currentTool);
}

ChartArea* DefaultArea() {
  ChartGlobals* g = Globals();
  if (!g) return nullptr;
  if (g->defaultArea) {
    auto it = g->areas.find(g->defaultArea);
    if (it != g->areas.end()) return it->second.get();
  }
  ChartArea* area = NewOffscreenArea();
  g->defaultArea = area ? area->reference : 0;
  return area;
}

void CloseArea(int32_t reference) {
  ChartGlobals* g = Globals();
  if (!g) return;
  auto it = g->areas.find(reference);
  if (it == g->areas.end()) return;
  if (g->currentArea == it->second.get()) g->currentArea = nullptr;
  if (g->defaultArea == reference) g->defaultArea = 0;
  g->areas.erase(it);
}

int16_t HostShowTip(const std::string& utf8, const std::array<int16_t, 4>& rect) {
  QzHostCallBlock block{};
  const std::string text = MacRomanOfText(CutText(utf8, 81));
  const size_t n = std::min<size_t>(text.size(), 81);
  block.name[0] = uint8_t(n);
  std::memcpy(block.name + 1, text.data(), n);
  block.long1 = rect[0];
  block.long2 = rect[1];
  block.long3 = rect[2];
  block.long4 = rect[3];
  return CallHost(305, block);
}

bool HostFormatNumber(double value, const std::string& format, std::string& out) {
  QzHostCallBlock block{};
  const size_t n = std::min<size_t>(format.size(), 80);
  block.name[0] = uint8_t(n);
  std::memcpy(block.name + 1, format.data(), n);
  block.long1 = 1;  // a real
  block.nativeReal = 1;
  std::memcpy(block.real, &value, sizeof value);
  if (CallHost(47, block) != 0) return false;
  out.assign(reinterpret_cast<const char*>(block.string + 1), std::min<size_t>(block.string[0], QZ_HOST_STRING_SIZE - 1));
  return true;
}

bool CallHostMethod(const std::string& name, const std::vector<HostMethodParameter>& parameters) {
  if (name.empty()) return false;
  QzHostCallBlock block{};
  const size_t n = std::min<size_t>(name.size(), 247);
  block.name[0] = uint8_t(n);
  std::memcpy(block.name + 1, name.data(), n);
  if (CallHost(117, block) != 0 || block.long1 <= 0) return false;
  QzHostCallBlock call{};
  call.long1 = block.long1;
  // The parameters one after the other: a kind byte, then a long integer, or a length byte and
  // the characters.
  size_t at = 0;
  for (const HostMethodParameter& p : parameters) {
    const size_t need = p.isText ? 2 + std::min<size_t>(p.text.size(), 255) : 5;
    if (at + need > QZ_HOST_VARIABLE_AREA_SIZE) break;
    if (p.isText) {
      call.variableArea[at] = 0;
      call.variableArea[at + 1] = uint8_t(need - 2);
      std::memcpy(call.variableArea + at + 2, p.text.data(), need - 2);
    } else {
      call.variableArea[at] = 9;
      std::memcpy(call.variableArea + at + 1, &p.number, 4);
    }
    at += need;
    ++call.itemCount;
  }
  call.long2 = call.itemCount;
  return CallHost(118, call) == 0;
}

}  // namespace qzchart
