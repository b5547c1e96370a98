#include "plugins/chart/commands/ChartCommandKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartOffscreen.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartProtocol.h"
#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/ObjectGeometry.h"
#include "plugins/chart/commands/ChartMenus.h"

namespace qzchart {

int16_t ResolveObject(ChartArea& area, uint8_t kind, int32_t id, ChartObject*& out) {
  out = nullptr;
  ChartDocument& d = *area.document;
  if (id < -1) return kBadId;
  if (id == -1) {
    if (d.objects.empty()) return kNoObjects;
    out = d.objects.front().get();
  } else if (id == 0) {
    if (area.selection.empty()) return kNoSelection;
    out = d.FindObject(area.selection.front(), false);
    if (!out) return kNoSelection;
  } else {
    out = d.FindObject(id, false);
    if (!out) return kNoSuchId;
  }
  if (kind && out->Kind() != kind) {
    out = nullptr;
    return kWrongKind;
  }
  return kOk;
}

int16_t ResolveObjectSet(ChartArea& area, bool deep, int32_t id, std::vector<ChartObject*>& out) {
  out.clear();
  ChartDocument& d = *area.document;
  if (id < -1) return kBadId;
  if (id == -1) {
    if (d.objects.empty()) return kNoObjects;
    for (auto& o : d.objects) out.push_back(o.get());
  } else if (id == 0) {
    for (int32_t selected : area.selection)
      if (ChartObject* o = d.FindObject(selected, false)) out.push_back(o);
    if (out.empty()) return kNoSelection;
  } else {
    ChartObject* o = d.FindObject(id, deep);
    if (!o) return kNoSuchId;
    out.push_back(o);
  }
  return kOk;
}

int16_t ResolveGraph(ChartArea& area, int32_t id, GraphRecord*& g) {
  g = nullptr;
  ChartObject* o = nullptr;
  if (int16_t e = ResolveObject(area, kGraph, id, o)) return e;
  if (!o->graph) return kWrongKind;
  g = o->graph.get();
  return kOk;
}

void Modified(ChartArea& area) {
  area.modified = true;
  area.autoSavePending = true;
  area.autoSaveDeclined = false;
}

void SetPageSize(ChartArea& area, int32_t width, int32_t height) {
  const std::array<int32_t, 4> e = area.document->Extent();
  if (int64_t(width) == int64_t(e[3]) - e[1] && int64_t(height) == int64_t(e[0]) - e[2]) return;
  const int32_t top = height / 2, left = -(width / 2);
  for (auto& o : area.document->objects) MoveObjectBy(*o, left - e[1], top - e[0]);
  uint8_t* r = area.document->rec.data();
  SetAt<int32_t>(r, doc::kExtent, top);
  SetAt<int32_t>(r, doc::kExtent + 4, left);
  SetAt<int32_t>(r, doc::kExtent + 8, top - height);
  SetAt<int32_t>(r, doc::kExtent + 12, left + width);
  Modified(area);
}

// Document rectangle from command coordinates (points, y downward from the origin corner).
std::array<int32_t, 4> FrameFromReals(const ChartDocument& d, double left, double top, double right, double bottom) {
  const auto [originLeft, originTop] = DocumentOrigin(d);
  auto t = [](double v) { return int64_t(std::trunc(std::clamp(v * 1024, -2.0e9, 2.0e9))); };
  auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {c(originTop - t(top)), c(originLeft + t(left)), c(originTop - t(bottom)), c(originLeft + t(right))};
}

void FrameToReals(const ChartDocument& d, const std::array<int32_t, 4>* frame, Params& p, int first) {
  if (!frame) {
    for (int i = 0; i < 4; ++i) p.SetR(first + i, kUnchanged);
    return;
  }
  const auto [originLeft, originTop] = DocumentOrigin(d);
  p.SetR(first, (double((*frame)[1]) - originLeft) / 1024);
  p.SetR(first + 1, (double(originTop) - (*frame)[0]) / 1024);
  p.SetR(first + 2, (double((*frame)[3]) - originLeft) / 1024);
  p.SetR(first + 3, (double(originTop) - (*frame)[2]) / 1024);
}

void NumberMembers(ChartDocument& d, ChartObject& o) {
  for (auto& m : o.members) {
    m->SetId(d.NextObjectId());
    NumberMembers(d, *m);
  }
}

int32_t AddObject(ChartArea& area, std::unique_ptr<ChartObject> o) {
  if (!o || area.document->objects.size() >= size_t(kListLimit)) return 0;
  const int32_t id = area.document->NextObjectId();
  o->SetId(id);
  NumberMembers(*area.document, *o);
  area.document->objects.push_back(std::move(o));
  Modified(area);
  return id;
}

int32_t AddCreatedObject(ChartArea& area, std::unique_ptr<ChartObject> o) {
  if (!o) return 0;
  SetAt<int32_t>(o->rec.data(), 8, GetAt<int32_t>(area.document->rec.data(), doc::kDefaultObjectTag));
  return AddObject(area, std::move(o));
}

std::string TextOfUni(const QzUniText& t) {
  if (!t.units || t.length <= 0 || t.length > (1 << 28)) return {};
  return TextOfUTF16(t.units, size_t(t.length));
}

// The host owns the areas' units and frees them with free(): the old ones go, new ones are
// allocated the same way.
void Params::PutText(QzUniText& area, const std::string& s) {
  const std::u16string units = UTF16OfText(s);
  std::free(area.units);
  area = QzUniText{};
  if (units.empty()) return;
  auto* p = static_cast<uint16_t*>(std::malloc((units.size() + 1) * 2));
  if (!p) return;
  std::memcpy(p, units.data(), units.size() * 2);
  p[units.size()] = 0;
  area.units = p;
  area.length = int32_t(units.size());
  area.capacity = int32_t(units.size() + 1);
}


// Replaces an array parameter's elements by numbers of its own kind.
bool FillArray(QzArray& a, const std::vector<int16_t>& values) {
  const size_t width = a.type == QZ_ARRAY_REAL ? 8 : a.type == QZ_ARRAY_INTEGER ? 2 : 4;
  void* elements = values.empty() ? nullptr : std::calloc(values.size(), width);
  if (!values.empty() && !elements) return false;
  for (size_t i = 0; i < values.size(); ++i) {
    if (a.type == QZ_ARRAY_REAL) static_cast<double*>(elements)[i] = values[i];
    else if (a.type == QZ_ARRAY_INTEGER) static_cast<int16_t*>(elements)[i] = values[i];
    else static_cast<int32_t*>(elements)[i] = values[i];
  }
  std::free(a.elements);
  a.elements = elements;
  a.count = int32_t(values.size());
  return true;
}


bool SetBlock(QzBlock* b, const Bytes& bytes) {
  if (!b) return false;
  std::free(b->data);
  *b = QzBlock{};
  if (bytes.empty()) return true;
  b->data = std::malloc(bytes.size());
  if (!b->data) return false;
  std::memcpy(b->data, bytes.data(), bytes.size());
  b->size = int64_t(bytes.size());
  return true;
}




bool IsNumberArray(const QzArray* a) {
  return a && (a->type == QZ_ARRAY_REAL || a->type == QZ_ARRAY_INTEGER || a->type == QZ_ARRAY_LONGINT);
}


std::array<int32_t, 4> ObjectsBounds(const std::vector<ChartObject*>& objects) {
  std::array<int32_t, 4> u{};
  bool first = true;
  for (const ChartObject* o : objects) {
    auto b = o->Bounds();
    if (b[0] < b[2]) std::swap(b[0], b[2]);
    if (b[1] > b[3]) std::swap(b[1], b[3]);
    if (first) {
      u = b;
      first = false;
      continue;
    }
    u[0] = std::max(u[0], b[0]);
    u[1] = std::min(u[1], b[1]);
    u[2] = std::min(u[2], b[2]);
    u[3] = std::max(u[3], b[3]);
  }
  return u;
}

bool DocRectsIntersect(const std::array<int32_t, 4>& a, const std::array<int32_t, 4>& b) {
  // Inclusive: rectangles that only touch meet; the vertical axis points up.
  return a[1] <= b[3] && b[1] <= a[3] && a[2] <= b[0] && b[2] <= a[0];
}

void PatternFromNumber(int number, const uint8_t* palette, uint8_t* attributes) {
  std::memset(attributes + 6, 0, 8);
  if (number <= 1) {
    attributes[0] = 0;
  } else if (number == 2 || number == 3) {
    attributes[0] = 1;
    SetAt<int16_t>(attributes, 6, number == 2 ? 0 : 10000);
  } else {
    attributes[0] = 2;
    std::memcpy(attributes + 6, palette + 8 * size_t(number - 4), 8);
  }
}

int PatternNumberOf(const uint8_t* attributes, const uint8_t* palette) {
  switch (attributes[0]) {
    case 0: return 1;
    case 1: return GetAt<int16_t>(attributes, 6) == 0 ? 2 : 3;
    case 2:
      for (int n = 1; n <= 33; ++n)
        if (std::memcmp(attributes + 6, palette + 8 * size_t(n - 1), 8) == 0) return 3 + n;
      return 0;
    default: return 0;
  }
}

double ArrayNumber(const QzArray& a, int32_t i) {
  if (!a.elements || i < 0 || i >= a.count) return 0;
  switch (a.type) {
    case QZ_ARRAY_REAL: return static_cast<const double*>(a.elements)[i];
    case QZ_ARRAY_INTEGER: return static_cast<const int16_t*>(a.elements)[i];
    case QZ_ARRAY_LONGINT: return static_cast<const int32_t*>(a.elements)[i];
    case QZ_ARRAY_BOOLEAN: return static_cast<const uint8_t*>(a.elements)[i];
    default: return 0;
  }
}

void RebuildSelection(ChartArea& area) {
  area.selection.clear();
  for (auto& o : area.document->objects)
    if (GetAt<uint16_t>(o->rec.data(), 2) & 2) area.selection.push_back(o->Id());
}

Bytes PictureParameterBytes(const QzBlock* b) {
  if (!b || !b->data || b->size <= 0) return {};
  const auto* data = static_cast<const uint8_t*>(b->data);
  const size_t size = size_t(b->size);
  const Bytes given(data, data + size);
  constexpr size_t kHeader = 12;
  if (size < kHeader || std::memcmp(data, "VPic", 4) != 0) return given;
  const auto be = [&](size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | data[at + i];
    return v;
  };
  if (be(8, 4) != size - kHeader) return given;
  const uint8_t kind = data[4];
  if (kind == 1 || kind == 2) return Bytes(data + kHeader, data + size);
  if (kind != 3) return {};
  // A container: version, count, the settings and the source file's name, then each encoding
  // (kind, identifier, size, bytes), the current one first.
  size_t at = kHeader;
  const auto take = [&](size_t n) {
    if (n > size - at) return false;
    at += n;
    return true;
  };
  if (!take(4) || be(at - 4, 2) == 0 || be(at - 2, 2) == 0) return {};
  if (!take(4) || !take(be(at - 4, 4)) || !take(4) || !take(be(at - 4, 4))) return {};
  if (!take(2) || !take(data[at - 1]) || !take(4)) return {};
  const size_t length = be(at - 4, 4);
  if (!take(length)) return {};
  return Bytes(data + at - length, data + at);
}

int16_t PlayablePicture(const Bytes& bytes, vuzorere::QDPicture& out) {
  if (out.Parse(bytes.data(), bytes.size())) return out.frame.IsEmpty() ? int16_t(kBadPicture) : int16_t(kOk);
  OffscreenBitmap image;
  if (int16_t e = OffscreenFromPNG(bytes.data(), bytes.size(), image)) return e;
  const vuzorere::QDRect frame{0, 0, vuzorere::QDClamp16(image.Height()), vuzorere::QDClamp16(image.Width())};
  vuzorere::QDPort port;
  port.OpenPicture(frame);
  DrawImageRegions(port, image, frame);
  const auto recorded = port.ClosePicture();
  if (!recorded || recorded->frame.IsEmpty()) return kBadPicture;
  out = *recorded;
  return kOk;
}

Bytes PlayablePictureBytes(const Bytes& bytes, int16_t& error) {
  vuzorere::QDPicture picture;
  error = PlayablePicture(bytes, picture);
  if (error) return {};
  // A recorded picture is kept as it came.
  return vuzorere::QDPicture::IsPicture(bytes.data(), bytes.size()) ? bytes : picture.Serialize();
}

int32_t AddPictureObject(ChartArea& area, const Bytes& bytes) {
  vuzorere::QDPicture picture;
  picture.Parse(bytes.data(), bytes.size());
  auto o = NewChartObject(kPicture);
  const auto [left, top] = DocumentOrigin(*area.document);
  o->SetBounds({top - picture.frame.top * 1024, left + picture.frame.left * 1024, top - picture.frame.bottom * 1024,
                left + picture.frame.right * 1024});
  o->picture = Block::Of(bytes);
  return AddCreatedObject(area, std::move(o));
}

int16_t LoadChartBlock(ChartArea& area, const QzBlock* b) {
  if (!b || !b->data || b->size <= 0) return kBadPicture;
  std::unique_ptr<ChartDocument> d;
  std::vector<std::unique_ptr<ChartObject>> objects;
  const auto* data = static_cast<const uint8_t*>(b->data);
  if (int16_t e = ReadChartBlock(data, size_t(b->size), &d, &objects)) return e;
  if (!d && objects.empty()) {
    // No chart in it: a picture becomes a picture object; other bytes (a BLOB of anything else),
    // and a chart picture whose chart data was cut short, are no chart document, as a file of
    // them is: the chart is not silently dropped for its picture.
    if (HoldsCutChartBlock(data, size_t(b->size))) return kErrNoTag;
    int16_t error = 0;
    const Bytes picture = PlayablePictureBytes(Bytes(data, data + b->size), error);
    if (error) return kErrNoTag;
    if (!AddPictureObject(area, picture)) return kListFull;
    area.selection.clear();
    Modified(area);
    return kOk;
  }
  if (d) {
    area.document = std::move(d);
  } else {
    for (auto& o : objects) AddObject(area, std::move(o));
  }
  area.selection.clear();
  Modified(area);
  return kOk;
}

// The picture as the host takes it: the drawing encoded as PNG, then (unless plain) the chart
// block with the objects and, when asked, the document settings.
int16_t MakeHostPicture(ChartArea& area, const std::vector<ChartObject*>& objects, bool withBlock, bool withSettings,
                        Bytes& out) {
  auto picture = SelectionPicture(*area.document, objects);
  if (!picture || picture->frame.IsEmpty()) return kBadPicture;
  const std::string png = vuzorere::QDCairoEncodePNG(*picture);
  if (png.empty()) return kBadPicture;
  out.assign(png.begin(), png.end());
  if (!withBlock) return kOk;
  std::vector<const ChartObject*> list(objects.begin(), objects.end());
  return AppendChartBlock(out, withSettings ? area.document.get() : nullptr, &list, withSettings);
}

int16_t AddNewGraph(ChartArea& area, int type, int placement, DataArray categories, DataArray names,
                    std::vector<DataArray> series, Params& p) {
  const int16_t width = placement == 3 ? 500 : 400, height = placement == 3 ? 350 : 300;
  auto g = NewGraph(uint8_t(type), std::move(categories), std::move(names), std::move(series), width, height);
  if (!g) return kBadGraphType;
  // The type's own judgement of the data, on a copy: its check settles labels and tips too.
  GraphRecord probe = *g;
  if (const int16_t e = DispatchChartMessage(area.document.get(), kCheckTypeData, nullptr, nullptr, probe)) return e;
  auto o = NewChartObject(kGraph);
  const auto [left, top] = DocumentOrigin(*area.document);
  // Placed 10 points inside the origin corner, below the objects already there.
  int32_t below = top - 10 * 1024;
  for (const auto& other : area.document->objects) below = std::min(below, other->Bounds()[2] - 10 * 1024);
  o->SetBounds({below, left + 10 * 1024, below - height * 1024, left + (10 + width) * 1024});
  o->graph = std::move(g);
  const int32_t id = AddCreatedObject(area, std::move(o));
  if (!id) return kListFull;
  p.ResultL(id);
  return kOk;
}

int16_t RunWindowSession(ChartArea& area) {
  ChartGlobals* g = Globals();
  if (!g || area.standalone || area.offscreen || g->sessionSource) return kOk;
  g->sessionSource = area.reference;
  g->sessionArea = 0;
  g->sessionOpenedOver = HostFrontDocumentWindow();
  QzHostCallBlock block{};
  static constexpr char kAreaCommand[] = "QzChart";
  block.name[0] = uint8_t(sizeof kAreaCommand - 1);
  std::memcpy(block.name + 1, kAreaCommand, sizeof kAreaCommand - 1);
  // The area's name is in the Mac character set already, as the form gave it.
  const std::string title = area.areaName.empty() ? std::string("Chart") : area.areaName.substr(0, 255);
  block.variableArea[0] = uint8_t(std::min<size_t>(title.size(), 255));
  std::memcpy(block.variableArea + 1, title.data(), block.variableArea[0]);
  block.long1 = 60;
  block.long2 = 60;
  block.long3 = 60 + 640;
  block.long4 = 60 + 480;
  block.param1 = 300;  // the chrome's minimum size
  block.param2 = 150;
  // The host's design tool bar is hidden while the window is open, and shown again after.
  QzHostCallBlock toolBar{};
  const bool toolBarShown = CallHost(QZ_HOST_SCREEN_INFO, toolBar) == 0 && toolBar.long1 != 0;
  const auto showToolBar = [](int32_t show) {
    QzHostCallBlock request{};
    request.long1 = show;
    CallHost(QZ_HOST_TOOLBAR_SHOW, request);
  };
  if (toolBarShown) showToolBar(0);
  const int16_t code = CallHost(QZ_HOST_AREA_SESSION, block);
  if (toolBarShown) showToolBar(1);
  g->sessionSource = g->sessionArea = 0;
  return code == 0 ? kOk : kCancelled;
}

void BeginSessionArea(ChartArea& area) {
  ChartGlobals* g = Globals();
  ChartArea* source = g ? FindArea(g->sessionSource) : nullptr;
  if (!source) return;
  g->sessionArea = area.reference;
  area.sessionFor = source->reference;
  area.standalone = true;
  area.areaName = source->areaName;
  area.document->rec = source->document->rec;
  area.document->objects.clear();
  for (const auto& o : source->document->objects) area.document->objects.push_back(o->Clone());
  // The window shows the chart's menus and tools whatever the form's area shows.
  area.document->rec[doc::kShowMenuBar] = area.document->rec[doc::kShowToolButtons] = 1;
  area.document->rec[doc::kMouseEnabled] = 1;
  RebuildSelection(area);
  ShowSessionMenuBar(&area);
}

void EndSessionArea(ChartArea& area) {
  ChartArea* source = FindArea(area.sessionFor);
  area.sessionFor = 0;
  if (Globals()) Globals()->sessionArea = 0;
  ShowSessionMenuBar(nullptr);
  if (!source || !area.modified) return;
  EndUndo(source->edit);
  source->document->objects.clear();
  for (const auto& o : area.document->objects) source->document->objects.push_back(o->Clone());
  SetAt<int32_t>(source->document->rec.data(), doc::kLastObjectId,
                 GetAt<int32_t>(area.document->rec.data(), doc::kLastObjectId));
  RebuildSelection(*source);
  Modified(*source);
  AutoSave(*source, StoreDocumentInField);
}

}  // namespace qzchart
