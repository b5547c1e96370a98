#include "plugins/chart/commands/ChartCommands.h"

#include <algorithm>
#include <array>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "plugins/chart/commands/ChartAreaChrome.h"
#include "plugins/chart/commands/ChartAreaEvents.h"
#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/dialogs/ChartDialogHost.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/commands/ChartGlobals.h"
#include "plugins/chart/commands/ChartTracking.h"
#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/area/ChartPicture.h"

namespace qzchart {

namespace {

using vuzorere::QDRect;

int CountParameters(const char* syntax) {
  int n = 0;
  for (const char* s = syntax; *s; ++s) n += *s == '&';
  return n;
}

// --- text and arrays -----------------------------------------------------------------------

bool IsChartArrayKind(int32_t kind) {
  return (kind >= QZ_ARRAY_REAL && kind <= QZ_ARRAY_TEXT) || kind == QZ_ARRAY_BOOLEAN;
}

// A data column from a language array (elements 1..count).
DataArray ColumnFromArray(const QzArray& a) {
  DataArray d;
  const int32_t n = a.elements ? a.count : 0;
  switch (a.type) {
    case QZ_ARRAY_REAL:
      d = DataArray::Reals(std::vector<double>(static_cast<const double*>(a.elements),
                                               static_cast<const double*>(a.elements) + n));
      break;
    case QZ_ARRAY_INTEGER:
      d.kind = kTypeInteger;
      d.elemSize = 2;
      d.count = n;
      d.raw.assign(static_cast<const uint8_t*>(a.elements), static_cast<const uint8_t*>(a.elements) + size_t(n) * 2);
      break;
    case QZ_ARRAY_LONGINT:
      d.kind = kTypeLongint;
      d.elemSize = 4;
      d.count = n;
      d.raw.assign(static_cast<const uint8_t*>(a.elements), static_cast<const uint8_t*>(a.elements) + size_t(n) * 4);
      break;
    case QZ_ARRAY_DATE:
      d.kind = kTypeDate;
      d.elemSize = 6;
      d.count = n;
      d.raw.resize(size_t(n) * 6);
      for (int32_t i = 0; i < n; ++i) {
        const QzDate& date = static_cast<const QzDate*>(a.elements)[i];
        SetAt<int16_t>(d.raw.data(), size_t(i) * 6, date.day);
        SetAt<int16_t>(d.raw.data(), size_t(i) * 6 + 2, date.month);
        SetAt<int16_t>(d.raw.data(), size_t(i) * 6 + 4, date.year);
      }
      break;
    case QZ_ARRAY_TEXT: {
      std::vector<std::string> texts;
      for (int32_t i = 0; i < n; ++i) texts.push_back(TextOfUni(static_cast<const QzUniText*>(a.elements)[i]));
      d = DataArray::Strings(texts);
      break;
    }
    case QZ_ARRAY_BOOLEAN:
      d.kind = kTypeBoolean;
      d.elemSize = 1;
      d.count = n;
      d.raw.assign(static_cast<const uint8_t*>(a.elements), static_cast<const uint8_t*>(a.elements) + n);
      break;
    default: break;
  }
  return d;
}

// --- the commands --------------------------------------------------------------------------

// A chart document read into the area, or a picture file (the old picture file behind its
// 512-byte header, or an image such as a PNG) added as a picture object (onto a new document
// unless keep). Nothing changes when the file is neither.
int16_t OpenPath(ChartArea& area, const std::string& path, bool keep) {
  auto d = std::make_unique<ChartDocument>();
  Bytes bytes;
  if (int16_t e = OpenChartFile(path, *d)) {
    if (e != kErrNoTag) return e;
    // Not a chart document: a picture file becomes a picture object.
    if (int16_t pe = ReadPictFile(path, bytes)) return pe;
    // Only a picture the drawing can show becomes an object: other bytes are no document.
    vuzorere::QDPicture picture;
    if (bytes.empty() || !picture.Parse(bytes.data(), bytes.size())) {
      Bytes file;
      if (int16_t fe = ReadWholeFile(path, file)) return fe;
      int16_t pictureError = 0;
      bytes = vuzorere::QDPicture::IsPicture(file.data(), file.size()) ? Bytes() : PlayablePictureBytes(file, pictureError);
      if (pictureError || bytes.empty()) return kErrNoTag;
    }
    if (!keep) area.document = ChartDocument::New();
    AddPictureObject(area, bytes);
    return kOk;
  }
  area.document = std::move(d);
  area.selection.clear();
  area.path = path;
  area.modified = true;
  return kOk;
}

int16_t OpenFile(ChartArea& area, Params& p) {
  std::string path = p.S(2);
  // No path: the user picks the document in the host's open dialog.
  if (path.empty() && !HostChooseFile(false, std::string(), ChartString(14512, 18), std::string(), path)) return kCancelled;
  return OpenPath(area, path, p.I(3) != 0);
}

cairo_status_t AppendToBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A picture as an SVG or PDF document of its frame's size, the SVG on white as the PNG shows it.
// Drawn in memory and written as the PNG is, so that a failure leaves the old file or none and
// answers the same file errors; a picture cairo cannot draw answers kBadPicture.
int16_t WriteVectorFile(const vuzorere::QDPicture& picture, bool pdf, const std::string& path) {
  const double width = picture.frame.Width(), height = picture.frame.Height();
  if (pdf && !(width <= 14400 && height <= 14400)) return kBadPicture;
  Bytes bytes;
  cairo_surface_t* surface = pdf ? cairo_pdf_surface_create_for_stream(AppendToBytes, &bytes, width, height)
                                 : cairo_svg_surface_create_for_stream(AppendToBytes, &bytes, width, height);
  cairo_t* cr = cairo_create(surface);
  if (!pdf) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  cairo_translate(cr, -picture.frame.left, -picture.frame.top);
  for (const vuzorere::QDOp& op : picture.ops) vuzorere::QDCairoDrawOp(cr, op);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!drawn || !finished || bytes.empty()) return kBadPicture;
  return WriteFileAtomically(path, bytes);
}

// The export types: the old picture file, PNG, SVG and PDF, all from the one picture.
int16_t ExportObjects(const ChartDocument& document, const std::vector<ChartObject*>& objects, const std::string& type,
                      const std::string& path) {
  if (type != "PICT" && type != "PNGf" && type != "SVG " && type != "PDF ") return kNoExporter;
  auto picture = SelectionPicture(document, objects);
  if (!picture || picture->frame.IsEmpty()) return kBadPicture;
  if (type == "PICT") return WritePictFile(picture->Serialize(), path);
  if (type == "SVG " || type == "PDF ") return WriteVectorFile(*picture, type == "PDF ", path);
  const std::string png = vuzorere::QDCairoEncodePNG(*picture);
  if (png.empty()) return kBadPicture;
  return WriteFileAtomically(path, Bytes(png.begin(), png.end()));
}

int16_t SaveFile(ChartArea& area, Params& p) {
  RefreshReferences(area);
  std::string path = p.S(2);
  // No path: a name and folder taken in the host's save dialog.
  if (path.empty() && !HostChooseFile(true, ProposedName(area), ChartString(14512, 5), "QCT", path)) return kCancelled;
  if (path.size() > 255) return kPathTooLong;
  std::string type = p.S(3);
  if (type.size() != 4) type = "CTDC";
  if (type == "CTDC") {
    if (int16_t e = SaveChartFile(*area.document, path)) return e;
    area.path = path;
    area.modified = false;
    return kOk;
  }
  std::vector<ChartObject*> objects;
  if (p.I(4)) {
    if (int16_t e = ResolveObjectSet(area, false, 0, objects)) return e;
  } else if (int16_t e = ResolveObjectSet(area, false, -1, objects)) {
    return e;
  }
  return ExportObjects(*area.document, objects, type, path);
}

int16_t NewDocument(ChartArea& area, Params&) {
  if (HostFreeStackSize(kNeededStack) < kNeededStack) return kLowStack;
  area.document = ChartDocument::New();
  area.selection.clear();
  area.path.clear();
  area.modified = false;
  return kOk;
}

int16_t LoadFromPicture(ChartArea& area, Params& p) {
  Bytes bytes = PictureParameterBytes(p.P(2));
  QzBlock block{bytes.data(), int64_t(bytes.size())};
  return LoadChartBlock(area, &block);
}

int16_t GetPicture(ChartArea& area, Params& p) {
  RefreshReferences(area);
  const int32_t id = p.L(2);
  std::vector<ChartObject*> objects;
  if (int16_t e = ResolveObjectSet(area, false, id == -2 || id == -3 ? -1 : id, objects)) return e;
  Bytes bytes;
  if (int16_t e = MakeHostPicture(area, objects, id != -3, id == -2, bytes)) return e;
  return SetBlock(static_cast<QzBlock*>(p.Result()), bytes) ? kOk : kBadPicture;
}

int16_t NewOffscreen(Params& p) {
  ChartArea* area = NewOffscreenArea();
  p.ResultL(area ? area->reference : 0);
  return kOk;
}

int16_t DeleteOffscreen(Params& p) {
  const int32_t reference = p.L(1);
  ChartArea* area = reference == -1 ? nullptr : FindArea(reference);
  if (!area) return kNoArea;
  if (!area->offscreen) return kOk;
  CloseArea(reference);
  p.SetL(1, 0);
  return kOk;
}

// Which 0: the page's extent; otherwise the part of the document the area shows at its scroll
// position and zoom (the extent for an area shown nowhere).
int16_t GetViewFrame(ChartArea& area, Params& p) {
  std::array<int32_t, 4> frame = area.document->Extent();
  if (p.I(2) != 0 && !area.offscreen && !LayOutArea(area).content.IsEmpty()) frame = AreaContentInDocument(area);
  FrameToReals(*area.document, &frame, p, 3);
  return kOk;
}

int16_t SetErrorMethod(Params& p) {
  Globals()->errorMethodName = p.MacS(1).substr(0, 31);
  return kOk;
}

}  // namespace

int16_t ChangeGraphType(ChartArea& area, GraphRecord& graph, int type) {
  GraphRecord* g = &graph;
  const bool ok = g->IsFlat() ? ((type >= 1 && type <= 8) || type == 80) : (type >= 100 && type <= 105);
  if (!ok) return kBadGraphType;
  if (type == g->Type()) return kOk;
  // The new type's procedure judges the data on a copy (its check also settles labels and tips
  // for that type); a graph it cannot show stays as it was.
  GraphRecord probe = *g;
  probe.rec[graph::kType] = uint8_t(type == 80 ? 8 : type);
  if (IsXYType(uint8_t(type))) {
    // Type 80 is the XY chart that takes its x values from the categories.
    probe.rec.resize(std::max<size_t>(probe.rec.size(), graph::kXYFromCategoriesAt + 1), 0);
    probe.rec[graph::kXYFromCategoriesAt] = type == 80;
  }
  if (const int16_t e = DispatchChartMessage(area.document.get(), kCheckTypeData, nullptr, nullptr, probe)) return e;
  std::vector<DataArray> series;
  for (const SeriesEntry& s : g->series) series.push_back(s.values);
  auto changed = NewGraph(uint8_t(type), g->categories, g->seriesNames, std::move(series), g->I16(graph::kFrame + 6),
                          g->I16(graph::kFrame + 4));
  if (!changed) return kBadGraphType;
  if (g->fills.size() == changed->fills.size()) changed->fills = g->fills;
  // Where the data came from stays with the graph, so that it can still be gathered again.
  StoreSource(*changed, LoadSource(*g));
  *g = std::move(*changed);
  Modified(area);
  return kOk;
}

// --- the File menu ---------------------------------------------------------------------------

std::string ProposedName(const ChartArea& area) {
  if (!area.path.empty()) return MacRomanOfText(area.path.substr(area.path.find_last_of('/') + 1));
  if (!area.areaName.empty()) return area.areaName;
  return ChartString(14512, 1);
}

namespace {

// A file chosen in the host's save dialog with a prompt of 14512: 20 when cancelled.
int16_t AskSaveTarget(const ChartArea& area, int prompt, const char* types, std::string& path) {
  return HostChooseFile(true, ProposedName(area), ChartString(14512, prompt), types, path) ? int16_t(kOk)
                                                                                          : int16_t(kCancelled);
}

// Saved under a name chosen by the user: the document then belongs to that file. A write that
// fails keeps the old file and the document as they were.
int16_t SaveDocumentAs(ChartArea& area) {
  std::string path;
  if (int16_t e = AskSaveTarget(area, 5, "QCT", path)) return e;
  // A name given without any extension (the proposed one is the area's name) gets the
  // documents' own.
  if (path.find('.', path.find_last_of('/') + 1) == std::string::npos) path += ".QCT";
  EndUndo(area.edit);
  RefreshReferences(area);
  if (int16_t e = SaveChartFile(*area.document, path)) return e;
  area.path = path;
  area.modified = false;
  return kOk;
}

int16_t SaveDocument(ChartArea& area) {
  if (area.path.empty()) return SaveDocumentAs(area);
  EndUndo(area.edit);
  RefreshReferences(area);
  if (int16_t e = SaveChartFile(*area.document, area.path)) return e;
  area.modified = false;
  return kOk;
}

// The drawing or the selection as a picture file; the document's own file stays. Nothing to
// export is 15 (no selection) or 16 (no objects).
int16_t SavePicture(ChartArea& area, bool selectionOnly) {
  std::vector<ChartObject*> objects;
  if (selectionOnly) {
    if (area.selection.empty()) return kNoSelection;
    for (int32_t id : area.selection)
      if (ChartObject* o = area.document->FindObject(id, false)) objects.push_back(o);
  } else {
    for (auto& o : area.document->objects) objects.push_back(o.get());
  }
  if (objects.empty()) return kNoObjects;
  std::string path;
  if (int16_t e = AskSaveTarget(area, selectionOnly ? 7 : 6, "PICT", path)) return e;
  EndUndo(area.edit);
  return ExportObjects(*area.document, objects, "PICT", path);
}

// A copy of the document kept beside the application as the area's name and "_.QCT", after a
// confirmation when one is there already; the document's own file and state stay.
int16_t SaveCopyInFolder(ChartArea& area) {
  if (area.areaName.empty()) return kOk;
  const std::string name = area.areaName + "_.QCT";
  QzHostCallBlock exists{};
  exists.name[0] = uint8_t(std::min<size_t>(name.size(), 255));
  std::memcpy(exists.name + 1, name.data(), exists.name[0]);
  if (CallHost(127, exists) == 0 && exists.flag && AskConfirmation(3) != 1) return kCancelled;
  EndUndo(area.edit);
  RefreshReferences(area);
  Bytes bytes = WriteChartStream(*area.document);
  QzBlock data{bytes.data(), int64_t(bytes.size())};
  QzHostCallBlock write{};
  std::memcpy(write.name, exists.name, size_t(exists.name[0]) + 1);
  write.handle = &data;
  return CallHost(101, write);
}

}  // namespace

namespace {

// Before the document is replaced: when it asks to be saved and has changed, the user saves it
// (go on once saved), discards the changes or cancels (false).
bool ConfirmClose(ChartArea& area) {
  if (!area.document->rec[doc::kDocPref2] || !area.modified) return true;
  const int16_t answer = RunSaveChangesDialog(ProposedName(area), true);
  if (answer == 2) return false;
  return answer != 1 || SaveDocument(area) == kOk;
}

// A new document of the defaults, or the chart document chosen in the open dialog; neither
// unless the changes of the one shown are saved or given up. The document opened is as saved.
int16_t ReplaceDocument(ChartArea& area, bool open) {
  std::string path;
  if (open && !HostChooseFile(false, std::string(), ChartString(14512, 18), "QCT", path)) return kCancelled;
  if (!ConfirmClose(area)) return kCancelled;
  EndUndo(area.edit);
  if (open) {
    if (int16_t e = OpenPath(area, path, false)) return e;
  } else {
    area.document = ChartDocument::New();
    area.selection.clear();
    area.path.clear();
  }
  area.modified = false;
  area.autoSavePending = true;
  area.autoSaveDeclined = false;
  area.changeFlags |= 0x3C0;
  return kOk;
}

// A picture file added to the document shown as a picture object; a chart document is no
// picture (17) and replaces nothing.
int16_t ImportPicture(ChartArea& area) {
  std::string path;
  if (!HostChooseFile(false, std::string(), ChartString(14512, 18), "PICT", path)) return kCancelled;
  if (ChartDocument probe; OpenChartFile(path, probe) == kOk) return kNoExporter;
  if (int16_t e = OpenPath(area, path, true)) return e;
  Modified(area);
  return kOk;
}

}  // namespace

int16_t RunFileItem(ChartArea& area, int item) {
  int16_t code = kOk;
  switch (item) {
    case 1: code = ReplaceDocument(area, false); break;
    case 2: code = ReplaceDocument(area, true); break;
    case 3: code = ImportPicture(area); break;
    case 4: code = SaveDocument(area); break;
    case 5: code = SaveDocumentAs(area); break;
    case 6: code = SavePicture(area, false); break;
    case 7: code = SavePicture(area, true); break;
    case 8: code = SaveCopyInFolder(area); break;
    case 10:
      if (area.document->hasPrintRecord && RunPageSetupDialog(area.document->print)) Modified(area);
      break;
    case 11: code = PrintFromFileMenu(area, false); break;
    case 12: code = PrintFromFileMenu(area, true); break;
    case 14: return RunWindowSession(area);
    default: return kOk;
  }
  // A cancelled file dialog ends the command silently; other failures are told.
  if (code != kOk && code != kCancelled) ShowErrorAlert(code);
  return code;
}


int16_t CheckGraphData(int type, int64_t categories, int64_t series, bool dateValues) {
  // A pie or a polar chart cannot show dates; a polar chart's and an XY chart's curves are pairs
  // of series; an area needs two categories to span.
  if ((type == 6 || type == 7) && dateValues) return kPieOfDates;
  if ((type == 7 || type == 8) && series < 2) return kBadValueCount;
  if (type == 1 && categories < 2) return kNoCategories;
  return CheckTypeCounts(uint8_t(type), categories, series);
}

int DataCheckType(const GraphRecord& g) {
  const bool overCategories = IsXYType(g.Type()) && g.rec.size() > graph::kXYFromCategoriesAt &&
                              g.rec[graph::kXYFromCategoriesAt] != 0;
  return overCategories ? 80 : g.Type();
}

int16_t CheckNewGraph(Params& p) {
  p.ResultL(kUnchanged);
  if (HostFreeStackSize(kNeededStack) < kNeededStack) return kLowStack;
  if (!IsValidGraphType(p.I(2))) return kBadGraphType;
  if (p.I(3) < 1 || p.I(3) > 3) return kBadPlacement;
  return kOk;
}

namespace {

int16_t GraphFromArrays(ChartArea& area, Params& p) {
  if (int16_t e = CheckNewGraph(p)) return e;
  const int type = p.I(2), placement = p.I(3);
  const QzArray* categories = p.Y(4);
  const QzArray* names = p.Y(5);
  const QzArray* values = p.Y(6);
  if (!categories || !IsChartArrayKind(categories->type)) return kBadArray;
  if (categories->count <= 0) return kNoCategories;
  if (categories->count > 32767) return kTooManyCategories;
  if (!names || !IsChartArrayKind(names->type)) return kBadArray;
  if (names->count <= 0) return kBadValueCount;
  if (names->count > 32767) return kTooManySeries;
  if (!values || values->type < QZ_ARRAY_REAL || values->type > QZ_ARRAY_DATE) return kBadArray;
  if (int16_t e = CheckGraphData(type, categories->count, names->count, values->type == QZ_ARRAY_DATE)) return e;
  // In 64 bits: the product of two counts up to 32767 fits, and no element is touched before
  // the count matches and the graph's size is within its cap.
  const int64_t C = categories->count, S = names->count;
  if (int64_t(values->count) != C * S || !values->elements || !categories->elements || !names->elements)
    return kBadValueCount;
  if (C * S > kMaxChartValues) return kTooManyCategories;
  DataArray all = ColumnFromArray(*values);
  std::vector<DataArray> series;
  for (int64_t s = 0; s < S; ++s) {
    DataArray column;
    column.kind = all.kind;
    column.elemSize = all.elemSize;
    column.count = int32_t(C);
    if (all.kind == kTypeReal) {
      column.reals.assign(all.reals.begin() + s * C, all.reals.begin() + (s + 1) * C);
    } else {
      const size_t w = size_t(all.elemSize);
      column.raw.assign(all.raw.begin() + long(size_t(s * C) * w), all.raw.begin() + long(size_t((s + 1) * C) * w));
    }
    series.push_back(std::move(column));
  }
  return AddNewGraph(area, type, placement, ColumnFromArray(*categories), ColumnFromArray(*names), std::move(series), p);
}

int32_t TypeCode(const ChartObject& o) {
  switch (o.Kind()) {
    case kText: return 1;
    case kPicture: return 3;
    case kGraph: return 5;
    case kDataFrame: return 4;
    case kRectangle: return 6;
    case kPolygon: return 7;
    case kOval: {
      const int16_t arc = GetAt<int16_t>(o.rec.data(), 78);
      return arc == 0 || std::abs(arc) >= 360 ? 8 : 9;
    }
    case kLine: return 10;
    case kGroup: return 11;
    default: return 0;
  }
}

int16_t GetObjectType(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  std::vector<ChartObject*> set;
  if (int16_t e = ResolveObjectSet(area, true, p.L(2), set)) return e;
  const int32_t code = TypeCode(*set.front());
  for (ChartObject* o : set)
    if (TypeCode(*o) != code) return kDiffering;
  p.ResultL(code);
  return kOk;
}

int16_t GetObjectFrame(ChartArea& area, Params& p) {
  ChartObject* o = nullptr;
  if (int16_t e = ResolveObject(area, 0, p.L(2), o)) {
    FrameToReals(*area.document, nullptr, p, 3);
    return e;
  }
  const auto b = o->Bounds();
  FrameToReals(*area.document, &b, p, 3);
  return kOk;
}

int16_t MakeColor(Params& p) {
  p.ResultL(kUnchanged);
  const int32_t r = p.L(1), g = p.L(2), b = p.L(3);
  for (int32_t c : {r, g, b})
    if (c < 0 || c > 65535) return kBadComponent;
  const uint32_t model = uint32_t(r >> 8) << 24 | uint32_t(g >> 8) << 16 | uint32_t(b >> 8) << 8;
  p.ResultL(int32_t(SwapColour(model)));
  return kOk;
}

int16_t SplitColor(Params& p) {
  const int32_t colour = p.L(1);
  if (colour < 0) {
    for (int i = 2; i <= 4; ++i) p.SetL(i, kUnchanged);
    return kNegativeColour;
  }
  const uint32_t model = SwapColour(uint32_t(colour));
  p.SetL(2, int32_t((model >> 24) & 0xFF) * 257);
  p.SetL(3, int32_t((model >> 16) & 0xFF) * 257);
  p.SetL(4, int32_t((model >> 8) & 0xFF) * 257);
  return kOk;
}

int16_t GetTypeOptionsCommand(ChartArea& area, Params& p) {
  GraphRecord* g = nullptr;
  if (int16_t e = ResolveGraph(area, p.L(2), g)) return e;
  QzArray* a = p.Y(3);
  if (!IsNumberArray(a)) return kBadArray;
  std::vector<int16_t> values;
  GetGraphTypeOptions(area.document.get(), values, *g);
  return FillArray(*a, values) ? int16_t(kOk) : int16_t(-108);
}

int16_t SetTypeOptionsCommand(ChartArea& area, Params& p) {
  GraphRecord* g = nullptr;
  if (int16_t e = ResolveGraph(area, p.L(2), g)) return e;
  const QzArray* a = p.Y(3);
  if (!IsNumberArray(a)) return kBadArray;
  std::vector<int16_t> values;
  GetGraphTypeOptions(area.document.get(), values, *g);
  const size_t n = std::min(values.size(), size_t(a->elements ? std::max(a->count, 0) : 0));
  for (size_t i = 0; i < n; ++i) {
    double v = a->type == QZ_ARRAY_REAL      ? static_cast<const double*>(a->elements)[i]
               : a->type == QZ_ARRAY_INTEGER ? static_cast<const int16_t*>(a->elements)[i]
                                             : static_cast<const int32_t*>(a->elements)[i];
    if (v >= -32768 && v <= 32767) values[i] = int16_t(v);
  }
  // Values the type cannot take are answered, the others applied.
  int refused = 0;
  SetGraphTypeOptions(area.document.get(), values, *g, &refused);
  Modified(area);
  return refused ? int16_t(kBadOption) : int16_t(kOk);
}

int16_t CountObjects(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  const int32_t id = p.L(2);
  if (id < -1) return kBadId;
  if (id == -1) {
    p.ResultL(int32_t(area.document->objects.size()));
  } else if (id == 0) {
    p.ResultL(int32_t(area.selection.size()));
  } else {
    ChartObject* o = area.document->FindObject(id, true);
    if (!o) return kNoSuchId;
    p.ResultL(o->Kind() == kGroup ? int32_t(o->members.size()) : 1);
  }
  return kOk;
}

int16_t GetGraphType(ChartArea& area, Params& p) {
  p.ResultL(kUnchanged);
  GraphRecord* g = nullptr;
  if (int16_t e = ResolveGraph(area, p.L(2), g)) return e;
  p.ResultL(g->Type());
  return kOk;
}

int16_t SetGraphType(ChartArea& area, Params& p) {
  GraphRecord* g = nullptr;
  if (int16_t e = ResolveGraph(area, p.L(2), g)) return e;
  return ChangeGraphType(area, *g, p.I(3));
}

int16_t GetDocumentSize(ChartArea& area, Params& p) {
  const auto e = area.document->Extent();
  p.SetR(2, (double(e[3]) - e[1]) / 1024);
  p.SetR(3, (double(e[0]) - e[2]) / 1024);
  return kOk;
}

int16_t SetDocumentSize(ChartArea& area, Params& p) {
  const double w = std::trunc(p.R(2) * 1024), h = std::trunc(p.R(3) * 1024);
  if (!(w >= 73728 && w <= 3584000 && h >= 73728 && h <= 3584000)) return kOk;
  SetPageSize(area, int32_t(w), int32_t(h));
  return kOk;
}

int16_t AreaOption(Params& p, bool set) {
  ChartGlobals* g = Globals();
  const int32_t reference = p.L(1);
  uint8_t* field = nullptr;
  if (reference == -1) {
    field = p.L(2) == 0 ? &g->prefByte1 : &g->prefByte2;
  } else {
    ChartArea* area = FindArea(reference);
    if (!area) return kNoArea;
    field = p.L(2) == 0 ? &area->prefByte1 : &area->prefByte2;
  }
  if (set) *field = p.L(3) != 0;
  else p.SetL(3, *field);
  return kOk;
}
int16_t SetAreaOption(Params& p) { return AreaOption(p, true); }
int16_t GetAreaOption(Params& p) { return AreaOption(p, false); }

const std::vector<Command>& DocumentCommands() {
  static const std::vector<Command> commands = {
      {2, "ChartOpenFile(&L;&S;&I)", OpenFile},
      {3, "ChartSaveFile(&L;&S;&S;&I)", SaveFile},
      {4, "ChartNewDocument(&L)", NewDocument},
      {7, "ChartLoadFromPicture(&L;&P)", LoadFromPicture},
      {9, "ChartGetPicture(&L;&L):P", GetPicture},
      {10, "ChartNewOffscreenArea:L", nullptr, NewOffscreen},
      {11, "ChartDeleteOffscreenArea(&L)", nullptr, DeleteOffscreen},
      {12, "ChartGetViewFrame(&L;&I;&R;&R;&R;&R)", GetViewFrame},
      {13, "ChartGetErrorText(&S):L"},
      {14, "ChartSetErrorMethod(&S)", nullptr, SetErrorMethod},
      {27, "ChartGraphFromArrays(&L;&I;&I;&Y;&Y;&Y):L", GraphFromArrays},
      {65, "ChartGetObjectType(&L;&L):L", GetObjectType},
      {68, "ChartGetObjectFrame(&L;&L;&R;&R;&R;&R)", GetObjectFrame},
      {78, "ChartMakeColor(&L;&L;&L):L", nullptr, MakeColor},
      {79, "ChartSplitColor(&L;&L;&L;&L)", nullptr, SplitColor},
      {86, "ChartGetTypeOptions(&L;&L;&Y)", GetTypeOptionsCommand},
      {87, "ChartSetTypeOptions(&L;&L;&Y)", SetTypeOptionsCommand},
      {88, "ChartCountObjects(&L;&L):L", CountObjects},
      {92, "ChartGetGraphType(&L;&L):L", GetGraphType},
      {93, "ChartSetGraphType(&L;&L;&I)", SetGraphType},
      {106, "ChartGetDocumentSize(&L;&R;&R)", GetDocumentSize},
      {107, "ChartSetDocumentSize(&L;&R;&R)", SetDocumentSize},
      {120, "ChartSetAreaOption(&L;&L;&L)", nullptr, SetAreaOption},
      {121, "ChartGetAreaOption(&L;&L;&L)", nullptr, GetAreaOption},
  };
  return commands;
}

// Every family's commands, by number.
const std::vector<Command>& Commands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> list = DocumentCommands();
    for (const auto* family : {&ObjectCommands(), &GraphAttributeCommands(), &AreaCommands(), &FieldCommands()})
      list.insert(list.end(), family->begin(), family->end());
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.number < b.number; });
    return list;
  }();
  return all;
}

const Command* FindCommand(int number) {
  for (const Command& c : Commands())
    if (c.number == number) return &c;
  return nullptr;
}

void RecordError(int16_t code) {
  ChartGlobals* g = Globals();
  g->lastError = code;
  if (!g->hasErrorTable) return;
  int32_t process = 0;
  if (!HostCurrentProcess(process)) return;
  auto it = std::find_if(g->errorTable.begin(), g->errorTable.end(), [&](const auto& e) { return e.first == process; });
  if (code == 0) {
    if (it != g->errorTable.end()) g->errorTable.erase(it);
  } else if (it != g->errorTable.end()) {
    it->second = code;
  } else {
    g->errorTable.emplace_back(process, code);
  }
}

int16_t CurrentErrorCode() {
  ChartGlobals* g = Globals();
  int16_t code = g->lastError;
  int32_t process = 0;
  if (g->hasErrorTable && HostCurrentProcess(process)) {
    for (const auto& [p, c] : g->errorTable)
      if (p == process) code = c;
  }
  return code;
}

// The error method, by number: host method number, then the call with (area, code, text).
void CallErrorMethod(int16_t code) {
  ChartGlobals* g = Globals();
  if (code == 0) return;
  CallHostMethod(g->errorMethodName, {{false, g->currentArea ? g->currentArea->reference : 0, {}},
                                      {false, code, {}},
                                      {true, 0, ChartErrorText(code).substr(0, 255)}});
}

void RunChartCommand(uint16_t number, void** params) {
  DefaultArea();
  const Command* command = FindCommand(number);
  if (number == 13) {
    Params p(params, 1);
    const int16_t code = CurrentErrorCode();
    p.SetS(1, ChartErrorText(code));
    p.ResultL(code);
    return;
  }
  int16_t code = 0;
  if (command) {
    Params p(params, CountParameters(command->syntax));
    if (command->direct) {
      code = command->direct(p);
    } else if (command->area) {
      ChartGlobals* g = Globals();
      ChartArea* area = FindArea(p.L(1));
      g->currentArea = area;
      code = area ? command->area(*area, p) : int16_t(kNoArea);
    }
  }
  RecordError(code);
  CallErrorMethod(code);
}

void Initialise(void* params, QzHandle* data) {
  if (!data) return;
  vuzorere::Handle h = vuzorere::NewHandleClear(sizeof(ChartGlobals));
  if (!h) return;
  vuzorere::HLock(h);
  auto* g = new (*h) ChartGlobals;
  *data = h;
  SetGlobals(g);
  const auto* init = static_cast<const QzInitBlock*>(params);
  g->host = init ? init->hostCallback : nullptr;
  g->hostUnicode = init && init->size >= int32_t(sizeof(QzInitBlock)) ? init->entryPoint : nullptr;
  SetDialogHostCall(CallHost);
  SetDialogUnicodeHostCall([](int16_t selector, QzHostCallBlockUni* block) -> int32_t {
    const ChartGlobals* globals = Globals();
    return globals && globals->hostUnicode ? globals->hostUnicode(selector, block) : -1;
  });
  SetLabelNumberFormatter(HostFormatNumber);
  g->callDepth = 0;
  int16_t version = 0;
  int32_t flags = 0;
  HostGetEnvironment(version, flags);
  g->hostVersion = version;
  g->hostResolvesNames = (flags >> 26) & 1;
  // A host older than the interface the commands need leaves them off.
  if (g->hostVersion < 1317) return;
  g->hasErrorTable = g->hostVersion >= 1104;
  g->commandsEnabled = true;
}

void Deinitialise(QzHandle* data) {
  if (!data || !*data) return;
  auto h = static_cast<vuzorere::Handle>(*data);
  auto* g = reinterpret_cast<ChartGlobals*>(*h);
  SetGlobals(g);
  g->areas.clear();
  g->~ChartGlobals();
  vuzorere::HUnlock(h);
  vuzorere::DisposeHandle(h);
  *data = nullptr;
  SetGlobals(nullptr);
  SetLabelNumberFormatter(nullptr);
  vuzorere::QDCairoReleaseFonts();
}

}  // namespace

const std::vector<ChartCommandInfo>& ChartCommandList() {
  static const std::vector<ChartCommandInfo> list = [] {
    std::vector<ChartCommandInfo> l;
    for (const Command& c : Commands()) l.push_back({c.number, c.syntax});
    return l;
  }();
  return list;
}

std::string ChartManifest() {
  // Command 1 is the area command: forms name it for a chart area and send it the area events.
  std::string text = "{\n  \"name\": \"QzChart\",\n  \"id\": 14500,\n  \"area events\": \"block\",\n"
                     "  \"commands\": [\n    {\"syntax\": \"%QzChart\"},\n";
  int last = 0;
  for (const Command& c : Commands()) last = std::max(last, c.number);
  for (int n = 2; n <= last; ++n) {
    const Command* c = FindCommand(n);
    text += std::string("    {\"syntax\": \"") + (c ? c->syntax : "") + "\"" + (c ? ", \"theme\": \"QzChart\"" : "") + "}";
    text += n < last ? ",\n" : "\n";
  }
  text += "  ]\n}\n";
  return text;
}

std::string ChartErrorText(int code) {
  if (code == 0) return std::string();
  if (std::string text = ChartMessageText(code); !text.empty()) return text;
  return "Error " + std::to_string(code) + " of the system.";
}

void ChartEntry(int32_t selector, void* params, QzHandle* data, int32_t* result) {
  (void)result;
  try {
    if (selector == -1) {
      Initialise(params, data);
      return;
    }
    if (!data || !*data) return;
    SetGlobals(reinterpret_cast<ChartGlobals*>(*static_cast<vuzorere::Handle>(*data)));
    if (selector == -2) {
      Deinitialise(data);
      return;
    }
    ChartGlobals* g = Globals();
    ++g->callDepth;
    ChartArea* current = g->currentArea;
    const int32_t currentReference = current ? current->reference : 0;
    if (selector == 1) {
      g->callContext = 0;
      HandleAreaEvent(static_cast<QzAreaEventBlock*>(params));
    } else if (selector >= 2 && selector <= 32767 && g->commandsEnabled) {
      g->callContext = 2;
      RunChartCommand(uint16_t(selector), static_cast<void**>(params));
      g->callContext = 0;
    }
    // A nested call may have closed the area that was current.
    if (g->callDepth > 1 && currentReference) g->currentArea = FindArea(currentReference);
    --g->callDepth;
  } catch (...) {
    // Nothing crosses into the host; the command's outputs stay as they were.
  }
}

}  // namespace qzchart
