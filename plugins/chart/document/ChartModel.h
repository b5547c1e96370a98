#pragma once
// The chart document in memory: the 762-byte document record, the print record, the drawing
// objects (each a record image plus its kind's own data) with their graphs, and the links.
// Records keep the stored layout so that reading and writing are byte images; references that
// the stored records held as addresses are owned members here and stay zero in the images.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/chart/document/ChartBytes.h"

namespace qzchart {

// Object kinds.
enum ObjectKind : uint8_t { kText = 1, kPicture = 2, kGraph = 3, kDataFrame = 4, kRectangle = 5, kPolygon = 6,
                            kOval = 7, kLine = 8, kGroup = 9 };

// Host value types of data arrays.
enum ValueType : int16_t { kTypeString = 0, kTypeReal = 1, kTypeText = 2, kTypeDate = 4, kTypeBoolean = 6,
                           kTypeInteger = 8, kTypeLongint = 9, kTypeTime = 11 };

// A data column: its host value type, element size and count; reals are doubles, texts Blocks,
// every other kind its element bytes.
struct DataArray {
  int16_t kind = kTypeReal;
  int16_t elemSize = 8;
  int32_t count = 0;
  std::vector<double> reals;
  std::vector<Block> texts;
  Bytes raw;
  // Per element of a text kind, its UTF-8 form when the stored Mac Roman does not hold it
  // (empty: the stored form is exact); empty when no element needs one.
  std::vector<std::string> unicode;

  static DataArray Reals(std::vector<double> values);
  // UTF-8 texts of at most 255 characters, kind 0.
  static DataArray Strings(const std::vector<std::string>& values);
  // The value of element i (from 0) as a number (dates as day numbers); 0 for texts.
  double Number(int32_t i) const;
  // Element i as UTF-8 text (numbers formatted as the labels show them).
  std::string Text(int32_t i) const;
  bool operator==(const DataArray&) const = default;
};

struct SeriesEntry {
  int16_t source = 0;  // field number or 0
  Block formula;
  DataArray values;
  bool operator==(const SeriesEntry&) const = default;
};

struct LegendItem {
  std::array<uint8_t, kFillSize> fill{};
  uint8_t customName = 0;
  Block name;
  bool operator==(const LegendItem&) const = default;
};

// Graph record offsets used beyond the file's own (the common part of the record).
namespace graph {
constexpr size_t kType = 0, kLayoutDirty = 1, kFlat = 2, kSizing = 3, kSelection = 4, kFrame = 8, kBounds = 16,
                 kPlotRect = 24, kMergeCategories = 32, kMergeSeries = 33, kScaleMode = 34, kSourceKind = 35,
                 kSourceTable = 36, kSourceFields = 38, kAutoMin = 44, kAutoMax = 45, kAutoMinor = 46, kAutoMajor = 47,
                 kDataMin = 48, kDataMax = 58, kAxisMin = 68, kAxisMax = 78, kMinorUnit = 88, kMinorStep = 90,
                 kMajorUnit = 100, kMajorStep = 102, kPixelsPerUnit = 112, kOptionsVersion = 122, kTips = 130,
                 kLegend = 226, kDepthH = 336, kDepthV = 338, kPlotFrameLine = 340, kPlotFill = 356,
                 kCategoryCrossing = 388, kTypeOptions = 644;
// An XY chart's flag: its x values are the categories, each series a curve (type 80 at creation).
constexpr size_t kXYFromCategoriesAt = 740;
// An XY chart's point style: 0 no markers, 1 circles, 2 squares, 3 stars.
constexpr size_t kXYPointStyleAt = 750;
constexpr size_t kFlatSize = 644, kDeepSize = 938, kHeaderSize = 226, kLegendSize = 64;
// The seven reals of the header, doubles in memory, extended in the stream.
constexpr size_t kReals[] = {48, 58, 68, 78, 90, 102, 112};
}  // namespace graph

struct GraphRecord {
  Bytes rec;  // the base part (644 or 938 bytes) and the type's options after it
  std::vector<LegendItem> legendItems;
  std::vector<std::array<uint8_t, kFillSize>> fills;
  std::vector<std::array<uint8_t, kPenSize>> pens;
  std::vector<SeriesEntry> series;
  DataArray categories, seriesNames;
  std::vector<std::array<uint8_t, kFillSize>> labelFills;  // flat layout only
  std::vector<std::array<uint8_t, 10>> labelTexts;         // flat layout only
  std::vector<Block> partBlocks;  // texts of labels and titles: 7 (flat) or 9 (three-dimensional)
  Bytes slices;                   // a pie's slice table (i16 count, 8-byte entries)
  std::vector<Block> seriesPictures;  // a picture chart's picture per series (absent: none)
  // The older styles of a 3D restyle that reached several face sets, beyond the first (which the
  // record's undo field holds). Not stored: a graph read back undoes with the first alone.
  std::vector<Bytes> undoFaceStyles;

  uint8_t Type() const { return rec[graph::kType]; }
  bool IsFlat() const { return rec[graph::kFlat] != 0; }
  size_t BaseSize() const { return IsFlat() ? graph::kFlatSize : graph::kDeepSize; }
  double Real(size_t off) const { return GetAt<double>(rec.data(), off); }
  void SetReal(size_t off, double v) { SetAt<double>(rec.data(), off, v); }
  int16_t I16(size_t off) const { return GetAt<int16_t>(rec.data(), off); }
  void SetI16(size_t off, int16_t v) { SetAt<int16_t>(rec.data(), off, v); }
  int32_t CategoryCount() const { return categories.count; }
  int32_t SeriesCount() const { return int32_t(series.size()); }
  bool operator==(const GraphRecord&) const = default;
};

// The size of a chart type's options after the base part (0 when it has none).
size_t TypeOptionsSize(uint8_t type);
// The 16-bit fields of a three-dimensional type's options (the percentages, the spike's shape)
// byte-swapped, for a block written in the other byte order.
void SwapTypeOptions3D(uint8_t type, uint8_t* options);
// The XY chart's option reals (doubles in 10-byte slots in memory, extended when stored).
constexpr size_t kXYReals[] = {652, 662, 672, 682, 694, 706, 716, 726};
bool IsXYType(uint8_t type);

struct TextData {
  int8_t alignment = 0, lineBreak = 0;
  std::array<int16_t, 4> dest{}, view{};
  Block chars, styles;
  std::vector<Bytes> fieldRefs;  // each item's bytes
  bool operator==(const TextData&) const = default;
};

// What the area keeps drawn of a rotated object (made when it is first drawn turned).
struct ObjectImageCache;

struct ChartObject {
  Bytes rec;  // the object record; its first 30 bytes are the common header
  TextData text;
  Block picture;  // picture objects
  std::unique_ptr<GraphRecord> graph;
  Block bits;  // data frames
  std::vector<std::array<int32_t, 2>> points;  // polygons: (v, h)
  std::vector<std::unique_ptr<ChartObject>> members;  // groups
  // Not stored: emptied by every change of geometry, rotation or content.
  std::shared_ptr<ObjectImageCache> imageCache;

  uint8_t Kind() const { return rec[0]; }
  int32_t Id() const { return GetAt<int32_t>(rec.data(), 4); }
  void SetId(int32_t id) { SetAt<int32_t>(rec.data(), 4, id); }
  // Bounds in document units: top, left, bottom, right (the vertical axis points up).
  std::array<int32_t, 4> Bounds() const;
  void SetBounds(const std::array<int32_t, 4>& b);
  std::unique_ptr<ChartObject> Clone() const;
  bool operator==(const ChartObject& o) const;
};

// The record size of each kind of object.
size_t ObjectRecordSize(uint8_t kind);
std::unique_ptr<ChartObject> NewChartObject(uint8_t kind);

struct ChartLink {
  std::array<uint8_t, 36> description{};
  std::vector<int32_t> ids;
  bool operator==(const ChartLink&) const = default;
};

// Document record offsets.
namespace doc {
constexpr size_t kSize = 762, kPrintSize = 120;
constexpr size_t kExtent = 69, kMouseEnabled = 86, kShowScrollBarsAny = 87, kPrefAlert = 89, kPrefPrint = 90,
                 kShowMenuBar = 92, kShowHScrollBar = 93, kShowVScrollBar = 94, kShowPaletteButton = 95,
                 kShowToolButtons = 96, kShowVRuler = 97, kShowHRuler = 98, kShowExtentFrame = 99, kShowPage = 100,
                 kShowZoomBox = 101, kShowFieldValues = 102,
                 kLastClick = 111, kDefaultGraphType = 119, kDefaultTextJust = 122, kDefaultTextFont = 123, kDefaultTextSize = 125,
                 kDefaultTextFace = 127, kDefaultTextColor = 129, kDefaultPen = 133, kDefaultFill = 149,
                 kDefaultCorner = 163, kDefaultObjectTag = 169, kFillPatterns = 211, kPenPatterns = 475, kFixedOne = 739,
                 kRulerOriginH = 743, kRulerOriginV = 747, kLastObjectId = 751, kDocPref1 = 759, kDocPref2 = 760;
}  // namespace doc

struct ChartDocument {
  std::array<uint8_t, doc::kSize> rec{};
  bool hasPrintRecord = true;
  std::array<uint8_t, doc::kPrintSize> print{};
  std::vector<std::unique_ptr<ChartObject>> objects;
  std::vector<ChartLink> links;

  // A new untitled document: a US letter page centred on the origin, the default patterns.
  static std::unique_ptr<ChartDocument> New();
  std::array<int32_t, 4> Extent() const;  // top, left, bottom, right
  int32_t NextObjectId();
  ChartObject* FindObject(int32_t id, bool deep);
  bool operator==(const ChartDocument& o) const;
};

// The default print record (a US letter page at 72 dpi).
std::array<uint8_t, doc::kPrintSize> DefaultPrintRecord();

}  // namespace qzchart
