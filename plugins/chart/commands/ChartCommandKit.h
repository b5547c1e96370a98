#pragma once
// What the command families share: the parameter areas as the host passes them, the command
// table's entry, the codes, and the object, frame, colour and pattern conversions every family
// uses. Internal to the plug-in.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugins/chart/commands/ChartCommands.h"
#include "plugins/chart/commands/ChartGlobals.h"
#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "plugins/chart/document/ChartTexts.h"

namespace qzchart {

enum Code : int16_t {
  kOk = 0, kNoArea = 1, kTextCut = 2, kNoCommand = 3, kDisabled = 4, kNoLink = 5, kBadTable = 6, kBadField = 7,
  kBadPicture = 8, kBadId = 11, kNoSuchId = 12, kWrongKind = 13, kBadMember = 14, kNoSelection = 15,
  kNoObjects = 16, kNoExporter = 17, kCancelled = 20, kBadLinkType = 21, kCannotRepublish = 22, kOutside = 23,
  kListFull = 26, kNoCategories = 27, kTooManyCategories = 28, kBadValueCount = 29, kTooManySeries = 30,
  kBadGraphType = 31, kBadPlacement = 32, kNoCategoryField = 33, kNotPositive = 34, kNotNumberOrDate = 34, kBadArray = 35, kDiffering = 36, kLinkExists = 37,
  kEmptyText = 38, kBadRect = 39, kBadCorner = 40, kBadComponent = 41, kNegativeColour = 42,
  kBadPaletteIndex = 43, kNoClipboardPicture = 44, kNothingToChange = 45, kNotEditing = 46, kBadAxis = 47,
  kBadGrid = 48, kBadPoints = 49, kNoSuchAttributes = 52, kPathTooLong = 53, kBadFieldType = 54, kWrongAxis = 55,
  kBadTextRange = 58, kNoPrintRecord = 59, kNoPalette = 61, kBadOption = 62, kNoFont = 64, kEmptySelection = 65,
  kPieOfDates = 66,
  kNoElements = -109, kLowStack = -9996
};

constexpr int32_t kNeededStack = 18000;
constexpr int32_t kListLimit = 32700;
// The most values a graph takes (categories x series): more is refused before anything is made.
constexpr int64_t kMaxChartValues = 4000000;

// The parameter areas of one call: p[i - 1] points to parameter i, the result's area follows.
// A text parameter's UTF-8 (a length past what the interface passes reads as empty).
std::string TextOfUni(const QzUniText& t);

class Params {
 public:
  Params(void** p, int count) : fP(p), fCount(count) {}
  bool Has(int i) const { return fP && i >= 1 && i <= fCount && fP[i - 1]; }
  int32_t L(int i) const { return Has(i) ? *static_cast<int32_t*>(fP[i - 1]) : 0; }
  int16_t I(int i) const { return Has(i) ? *static_cast<int16_t*>(fP[i - 1]) : 0; }
  double R(int i) const { return Has(i) ? *static_cast<double*>(fP[i - 1]) : 0; }
  // Texts cross as UTF-16 (QzUniText) and are UTF-8 here; MacS gives the Mac Roman form that
  // records and the host's older services keep.
  std::string S(int i) const { return Has(i) ? TextOfUni(*static_cast<const QzUniText*>(fP[i - 1])) : std::string(); }
  std::string MacS(int i) const { return MacRomanOfText(S(i)); }
  void SetL(int i, int32_t v) { if (Has(i)) *static_cast<int32_t*>(fP[i - 1]) = v; }
  void SetI(int i, int16_t v) { if (Has(i)) *static_cast<int16_t*>(fP[i - 1]) = v; }
  void SetR(int i, double v) { if (Has(i)) *static_cast<double*>(fP[i - 1]) = v; }
  void SetS(int i, const std::string& s) { if (Has(i)) PutText(*static_cast<QzUniText*>(fP[i - 1]), s); }
  QzArray* Y(int i) const { return Has(i) ? static_cast<QzArray*>(fP[i - 1]) : nullptr; }
  QzBlock* P(int i) const { return Has(i) ? static_cast<QzBlock*>(fP[i - 1]) : nullptr; }
  QzDate* D(int i) const { return Has(i) ? static_cast<QzDate*>(fP[i - 1]) : nullptr; }
  // The function result's area, after the parameters.
  void* Result() const { return fP ? fP[fCount] : nullptr; }
  void ResultL(int32_t v) { if (void* r = Result()) *static_cast<int32_t*>(r) = v; }
  void ResultS(const std::string& s) { if (void* r = Result()) PutText(*static_cast<QzUniText*>(r), s); }

 private:
  static void PutText(QzUniText& area, const std::string& s);
  void** fP;
  int fCount;
};

using AreaHandler = int16_t (*)(ChartArea&, Params&);
using DirectHandler = int16_t (*)(Params&);

struct Command {
  int number;
  const char* syntax;
  AreaHandler area = nullptr;
  DirectHandler direct = nullptr;
};

// The families' tables.
const std::vector<Command>& ObjectCommands();
const std::vector<Command>& GraphAttributeCommands();
const std::vector<Command>& AreaCommands();
const std::vector<Command>& FieldCommands();

// Objects by id (-1 the first or all top-level objects, 0 the selection, else by id).
int16_t ResolveObject(ChartArea& area, uint8_t kind, int32_t id, ChartObject*& out);
int16_t ResolveObjectSet(ChartArea& area, bool deep, int32_t id, std::vector<ChartObject*>& out);
int16_t ResolveGraph(ChartArea& area, int32_t id, GraphRecord*& g);
void Modified(ChartArea& area);
// The document's name (Mac Roman): its file's name, else the area's, else "Untitled".
std::string ProposedName(const ChartArea& area);
// The drawing made width x height units, its page centred on the origin, the objects moving with
// its top-left corner; nothing when the size is the same.
void SetPageSize(ChartArea& area, int32_t width, int32_t height);
// Appends an object with the next id (a group's members numbered after it); answers its id, or
// 0 with the object dropped when the list is full. A created object takes the default tag first.
int32_t AddObject(ChartArea& area, std::unique_ptr<ChartObject> o);
// Gives the members of a group (groups entered) new ids of the document.
void NumberMembers(ChartDocument& d, ChartObject& o);
int32_t AddCreatedObject(ChartArea& area, std::unique_ptr<ChartObject> o);
// A new object takes the document's default pen and fill (a rounded rectangle its corner).
void ApplyDefaults(const ChartDocument& d, ChartObject& o);
// An oval's bounds, radii and centre from its frame.
void PlaceOval(ChartObject& o, const std::array<int32_t, 4>& frame);

// A new graph of the type over the columns, placed below the area's objects (placement 3: a
// larger frame); its id is the result.
int16_t AddNewGraph(ChartArea& area, int type, int placement, DataArray categories, DataArray names,
                    std::vector<DataArray> series, Params& p);

// What a graph of the type can show (27, 29 or 66 when it cannot), checked on creation and on
// every rebuild.
int16_t CheckGraphData(int type, int64_t categories, int64_t series, bool dateValues);
// The type a graph's data is checked as: an XY chart over its categories (80) takes one curve
// per series.
int DataCheckType(const GraphRecord& g);

// The prologue of the commands that make a graph: the result cleared, then the stack, the type
// (parameter 2) and the placement (parameter 3) checked.
int16_t CheckNewGraph(Params& p);

// Where a graph's data came from, kept in the graph so that it can gather it again: a table,
// its category field and either a value field per series (a field number above 0, else the
// series is computed by its formula) or, for a matrix, a series and a value field.
struct GraphSource {
  bool matrix = false;
  bool groupCategories = false, groupSeries = false;
  int16_t table = 0;
  std::array<int16_t, 3> fields{};
  std::vector<int16_t> valueFields;
  std::vector<Block> formulas;
};
GraphSource LoadSource(const GraphRecord& g);
void StoreSource(GraphRecord& g, const GraphSource& source);
// The source's fields checked and the table's current selection read into categories, series
// names and series (nothing is changed on an error).
int16_t GatherSource(const GraphSource& source, DataArray& categories, DataArray& names, std::vector<DataArray>& series);

// A graph made from a table's records reads its source again (the table's current selection)
// and takes the new data; nothing changes when the source cannot be read (its code) or when the
// graph was made from arrays.
int16_t RebuildGraphData(GraphRecord& g);

// Command rectangles (points, y downward from the origin corner) and document rectangles.
std::array<int32_t, 4> FrameFromReals(const ChartDocument& d, double left, double top, double right, double bottom);
void FrameToReals(const ChartDocument& d, const std::array<int32_t, 4>* frame, Params& p, int first);
// The union of the objects' bounds (top, left, bottom, right; y up).
std::array<int32_t, 4> ObjectsBounds(const std::vector<ChartObject*>& objects);
bool DocRectsIntersect(const std::array<int32_t, 4>& a, const std::array<int32_t, 4>& b);

// Colours cross the interface byte-swapped.
inline uint32_t SwapColour(uint32_t v) { return __builtin_bswap32(v); }

// Pattern numbers: 1 none, 2 shade 0, 3 full shade, 4..36 palette entries 1..33 (the palette at
// `palette` in the document record). Reading back gives 3 + n for palette entry n, 0 when the
// pattern is in none.
void PatternFromNumber(int number, const uint8_t* palette, uint8_t* attributes);
int PatternNumberOf(const uint8_t* attributes, const uint8_t* palette);

// Arrays: the element i (from 0) as a number, and whether its kind is one of the numeric ones.
double ArrayNumber(const QzArray& a, int32_t i);
bool IsNumberArray(const QzArray* a);
bool FillArray(QzArray& a, const std::vector<int16_t>& values);

bool SetBlock(QzBlock* b, const Bytes& bytes);
// A picture parameter's bytes: the host hands pictures in its stored form ("VPic", the kind, the
// size, then one encoding or a container of several, the current one first); what is inside it
// (an encoded image, a recorded picture, a chart picture with its block). Bytes of no stored
// form are taken as they are.
Bytes PictureParameterBytes(const QzBlock* b);
// A picture the drawing can play, from a recorded picture's bytes or a PNG image (as painted
// regions, one colour at a time, at the image's size); 8 when the bytes are neither (an image
// too large for a bitmap gives the bitmap's code).
int16_t PlayablePicture(const Bytes& bytes, vuzorere::QDPicture& out);
// What a picture object or a series keeps of such bytes: a recorded picture as it is, an image
// as its recorded regions; empty with the error when neither.
Bytes PlayablePictureBytes(const Bytes& bytes, int16_t& error);
// The picture as the host takes it: the drawing encoded as PNG, then (unless plain) the chart
// block with the objects and, when asked, the document settings.
int16_t MakeHostPicture(ChartArea& area, const std::vector<ChartObject*>& objects, bool withBlock, bool withSettings,
                        Bytes& out);
// The Edit menu's commands that work without a window (3 cut, 4 copy, 5 paste, 6 clear,
// 7 duplicate, 9 select all); cut and copy put the selection on the plug-in's clipboard as a
// picture with its chart block, paste adds the clipboard's objects.
int16_t RunEditItem(ChartArea& area, int item);
// The area's objects stored as the value of a host field: content 1 the picture only, 2 the
// chart data only, any other both (with the document's settings when wholeDocument).
int16_t StoreInField(ChartArea& area, const std::vector<ChartObject*>& objects, int16_t table, int16_t field,
                     int16_t content, bool wholeDocument);
// The document kept in its bound field when it changed since (autoSavePending): by store, mode
// bit 0 the picture, bit 1 the data. A failure asks what to try next ("ct_AutoSaveError"), a file
// included; a document bound to no field is never stored. True when stored.
using FieldStore = std::function<int16_t(ChartArea&, int mode)>;
bool AutoSave(ChartArea& area, const FieldStore& store);
// The store of AutoSave: the whole document into its bound field.
int16_t StoreDocumentInField(ChartArea& area, int mode);
// The graph made again with the type (of its kind: flat or 3D), keeping its data, its source and
// the fills that still fit.
int16_t ChangeGraphType(ChartArea& area, GraphRecord& graph, int type);
// File menu items: save (4), save as (5), the drawing (6) or the selection (7) as a picture, a
// copy beside the application (8), new (1), open (2), import a picture (3), page setup (10),
// print (11) and print once per record (12).
int16_t RunFileItem(ChartArea& area, int item);
// Printing from the File menu: nothing without a page setup; the records' table (merged) and then
// the pages and copies asked for, the progress shown. 20 when a dialog was cancelled.
int16_t PrintFromFileMenu(ChartArea& area, bool merged);
// The merge dialog's table, its current selection counted, queried and sorted by the host; false
// when cancelled.
bool ChooseMergeTable(int16_t& table);

// The handler of a menu's item (menus 13 and 14 take their items from 1001, the graph types).
int16_t RunMenuHandler(ChartArea& area, int menu, int item);
// The chart type of menu 13 (flat types 1..8) or 14 (3D types 100..105) for the one selected
// graph.
int16_t RunGraphTypeItem(ChartArea& area, int menu, int item);

// The graph and axis menus' dialogs on the one selected graph (menu 5 item 9: its chart type's
// options); 20 when cancelled.
int16_t RunGraphDialogItem(ChartArea& area, int menu, int item);
// The Graph menu's first item without a graph selected: the graph creation dialog, and the graph
// it chose made (20 when cancelled).
int16_t RunNewGraphItem(ChartArea& area);

// File item 14: the chart of a form's area edited in a window of its own, with the chart's menus
// and tools, until the user closes it; what it holds then comes back to the area and its field.
// Nothing in a window of its own already, or while a session runs.
int16_t RunWindowSession(ChartArea& area);
// A session window's area made: it takes a copy of the chart it edits; closed: gives it back.
void BeginSessionArea(ChartArea& area);
void EndSessionArea(ChartArea& area);

// The selected top-level objects' ids from their flags.
void RebuildSelection(ChartArea& area);

// The texts' references show their fields' values (the document's "show values" option) or
// their names again, from the host's current records.
void RefreshReferences(ChartArea& area);

// Walking a selection (gathering, printing once per record), the record the host stood on is
// made current again afterwards, so that a walk inside the user's own record loop does not move
// it. A host that cannot tell the position leaves the last record current.
class KeepCurrentRecord {
 public:
  explicit KeepCurrentRecord(int16_t table) : table_(table) {
    QzHostCallBlock block{};
    block.param1 = table;
    if (CallHost(51, block) == kOk && block.long1 >= 1) position_ = block.long1 - 1;
  }
  ~KeepCurrentRecord() {
    if (position_ < 0) return;
    QzHostCallBlock block{};
    block.param1 = table_;
    block.param3 = position_;
    block.flag = 1;
    CallHost(5, block);
  }
  KeepCurrentRecord(const KeepCurrentRecord&) = delete;
  KeepCurrentRecord& operator=(const KeepCurrentRecord&) = delete;

 private:
  int16_t table_;
  int32_t position_ = -1;
};

// Loads the chart block a picture or a BLOB carries: its document replaces the area's, or its
// objects are added. Bytes without a chart block that are a picture the drawing can show add a
// picture object of it; other bytes are no chart document (17) and change nothing.
int16_t LoadChartBlock(ChartArea& area, const QzBlock* b);
// A picture object of a recorded picture's bytes, at the document's origin corner as large as
// the picture's frame, added on top; its id, 0 when the list is full.
int32_t AddPictureObject(ChartArea& area, const Bytes& picture);
// The host's field types that keep a chart: pictures and BLOBs.
constexpr int32_t kPictureField = 3, kBlobField = 30;


}  // namespace qzchart
