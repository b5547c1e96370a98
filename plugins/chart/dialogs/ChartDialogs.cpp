#include "plugins/chart/dialogs/ChartDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "plugins/chart/area/GraphObjects.h"
#include "plugins/chart/area/ObjectFields.h"
#include "plugins/chart/dialogs/ChartDialogHost.h"
#include "plugins/chart/dialogs/ChartStrings.h"
#include "plugins/chart/document/ChartTexts.h"
#include "plugins/chart/render/Chart3D.h"
#include "plugins/chart/render/ChartGraphs.h"
#include "plugins/chart/render/ChartProcedures.h"
#include "plugins/chart/render/ChartScale.h"

namespace qzchart {

namespace {

constexpr int kTitles = 14507, kFormats = 14511, kShortTexts = 14512;
constexpr int16_t kOptionDialog = 5;
constexpr double kLogFloor = 0.0001;
constexpr size_t kFlatAxis = 400, kFlatLabel = 532, kAxisSize = 30, kLabelSize = 26, kLabelFormat = 12;
constexpr size_t kLegendShown = 226, kLegendColumn = 227, kLegendReverse = 228, kLegendKeyAfter = 229,
                 kLegendSide = 230, kLegendAlign = 231;

// One dialog from its record to its close: the form opened as an option dialog on a record
// whose variables were set first, closed whatever happens.
class FormDialog {
 public:
  FormDialog() : fRecord(NewDialogRecord()) {}
  // The record goes with the dialog, or alone when its form never opened.
  ~FormDialog() {
    if (fDialog) CloseFormDialog(fDialog);
    else if (fRecord) CloseFormDialog(fRecord);
  }
  FormDialog(const FormDialog&) = delete;
  FormDialog& operator=(const FormDialog&) = delete;
  int32_t Record() const { return fRecord; }
  int32_t Id() const { return fDialog ? fDialog : fRecord; }
  bool Open(const std::string& form, int title) {
    fDialog = OpenFormDialog(form, ChartString(kTitles, title), kOptionDialog, fRecord);
    return fDialog != 0;
  }
  // Runs it; each object acted on goes to react (between updates of the form). True when
  // validated.
  template <class F>
  bool Run(F&& react) {
    if (!fDialog) return false;
    for (;;) {
      std::string name;
      bool cancelled = false;
      if (RunDialogStep(fDialog, name, cancelled)) return !cancelled;
      if (name.empty()) continue;
      BeginDialogUpdate(fDialog);
      react(name);
      EndDialogUpdate(fDialog);
    }
  }
  void Close() {
    if (fDialog) CloseFormDialog(fDialog);
    fDialog = fRecord = 0;
  }

 private:
  int32_t fRecord;
  int32_t fDialog = 0;
};

// The list's item of a stored code by a table of codes (item n = table[n - 1]); 0 when none.
template <size_t N>
int32_t ItemOfCode(const int (&table)[N], int code) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == code) return int32_t(i + 1);
  return 0;
}
template <size_t N>
void CodeOfItem(const int (&table)[N], int32_t item, uint8_t& code) {
  if (item >= 1 && size_t(item) <= N) code = uint8_t(table[size_t(item - 1)]);
}

// Label orientations of the axis menu 14546 (its fourth item is the quarter turn of code 2).
constexpr int kAxisOrientations[] = {0, 1, 3, 2, 4, 5};

// Item n of a list stores n - 1; an item out of range keeps the code.
void StoreItemMinusOne(int32_t item, int items, uint8_t& code) {
  if (item >= 1 && item <= items) code = uint8_t(item - 1);
}

// Dates of a date scale as day numbers (the ordering numbers of the data columns).
QzDate DateOfDayNumber(double day) {
  QzDate d{};
  if (!std::isfinite(day) || day < 0 || day > 32767.0 * 372) return d;
  const int64_t n = int64_t(std::floor(day));
  return QzDate{int16_t(n % 31 + 1), int16_t((n % 372) / 31 + 1), int16_t(n / 372)};
}

double DayNumberOfDate(const QzDate& d) { return double(d.year) * 372 + (d.month - 1) * 31 + (d.day - 1); }

std::string BlockMacText(const Block& b) { return MacRomanOfText(BlockText(b)); }

}  // namespace

void BeginCommit(const DialogTarget& t, ChartObject& graph) {
  if (t.documentChanged) *t.documentChanged = true;
  if (t.edit) EndUndo(*t.edit);
  MarkModified(graph);
}

// --- number formats ------------------------------------------------------------------------

int32_t NumberFormatItem(const std::string& format) {
  int32_t item = 1;
  for (int i = 1; i <= ChartStringCount(kFormats); ++i)
    if (ChartString(kFormats, i) == format) item = i + 1;
  return item;
}

void NumberFormatCodes(const std::string& format, uint8_t& dateFormat, uint8_t& timeFormat) {
  dateFormat = timeFormat = 0;
  const int32_t item = NumberFormatItem(format);
  if (item < 2) return;
  const int i = item - 1;
  if (i >= 19 && i <= 24) dateFormat = uint8_t(i - 18);
  if (i >= 25 && i <= 29) timeFormat = uint8_t(i - 24);
}

void FillNumberFormatList(int32_t dialog, const std::string& list, const std::string& text, const std::string& format) {
  ClearDialogTextArray(dialog, list);
  SetDialogArrayText(dialog, list, 1000, ChartString(kShortTexts, 16));
  for (int i = 1; i <= ChartStringCount(kFormats); ++i) SetDialogArrayText(dialog, list, 1000, ChartString(kFormats, i));
  SetDialogLong(dialog, list, NumberFormatItem(format));
  SetDialogText(dialog, text, format);
}

void FollowNumberFormatList(int32_t dialog, const std::string& list, const std::string& text) {
  const int32_t n = GetDialogLong(dialog, list);
  SetDialogText(dialog, text, n < 2 ? std::string() : GetDialogText(dialog, list));
}

namespace {

// A number format (at formatAt: date and time format bytes) from a format text: its text block
// and the codes it stands for.
void StoreNumberFormat(GraphRecord& g, size_t formatAt, Block& formatText, const std::string& macRoman) {
  formatText = TextBlock(TextOfMacRoman(macRoman));
  NumberFormatCodes(macRoman, g.rec[formatAt], g.rec[formatAt + 1]);
}

Block& FlatLabelFormat(GraphRecord& g, int record) {
  const size_t index = 1 + size_t(record);
  if (g.partBlocks.size() <= index) g.partBlocks.resize(index + 1);
  return g.partBlocks[index];
}

// The scale the dialog edits and where its records are.
struct AxisPlace {
  AxisScale scale;
  size_t axisAt, labelAt;
  int labelRecord;
};

AxisPlace PlaceOf(const GraphRecord& g, int which) {
  const bool xAxis = which == 0 && g.Type() == kXYChart;
  const int record = xAxis ? 0 : 1;
  return {xAxis ? GetXScale(g) : GetAxisScale(g), kFlatAxis + kAxisSize * size_t(record),
          kFlatLabel + kLabelSize * size_t(record), record};
}

void ApplyLogRule(int32_t d, bool log) {
  if (!log) {
    SetDialogEntryMin(d, "vEdMin", std::nullopt);
    SetDialogEntryMin(d, "vEdMax", std::nullopt);
    return;
  }
  SetDialogLong(d, "vChMajor", 1);
  SetDialogLong(d, "vChMinor", 1);
  SetDialogEntryMin(d, "vEdMin", kLogFloor);
  SetDialogEntryMin(d, "vEdMax", kLogFloor);
  for (const char* name : {"vEdMin", "vEdMax"})
    if (GetDialogReal(d, name) <= 0) SetDialogReal(d, name, kLogFloor);
}

void EnableSteps(int32_t d, bool log) {
  SetDialogButtonEnabled(d, "vChMajor", !log);
  SetDialogButtonEnabled(d, "vChMinor", !log);
  SetDialogObjectEnterable(d, "vEdMajor", !log);
  SetDialogObjectEnterable(d, "vEdMinor", !log);
}

}  // namespace

// --- "ct_2DAxisValues" -----------------------------------------------------------------------

bool RunValueAxisDialog(const DialogTarget& target, ChartObject& object, int which) {
  if (!object.graph || !object.graph->IsFlat()) return false;
  GraphRecord& g = *object.graph;
  AxisPlace place = PlaceOf(g, which);
  const AxisScale& s = place.scale;
  const bool date = s.scaleMode == kScaleDate, log = s.scaleMode == kScaleLog;
  const bool xy = g.Type() == kXYChart, xAxis = place.labelRecord == 0;
  const uint8_t* axis = g.rec.data() + place.axisAt;
  const uint8_t* label = g.rec.data() + place.labelAt;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  FillDialogList(r, "vLiMajor", 14543, axis[1] + 1);
  FillDialogList(r, "vLiMinor", 14543, axis[0] + 1);
  FillDialogList(r, "vLiPos", IsGraphHorizontal(nullptr, g) || xAxis ? 14556 : 14557, label[0] + 1);
  FillDialogList(r, "vLiOrient", 14546, ItemOfCode(kAxisOrientations, label[1]));
  FillNumberFormatList(r, "vLiFormat", "vMessage", BlockMacText(FlatLabelFormat(g, place.labelRecord)));
  if (!xy) SetDialogReal(r, "vCross", g.I16(398));
  auto bound = [&](const char* name, double stored) {
    if (date) SetDialogDate(r, name, DateOfDayNumber(stored));
    else SetDialogReal(r, name, log ? std::pow(10.0, stored) : stored);
  };
  bound("vEdMin", s.axisMinimum);
  bound("vEdMax", s.axisMaximum);
  SetDialogReal(r, "vEdMinor", s.minorStep);
  SetDialogReal(r, "vEdMajor", s.majorStep);
  if (date) {
    FillDialogList(r, "vLiMajU", 14545, s.majorUnit - 1);
    FillDialogList(r, "vLiMinU", 14545, s.minorUnit - 1);
  }
  const int title = xAxis && xy ? 40 : 6;
  SetDialogText(r, "vTitle", ChartString(kTitles, title));
  if (!dialog.Open("ct_2DAxisValues", title)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  if (!date) {
    SetDialogObjectVisible(d, "vLiMajU", false);
    SetDialogObjectVisible(d, "vLiMinU", false);
  }
  if (xy) SetDialogObjectEnterable(d, "vCross", false);
  SetDialogLong(d, "vReverse", axis[28]);
  SetDialogLong(d, "vLog", log);
  SetDialogButtonEnabled(d, "vLog", !date);
  SetDialogLong(d, "vChMin", s.autoMinimum);
  SetDialogLong(d, "vChMax", s.autoMaximum);
  SetDialogLong(d, "vChMajor", s.autoMajorStep);
  SetDialogLong(d, "vChMinor", s.autoMinorStep);
  ApplyLogRule(d, GetDialogLong(d, "vLog") != 0);
  EnableSteps(d, log);
  EndDialogUpdate(d);
  static const std::pair<const char*, const char*> kAutomatic[] = {
      {"vEdMin", "vChMin"}, {"vEdMax", "vChMax"}, {"vEdMajor", "vChMajor"}, {"vEdMinor", "vChMinor"}};
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "vLiFormat")) FollowNumberFormatList(d, "vLiFormat", "vMessage");
    for (const auto& [entry, box] : kAutomatic)
      if (MatchObjectName(name, entry)) SetDialogLong(d, box, 0);
    if (MatchObjectName(name, "vLog")) {
      const bool on = GetDialogLong(d, "vLog") != 0;
      ApplyLogRule(d, on);
      EnableSteps(d, on);
    }
    SetDialogEntryMin(d, "vEdMinor", GetDialogLong(d, "vChMinor") ? std::nullopt : std::optional<double>(kLogFloor));
    SetDialogEntryMin(d, "vEdMajor", GetDialogLong(d, "vChMajor") ? std::nullopt : std::optional<double>(kLogFloor));
  });
  if (!validated) return false;
  // Read back while the dialog is there.
  AxisScale n = s;
  const bool nowLog = !date && GetDialogLong(d, "vLog") != 0;
  if (!date) n.scaleMode = nowLog ? kScaleLog : kScaleLinear;
  auto readBound = [&](const char* name) {
    if (date) return DayNumberOfDate(GetDialogDate(d, name));
    double v = GetDialogReal(d, name);
    // A logarithmic scale never takes the logarithm of 0 or less.
    if (nowLog) return std::log10(std::max(v, kLogFloor));
    return v;
  };
  n.autoMinimum = GetDialogLong(d, "vChMin") != 0;
  if (!n.autoMinimum) n.axisMinimum = readBound("vEdMin");
  n.autoMaximum = GetDialogLong(d, "vChMax") != 0;
  if (!n.autoMaximum) n.axisMaximum = readBound("vEdMax");
  n.autoMajorStep = GetDialogLong(d, "vChMajor") != 0;
  if (!n.autoMajorStep) {
    if (date && GetDialogLong(d, "vLiMajU") >= 1) n.majorUnit = GetDialogLong(d, "vLiMajU") + 1;
    n.majorStep = GetDialogReal(d, "vEdMajor");
  }
  n.autoMinorStep = GetDialogLong(d, "vChMinor") != 0;
  if (!n.autoMinorStep) {
    if (date && GetDialogLong(d, "vLiMinU") >= 1) n.minorUnit = GetDialogLong(d, "vLiMinU") + 1;
    n.minorStep = GetDialogReal(d, "vEdMinor");
  }
  const double cross = GetDialogReal(d, "vCross");
  const int32_t reverse = GetDialogLong(d, "vReverse"), major = GetDialogLong(d, "vLiMajor"),
                minor = GetDialogLong(d, "vLiMinor"), position = GetDialogLong(d, "vLiPos"),
                orientation = GetDialogLong(d, "vLiOrient");
  const std::string format = GetDialogText(d, "vMessage");
  dialog.Close();

  BeginCommit(target, object);
  if (xAxis && xy) PutXScale(n, g);
  else PutAxisScale(n, g);
  if (std::isfinite(cross)) g.SetI16(398, int16_t(std::clamp(std::trunc(cross), -32768.0, 32767.0)));
  uint8_t* a = g.rec.data() + place.axisAt;
  uint8_t* l = g.rec.data() + place.labelAt;
  a[28] = reverse != 0;
  a[29] = 5;
  StoreItemMinusOne(major, 4, a[1]);
  StoreItemMinusOne(minor, 4, a[0]);
  StoreItemMinusOne(position, 3, l[0]);
  CodeOfItem(kAxisOrientations, orientation, l[1]);
  StoreNumberFormat(g, place.labelAt + kLabelFormat, FlatLabelFormat(g, place.labelRecord), format);
  RefreshGraphObject(object);
  return true;
}

// --- "ct_Legend" -----------------------------------------------------------------------------

namespace {

// The nine places of the legend's radio buttons "vrb0" .. "vrb8": (horizontal, vertical).
constexpr std::pair<uint8_t, uint8_t> kLegendPlaces[] = {{0, 0}, {2, 1}, {1, 2}, {1, 3}, {1, 4},
                                                         {2, 5}, {3, 4}, {3, 3}, {3, 2}};

int LegendPlaceOf(uint8_t side, uint8_t align) {
  for (size_t n = 0; n < std::size(kLegendPlaces); ++n)
    if (kLegendPlaces[n] == std::pair{side, align}) return int(n);
  return 0;
}

std::string PlaceButton(int n) { return "vrb" + std::to_string(n); }

// The name an entry shows: its own, else its series' name.
std::string LegendEntryName(const GraphRecord& g, size_t i) {
  const LegendItem& item = g.legendItems[i];
  if (item.customName || int32_t(i) >= g.seriesNames.count) return BlockText(item.name);
  return g.seriesNames.Text(int32_t(i));
}

}  // namespace

bool RunLegendDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph) return false;
  GraphRecord& g = *object.graph;
  if (g.rec.size() <= kLegendAlign) return false;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  ClearDialogTextArray(r, "vList");
  for (size_t i = 0; i < g.legendItems.size(); ++i)
    SetDialogArrayText(r, "vList", 1000, MacRomanOfText(LegendEntryName(g, i)));
  SetDialogLong(r, "vList", 0);
  SetDialogText(r, "vTitle", "");
  if (!dialog.Open("ct_Legend", 26)) return false;
  const int32_t d = dialog.Id();
  int place = LegendPlaceOf(g.rec[kLegendSide], g.rec[kLegendAlign]);
  BeginDialogUpdate(d);
  SetDialogLong(d, "vOrder", g.rec[kLegendReverse]);
  SetDialogLong(d, "vKey", g.rec[kLegendKeyAfter]);
  SetDialogButtonEnabled(d, "vChange", false);
  SetDialogLong(d, "vDisplay", g.rec[kLegendShown]);
  SetDialogLong(d, PlaceButton(place), 1);
  EndDialogUpdate(d);
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "vrb@") && name.size() >= 4 && name[3] >= '0' && name[3] <= '8') {
      place = name[3] - '0';
      SetDialogLong(d, "vDisplay", 1);
    }
    if (MatchObjectName(name, "vDisplay")) SetDialogLong(d, PlaceButton(place), GetDialogLong(d, "vDisplay") == 0);
    if (MatchObjectName(name, "vList")) {
      const int32_t k = GetDialogLong(d, "vList");
      SetDialogButtonEnabled(d, "vChange", k > 0);
      SetDialogText(d, "vTitle", k < 1 ? std::string() : GetDialogArrayText(d, "vList", k));
    }
    if (MatchObjectName(name, "vChange")) {
      const int32_t k = GetDialogLong(d, "vList");
      if (k > 0) SetDialogArrayText(d, "vList", k, GetDialogText(d, "vTitle"));
    }
  });
  if (!validated) return false;
  const bool shown = GetDialogLong(d, "vDisplay") != 0, reverse = GetDialogLong(d, "vOrder") != 0,
             keyAfter = GetDialogLong(d, "vKey") != 0;
  std::vector<std::string> names;
  for (size_t i = 0; i < g.legendItems.size(); ++i) names.push_back(GetDialogArrayText(d, "vList", int32_t(i + 1)));
  dialog.Close();

  BeginCommit(target, object);
  g.rec[kLegendShown] = shown;
  g.rec[kLegendReverse] = reverse;
  g.rec[kLegendKeyAfter] = keyAfter;
  g.rec[kLegendSide] = kLegendPlaces[size_t(place)].first;
  g.rec[kLegendAlign] = kLegendPlaces[size_t(place)].second;
  g.rec[kLegendColumn] = g.rec[kLegendSide] != 2;
  for (size_t i = 0; i < names.size(); ++i) {
    LegendItem& item = g.legendItems[i];
    const std::string text = TextOfMacRoman(names[i]);
    if (text == LegendEntryName(g, i)) continue;
    item.name = TextBlock(text);
    item.customName = 1;
  }
  RefreshGraphObject(object);
  return true;
}

// --- "ct_Values" ---------------------------------------------------------------------------

namespace {

constexpr size_t kDataLabels = 378, kTipOptions = 130;
// Data-label positions by menu: item n stores the n-th code.
constexpr int kPiePositions[] = {0, 4, 7, 1};
constexpr int kXYPositions[] = {0, 1, 4, 10, 9, 8};
constexpr int kOtherPositions[] = {0, 1, 2, 3, 4, 5, 6};
// Title and data-label orientations of menu 14549.
constexpr int kLabelOrientations[] = {0, 1, 3, 2};

Block& DataLabelFormat(GraphRecord& g) {
  if (g.partBlocks.empty()) g.partBlocks.resize(1);
  return g.partBlocks[0];
}

// A counted text in a fixed slot of the record.
std::string SlotText(const uint8_t* slot, size_t capacity) {
  return std::string(reinterpret_cast<const char*>(slot + 1), std::min<size_t>(slot[0], capacity - 1));
}
void PutSlotText(uint8_t* slot, size_t capacity, const std::string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::fill(slot, slot + capacity, uint8_t(0));
  slot[0] = uint8_t(n);
  std::copy(text.begin(), text.begin() + ptrdiff_t(n), slot + 1);
}

}  // namespace

bool RunDataLabelsDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph) return false;
  GraphRecord& g = *object.graph;
  if (g.rec.size() <= kDataLabels + 6) return false;
  const bool pie = g.Type() == kPieChart, xy = g.Type() == kXYChart;
  const uint8_t* l = g.rec.data() + kDataLabels;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  int32_t position = 0;
  int menu = 14552;
  if (pie) {
    menu = 14553;
    position = std::max(1, ItemOfCode(kPiePositions, l[0]));
  } else if (xy) {
    menu = 14563;
    position = std::max(1, ItemOfCode(kXYPositions, l[0]));
  } else {
    // Code 7 belongs to pies: no item shows it.
    position = l[0] == 7 ? 0 : l[0] > 7 ? 1 : l[0] + 1;
  }
  FillDialogList(r, "vPosition", menu, position);
  if (xy) FillDialogList(r, "vDisplay", 14564, l[1] == 2 ? 2 : 1);
  else FillDialogList(r, "vDisplay", 14551, l[1] + 1);
  FillDialogList(r, "vOrient", 14549, std::max(1, ItemOfCode(kLabelOrientations, l[2])));
  FillNumberFormatList(r, "vFormat", "vName", BlockMacText(DataLabelFormat(g)));
  if (!dialog.Open("ct_Values", 35)) return false;
  const int32_t d = dialog.Id();
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "vFormat")) FollowNumberFormatList(d, "vFormat", "vName");
  });
  if (!validated) return false;
  const int32_t item = GetDialogLong(d, "vPosition"), content = GetDialogLong(d, "vDisplay"),
                orientation = GetDialogLong(d, "vOrient");
  const std::string format = GetDialogText(d, "vName");
  dialog.Close();
  BeginCommit(target, object);
  uint8_t* w = g.rec.data() + kDataLabels;
  if (pie) CodeOfItem(kPiePositions, item, w[0]);
  else if (xy) CodeOfItem(kXYPositions, item, w[0]);
  else CodeOfItem(kOtherPositions, item, w[0]);
  if (xy) {
    if (content == 1 || content == 2) w[1] = content == 1 ? 0 : 2;
  } else {
    StoreItemMinusOne(content, 5, w[1]);
  }
  CodeOfItem(kLabelOrientations, orientation, w[2]);
  StoreNumberFormat(g, kDataLabels + 4, DataLabelFormat(g), format);
  RefreshGraphObject(object);
  return true;
}

// --- "ct_Tips" and "ct_TipsXY" -------------------------------------------------------------

bool RunTipsDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph) return false;
  GraphRecord& g = *object.graph;
  if (g.rec.size() <= kTipOptions + 96) return false;
  const bool xy = g.Type() == kXYChart || g.Type() == kPolarChart;
  const uint8_t* t = g.rec.data() + kTipOptions;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  if (xy || !g.IsFlat()) FillDialogList(r, "vDisplay", 14567, 1);
  else FillDialogList(r, "vDisplay", 14566, t[3] == 1 || t[3] == 2 ? t[3] + 1 : 1);
  FillDialogList(r, "vMode", 14565, t[2] <= 2 ? t[2] + 1 : 1);
  FillNumberFormatList(r, "vFormat", "vName", SlotText(t + 10, 32));
  if (xy) FillNumberFormatList(r, "vXFormat", "vXName", SlotText(t + 48, 32));
  if (!dialog.Open(xy ? "ct_TipsXY" : "ct_Tips", 42)) return false;
  const int32_t d = dialog.Id();
  // The value's choices count only while the value is shown.
  auto enableValue = [&](bool on) {
    SetDialogButtonEnabled(d, "vDisplay", on);
    SetDialogButtonEnabled(d, "vFormat", on);
    SetDialogObjectEnterable(d, "vName", on);
    if (xy) {
      SetDialogButtonEnabled(d, "vXFormat", on);
      SetDialogObjectEnterable(d, "vXName", on);
    }
  };
  BeginDialogUpdate(d);
  SetDialogLong(d, "vInTB", t[1]);
  // A check box holds 0 or 1; the option's bit itself (2, 4) would show as mixed or clear.
  SetDialogLong(d, "vCat", (t[0] & 1) != 0);
  SetDialogLong(d, "vSer", (t[0] & 2) != 0);
  SetDialogLong(d, "vVal", (t[0] & 4) != 0);
  enableValue((t[0] & 4) != 0);
  EndDialogUpdate(d);
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "vFormat")) FollowNumberFormatList(d, "vFormat", "vName");
    if (xy && MatchObjectName(name, "vXFormat")) FollowNumberFormatList(d, "vXFormat", "vXName");
    if (MatchObjectName(name, "vVal")) enableValue(GetDialogLong(d, "vVal") != 0);
  });
  if (!validated) return false;
  const int32_t display = GetDialogLong(d, "vDisplay"), mode = GetDialogLong(d, "vMode"),
                inToolbar = GetDialogLong(d, "vInTB");
  const uint8_t flags = uint8_t((GetDialogLong(d, "vCat") ? 1 : 0) | (GetDialogLong(d, "vSer") ? 2 : 0) |
                                (GetDialogLong(d, "vVal") ? 4 : 0));
  const std::string format = GetDialogText(d, "vName"), xFormat = xy ? GetDialogText(d, "vXName") : std::string();
  dialog.Close();
  BeginCommit(target, object);
  uint8_t* w = g.rec.data() + kTipOptions;
  StoreItemMinusOne(display, 3, w[3]);
  StoreItemMinusOne(mode, 3, w[2]);
  PutSlotText(w + 10, 32, format);
  if (xy) PutSlotText(w + 48, 32, xFormat);
  w[1] = uint8_t(inToolbar);
  w[0] = flags;
  // Tips change nothing that is drawn.
  return true;
}

// --- "ct_2DAxisCategory" -------------------------------------------------------------------

bool RunCategoryAxisDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph || !object.graph->IsFlat()) return false;
  GraphRecord& g = *object.graph;
  constexpr size_t kInterval = 126, kAutoInterval = 128, kCrossing = 388;
  const bool date = g.rec[34] == kScaleDate;
  const uint8_t* axis = g.rec.data() + kFlatAxis;
  const uint8_t* label = g.rec.data() + kFlatLabel;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  SetDialogLong(r, "vFreq", g.rec[kInterval]);
  FillDialogList(r, "vMarks", 14543, axis[1] + 1);
  FillDialogList(r, "vPosition", IsGraphHorizontal(nullptr, g) ? 14557 : 14556, label[0] + 1);
  FillDialogList(r, "vOrientation", 14546, ItemOfCode(kAxisOrientations, label[1]));
  FillNumberFormatList(r, "vFormat", "vMessage", BlockMacText(FlatLabelFormat(g, 0)));
  SetDialogLong(r, "vReverse", axis[28]);
  if (date) SetDialogDate(r, "vCross", DateOfDayNumber(g.Real(kCrossing)));
  else SetDialogReal(r, "vCross", g.Real(kCrossing));
  SetDialogText(r, "vTitle", ChartString(kTitles, 5));
  if (!dialog.Open("ct_2DAxisCategory", 5)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  SetDialogLong(d, "vReverse", axis[28]);
  SetDialogLong(d, "vChFreq", g.rec[kAutoInterval]);
  EndDialogUpdate(d);
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "vFormat")) FollowNumberFormatList(d, "vFormat", "vMessage");
    if (MatchObjectName(name, "vFreq")) SetDialogLong(d, "vChFreq", 0);
  });
  if (!validated) return false;
  const double cross = date ? DayNumberOfDate(GetDialogDate(d, "vCross")) : GetDialogReal(d, "vCross");
  const int32_t interval = GetDialogLong(d, "vFreq"), automatic = GetDialogLong(d, "vChFreq"),
                reverse = GetDialogLong(d, "vReverse"), marks = GetDialogLong(d, "vMarks"),
                position = GetDialogLong(d, "vPosition"), orientation = GetDialogLong(d, "vOrientation");
  const std::string format = GetDialogText(d, "vMessage");
  dialog.Close();
  BeginCommit(target, object);
  if (std::isfinite(cross)) g.SetReal(kCrossing, cross);
  g.rec[kInterval] = uint8_t(std::clamp(interval, 0, 255));
  g.rec[kAutoInterval] = automatic != 0;
  uint8_t* a = g.rec.data() + kFlatAxis;
  uint8_t* l = g.rec.data() + kFlatLabel;
  a[28] = reverse != 0;
  a[29] = 5;
  StoreItemMinusOne(marks, 4, a[1]);
  StoreItemMinusOne(position, 3, l[0]);
  CodeOfItem(kAxisOrientations, orientation, l[1]);
  StoreNumberFormat(g, kFlatLabel + kLabelFormat, FlatLabelFormat(g, 0), format);
  RefreshGraphObject(object);
  return true;
}

// --- "ct_GridLines" and "ct_Titles" --------------------------------------------------------

namespace {

constexpr size_t kFlatGrid = 460, kDeepGrid = 432, kGridSize = 36, kFlatTitle = 584, kDeepTitle = 618, kTitleSize = 30;

// The axis strings of the grid-line and title dialogs.
int AxisTitleString(const GraphRecord& g, int axis) {
  if (axis == 0) return g.Type() == kXYChart ? 40 : 5;
  if (axis == 1) return g.IsFlat() ? 6 : 7;
  return 8;
}

bool ValidAxis(const GraphRecord& g, int axis) { return axis >= 0 && axis <= (g.IsFlat() ? 1 : 2); }

Block& TitleTextBlock(GraphRecord& g, int axis) {
  const size_t index = 4 + 2 * size_t(axis);
  if (g.partBlocks.size() <= index) g.partBlocks.resize(index + 1);
  return g.partBlocks[index];
}

}  // namespace

bool RunGridLinesDialog(const DialogTarget& target, int axis, ChartObject& object) {
  if (!object.graph || !ValidAxis(*object.graph, axis)) return false;
  GraphRecord& g = *object.graph;
  const size_t at = (g.IsFlat() ? kFlatGrid : kDeepGrid) + kGridSize * size_t(axis);
  const int title = AxisTitleString(g, axis);
  FormDialog dialog;
  SetDialogText(dialog.Record(), "vTitle", ChartString(kTitles, title));
  if (!dialog.Open("ct_GridLines", title)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  // A hidden grid leaves its box as the form has it.
  if (g.rec[at + 18]) SetDialogLong(d, "vMajor", 1);
  if (g.rec[at]) SetDialogLong(d, "vMinor", 1);
  EndDialogUpdate(d);
  if (!dialog.Run([](const std::string&) {})) return false;
  const bool major = GetDialogLong(d, "vMajor") != 0, minor = GetDialogLong(d, "vMinor") != 0;
  dialog.Close();
  BeginCommit(target, object);
  g.rec[at + 18] = major;
  g.rec[at] = minor;
  // Grid lines take no new layout: the object follows the chart's size.
  SyncGraphObjectBounds(object);
  return true;
}

bool RunTitleDialog(const DialogTarget& target, int axis, ChartObject& object) {
  if (!object.graph || !ValidAxis(*object.graph, axis)) return false;
  GraphRecord& g = *object.graph;
  const size_t at = (g.IsFlat() ? kFlatTitle : kDeepTitle) + kTitleSize * size_t(axis);
  int menu = 14556;
  if (!g.IsFlat()) menu = 14558 + axis;
  else if ((axis == 0) == IsGraphHorizontal(nullptr, g)) menu = 14557;
  const int title = AxisTitleString(g, axis);
  FormDialog dialog;
  const int32_t r = dialog.Record();
  FillDialogList(r, "vPos", menu, g.rec[at] <= 2 ? g.rec[at] + 1 : 1);
  FillDialogList(r, "vOrient", 14549, std::max(1, ItemOfCode(kLabelOrientations, g.rec[at + 1])));
  SetDialogText(r, "vName", BlockMacText(TitleTextBlock(g, axis)));
  SetDialogText(r, "vTitle", ChartString(kTitles, title));
  if (!dialog.Open("ct_Titles", title)) return false;
  const int32_t d = dialog.Id();
  if (!dialog.Run([](const std::string&) {})) return false;
  const int32_t position = GetDialogLong(d, "vPos"), orientation = GetDialogLong(d, "vOrient");
  const std::string text = GetDialogText(d, "vName");
  dialog.Close();
  BeginCommit(target, object);
  StoreItemMinusOne(position, 3, g.rec[at]);
  CodeOfItem(kLabelOrientations, orientation, g.rec[at + 1]);
  TitleTextBlock(g, axis) = TextBlock(TextOfMacRoman(text));
  RefreshGraphObject(object);
  return true;
}

// --- the chart types' options ------------------------------------------------------------

namespace {

// "ct_3DColumnOptions": the gap modes of categories and series, their percentages, tops only.
bool RunColumn3DOptionsDialog(const DialogTarget& target, ChartObject& object) {
  GraphRecord& g = *object.graph;
  const std::vector<int16_t> o = GetTypeOptions3D(g);
  if (o.size() < 6) return false;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  SetDialogLong(r, "vCatVal", o[3]);
  SetDialogLong(r, "vSerVal", o[4]);
  if (!dialog.Open("ct_3DColumnOptions", 10)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  SetDialogLong(d, "CatGap", o[1] == 1);
  SetDialogLong(d, "CatWidth", o[1] == 0);
  SetDialogLong(d, "SerGap", o[2] == 1);
  SetDialogLong(d, "SerWidth", o[2] == 0);
  SetDialogLong(d, "vTops", o[5]);
  EndDialogUpdate(d);
  if (!dialog.Run([](const std::string&) {})) return false;
  const int32_t catGap = GetDialogLong(d, "CatGap"), catVal = GetDialogLong(d, "vCatVal"),
                serGap = GetDialogLong(d, "SerGap"), serVal = GetDialogLong(d, "vSerVal"),
                tops = GetDialogLong(d, "vTops");
  dialog.Close();
  BeginCommit(target, object);
  uint8_t* options = g.rec.data() + graph3d::kOptions;
  options[0] = catGap != 0;
  options[1] = serGap != 0;
  SetAt<int16_t>(options, 2, int16_t(catVal & 0xFFFF));
  SetAt<int16_t>(options, 4, int16_t(serVal & 0xFFFF));
  options[6] = tops != 0;
  RelayoutAtPlotSize(g);
  RefreshGraphObject(object);
  return true;
}

// The other 3D types' options: a gap mode and percentage of the series (3D area and line at
// 939/940, the triangle at 941/942 with its flip and zero flags), the surface's tops, the spike's
// marker shape.
bool RunOther3DOptionsDialog(const DialogTarget& target, ChartObject& object) {
  GraphRecord& g = *object.graph;
  const uint8_t type = g.Type();
  const bool ribbons = type == 101 || type == 102, triangle = type == 104;
  const size_t gapAt = triangle ? 3 : 1, percentAt = triangle ? 4 : 2;
  if (g.rec.size() < graph3d::kOptions + (ribbons || triangle ? percentAt + 2 : 2)) return false;
  uint8_t* o = g.rec.data() + graph3d::kOptions;
  static constexpr std::pair<uint8_t, std::pair<const char*, int>> kForms[] = {
      {101, {"ct_3DLineOptions", 11}}, {102, {"ct_3DAreaOptions", 9}}, {103, {"ct_3DSurfaceOptions", 13}},
      {104, {"ct_3DTriangleOptions", 14}}, {105, {"ct_3DSpikeOptions", 12}}};
  const char* form = nullptr;
  int title = 0;
  for (const auto& [t, f] : kForms)
    if (t == type) form = f.first, title = f.second;
  if (!form) return false;
  FormDialog dialog;
  if (ribbons || triangle) SetDialogLong(dialog.Record(), "vSerVal", GetAt<int16_t>(o, percentAt));
  if (!dialog.Open(form, title)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  if (ribbons || triangle) SetDialogLong(d, o[gapAt] == 1 ? "vSerGap" : "vSerWidth", 1);
  if (type == 103) SetDialogLong(d, "vTops", o[1]);
  if (triangle) {
    SetDialogLong(d, "vFlip", o[0]);
    SetDialogLong(d, "vPlot", o[1]);
  }
  if (type == 105) SetDialogLong(d, GetAt<int16_t>(o, 0) == 0 ? "vOval" : "vSquare", 1);
  EndDialogUpdate(d);
  if (!dialog.Run([](const std::string&) {})) return false;
  const int32_t gap = GetDialogLong(d, "vSerGap"), percent = GetDialogLong(d, "vSerVal"),
                tops = GetDialogLong(d, "vTops"), flip = GetDialogLong(d, "vFlip"), plot = GetDialogLong(d, "vPlot"),
                oval = GetDialogLong(d, "vOval");
  dialog.Close();
  BeginCommit(target, object);
  o = g.rec.data() + graph3d::kOptions;
  if (ribbons || triangle) {
    o[gapAt] = uint8_t(gap & 0xFF);
    SetAt<int16_t>(o, percentAt, int16_t(percent & 0xFFFF));
  }
  if (type == 103) o[1] = tops != 0;
  if (triangle) {
    o[0] = flip != 0;
    o[1] = plot != 0;
  }
  if (type == 105) SetAt<int16_t>(o, 0, oval ? 0 : 1);
  RelayoutAtPlotSize(g);
  RefreshGraphObject(object);
  return true;
}

// The flat types' options through the values the language exchanges: column {horizontal,
// stacking, overlap, gap}, picture {the column's four, then the pictures' horizontal and vertical
// alignments and fits}, area {horizontal, stacking}, line {horizontal, stacking, markers}, pie
// {first slice angle}, XY {point style, connect style, regression}.
bool RunFlatOptionsDialog(const DialogTarget& target, ChartObject& object) {
  GraphRecord& g = *object.graph;
  const uint8_t type = g.Type();
  std::vector<int16_t> o;
  GetGraphTypeOptions(nullptr, o, g);
  const bool dates = g.rec[34] == kScaleDate;
  FormDialog dialog;
  const int32_t r = dialog.Record();
  const char* form = nullptr;
  int title = 0;
  // The stacking boxes of columns, areas and lines; "vProp" (proportional) for the first two.
  auto stackingBoxes = [&](int32_t d, bool proportional) {
    SetDialogLong(d, "vStack", o[1] != 0);
    if (proportional) SetDialogLong(d, "vProp", o[1] == 2);
    SetDialogLong(d, "vHoriz", o[0]);
    SetDialogButtonEnabled(d, "vStack", !dates);
    if (proportional) SetDialogButtonEnabled(d, "vProp", o[1] != 0 && !dates);
  };
  int lineStyle = 0, pointStyle = 0, connectStyle = 0;
  switch (type) {
    case kColumnChart:
    case kPictureChart:
      if (o.size() < (type == kPictureChart ? 8u : 4u)) return false;
      form = type == kPictureChart ? "ct_PictureChartOptions" : "ct_ColumnOptions";
      title = type == kPictureChart ? 31 : 19;
      SetDialogLong(r, "vOver", o[2]);
      SetDialogLong(r, "vGap", o[3]);
      if (type != kPictureChart) break;
      // The horizontal alignment, and the fits across and up; the vertical alignment has no box.
      FillDialogList(r, "vLiAlign", 14554, std::clamp<int32_t>(o[4], 0, 2) + 1);
      FillDialogList(r, "vLiHoriz", 14550, std::clamp<int32_t>(o[6], 0, 2) + 1);
      FillDialogList(r, "vLiVert", 14550, std::clamp<int32_t>(o[7], 0, 2) + 1);
      break;
    case kAreaChart:
      if (o.size() < 2) return false;
      form = "ct_AreaChartOptions", title = 17;
      break;
    case kLineChart:
    case kLineChart2:
      if (o.size() < 3) return false;
      form = "ct_LineChartOptions", title = 27;
      lineStyle = type == kLineChart2 ? 1 : o[2] ? 3 : 2;
      break;
    case kPieChart:
      if (o.empty()) return false;
      form = "ct_PieOptions", title = 32;
      SetDialogLong(r, "vAngle", o[0]);
      break;
    case kXYChart:
      if (o.size() < 3) return false;
      form = "CT_XYOptions", title = 41;
      pointStyle = o[0] < 0 || o[0] > 3 ? 1 : o[0];
      connectStyle = o[1] < 0 || o[1] > 3 ? 0 : o[1];
      SetDialogLong(r, "vShowLine", o[2]);
      SetDialogLong(r, "pRB" + std::to_string(pointStyle + 1), 1);
      if (connectStyle <= 2) SetDialogLong(r, "lRB" + std::to_string(connectStyle + 1), 1);
      break;
    default: return false;
  }
  if (!dialog.Open(form, title)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  const bool columns = type == kColumnChart || type == kPictureChart;
  if (columns || type == kAreaChart) stackingBoxes(d, true);
  if (type == kLineChart || type == kLineChart2) {
    stackingBoxes(d, false);
    SetDialogLong(d, "vRb" + std::to_string(lineStyle), 1);
  }
  EndDialogUpdate(d);
  const bool validated = dialog.Run([&](const std::string& name) {
    if ((columns || type == kAreaChart) && MatchObjectName(name, "vStack")) {
      const bool stacked = GetDialogLong(d, "vStack") != 0;
      if (columns) SetDialogLong(d, "vOver", stacked ? 100 : 0);
      if (!stacked) SetDialogLong(d, "vProp", 0);
      SetDialogButtonEnabled(d, "vProp", stacked);
    }
    if (MatchObjectName(name, "vRb@") && name.size() == 4 && name[3] >= '1' && name[3] <= '3') lineStyle = name[3] - '0';
    if (MatchObjectName(name, "pRB@") && name.size() == 4 && name[3] >= '1' && name[3] <= '4') pointStyle = name[3] - '1';
    if (MatchObjectName(name, "lRB@") && name.size() == 4 && name[3] >= '1' && name[3] <= '3') connectStyle = name[3] - '1';
    // An XY chart keeps its points or its lines.
    if (type == kXYChart) SetDialogButtonEnabled(d, "vOK", pointStyle != 0 || connectStyle != 0);
  });
  if (!validated) return false;
  const int32_t horizontal = GetDialogLong(d, "vHoriz"), stack = GetDialogLong(d, "vStack"),
                proportional = GetDialogLong(d, "vProp"), over = GetDialogLong(d, "vOver"), gap = GetDialogLong(d, "vGap"),
                angle = GetDialogLong(d, "vAngle"), regression = GetDialogLong(d, "vShowLine");
  // A list's item 1, 2 or 3 is the code 0, 1 or 2; anything else leaves the option (-1).
  auto listCode = [&](const char* name) {
    const int32_t item = GetDialogLong(d, name);
    return int16_t(item >= 1 && item <= 3 ? item - 1 : -1);
  };
  const int16_t alignH = listCode("vLiAlign"), fitH = listCode("vLiHoriz"), fitV = listCode("vLiVert");
  dialog.Close();
  BeginCommit(target, object);
  const int16_t stacking = int16_t(proportional ? 2 : stack ? 1 : 0);
  switch (type) {
    case kColumnChart:
      SetGraphTypeOptions(nullptr, {int16_t(horizontal != 0), stacking, int16_t(std::clamp(over, 0, 100)),
                                    int16_t(std::clamp(gap, 0, 100))},
                          g);
      break;
    case kPictureChart:
      SetGraphTypeOptions(nullptr, {int16_t(horizontal != 0), stacking, int16_t(std::clamp(over, 0, 100)),
                                    int16_t(std::clamp(gap, 0, 100)), alignH, -1, fitH, fitV},
                          g);
      break;
    case kAreaChart: SetGraphTypeOptions(nullptr, {int16_t(horizontal != 0), stacking}, g); break;
    case kLineChart:
    case kLineChart2:
      // The style switches between the line chart with or without markers and the points chart.
      g.rec[graph::kType] = lineStyle == 1 ? kLineChart2 : kLineChart;
      SetGraphTypeOptions(nullptr, {int16_t(horizontal != 0), int16_t(stack != 0), int16_t(lineStyle == 1 || lineStyle == 3)},
                          g);
      break;
    case kPieChart: SetGraphTypeOptions(nullptr, {int16_t(angle)}, g); break;
    case kXYChart:
      SetGraphTypeOptions(nullptr, {int16_t(pointStyle), int16_t(connectStyle), int16_t(regression != 0)}, g);
      break;
    default: break;
  }
  RefreshGraphObject(object);
  return true;
}

}  // namespace

bool RunTypeOptionsDialog(const DialogTarget& target, ChartObject& object) {
  if (!object.graph) return false;
  switch (object.graph->Type()) {
    case 100: return RunColumn3DOptionsDialog(target, object);
    case 101:
    case 102:
    case 103:
    case 104:
    case 105: return RunOther3DOptionsDialog(target, object);
    case kColumnChart:
    case kPictureChart:
    case kAreaChart:
    case kLineChart:
    case kLineChart2:
    case kPieChart:
    case kXYChart: return RunFlatOptionsDialog(target, object);
    default: return false;
  }
}

// --- "ct_ChartType" --------------------------------------------------------------------------

bool RunChartTypeDialog(bool flat, int& type) {
  // Button n of each kind; 0: no type.
  static constexpr int kFlatTypes[] = {2, 6, 4, 1, 8, 7, 3};
  static constexpr int kDeepTypes[] = {100, 102, 101, 103, 104, 105, 0};
  const int* types = flat ? kFlatTypes : kDeepTypes;
  int current = 0;
  for (int n = 1; n <= 7; ++n)
    if (types[n - 1] != 0 && (types[n - 1] == type || (flat && n == 3 && type == 5))) current = n;
  FormDialog dialog;
  ShowChartTypePictures(dialog.Record(), std::vector<int>(types, types + 7));
  if (!dialog.Open("ct_ChartType", 18)) return false;
  const int32_t d = dialog.Id();
  BeginDialogUpdate(d);
  if (!flat) SetDialogObjectVisible(d, "type7", false);
  // Each button named by its type in the graph's kind (menu 14555's items).
  const std::vector<std::string>& names = ChartMenuItems(14555);
  for (int n = 1; n <= 7; ++n) {
    const int t = flat && n == 3 ? 4 : types[n - 1];
    const size_t item = t >= 1 && t <= 8 ? size_t(t) : t >= 100 && t <= 105 ? size_t(t - 91) : 0;
    if (item >= 1 && item <= names.size()) SetDialogObjectTitle(d, "type" + std::to_string(n), names[item - 1]);
  }
  if (current) SetDialogLong(d, "type" + std::to_string(current), 1);
  EndDialogUpdate(d);
  int chosen = current;
  const bool validated = dialog.Run([&](const std::string& name) {
    if (MatchObjectName(name, "type@") && name.size() == 5 && name[4] >= '1' && name[4] <= '7') chosen = name[4] - '0';
  });
  if (!validated) return false;
  if (chosen >= 1 && chosen <= 7 && types[chosen - 1] != 0) type = types[chosen - 1];
  return true;
}

// --- "ct_SaveChanges" and "ct_AutoSaveError" ----------------------------------------------

int16_t RunSaveChangesDialog(const std::string& documentName, bool allowCancel) {
  const int32_t record = NewDialogRecord();
  if (!record) return 0;
  SetDialogText(record, "vMessage", ChartString(kShortTexts, 12) + " \"" + documentName + "\"?");
  const int32_t d = OpenFormDialog("ct_SaveChanges", std::string(), 1, record);
  if (!d) {
    CloseFormDialog(record);
    return 0;
  }
  if (!allowCancel) SetDialogButtonEnabled(d, "vCancel", false);
  std::string name;
  bool cancelled = false;
  while (!RunDialogStep(d, name, cancelled)) {
  }
  CloseFormDialog(d);
  // The last object acted on is the answer.
  if (MatchObjectName(name, "vOk")) return 1;
  if (MatchObjectName(name, "vCancel")) return 2;
  if (MatchObjectName(name, "vDiscard")) return 3;
  return 0;
}

int32_t RunAutoSaveErrorDialog(int32_t tried) {
  static constexpr std::pair<const char*, int32_t> kChoices[] = {{"vPict", 1}, {"vData", 2}, {"vFile", 4}};
  const int32_t record = NewDialogRecord();
  if (!record) return 0;
  const int32_t d = OpenFormDialog("ct_AutoSaveError", std::string(), 1, record);
  if (!d) {
    CloseFormDialog(record);
    return 0;
  }
  BeginDialogUpdate(d);
  bool first = true;
  for (const auto& [name, code] : kChoices) {
    const bool offered = !(tried & code);
    SetDialogObjectVisible(d, name, offered);
    SetDialogLong(d, name, offered && first ? 1 : 0);
    if (offered) first = false;
  }
  EndDialogUpdate(d);
  std::string acted;
  bool cancelled = false;
  while (!RunDialogStep(d, acted, cancelled)) {
  }
  int32_t answer = 0;
  if (!cancelled)
    for (const auto& [name, code] : kChoices)
      if (!(tried & code) && GetDialogLong(d, name) != 0) {
        answer = code;
        break;
      }
  CloseFormDialog(d);
  return answer;
}

// --- "ct_PrintProgress" ----------------------------------------------------------------------

PrintProgress::PrintProgress(bool shown, const std::string& documentName) {
  if (!shown) return;
  const int32_t record = NewDialogRecord();
  if (!record) return;
  SetDialogText(record, "vText", WithMarks(ChartString(kShortTexts, 8), {documentName}));
  fDialog = OpenFormDialog("ct_PrintProgress", documentName, 5, record);
  if (!fDialog) CloseFormDialog(record);
}

PrintProgress::~PrintProgress() {
  if (fDialog) CloseFormDialog(fDialog);
}

void PrintProgress::ShowRecord(int32_t index, int32_t count) {
  if (fDialog)
    SetDialogText(fDialog, "vText", WithMarks(ChartString(kShortTexts, 9), {std::to_string(index), std::to_string(count)}));
}

// --- "PrintJob" ----------------------------------------------------------------------------

namespace {

// The program's form on the record, the objects named hidden, stepped until it ends: the dialog
// (0 when the form is not there) and whether it was validated.
std::pair<int32_t, bool> RunProgramForm(const char* form, const std::string& title, int32_t record,
                                        std::initializer_list<const char*> hidden) {
  const int32_t d = OpenFormDialog(form, title, 5, record);
  if (!d) return {0, false};
  for (const char* object : hidden) SetDialogObjectVisible(d, object, false);
  std::string name;
  bool cancelled = false;
  while (!RunDialogStep(d, name, cancelled)) {
  }
  return {d, !cancelled};
}

// The number typed into a text variable when it is one from low to high (whole when asked);
// else what was kept.
double TypedNumber(int32_t d, const char* variable, double low, double high, double kept, bool whole = false) {
  const std::string text = GetDialogText(d, variable);
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  const bool number = !text.empty() && end && *end == 0 && n >= low && n <= high && (!whole || n == std::trunc(n));
  return number ? n : kept;
}

}  // namespace

bool RunPrintJobDialog(const std::string& documentName, PrintJobChoice& job) {
  const int32_t record = NewDialogRecord();
  if (!record) return false;
  SetDialogText(record, "vFirst", std::to_string(job.first));
  SetDialogText(record, "vLast", std::to_string(job.last));
  SetDialogText(record, "vCopies", std::to_string(job.copies));
  // The pages go to the host's printing: there is no preview of the plug-in's own.
  const auto [d, validated] = RunProgramForm("PrintJob", documentName, record, {"ck_Preview"});
  if (validated) {
    job.first = int16_t(TypedNumber(d, "vFirst", 0, 32767, job.first, true));
    job.last = int16_t(TypedNumber(d, "vLast", 0, 32767, job.last, true));
    job.copies = int16_t(TypedNumber(d, "vCopies", 1, 999, job.copies, true));
  }
  CloseFormDialog(d ? d : record);
  return validated;
}

// --- "PageSetup" ---------------------------------------------------------------------------

namespace {

struct Paper {
  const char* name;
  int16_t width, height;  // points, portrait
};
constexpr Paper kPapers[] = {{"A4", 595, 842}, {"A5", 420, 595}, {"Letter", 612, 792}, {"Legal", 612, 1008}};

}  // namespace

bool RunPageSetupDialog(std::array<uint8_t, doc::kPrintSize>& print) {
  uint8_t* p = print.data();
  const double vRes = std::max<int16_t>(1, GetAt<int16_t>(p, 2)), hRes = std::max<int16_t>(1, GetAt<int16_t>(p, 4));
  int16_t page[4], paper[4];
  for (size_t i = 0; i < 4; ++i) page[i] = GetAt<int16_t>(p, 8 + 2 * i), paper[i] = GetAt<int16_t>(p, 16 + 2 * i);
  // The record's paper and margins in points and millimetres.
  const double width = (paper[3] - paper[1]) / hRes * 72, height = (paper[2] - paper[0]) / vRes * 72;
  const bool landscape = width > height;
  std::string paperName;
  for (const Paper& known : kPapers)
    if (std::abs(std::min(width, height) - known.width) < 2 && std::abs(std::max(width, height) - known.height) < 2)
      paperName = known.name;
  auto millimetres = [](double dots, double resolution) { return std::to_string(std::lround(dots / resolution * 25.4)); };
  const int32_t record = NewDialogRecord();
  if (!record) return false;
  SetDialogText(record, "vPaper", paperName);
  SetDialogText(record, "vOrientation", landscape ? "2" : "1");
  SetDialogText(record, "vMarginTop", millimetres(page[0] - paper[0], vRes));
  SetDialogText(record, "vMarginLeft", millimetres(page[1] - paper[1], hRes));
  SetDialogText(record, "vMarginBottom", millimetres(paper[2] - page[2], vRes));
  SetDialogText(record, "vMarginRight", millimetres(paper[3] - page[3], hRes));
  // The drawing is cut into pages at full size: no scale of its own.
  auto [d, validated] = RunProgramForm("PageSetup", std::string(), record, {"vScale", "tScale"});
  if (validated) {
    auto number = [d = d](const char* variable, double low, double high, double kept) {
      return TypedNumber(d, variable, low, high, kept);
    };
    double w = std::min(width, height), h = std::max(width, height);
    const std::string chosen = GetDialogText(d, "vPaper");
    for (const Paper& known : kPapers)
      if (MatchObjectName(chosen, known.name)) w = known.width, h = known.height;
    if (number("vOrientation", 1, 2, landscape ? 2 : 1) == 2) std::swap(w, h);
    auto points = [](double mm) { return mm * 72 / 25.4; };
    const double top = points(number("vMarginTop", 0, 100, (page[0] - paper[0]) / vRes * 25.4));
    const double left = points(number("vMarginLeft", 0, 100, (page[1] - paper[1]) / hRes * 25.4));
    const double bottom = points(number("vMarginBottom", 0, 100, (paper[2] - page[2]) / vRes * 25.4));
    const double right = points(number("vMarginRight", 0, 100, (paper[3] - page[3]) / hRes * 25.4));
    // Margins that leave no page keep the record as it was.
    if (w - left - right >= 72 && h - top - bottom >= 72) {
      const int16_t newPage[4] = {0, 0, int16_t(std::lround(h - top - bottom)), int16_t(std::lround(w - left - right))};
      const int16_t newPaper[4] = {int16_t(-std::lround(top)), int16_t(-std::lround(left)),
                                   int16_t(std::lround(h - top)), int16_t(std::lround(w - left))};
      SetAt<int16_t>(p, 2, 72);
      SetAt<int16_t>(p, 4, 72);
      for (size_t i = 0; i < 4; ++i) SetAt<int16_t>(p, 8 + 2 * i, newPage[i]), SetAt<int16_t>(p, 16 + 2 * i, newPaper[i]);
    } else {
      validated = false;
    }
  }
  CloseFormDialog(d ? d : record);
  return validated;
}

// --- "ct_About" ------------------------------------------------------------------------------

void RunAboutDialog() {
  const int32_t record = NewDialogRecord();
  if (!record) return;
  SetDialogText(record, "vVersion", ChartString(kTitles, 38));
  const int32_t d = OpenFormDialog("ct_About", std::string(), 1, record);
  if (d) {
    std::string name;
    bool cancelled = false;
    while (!RunDialogStep(d, name, cancelled)) {
    }
  }
  CloseFormDialog(d ? d : record);
}

// --- "ct_HLPublish" --------------------------------------------------------------------------

bool RunPublishDialog(std::string& name) {
  FormDialog dialog;
  if (!dialog.Open("ct_HLPublish", 25) || !dialog.Run([](const std::string&) {})) return false;
  const std::string entered = GetDialogText(dialog.Id(), "vName");
  if (entered.empty()) return false;
  // Links are named in 31 characters at most.
  name = entered.substr(0, 31);
  return true;
}

// --- "ct_HLChoose" ---------------------------------------------------------------------------

bool RunLinkChooser(const std::vector<std::pair<std::string, std::string>>& links, int title, std::string& name,
                    std::string& format) {
  FormDialog dialog;
  const int32_t r = dialog.Record();
  ClearDialogTextArray(r, "vList");
  ClearDialogTextArray(r, "vTyp");
  for (const auto& [linkName, linkFormat] : links) {
    SetDialogArrayText(r, "vList", 1000, linkName.substr(0, 31));
    SetDialogArrayText(r, "vTyp", 1000, linkFormat.substr(0, 4));
  }
  SetDialogLong(r, "vList", 0);
  SetDialogText(r, "vTitle", ChartString(kTitles, title));
  if (!dialog.Open("ct_HLChoose", title)) return false;
  const int32_t d = dialog.Id();
  SetDialogButtonEnabled(d, "vOK", false);
  int32_t k = 0;
  const bool validated = dialog.Run([&](const std::string& acted) {
    if (!MatchObjectName(acted, "vList")) return;
    k = GetDialogLong(d, "vList");
    SetDialogButtonEnabled(d, "vOK", k > 0);
  });
  k = validated ? GetDialogLong(d, "vList") : 0;
  if (k < 1 || size_t(k) > links.size()) return false;
  name = GetDialogArrayText(d, "vList", k);
  format = GetDialogArrayText(d, "vTyp", k);
  return true;
}

// --- alerts ------------------------------------------------------------------------------

std::string ErrorAlertText(int16_t code) {
  if (code >= 1 && code <= 66) return ChartString(14521, code);
  static constexpr std::pair<int16_t, int> kPlatform[] = {
      {-33, 3},  {-34, 4},  {-36, 11}, {-37, 2},  {-38, 9},  {-39, 6},  {-42, 14}, {-43, 8},  {-44, 18}, {-45, 7},
      {-46, 15}, {-47, 16}, {-48, 5},  {-49, 19}, {-54, 13}, {-57, 12}, {-59, 10}, {-61, 17}, {-102, 21}, {-108, 20}};
  for (const auto& [platform, index] : kPlatform)
    if (platform == code) return ChartString(14520, index);
  if (std::string text = ChartMessageText(code); !text.empty()) return text;  // the reader's codes
  return ChartString(14520, 1) + " " + std::to_string(code);
}

int16_t ShowErrorAlert(int16_t code) {
  HostAlert(ErrorAlertText(code));
  return 2;
}

int16_t AskConfirmation(int index) { return HostConfirm(ChartString(14510, index)); }

}  // namespace qzchart
