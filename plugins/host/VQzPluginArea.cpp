#include "plugins/host/VQzPluginArea.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "plugins/host/PluginChangeNotifiers.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/VQzPluginHost.h"

using nexa::sLONG;

namespace {

// The open areas by their reference: the host finds an area a plug-in names only here, never
// through an address the plug-in gives.
std::map<int32_t, VQzPluginArea*>& OpenAreas() {
  static std::map<int32_t, VQzPluginArea*> areas;
  return areas;
}

}  // namespace

VQzPluginArea::VQzPluginArea(sLONG pluginIndex, const nexa::VString& name, const std::array<int16_t, 4>& rect)
    : fPluginIndex(pluginIndex), fRect(rect) {
  VStringToMacString(name, fName.data(), sLONG(fName.size()));
}

VQzPluginArea::~VQzPluginArea() {
  if (IsOpen()) Close();
  Unregister();
}

void VQzPluginArea::Register() {
  Unregister();
  const int32_t reference = Reference();
  if (reference == 0) return;
  // A reference another open area answers to stays that area's.
  if (OpenAreas().emplace(reference, this).second) fRegistered = reference;
}

void VQzPluginArea::Unregister() {
  if (fRegistered == 0) return;
  auto it = OpenAreas().find(fRegistered);
  if (it != OpenAreas().end() && it->second == this) OpenAreas().erase(it);
  fRegistered = 0;
}

VQzPluginArea* VQzPluginArea::Find(int32_t reference) {
  auto it = OpenAreas().find(reference);
  return reference != 0 && it != OpenAreas().end() && it->second->IsOpen() ? it->second : nullptr;
}

VPlugInNotifierList& VQzPluginArea::MakeNotifiers(int32_t listValue) {
  if (!fNotifiers) fNotifiers = std::make_unique<VPlugInNotifierList>(listValue, int16_t(fPluginIndex));
  else fNotifiers->SetListValue(listValue);
  return *fNotifiers;
}

void VQzPluginArea::DropNotifiers() { fNotifiers.reset(); }

std::vector<int32_t> VQzPluginArea::NotifyChanges() {
  if (!fNotifiers || !IsOpen()) return {};
  std::vector<int32_t> cookies = fNotifiers->CollectChanges(CurrentProcessNumber());
  if (!cookies.empty()) Send(QZ_AREA_CHANGES, 0, 0, 0, int64_t(cookies.size()), cookies.data());
  return cookies;
}

bool VQzPluginArea::Redraw(bool now) {
  if (!fRedraw) return false;
  fRedraw(fRedrawOwner, now);
  return true;
}

std::unique_ptr<VQzPluginArea> VQzPluginArea::ForAreaCommand(sLONG globalCommand, const nexa::VString& name,
                                                            const std::array<int16_t, 4>& rect) {
  const VQzPluginHost& host = VQzPluginHost::Get();
  const PluginCommandEntry* e = host.GetEntry(globalCommand);
  if (!e || !host.SpeaksAreaEventBlock(globalCommand)) return nullptr;
  auto area = std::make_unique<VQzPluginArea>(e->pluginIndex, name, rect);
  area->fSelector = e->commandNumber;
  return area;
}

QzAreaEvent VQzPluginArea::Send(uint16_t what, int16_t v, int16_t h, uint16_t modifiers, int64_t message,
                                void* picture) {
  QzAreaEvent e{};
  e.picture = picture;
  e.what = what;
  e.whereV = v;
  e.whereH = h;
  e.modifiers = modifiers;
  e.message = message;
  // Elsewhere `when` carries an event's own data (the update's kind, the picture's size).
  if (what == QZ_AREA_IDLE || what == QZ_AREA_MOUSE_OVER) e.when = uint32_t(nexa::VSystem::GetCurrentTicks());
  if (what == QZ_AREA_CREATE) {
    e.when = uint32_t(uint16_t(fTable));
    e.whereH = fPage;
  }
  if (!IsOpen() && what != QZ_AREA_CREATE) return e;
  QzAreaEventBlock block{&e, fRect.data(), fName.data(), &fSlot};
  if (!Call(block)) e.message = 0;
  fLastAnswer = e.message;
  return e;
}

bool VQzPluginArea::DesignDraw(int16_t table, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height) {
  if (IsOpen() || !pixels || width <= 0 || height <= 0 || rowPixels < width) return false;
  QzAreaOffscreen offscreen{pixels, rowPixels, width, height};
  QzAreaEvent e{};
  e.what = QZ_AREA_DESIGN_DRAW;
  e.modifiers = uint16_t(table);
  e.picture = &offscreen;
  QzAreaEventBlock block{&e, fRect.data(), fName.data(), &fSlot};
  const bool drawn = Call(block) && e.message == QZ_AREA_DESIGN_DRAWN;
  // Nothing is opened by it: a slot the plug-in set anyway is not an area of ours.
  fSlot = nullptr;
  return drawn;
}

bool VQzPluginArea::Call(QzAreaEventBlock& block) {
  int32_t result = 0;
  if (fInEvent == 0) fTrackedRelease = false;
  ++fInEvent;
  bool called = false;
  if (!fContext) {
    called = CallPlugin(nullptr, fPluginIndex, fSelector, &block, &result, true);
  } else {
    // Between the form's methods no block is current: the call gets one of its own.
    calcblock call(fContext, fFormContext);
    called = CallPlugin(&call, fPluginIndex, fSelector, &block, &result, true);
  }
  if (--fInEvent == 0 && !fPresented.empty()) {
    // The tracking's pixels were the event's: the form asks for the area's own again.
    fPresented.clear();
    Redraw(false);
  }
  return called;
}

bool VQzPluginArea::SendText(const std::string& bytes) {
  if (!IsOpen()) return false;
  QzBlock text{nullptr, int64_t(bytes.size())};
  if (!bytes.empty()) {
    text.data = std::malloc(bytes.size());
    if (!text.data) return false;
    std::memcpy(text.data, bytes.data(), bytes.size());
  }
  QzAreaTextBlock block{&fSlot, &text};
  int32_t result = 0;
  const bool called = CallPlugin(nullptr, fPluginIndex, QZ_AREA_TEXT, &block, &result, true);
  std::free(text.data);
  return called;
}

void VQzPluginArea::Present(const QzAreaOffscreen& pixels) {
  if (!pixels.pixels || pixels.width <= 0 || pixels.height <= 0 || pixels.rowPixels < pixels.width ||
      pixels.width > 8192 || pixels.height > 8192)
    return;
  fPresented.resize(size_t(pixels.width) * size_t(pixels.height));
  for (int32_t y = 0; y < pixels.height; ++y)
    std::memcpy(fPresented.data() + size_t(y) * size_t(pixels.width), pixels.pixels + size_t(y) * size_t(pixels.rowPixels),
                size_t(pixels.width) * sizeof(uint32_t));
  fPresentedWidth = pixels.width;
  fPresentedHeight = pixels.height;
  Redraw(false);
}

const std::vector<uint32_t>* VQzPluginArea::PresentedPixels(int32_t width, int32_t height) const {
  return !fPresented.empty() && width == fPresentedWidth && height == fPresentedHeight ? &fPresented : nullptr;
}

QzAreaEvent VQzPluginArea::Click(int16_t v, int16_t h, uint16_t modifiers, uint32_t window) {
  fMouseV = v;
  fMouseH = h;
  fTrack = TrackState{window, v, h, true, modifiers, 0};
  return Send(QZ_AREA_MOUSE_DOWN, v, h, modifiers);
}

QzAreaEvent VQzPluginArea::Hover(int16_t v, int16_t h, uint16_t modifiers) {
  fMouseV = v;
  fMouseH = h;
  return Send(QZ_AREA_MOUSE_OVER, v, h, modifiers);
}

QzAreaEvent VQzPluginArea::Idle(int16_t v, int16_t h) {
  fMouseV = v;
  fMouseH = h;
  return Idle();
}

QzAreaEvent VQzPluginArea::Update(uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height) {
  NotifyChanges();
  QzAreaOffscreen offscreen{pixels, rowPixels, width, height};
  const bool drawable = pixels && width > 0 && height > 0 && rowPixels >= width;
  return Send(QZ_AREA_UPDATE, 0, 0, 0, 0, drawable ? &offscreen : nullptr);
}

bool VQzPluginArea::Create() {
  if (IsOpen()) return true;
  Send(QZ_AREA_CREATE);
  Register();
  return IsOpen();
}

int32_t VQzPluginArea::Reference() const {
  const intptr_t value = reinterpret_cast<intptr_t>(fSlot);
  return value >= INT32_MIN && value <= INT32_MAX ? int32_t(value) : 0;
}

std::pair<int32_t, int32_t> VQzPluginArea::MinimumSize() {
  const QzAreaEvent e = Send(QZ_AREA_MINIMUM_SIZE);
  if (e.modifiers != 121) return {0, 0};
  const uint32_t packed = uint32_t(e.message);
  return {int32_t(packed >> 16), int32_t(packed & 0xFFFF)};
}

std::vector<uint8_t> VQzPluginArea::ContentPicture() {
  std::vector<uint8_t> bytes;
  QzAreaEvent e = Send(QZ_AREA_PICTURE);
  // The data is read only where the plug-in says its block is, and only as long as it says.
  if (e.picture && e.message == int64_t(reinterpret_cast<intptr_t>(e.picture)) && e.when > 0)
    bytes.assign(static_cast<const uint8_t*>(e.picture), static_cast<const uint8_t*>(e.picture) + e.when);
  if (e.picture) {
    QzAreaEvent done{};
    done.what = QZ_AREA_PICTURE_DONE;
    done.picture = e.picture;
    QzAreaEventBlock block{&done, fRect.data(), fName.data(), &fSlot};
    Call(block);
  }
  return bytes;
}

bool VQzPluginArea::Close() {
  if (!IsOpen()) return true;
  const QzAreaEvent e = Send(QZ_AREA_CLOSE);
  if (e.message == QZ_AREA_REFUSES_CLOSE) return false;
  fSlot = nullptr;
  Unregister();
  fNotifiers.reset();
  return true;
}
