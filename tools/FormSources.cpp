#include "tools/FormSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <iostream>
#include <set>

#include "database/IQzDatabase.h"
#include "database/VParameterResource.h"
#include "design/VInMemoryDatabase.h"
#include "design/VMethodList.h"
#include "design/CParser.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/MethodText.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/DBQzErrors.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/QzResourceTypes.h"
#include "tools/ChoiceListSources.h"
#include "tools/JsonSourceLines.h"
#include "tools/MethodSourceTokens.h"
#include "tools/NearestName.h"
#include "tools/QzStructureBuilder.h"
#include "tools/SourceFileNames.h"

using namespace nexa;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// --- the vocabulary --------------------------------------------------------------------------------

enum class Kind {
  kRect,
  kRoundRect,
  kOval,
  kLine,
  kMatrix,
  kText,
  kGroupBox,
  kPicture,
  kLibraryPicture,
  kGroup,
  kSubform,
  kField,
  kVariable,
  kListBox,
  kWebArea
};

struct ClassName {
  const char* name;
  Kind kind;
  sLONG displayType;
};

constexpr ClassName kClasses[] = {
    {"rectangle", Kind::kRect, 0},        {"roundedRectangle", Kind::kRoundRect, 0},
    {"oval", Kind::kOval, 0},             {"line", Kind::kLine, 0},
    {"matrix", Kind::kMatrix, 0},         {"text", Kind::kText, 0},
    {"groupBox", Kind::kGroupBox, 0},     {"picture", Kind::kPicture, 0},
    {"libraryPicture", Kind::kLibraryPicture, 0}, {"group", Kind::kGroup, 0},
    {"subform", Kind::kSubform, 0},       {"field", Kind::kField, 0},
    {"variable", Kind::kVariable, 0},     {"button", Kind::kVariable, 2},
    {"radioButton", Kind::kVariable, 3},  {"checkBox", Kind::kVariable, 4},
    {"scrollableArea", Kind::kVariable, 6}, {"invisibleButton", Kind::kVariable, 7},
    {"highlightButton", Kind::kVariable, 8}, {"radioPicture", Kind::kVariable, 9},
    {"graph", Kind::kVariable, 10},       {"pluginArea", Kind::kVariable, 11},
    {"thermometer", Kind::kVariable, 12}, {"ruler", Kind::kVariable, 13},
    {"dial", Kind::kVariable, 14},        {"tabControl", Kind::kVariable, 16},
    {"pictureMenu", Kind::kVariable, 17}, {"button3D", Kind::kVariable, 18},
    {"checkBox3D", Kind::kVariable, 19},  {"radioButton3D", Kind::kVariable, 20},
    {"dropDownList", Kind::kVariable, 21}, {"buttonGrid", Kind::kVariable, 22},
    {"hierarchicalList", Kind::kVariable, 23}, {"hierarchicalPopup", Kind::kVariable, 24},
    {"comboBox", Kind::kVariable, 25},    {"popupMenu", Kind::kVariable, 26},
    {"pictureButton", Kind::kVariable, 27}, {"defaultButton", Kind::kVariable, 28},
    {"splitter", Kind::kVariable, 29},    {"scrollBar", Kind::kVariable, 32},
    {"listView", Kind::kVariable, 36},
    {"listBox", Kind::kListBox, 0},       {"webArea", Kind::kWebArea, 0},
};

struct Named {
  const char* name;
  sLONG value;
};

// The standard actions a button may carry.
const Named kActions[] = {{"cancel", 1}, {"accept", 2}, {"nextRecord", 3}, {"previousRecord", 4},
                          {"firstRecord", 5}, {"lastRecord", 6}, {"deleteRecord", 7},
                          {"nextPage", 8}, {"previousPage", 9}, {"firstPage", 10}, {"lastPage", 11},
                          {"gotoPage", 15}, {"editSubrecord", 12}, {"deleteSubrecord", 13},
                          {"addSubrecord", 14}};

constexpr Named kEvents[] = {
    {"load", 1},           {"validate", 3},      {"clicked", 4},          {"header", 5},
    {"printingBreak", 6},  {"printingFooter", 7}, {"displayDetail", 8},  {"outsideCall", 10},
    {"activate", 11},      {"deactivate", 12},    {"doubleClicked", 13}, {"losingFocus", 14},
    {"gettingFocus", 15},  {"drop", 16},          {"beforeKeystroke", 17}, {"menuSelected", 18},
    {"pluginArea", 19},    {"dataChange", 20},    {"dragOver", 21},       {"closeBox", 22},
    {"printingDetail", 23}, {"unload", 24},       {"openDetail", 25},     {"closeDetail", 26},
    {"timer", 27},         {"afterKeystroke", 28}, {"resize", 29},        {"selectionChange", 31},
    {"mouseEnter", 35},    {"mouseLeave", 36},    {"mouseMove", 37},      {"longClick", 39},
    {"afterEdit", 45},
    {"beginDrag", 46},     {"pageChange", 56},    {"beginURLLoading", 47}, {"URLLoadingProgress", 48},
    {"endURLLoading", 49}, {"URLLoadingError", 50}, {"URLFiltering", 51},
};

constexpr Named kDataKinds[] = {{"alpha", 0},   {"real", 1},  {"text", 2},    {"picture", 3}, {"date", 4},
                                {"integer", 8}, {"longint", 9}, {"graph", 10}, {"time", 11}};

constexpr Named kAlignments[] = {{"default", 0}, {"left", 8}, {"right", 9}, {"center", 11}};

template <size_t N>
const char* NameOf(const Named (&table)[N], sLONG value) {
  for (const Named& n : table)
    if (n.value == value) return n.name;
  return nullptr;
}

template <size_t N>
bool ValueOf(const Named (&table)[N], const std::string& name, sLONG& out) {
  for (const Named& n : table)
    if (name == n.name) {
      out = n.value;
      return true;
    }
  return false;
}

const ClassName* FindClass(const std::string& name) {
  for (const ClassName& c : kClasses)
    if (name == c.name) return &c;
  return nullptr;
}

// The names of a table of names, for the nearest one to a misspelt name.
template <typename Entry, size_t N>
std::vector<std::string> NamesOf(const Entry (&table)[N]) {
  std::vector<std::string> names;
  for (const Entry& e : table) names.push_back(e.name);
  return names;
}

template <size_t N>
std::vector<std::string> NamesOf(const char* const (&table)[N]) {
  return std::vector<std::string>(std::begin(table), std::end(table));
}

// The record kind of an object, which its default name follows.
sLONG RecordKindOf(const LayoutObject& o) {
  switch (o.GetObjectType()) {
    case kObjectField: return kKindField;
    case kObjectRect: return kKindRect;
    case kObjectRoundRect: return kKindRoundRect;
    case kObjectOval: return kKindOval;
    case kObjectText: return kKindText;
    case kObjectLine: return kKindLine;
    case kObjectPicture:
    case kObjectLibraryPicture: return kKindPicture;
    case kObjectSubform: return kKindSubform;
    case kObjectGroup: return kKindGroup;
    case kObjectMatrix: return kKindMatrix;
    case kObjectGroupBox: return kKindGroupBox;
    case kObjectListBox: return kKindListBox;
    case kObjectWebArea: return kKindWebArea;
    default: return kKindVariable;
  }
}

std::string ClassNameOf(const LayoutObject& o) {
  Kind kind = Kind::kRect;
  sLONG display = 0;
  switch (o.GetObjectType()) {
    case kObjectRect: kind = Kind::kRect; break;
    case kObjectRoundRect: kind = Kind::kRoundRect; break;
    case kObjectOval: kind = Kind::kOval; break;
    case kObjectLine: kind = Kind::kLine; break;
    case kObjectMatrix: kind = Kind::kMatrix; break;
    case kObjectText: kind = Kind::kText; break;
    case kObjectGroupBox: kind = Kind::kGroupBox; break;
    case kObjectPicture: kind = Kind::kPicture; break;
    case kObjectLibraryPicture: kind = Kind::kLibraryPicture; break;
    case kObjectGroup: kind = Kind::kGroup; break;
    case kObjectSubform: kind = Kind::kSubform; break;
    case kObjectField: kind = Kind::kField; break;
    case kObjectListBox: kind = Kind::kListBox; break;
    case kObjectWebArea: kind = Kind::kWebArea; break;
    default:
      kind = Kind::kVariable;
      display = static_cast<const VarObject&>(o).displayType;
      if (display == 1) display = 0;
  }
  for (const ClassName& c : kClasses)
    if (c.kind == kind && c.displayType == display) return c.name;
  return "variable";
}

// --- reading ---------------------------------------------------------------------------------------

std::string U8(const VString& s) { return s.ToUTF8(); }
VString V(const std::string& s) { return VString(std::string_view(s)); }

bool ReadFileBytes(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The methods of a form waiting to be stored: the object (or null for the form method) and its
// source text.
struct PendingMethod {
  LayoutObject* object;
  std::string where;
  std::string text;
};

// A form a list subform names, looked for once every form is read: a name that is no form of the
// table would show an empty box at run time.
struct NamedSubform {
  std::string where;  // the file and the object
  sLONG table;        // whose forms hold it
  std::string tableName;
  std::string form;
};

class FormReader {
 public:
  FormReader(const fs::path& file, IQzDatabase& structure, sLONG table, std::vector<std::string>& problems,
             const JsonSourceLines* lines = nullptr)
      : fFile(file), fStructure(structure), fTable(table), fProblems(problems), fLines(lines) {}

  // A new document for the JSON, or null when it is bad.
  VLayoutDocument* Read(const Json& form, sLONG key);
  std::vector<PendingMethod> methods;
  std::vector<NamedSubform> namedSubforms;
  VString formName;
  sWORD formType = 1;

 private:
  // The problem at the line of what it names within the object (or form) being read.
  bool Fail(const std::string& object, const std::string& message) {
    const int line = fLines && fReading ? fLines->LineOfNamed(*fReading, message) : 0;
    fProblems.push_back(fFile.string() + (line > 0 ? ":" + std::to_string(line) : "") +
                        (object.empty() ? "" : ": object \"" + object + "\"") + ": " + message);
    return false;
  }
  // A form keeps a text object's text in the legacy 8-bit character set: what that set lacks
  // would become "?" without a word, so the build says which object loses what.
  void WarnIfLegacyTextLoses(const std::string& object, const VString& text) {
    std::string bytes;
    VString back;
    if (!VStringToMacBytes(text, bytes) || !MacStringToVString(bytes.data(), sLONG(bytes.size()), back) || back != text)
      std::cerr << "qzbuild: warning: " << fFile.string() << ": object \"" << object << "\": the form keeps its text in "
                << "the legacy character set, which lacks some of its characters (they become \"?\"): \""
                << U8(text) << "\"\n";
  }
  bool ReadObjects(const Json& list, LayoutObject*& first, LayoutObject*& last, int depth);
  LayoutObject* ReadObject(const Json& object, int depth);
  bool ReadCommon(const Json& j, LayoutObject& o, const std::string& name);
  bool ReadEvents(const Json& j, const std::string& object, uLONG8& mask);
  bool ReadFont(const Json& j, VLayoutObjectFontSpec& font, const std::string& object);
  bool ReadColor(const Json& j, const char* key, VQzColor& color, bool& none, const std::string& object);
  bool ReadMethod(const Json& j, LayoutObject& o, const std::string& object);
  bool String(const Json& j, const char* key, std::string& out, const std::string& object);
  bool ReadBounds(const Json& j, EditableObject& e, const std::string& object);
  bool ReadBands(const Json& bands, VFormProperties& p);
  bool ReadResizing(const Json& form, VFormProperties& p);

  fs::path fFile;
  IQzDatabase& fStructure;
  sLONG fTable;
  const IQzTableProxy* fSubtable = nullptr;  // a form listing the subrecords of this subtable
  std::vector<std::string>& fProblems;
  VLayoutDocument* fDocument = nullptr;
  std::set<std::u16string> fNames;
  const JsonSourceLines* fLines;
  const Json* fReading = nullptr;  // the object, or the form, being read
  std::set<std::string> fWithMethods;  // the objects whose method file was looked for
  // A file FORM.OBJECT.txt whose object takes no method: its code would be left out.
  bool CheckMethodFiles();

 public:
  std::map<std::string, sLONG> choiceLists;  // the structure's lists by name
};

bool FormReader::String(const Json& j, const char* key, std::string& out, const std::string& object) {
  if (!j.contains(key)) return true;
  if (!j[key].is_string()) return Fail(object, std::string("\"") + key + "\" is not a text");
  out = j[key].get<std::string>();
  return true;
}

// A list form's bands, by their lower edge: the header, one record's row, the break and the
// footer. They go to the markers at the head of the geometry block.
const std::pair<const char*, int> kBandMarkers[] = {{"header", 1}, {"detail", 2}, {"break", 3}, {"footer", 0}};

namespace {

// A bound as the source writes it: a number, "YYYY-MM-DD" or "H:MM[:SS]"; false for anything else.
bool ParseBound(const Json& value, VEntryBound& out) {
  out = VEntryBound{};
  if (value.is_number()) {
    out.kind = VT_REAL;
    out.number = value.get<double>();
    return true;
  }
  if (!value.is_string()) return false;
  const std::string text = value.get<std::string>();
  int a = 0, b = 0, c = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &a, &b, &c, &tail) == 3 && b >= 1 && b <= 12 && c >= 1 && c <= 31) {
    out.kind = VT_DATE;
    out.date[0] = sWORD(c), out.date[1] = sWORD(b), out.date[2] = sWORD(a);
    return true;
  }
  const int parts = std::sscanf(text.c_str(), "%d:%2d:%2d%c", &a, &b, &c, &tail);
  if ((parts == 2 || parts == 3) && a >= 0 && b >= 0 && b < 60 && (parts == 2 || (c >= 0 && c < 60))) {
    out.kind = VT_TIME;
    out.number = a * 3600.0 + b * 60.0 + (parts == 3 ? c : 0);
    return true;
  }
  return false;
}

Json BoundJSON(const VEntryBound& bound) {
  char text[32];
  if (bound.kind == VT_DATE) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", bound.date[2], bound.date[1], bound.date[0]);
    return text;
  }
  if (bound.kind == VT_TIME) {
    const long seconds = std::lround(bound.number);
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
  }
  return bound.number;
}

}  // namespace

bool FormReader::ReadBounds(const Json& j, EditableObject& e, const std::string& object) {
  // The entry attributes keep the maximum first.
  for (auto [key, maximum] : {std::pair<const char*, bool>{"maximum", true}, {"minimum", false}}) {
    if (!j.contains(key)) continue;
    VEntryBound bound;
    if (!ParseBound(j[key], bound))
      return Fail(object, std::string("\"") + key + "\" is a number, a date \"YYYY-MM-DD\" or a time \"H:MM:SS\"");
    VEntryAttributes& attributes = e.MakeEntryAttributes();
    (maximum ? attributes.firstBound : attributes.secondBound) = bound;
  }
  return true;
}

bool FormReader::ReadBands(const Json& bands, VFormProperties& p) {
  const char* rule = "\"bands\" has \"header\", \"detail\", \"break\" and \"footer\", from 0 to 32767 with header < detail <= break <= footer";
  const char* levels = "\"break\" is a position or a list of 1 to 10 rising positions from the detail to the footer, "
                       "\"headers\" a list of 1 to 10 rising positions from the header to the detail";
  if (!bands.is_object()) return Fail("", rule);
  auto position = [](const Json& v, sLONG& out) {
    if (!v.is_number_integer()) return false;
    const nexa::sLONG8 x = v.get<nexa::sLONG8>();
    out = sLONG(x);
    return x >= 0 && x <= 32767;
  };
  // A list of markers, each at or below the one before, from `low` up to `high`.
  auto markers = [&](const Json& v, sLONG low, sLONG high, std::vector<sLONG>& out) {
    if (!v.is_array() || v.empty() || v.size() > 10) return false;
    for (const Json& e : v) {
      sLONG x = 0;
      if (!position(e, x) || x < low || x > high) return false;
      out.push_back(low = x);
    }
    return true;
  };
  sLONG value[4] = {};
  std::vector<sLONG> breaks, headers;
  for (int i = 0; i < 4; ++i) {
    const char* key = kBandMarkers[i].first;
    if (!bands.contains(key)) return Fail("", rule);
    if (i == 2 && bands[key].is_array()) continue;
    if (!position(bands[key], value[i])) return Fail("", rule);
  }
  if (!(value[0] < value[1] && value[1] <= value[3])) return Fail("", rule);
  if (bands["break"].is_array()) {
    if (!markers(bands["break"], value[1], value[3], breaks)) return Fail("", levels);
    value[2] = breaks.back();
  }
  if (!(value[1] <= value[2] && value[2] <= value[3])) return Fail("", rule);
  if (bands.contains("headers") && !markers(bands["headers"], value[0], value[1], headers)) return Fail("", levels);
  for (int i = 0; i < 4; ++i) p.markers[kBandMarkers[i].second] = sWORD(value[i]);
  // Break markers 3 to 2 + n, header-level markers 13 to 12 + m; bound A counts the first, B the
  // others.
  if (!breaks.empty()) {
    for (size_t k = 0; k < breaks.size(); ++k) p.markers[3 + k] = sWORD(breaks[k]);
    p.breakCount = sLONG(breaks.size());
  }
  for (size_t k = 0; k < headers.size(); ++k) p.markers[13 + k] = sWORD(headers[k]);
  if (!headers.empty()) p.headerCount = sLONG(headers.size());
  return true;
}

// "resizable": false, true, or per direction {"width": bool, "height": bool}; "limits": the
// smallest and largest size of each direction, {"width": [min, max], "height": [min, max]}. A
// form without them may be resized freely.
bool FormReader::ReadResizing(const Json& form, VFormProperties& p) {
  p.option[4] = 1;
  p.option[2] = p.option[3] = 0;
  if (form.contains("resizable")) {
    const Json& r = form["resizable"];
    const char* rule = "\"resizable\" is true, false or {\"width\": true|false, \"height\": true|false}";
    if (r.is_boolean()) {
      p.option[4] = r.get<bool>() ? 1 : 0;
      p.option[2] = p.option[3] = r.get<bool>() ? 0 : 1;
    } else if (r.is_object()) {
      for (const char* key : {"width", "height"}) {
        if (!r.contains(key)) continue;
        if (!r[key].is_boolean()) return Fail("", rule);
        p.option[key[0] == 'w' ? 2 : 3] = r[key].get<bool>() ? 0 : 1;
      }
    } else {
      return Fail("", rule);
    }
  }
  if (!form.contains("limits")) return true;
  const Json& l = form["limits"];
  const char* rule = "\"limits\" is {\"width\": [min, max], \"height\": [min, max]}, from 0 to 32767 with min <= max";
  if (!l.is_object()) return Fail("", rule);
  for (int i = 0; i < 2; ++i) {
    const char* key = i == 0 ? "width" : "height";
    if (!l.contains(key)) continue;
    const Json& pair = l[key];
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer())
      return Fail("", rule);
    const nexa::sLONG8 low = pair[0].get<nexa::sLONG8>(), high = pair[1].get<nexa::sLONG8>();
    if (low < 0 || high > 32767 || low > high) return Fail("", rule);
    p.sizeLimits[i * 2] = sWORD(low);
    p.sizeLimits[i * 2 + 1] = sWORD(high);
  }
  return true;
}

bool FormReader::ReadEvents(const Json& j, const std::string& object, uLONG8& mask) {
  if (!j.contains("events")) return true;
  if (!j["events"].is_array()) return Fail(object, "\"events\" is not a list");
  mask = 0;
  for (const Json& e : j["events"]) {
    sLONG code = -1;
    if (e.is_number_integer())
      code = e.get<sLONG>();
    else if (e.is_string() && !ValueOf(kEvents, e.get<std::string>(), code))
      return Fail(object, "\"" + e.get<std::string>() + "\" is not an event" +
                              NearestNameHint(e.get<std::string>(), NamesOf(kEvents)));
    if (code < 0 || code > 63) return Fail(object, "an event is a name or a number from 0 to 63");
    mask |= uLONG8(1) << code;
  }
  return true;
}

bool FormReader::ReadColor(const Json& j, const char* key, VQzColor& color, bool& none, const std::string& object) {
  none = false;
  if (!j.contains(key)) return true;
  std::string text = j[key].is_string() ? j[key].get<std::string>() : "";
  if (text == "auto") {
    color = VQzColor(sWORD(std::strcmp(key, "lineColor") == 0 ? -1 : -2));
  } else if (text == "none") {
    none = true;
  } else if (text.size() == 7 && text[0] == '#' && text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
    sLONG rgb = sLONG(std::stol(text.substr(1), nullptr, 16));
    color = VQzColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
  } else {
    return Fail(object, std::string("\"") + key + "\" is \"#RRGGBB\", \"auto\" or \"none\"");
  }
  return true;
}

bool FormReader::ReadFont(const Json& j, VLayoutObjectFontSpec& font, const std::string& object) {
  if (!j.contains("font")) return true;
  const Json& f = j["font"];
  if (!f.is_object()) return Fail(object, "\"font\" is not an object");
  static const char* const kFontKeys[] = {"name", "size", "bold", "italic", "underline", "align"};
  for (const auto& item : f.items())
    if (std::find(std::begin(kFontKeys), std::end(kFontKeys), item.key()) == std::end(kFontKeys))
      return Fail(object, "the font has no key \"" + item.key() + "\"" + NearestNameHint(item.key(), NamesOf(kFontKeys)) +
                              " (its keys: name, size, bold, italic, underline, align)");
  if (f.contains("name")) {
    if (!f["name"].is_string()) return Fail(object, "the font's \"name\" is not a text");
    font.fontName = V(f["name"].get<std::string>());
    font.SetAutomatic(false);
    font.lineHeight = 0;
  }
  if (f.contains("size")) {
    if (!f["size"].is_number_integer() || f["size"].get<sLONG>() < 1 || f["size"].get<sLONG>() > 1000)
      return Fail(object, "the font's \"size\" is a number from 1 to 1000");
    font.size = sWORD(f["size"].get<sLONG>());
    // A size alone is the standard family at that size: an automatic font keeps no size.
    if (!f.contains("name")) {
      font.fontName = VString();
      font.SetAutomatic(false);
      font.lineHeight = 0;
    }
  }
  const char* styles[] = {"bold", "italic", "underline"};
  for (int i = 0; i < 3; ++i) {
    if (!f.contains(styles[i])) continue;
    if (!f[styles[i]].is_boolean())
      return Fail(object, std::string("the font's \"") + styles[i] + "\" is true or false, not " + f[styles[i]].dump());
    if (f[styles[i]].get<bool>()) font.style |= uWORD(1 << i);
  }
  if (f.contains("align")) {
    sLONG value = 0;
    if (!f["align"].is_string() || !ValueOf(kAlignments, f["align"].get<std::string>(), value))
      return Fail(object, "the font's \"align\" is \"default\", \"left\", \"right\" or \"center\"");
    font.justification = sWORD(value);
  }
  return true;
}

bool FormReader::ReadMethod(const Json& j, LayoutObject& o, const std::string& object) {
  fWithMethods.insert(object);
  fs::path file = fFile.parent_path() / (fFile.stem().string() + "." + object + ".txt");
  std::error_code ec;
  bool hasFile = !object.empty() && fs::is_regular_file(file, ec);
  if (j.contains("method") && hasFile) return Fail(object, "the method is both in \"method\" and in " + file.string());
  PendingMethod method{&o, "", ""};
  if (j.contains("method")) {
    if (!j["method"].is_string()) return Fail(object, "\"method\" is not a text");
    method.where = fFile.string() + ": object \"" + object + "\": method";
    method.text = j["method"].get<std::string>();
  } else if (hasFile) {
    method.where = file.string();
    if (!ReadFileBytes(file, method.text)) return Fail(object, file.string() + " cannot be read");
    if (method.text.compare(0, 3, "\xEF\xBB\xBF") == 0) method.text.erase(0, 3);
  } else {
    return true;
  }
  methods.push_back(method);
  return true;
}

bool FormReader::CheckMethodFiles() {
  const std::string stem = fFile.stem().string() + ".";
  std::error_code ec;
  std::vector<std::string> names;
  for (const std::u16string& n : fNames) names.push_back(U8(VString(n)));
  bool ok = true;
  for (const auto& entry : fs::directory_iterator(fFile.parent_path(), ec)) {
    const std::string file = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.path().extension() != ".txt" || file.rfind(stem, 0) != 0 ||
        file.size() <= stem.size() + 4)
      continue;
    const std::string object = file.substr(stem.size(), file.size() - stem.size() - 4);
    if (object.empty() || fWithMethods.count(object)) continue;
    // The form method of another form whose name goes on from this one's ("Input.List"), or its
    // objects' methods.
    bool another = false;
    for (size_t dot = object.find('.');; dot = object.find('.', dot + 1)) {
      another = another || fs::exists(fFile.parent_path() / (stem + object.substr(0, dot) + ".json"), ec);
      if (dot == std::string::npos) break;
    }
    if (another) continue;
    const bool exists = std::find(names.begin(), names.end(), object) != names.end();
    fProblems.push_back(entry.path().string() + ": " +
                        (exists ? "the object \"" + object + "\" takes no method"
                                : "the form has no object \"" + object + "\"" + NearestNameHint(object, names)) +
                        ": the method would be left out");
    ok = false;
  }
  return ok;
}

bool FormReader::ReadCommon(const Json& j, LayoutObject& o, const std::string& name) {
  if (!j.contains("rect") || !j["rect"].is_array() || j["rect"].size() != 4)
    return Fail(name, "\"rect\" is not four numbers [top, left, bottom, right]");
  sWORD v[4];
  for (size_t i = 0; i < 4; ++i) {
    const Json& n = j["rect"][i];
    if (!n.is_number_integer() || n.get<sLONG8>() < -32768 || n.get<sLONG8>() > 32767)
      return Fail(name, "\"rect\" is not four numbers [top, left, bottom, right]");
    v[i] = sWORD(n.get<sLONG>());
  }
  o.bounds = {v[0], v[1], v[2], v[3]};
  if (j.contains("level")) {
    if (!j["level"].is_number_integer() || j["level"].get<sLONG>() < 0 || j["level"].get<sLONG>() > 9)
      return Fail(name, "\"level\" is a number from 0 to 9");
    o.level = uBYTE(j["level"].get<sLONG>());
  }
  if (j.contains("style")) {
    if (!j["style"].is_number_integer()) return Fail(name, "\"style\" is not a number");
    o.styleVariant = sWORD(j["style"].get<sLONG>());
  }
  if (j.contains("resize")) {
    const Json& r = j["resize"];
    for (const char* axis : {"horizontal", "vertical"}) {
      if (!r.contains(axis)) continue;
      std::string how = r[axis].is_string() ? r[axis].get<std::string>() : "";
      uBYTE grow = axis[0] == 'h' ? 1 : 4, move = axis[0] == 'h' ? 2 : 8;
      if (how == "grow")
        o.resizeFlags |= grow;
      else if (how == "move")
        o.resizeFlags |= move;
      else if (how != "none")
        return Fail(name, "\"resize\" takes \"grow\", \"move\" or \"none\"");
    }
  }
  bool none = false;
  if (!ReadColor(j, "lineColor", o.drawingSpec.lineColor, none, name)) return false;
  if (!ReadColor(j, "fillColor", o.drawingSpec.fillColor, none, name)) return false;
  if (none) o.drawingSpec.fillMode = 0;
  if (j.contains("lineWidth")) {
    if (!j["lineWidth"].is_number_integer() || j["lineWidth"].get<sLONG>() < 0)
      return Fail(name, "\"lineWidth\" is a number, 0 for a hairline");
    sLONG width = j["lineWidth"].get<sLONG>();
    o.drawingSpec.lineWidth = sWORD(width == 0 ? 1 : width);
    o.drawingSpec.hairline = width == 0;
  }
  return true;
}

// The first key of j not in keys ("" if none).
template <size_t N>
std::string UnknownKey(const Json& j, const char* const (&keys)[N]) {
  for (const auto& item : j.items())
    if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return item.key() == k; })) return item.key();
  return {};
}

LayoutObject* FormReader::ReadObject(const Json& j, int depth) {
  // Back to the enclosing one (a group's) once read.
  struct Reading {
    const Json*& at;
    const Json* before;
    ~Reading() { at = before; }
  } reading{fReading, fReading};
  fReading = &j;
  if (!j.is_object()) {
    Fail("", "an object is not a JSON object");
    return nullptr;
  }
  std::string name;
  if (!String(j, "name", name, "")) return nullptr;
  // As at the form's level: a misspelt key would otherwise leave its setting out without a word.
  // A key of another class of object is let through (each class reads its own).
  static const char* const kObjectKeys[] = {
      "action",    "automaticInsertion", "choiceList", "class",     "columns",       "defaultValue", "deletable",
      "detailForm", "draggable",         "droppable",  "enterable", "events",        "field",
      "file",      "fillColor",          "filter",     "font",      "format",        "horizontalScrollBar",
      "kind",      "level",              "lineColor",  "lineWidth", "link",          "listForm",
      "mandatory", "maximum",            "method",     "methodAccess", "minimum",    "multiStyle",
      "multipleSelection", "name",       "number",     "objects",   "printFrame",    "progress",
      "rect",      "reference",          "resize",     "rotation",  "rows",          "selection",
      "style",     "subtable",           "table",      "text",      "threeState",    "tip",
      "title",     "type",               "url",        "variable",  "verticalScrollBar"};
  if (std::string unknown = UnknownKey(j, kObjectKeys); !unknown.empty()) {
    Fail(name, "an object has no key \"" + unknown + "\"" + NearestNameHint(unknown, NamesOf(kObjectKeys)));
    return nullptr;
  }
  // A switch given as a text ("enterable": "no") would read as its default, without a word.
  for (const char* key : {"enterable", "deletable", "draggable", "droppable", "mandatory", "multipleSelection",
                          "methodAccess", "threeState", "automaticInsertion", "verticalScrollBar", "horizontalScrollBar"})
    if (j.contains(key) && !j[key].is_boolean()) {
      Fail(name, std::string("\"") + key + "\" is true or false, not " + j[key].dump());
      return nullptr;
    }
  std::string className = j.contains("class") && j["class"].is_string() ? j["class"].get<std::string>() : "";
  const ClassName* cls = FindClass(className);
  if (!cls) {
    Fail(name, className.empty() ? "the object has no \"class\""
                                 : "\"" + className + "\" is not a class of object" +
                                       NearestNameHint(className, NamesOf(kClasses)));
    return nullptr;
  }
  if (V(name).GetLength() > 31) {
    Fail(name, "an object name has at most 31 characters");
    return nullptr;
  }
  if (!name.empty()) {
    std::u16string key = V(name).ToU16();
    if (!fNames.insert(key).second) {
      Fail(name, "another object of the form has this name");
      return nullptr;
    }
  }
  VLayoutDocument* d = fDocument;
  std::unique_ptr<LayoutObject> made;
  switch (cls->kind) {
    case Kind::kRect: made.reset(new RectObject(d)); break;
    case Kind::kRoundRect: made.reset(new RoundRectObject(d)); break;
    case Kind::kOval: made.reset(new OvalObject(d)); break;
    case Kind::kLine: made.reset(new LineObject(d)); break;
    case Kind::kMatrix: made.reset(new MatrixObject(d)); break;
    case Kind::kText: made.reset(new TextObject(d)); break;
    case Kind::kGroupBox: made.reset(new GroupBoxObj(d)); break;
    case Kind::kPicture: made.reset(new ImageObject(d)); break;
    case Kind::kLibraryPicture: made.reset(new LibraryImageObject(d)); break;
    case Kind::kGroup: made.reset(new GroupObject(d)); break;
    case Kind::kSubform: made.reset(new SubFormObject(d)); break;
    case Kind::kField: made.reset(new FieldObject(d)); break;
    case Kind::kVariable: made.reset(new VarObject(d)); break;
    case Kind::kListBox: made.reset(new VLayoutGrid(d)); break;
    case Kind::kWebArea: made.reset(new VLayoutWebView(d)); break;
  }
  LayoutObject& o = *made;
  o.name = V(name);
  // New objects take the editor's defaults: the theme's colours, drawing objects outlined.
  o.drawingSpec = GetDefaultDrawingSpec();
  if (cls->kind <= Kind::kMatrix) {
    o.drawingSpec.fillMode = 1;
    if (cls->kind != Kind::kMatrix) o.styleVariant = 1;
    if (cls->kind == Kind::kLine) o.drawingSpec.lineColor = VQzColor();
  }
  if (!ReadCommon(j, o, name)) return nullptr;
  std::string text;
  switch (cls->kind) {
    case Kind::kMatrix: {
      auto* m = static_cast<MatrixObject*>(&o);
      for (const char* key : {"rows", "columns"}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_number_integer() || j[key].get<sLONG>() < 1 || j[key].get<sLONG>() > 1000) {
          Fail(name, std::string("\"") + key + "\" is a number from 1 to 1000");
          return nullptr;
        }
        (key[0] == 'r' ? m->rowCount : m->columnCount) = sWORD(j[key].get<sLONG>());
      }
      break;
    }
    case Kind::kText:
    case Kind::kGroupBox: {
      auto* t = static_cast<TextObject*>(&o);
      t->fontSpec = GetDefaultFontSpec();
      if (!String(j, "text", text, name) || !ReadFont(j, t->fontSpec, name)) return nullptr;
      t->labelText = V(text);
      WarnIfLegacyTextLoses(name, t->labelText);
      if (cls->kind == Kind::kText && j.contains("rotation")) {
        const Json& turn = j["rotation"];
        const long long degrees = turn.is_number_integer() ? turn.get<long long>() : -1;
        if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
          Fail(name, "\"rotation\" is 0, 90, 180 or 270");
          return nullptr;
        }
        t->textOrientation = sWORD(degrees);
      }
      if (!j.contains("fillColor")) t->SetTransparent(true);
      t->transparentFlag = t->drawingSpec.GetEffectiveFillMode() == 0;
      break;
    }
    case Kind::kPicture: {
      if (!String(j, "file", text, name)) return nullptr;
      if (!text.empty()) {
        std::string bytes;
        if (!ReadFileBytes(fFile.parent_path() / text, bytes)) {
          Fail(name, "the picture file " + (fFile.parent_path() / text).string() + " cannot be read");
          return nullptr;
        }
        static_cast<ImageObject*>(&o)->SetPicture(std::vector<uBYTE>(bytes.begin(), bytes.end()));
      }
      break;
    }
    case Kind::kLibraryPicture: {
      auto* p = static_cast<LibraryImageObject*>(&o);
      if (!String(j, "reference", text, name)) return nullptr;
      p->referenceText = V(text);
      if (j.contains("number")) p->pictureNumber = sWORD(j["number"].get<sLONG>());
      break;
    }
    case Kind::kGroup: {
      if (!j.contains("objects") || !j["objects"].is_array() || j["objects"].empty()) {
        Fail(name, "a group holds its \"objects\"");
        return nullptr;
      }
      LayoutObject *first = nullptr, *last = nullptr;
      bool ok = ReadObjects(j["objects"], first, last, depth + 1);
      auto* g = static_cast<GroupObject*>(&o);
      g->AdoptMembers(first, last);
      if (!ok) return nullptr;
      g->RecomputeBounds();
      break;
    }
    case Kind::kSubform: {
      auto* s = static_cast<SubFormObject*>(&o);
      std::string table, list, detail, variable;
      if (!String(j, "table", table, name) || !String(j, "listForm", list, name) ||
          !String(j, "detailForm", detail, name) || !String(j, "variable", variable, name))
        return nullptr;
      s->NormalizeDrawingSpec();
      std::string subtable;
      if (!String(j, "subtable", subtable, name)) return nullptr;
      if (!subtable.empty()) {
        // The subrecords of a subtable field of the form's table.
        const IQzTableProxy* own = fTable ? fStructure.GetTableProxy(fTable) : nullptr;
        const sLONG field = own ? own->FindFieldNumber(V(subtable)) : 0;
        if (field <= 0 || !own->IsSubtableField(field) || !table.empty()) {
          Fail(name, "\"subtable\" names a subtable field of the form's table (and no \"table\")");
          return nullptr;
        }
        s->tableReference = sWORD(field);
        s->subformFlags &= uWORD(~0x80);
      } else if (!table.empty()) {
        sLONG number = fStructure.GetTableNumber(V(table));
        if (number == 0) {
          Fail(name, "there is no table \"" + table + "\"");
          return nullptr;
        }
        s->tableReference = sWORD(-number);
        s->subformFlags &= uWORD(~0x80);
      } else {
        s->subformFlags |= 0x80;
      }
      // The forms of a table's list, and those of a subtable's, stored among its parent table's.
      if (s->tableReference != 0) {
        const sLONG holder = s->tableReference < 0 ? -s->tableReference : fTable;
        const int line = fLines ? fLines->LineOfNamed(j, "\"listForm\" \"detailForm\"") : 0;
        const std::string where =
            fFile.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": object \"" + name + "\"";
        std::string holderName = table;
        if (holderName.empty()) {
          VString own;
          if (const IQzTableProxy* proxy = fStructure.GetTableProxy(fTable)) proxy->GetTableName(own);
          holderName = U8(own);
        }
        for (const std::string* form : {&list, &detail})
          if (!form->empty()) namedSubforms.push_back({where, holder, holderName, *form});
      }
      s->listFormName = V(list);
      s->detailFormName = V(detail);
      s->variableName = variable.empty() ? o.name : V(variable);
      // Rows are entered in place only when the form says so.
      s->subformFlags &= uWORD(~0x1000);
      // How a list subform's rows are chosen: "none", "one" or "many" (the table's user set).
      if (j.contains("selection")) {
        const std::string mode = j["selection"].is_string() ? j["selection"].get<std::string>() : "";
        if (mode != "none" && mode != "one" && mode != "many")
          return Fail(name, "\"selection\" is \"none\", \"one\" or \"many\""), nullptr;
        s->selectionMode = mode == "none" ? 0 : mode == "one" ? 1 : 2;
      }
      // The subform's scroll bars: beside its right and bottom edges; a list subform's rows
      // entered in place, deleted.
      for (auto [key, flag] : {std::pair<const char*, uWORD>{"verticalScrollBar", 0x200}, {"horizontalScrollBar", 0x400},
                               {"enterable", 0x1000}, {"deletable", 0x100}}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_boolean()) return Fail(name, std::string("\"") + key + "\" is true or false"), nullptr;
        s->subformFlags = uWORD(j[key].get<bool>() ? s->subformFlags | flag : s->subformFlags & ~flag);
      }
      if (!ReadEvents(j, name, s->eventMask) || !ReadMethod(j, o, name)) return nullptr;
      break;
    }
    case Kind::kField: {
      auto* f = static_cast<FieldObject*>(&o);
      if (!String(j, "field", text, name)) return nullptr;
      sLONG table = fTable, field = 0;
      std::string fieldName = text;
      if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        if (close == std::string::npos) {
          Fail(name, "\"field\" is \"[Table]field\" or a field of the form's table");
          return nullptr;
        }
        table = fStructure.GetTableNumber(V(text.substr(1, close - 1)));
        fieldName = text.substr(close + 1);
        f->tableNumber = uWORD(table);
      }
      const IQzTableProxy* proxy = table ? fStructure.GetTableProxy(table) : nullptr;
      // A form of a subtable names the subtable's fields.
      if (fSubtable && table == fTable) proxy = fSubtable;
      field = proxy ? proxy->FindFieldNumber(V(fieldName)) : 0;
      if (field == 0) {
        std::vector<std::string> fields;
        for (sLONG n = 1; proxy && n <= proxy->CountFields(); ++n) {
          VString fieldText;
          if (proxy->FieldExists(n)) proxy->GetFieldName(n, fieldText);
          if (!fieldText.IsEmpty()) fields.push_back(U8(fieldText));
        }
        Fail(name, "\"" + text + "\" is not a field" + (fTable || table ? NearestNameHint(fieldName, fields)
                                                                         : " (a project form names its table: \"[Table]field\")"));
        return nullptr;
      }
      f->fieldNumber = uWORD(field);
      [[fallthrough]];
    }
    case Kind::kVariable:
    case Kind::kListBox:
    case Kind::kWebArea: {
      auto* e = static_cast<EditableObject*>(&o);
      e->fontSpec = GetDefaultFontSpec();
      e->eventMask = kDefaultObjectEventMask;
      if (!ReadEvents(j, name, e->eventMask) || !ReadFont(j, e->fontSpec, name)) return nullptr;
      std::string format = j.contains("title") && j["title"].is_string() ? j["title"].get<std::string>() : "";
      if (!String(j, "format", format, name)) return nullptr;
      e->SetFormatString(V(format));
      std::string filter;
      if (!String(j, "filter", filter, name)) return nullptr;
      e->entryFilter = V(filter);
      // The help tip: a number of the database's tips, or the text itself.
      if (j.contains("tip")) {
        if (j["tip"].is_number_integer() && j["tip"].get<int>() > 0 && j["tip"].get<int>() <= 32767)
          e->SetHelpTip(VTipRef(sWORD(j["tip"].get<int>()), VString(), 0, 0));
        else if (j["tip"].is_string() && !j["tip"].get<std::string>().empty())
          e->SetHelpTip(VTipRef(sWORD(-1), V(j["tip"].get<std::string>()), 0, 0));
        else {
          Fail(name, "\"tip\" is a tip number (1 to 32767) or a text");
          return nullptr;
        }
      }
      if (!ReadBounds(j, *e, name)) return nullptr;
      if (j.contains("choiceList")) {
        // The list the entry offers, named as its file in choicelists/ (whatever the case).
        const auto list = j["choiceList"].is_string() ? std::find_if(choiceLists.begin(), choiceLists.end(), [&](const auto& l) {
          return V(l.first).EqualToString(V(j["choiceList"].get<std::string>()), false);
        }) : choiceLists.end();
        if (list == choiceLists.end()) {
          Fail(name, "\"choiceList\" is the name of one of the choice lists");
          return nullptr;
        }
        e->SetChoiceListID(list->second);
      }
      for (auto [key, flag] : {std::pair<const char*, uBYTE*>{"draggable", &e->draggable}, {"droppable", &e->droppable}}) {
        if (!j.contains(key)) continue;
        if (!j[key].is_boolean()) {
          Fail(name, std::string("\"") + key + "\" is true or false");
          return nullptr;
        }
        *flag = j[key].get<bool>() ? 1 : 0;
      }
      if (j.contains("enterable") && j["enterable"].is_boolean() && !j["enterable"].get<bool>() &&
          cls->kind == Kind::kField)
        e->MakeEntryAttributes().enterable = 0;
      if (j.contains("defaultValue")) {
        // Its text, "#D", "#H" or "#N" standing for today, the time or the record number.
        if (!j["defaultValue"].is_string() || j["defaultValue"].get<std::string>().empty()) {
          Fail(name, "\"defaultValue\" is a text that is not empty");
          return nullptr;
        }
        VEntryAttributes& attributes = e->MakeEntryAttributes();
        attributes.defaultValueKind = 3;
        attributes.defaultValueText = V(j["defaultValue"].get<std::string>());
      }
      if (j.contains("mandatory")) {
        if (!j["mandatory"].is_boolean() || cls->kind != Kind::kField) {
          Fail(name, "\"mandatory\" is true or false, on a field");
          return nullptr;
        }
        // Both flags of the entry attributes make the entry required.
        if (j["mandatory"].get<bool>()) {
          VEntryAttributes& attributes = e->MakeEntryAttributes();
          attributes.flag271 = attributes.flag272 = 1;
        }
      }
      std::string variable;
      if (!String(j, "variable", variable, name)) return nullptr;
      if (cls->kind == Kind::kVariable) {
        auto* v = static_cast<VarObject*>(&o);
        v->variableName = variable.empty() ? o.name : V(variable);
        sLONG display = cls->displayType;
        if (display == 0 && j.contains("enterable") && j["enterable"].is_boolean() && !j["enterable"].get<bool>())
          display = 1;
        sLONG kind = display <= 1 ? 2 : 9;
        if (j.contains("type") && (!j["type"].is_string() || !ValueOf(kDataKinds, j["type"].get<std::string>(), kind))) {
          Fail(name, "\"type\" is alpha, text, real, integer, longint, date, time, boolean, picture or graph");
          return nullptr;
        }
        v->dataKind = uBYTE(kind);
        v->displayType = -1;
        v->SetDisplayType(display, false);
        if (j.contains("multiStyle")) {
          // "rtf": styled text that the variable keeps as RTF.
          if (j["multiStyle"].is_string() && j["multiStyle"].get<std::string>() == "rtf") {
            v->multiStyle = 2;
          } else if (!j["multiStyle"].is_boolean()) {
            Fail(name, "\"multiStyle\" is true, false or \"rtf\"");
            return nullptr;
          } else {
            v->multiStyle = j["multiStyle"].get<bool>() ? 1 : 0;
          }
        }
        if (j.contains("printFrame")) {
          // "variable": printed, the object grows with its text and splits between pages at lines.
          if (!j["printFrame"].is_string() ||
              (j["printFrame"].get<std::string>() != "variable" && j["printFrame"].get<std::string>() != "fixed")) {
            Fail(name, "\"printFrame\" is \"fixed\" or \"variable\"");
            return nullptr;
          }
          v->variablePrintFrame = j["printFrame"].get<std::string>() == "variable" ? 1 : 0;
        }
        if (display == 23) {
          // A hierarchical list selects one item and keeps its texts unless the form says otherwise.
          for (const char* key : {"multipleSelection", "enterable"}) {
            if (j.contains(key) && !j[key].is_boolean()) {
              Fail(name, std::string("\"") + key + "\" is true or false");
              return nullptr;
            }
          }
          v->flag247 = j.value("multipleSelection", false) ? 1 : 0;
          if (!j.value("enterable", false)) e->MakeEntryAttributes().enterable = 0;
        }
        if (j.contains("automaticInsertion")) {
          if (!j["automaticInsertion"].is_boolean() || display != 25) {
            Fail(name, "\"automaticInsertion\" is true or false, on a comboBox");
            return nullptr;
          }
          if (j["automaticInsertion"].get<bool>()) e->MakeEntryAttributes().option587 = 1;
        }
        if (j.contains("threeState")) {
          if (!j["threeState"].is_boolean() || display != 4) {
            Fail(name, "\"threeState\" is true or false, on a checkBox");
            return nullptr;
          }
          v->checkBoxOption = j["threeState"].get<bool>() ? 1 : 0;
        }
        std::string action;
        if (!String(j, "action", action, name)) return nullptr;
        if (!action.empty() && !ValueOf(kActions, action, v->actionCode)) {
          Fail(name, "\"action\" is accept, cancel, nextRecord, previousRecord, firstRecord, lastRecord, deleteRecord, "
               "nextPage, previousPage, firstPage, lastPage, gotoPage, editSubrecord, deleteSubrecord or addSubrecord");
          return nullptr;
        }
      } else if (cls->kind == Kind::kListBox) {
        auto* l = static_cast<VLayoutGrid*>(&o);
        l->SetDataSource(V(variable), 10);
        std::string kindName = "arrays";
        if (!String(j, "kind", kindName, name)) return nullptr;
        static const Named kKinds[] = {{"arrays", 0}, {"selection", 1}, {"namedSelection", 2}};
        if (!ValueOf(kKinds, kindName, l->dataKind)) {
          Fail(name, "\"kind\" is \"arrays\", \"selection\" or \"namedSelection\"");
          return nullptr;
        }
        std::string table;
        if (!String(j, "table", table, name)) return nullptr;
        if (!table.empty() && (l->tableNumber = fStructure.GetTableNumber(V(table))) == 0) {
          Fail(name, "there is no table \"" + table + "\"");
          return nullptr;
        }
        // List boxes of one link number select and scroll together.
        if (j.contains("link")) {
          if (!j["link"].is_number_integer() || j["link"].get<long>() < 0 || j["link"].get<long>() > 32767) {
            Fail(name, "\"link\" is a number from 0 to 32767");
            return nullptr;
          }
          l->linkID = sLONG(j["link"].get<long>());
        }
        l->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
        if (j.contains("columns")) {
          if (!j["columns"].is_array()) {
            Fail(name, "\"columns\" is not a list");
            return nullptr;
          }
          for (const Json& c : j["columns"]) {
            std::string columnName, columnVariable;
            if (!c.is_object()) {
              Fail(name, "a column is not an object");
              return nullptr;
            }
            if (!String(c, "name", columnName, name) || !String(c, "variable", columnVariable, name)) return nullptr;
            VValueBag* column = l->view->AddElement(VString("column"));
            column->SetString(VString("name"), V(columnName));
            column->SetString(VString("variable"), V(columnVariable));
            // Optional: the header's title, the width, whether the cells take typing.
            std::string title;
            if (!String(c, "header", title, name)) return nullptr;
            if (!title.empty()) column->AddElement(VString("header"))->SetString(VString("title"), V(title));
            if (c.contains("width")) {
              if (!c["width"].is_number_integer() || c["width"].get<long>() < 1 || c["width"].get<long>() > 32000) {
                Fail(name, "a column's \"width\" is a number of pixels from 1 to 32000");
                return nullptr;
              }
              column->AddElement(VString("sizing"));
              column->SetLong(VString("width"), sLONG(c["width"].get<long>()));
            }
            if (c.contains("enterable")) {
              if (!c["enterable"].is_boolean()) {
                Fail(name, "a column's \"enterable\" is true or false");
                return nullptr;
              }
              column->AddElement(VString("enterability"))->SetBool(VString("enterable"), c["enterable"].get<bool>());
            }
            if (c.contains("visible")) {
              if (!c["visible"].is_boolean()) {
                Fail(name, "a column's \"visible\" is true or false");
                return nullptr;
              }
              column->AddElement(VString("display"))->SetBool(VString("visible"), c["visible"].get<bool>());
            }
          }
        }
        l->RebuildParts();
        // A column's own method ("method", or the file FORM.COLUMN.txt) and the events it takes.
        if (j.contains("columns")) {
          const VBagArray* bags = l->view->GetElements(VString("column"));
          for (size_t i = 0; i < j["columns"].size(); ++i) {
            const Json& c = j["columns"][i];
            const std::string columnName = c["name"].get<std::string>();
            uLONG8 mask = 0;
            if (!ReadEvents(c, columnName, mask)) return nullptr;
            if (c.contains("events"))
              const_cast<VBagArray*>(bags)->GetNth(VIndex(i + 1))->AddElement(VString("language"))
                  ->SetString(VString("script_flags"), EventMaskToText(mask));
            if (VGridSubObject* part = l->GetPart(1, sLONG(i + 1)); part && !ReadMethod(c, *part, columnName))
              return nullptr;
          }
        }
      } else if (cls->kind == Kind::kWebArea) {
        auto* w = static_cast<VLayoutWebView*>(&o);
        w->NormalizeDrawingSpec();
        std::string url, progress;
        if (!String(j, "url", url, name) || !String(j, "progress", progress, name)) return nullptr;
        if (!variable.empty()) w->webVariableName = V(variable);
        if (!url.empty()) w->urlVariableName = V(url);
        if (!progress.empty()) w->progressVariableName = V(progress);
        // The pages may call the project methods published to the web.
        if (j.contains("methodAccess")) {
          if (!j["methodAccess"].is_boolean()) return Fail(name, "\"methodAccess\" is true or false"), nullptr;
          w->useIntegratedEngine = w->allowMethodAccess = j["methodAccess"].get<bool>() ? 1 : 0;
        }
      }
      if (!ReadMethod(j, o, name)) return nullptr;
      break;
    }
    default: break;
  }
  return made.release();
}

bool FormReader::ReadObjects(const Json& list, LayoutObject*& first, LayoutObject*& last, int depth) {
  first = last = nullptr;
  if (depth > 8) return Fail("", "groups nest at most 8 deep");
  for (const Json& j : list) {
    LayoutObject* o = ReadObject(j, depth);
    if (!o) return false;
    o->previous = last;
    if (last)
      last->next = o;
    else
      first = o;
    last = o;
  }
  return true;
}

VLayoutDocument* FormReader::Read(const Json& form, sLONG key) {
  fReading = &form;
  if (!form.is_object()) {
    Fail("", "the form is not a JSON object");
    return nullptr;
  }
  // A key the build does not know would be left out without a word (a misplaced "objects" once
  // emptied a whole window): it is refused.
  static const char* const kFormKeys[] = {"name",     "type",   "events",  "width", "height",
                                          "inherits", "resizable", "limits", "subtable", "menuBar",
                                          "bands",    "pages",  "everyPage", "method"};
  if (std::string unknown = UnknownKey(form, kFormKeys); !unknown.empty()) {
    Fail("", "the form has no key \"" + unknown + "\"" + NearestNameHint(unknown, NamesOf(kFormKeys)));
    return nullptr;
  }
  std::string name = fFile.stem().string();
  if (!String(form, "name", name, "")) return nullptr;
  formName = V(name);
  if (formName.IsEmpty() || formName.GetLength() > 31) {
    Fail("", "a form name has 1 to 31 characters");
    return nullptr;
  }
  if (form.contains("type")) {
    if (!form["type"].is_number_integer() || form["type"].get<sLONG>() < 0 || form["type"].get<sLONG>() > 6) {
      Fail("", "\"type\" is a number from 0 to 6");
      return nullptr;
    }
    formType = sWORD(form["type"].get<sLONG>());
  }
  fDocument = new VLayoutDocument(nullptr, key, key, nullptr, false);
  VFormProperties& p = fDocument->GetProperties();
  p.formKind = formType;
  p.version = 2;  // the form record is stored with the layout
  bool ok = ReadEvents(form, "", p.eventMask);
  for (const char* size : {"width", "height"}) {
    if (!form.contains(size)) continue;
    if (!form[size].is_number_integer()) ok = Fail("", std::string("\"") + size + "\" is not a number");
    if (ok) (size[0] == 'w' ? p.formHorizontalSize : p.formVerticalSize) = sWORD(form[size].get<sLONG>());
  }
  if (ok && form.contains("inherits")) {
    const Json& i = form["inherits"];
    std::string table, inherited;
    if (!i.is_object()) ok = Fail("", "\"inherits\" is not an object");
    if (ok) ok = String(i, "table", table, "") && String(i, "form", inherited, "");
    if (ok && (inherited.empty() || V(inherited).GetLength() > 31))
      ok = Fail("", "\"inherits\" names no \"form\" of 1 to 31 characters");
    p.inheritedName = V(inherited);
    p.inheritedTable = sWORD(table.empty() ? 0 : fStructure.GetTableNumber(V(table)));
    if (!table.empty() && p.inheritedTable == 0) ok = Fail("", "there is no table \"" + table + "\"");
  }
  if (ok) ok = ReadResizing(form, p);
  if (ok && form.contains("subtable")) {
    // "subtable": the subtable field of the form's table whose subrecords the form lists.
    std::string field;
    const IQzTableProxy* table = fTable ? fStructure.GetTableProxy(fTable) : nullptr;
    ok = String(form, "subtable", field, "");
    const sLONG number = ok && table ? table->FindFieldNumber(V(field)) : 0;
    fSubtable = number > 0 && table->IsSubtableField(number) ? table->GetSubtableProxy(number) : nullptr;
    if (ok && !fSubtable) ok = Fail("", "\"subtable\" names no subtable field of the form's table");
  }
  if (ok && form.contains("menuBar")) {
    // The number of one of the structure's menu bars, shown while the form's window is in front.
    const Json& bar = form["menuBar"];
    if (!bar.is_number_integer() || bar.get<nexa::sLONG8>() < 1 || bar.get<nexa::sLONG8>() > 32767)
      ok = Fail("", "\"menuBar\" is a menu bar number from 1 to 32767");
    else
      p.menuBarId = bar.get<sLONG>();
  }
  if (ok && form.contains("bands")) ok = ReadBands(form["bands"], p);
  if (ok && !form.contains("pages")) ok = Fail("", "the form has no \"pages\"");
  if (ok && (!form["pages"].is_array() || form["pages"].empty())) ok = Fail("", "\"pages\" is a list of one page or more");
  if (ok) {
    fDocument->AddPage();
    for (size_t i = 0; i < form["pages"].size(); ++i) fDocument->AddPage();
  }
  // Page 0 is "everyPage", then the pages in order.
  for (size_t page = 0; ok && page <= form["pages"].size(); ++page) {
    const Json* objects = nullptr;
    const Json& holder = page == 0 ? form : form["pages"][page - 1];
    const char* key = page == 0 ? "everyPage" : "objects";
    if (holder.contains(key)) objects = &holder[key];
    if (!objects) continue;
    if (!objects->is_array()) {
      ok = Fail("", std::string("\"") + key + "\" is not a list of objects");
      break;
    }
    fDocument->GoToPage(sLONG(page));
    LayoutObject *first = nullptr, *last = nullptr;
    ok = ReadObjects(*objects, first, last, 0);
    for (LayoutObject* o = first; o;) {
      LayoutObject* next = o->next;
      fDocument->AppendObject(o);
      o = next;
    }
  }
  if (ok) {
    // Objects without a name take their kind's.
    for (sLONG page = 0; page <= fDocument->CountPages(); ++page)
      for (LayoutObjectIterator it(fDocument->GetPageFirstObject(page), false, true, false); it.GetCurrent(); it.Advance())
        it.GetCurrent()->AssignDefaultName(RecordKindOf(*it.GetCurrent()));
    fDocument->GoToPage(1);
    std::string text;
    fs::path file = fFile.parent_path() / (fFile.stem().string() + ".txt");
    std::error_code ec;
    if (form.contains("method") && fs::is_regular_file(file, ec)) {
      ok = Fail("", "the form method is both in \"method\" and in " + file.string());
    } else if (form.contains("method")) {
      ok = String(form, "method", text, "");
      methods.push_back({nullptr, fFile.string() + ": form method", text});
    } else if (fs::is_regular_file(file, ec)) {
      ok = ReadFileBytes(file, text);
      if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      methods.push_back({nullptr, file.string(), text});
    }
  }
  if (ok) ok = CheckMethodFiles();
  if (!ok) {
    fDocument->Release();
    return nullptr;
  }
  return fDocument;
}

// --- the structure's side --------------------------------------------------------------------------

// The code of a method, stored under a new id; 0 when it cannot be read as code.
sLONG StoreMethod(const PendingMethod& method, CPseudoResContainer& container, IQzDatabase& structure,
                  std::vector<std::string>& problems) {
  VRefPtr<VQzTokens> tokens;
  std::vector<MethodSourceError> errors;
  if (!TokeniseMethodSource(VString(std::string_view(method.text)), &structure, tokens, errors)) {
    for (const MethodSourceError& e : errors)
      problems.push_back(method.where + (e.line > 0 ? ":" + std::to_string(e.line) : "") + ": " + e.message);
    return 0;
  }
  std::vector<uint8_t> code;
  sLONG id = container.UniqueID(kResType_MethodCode);
  if (!tokens->Serialize(code) || container.WriteResource(kResType_MethodCode, id, code.data(), code.size()) != 0) {
    problems.push_back(method.where + ": the method's code cannot be stored");
    return 0;
  }
  return id;
}

struct SourceForm {
  fs::path file;
  sLONG table;  // 0: a project form
};

}  // namespace

bool StoreFormSources(const fs::path& sourceFolder, CPseudoResContainer& container, IQzDatabase& structure,
                      std::vector<std::string>& problems) {
  std::vector<SourceForm> sources;
  std::error_code ec;
  auto scan = [&](const fs::path& folder, sLONG table) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) sources.push_back({f, table});
  };
  bool ok = true;
  const std::map<std::string, sLONG> choiceLists = StoredChoiceListNumbers(container);
  if (fs::is_directory(sourceFolder / "forms", ec)) scan(sourceFolder / "forms", 0);
  if (fs::is_directory(sourceFolder / "tables", ec)) {
    std::vector<fs::path> tables;
    for (const auto& entry : fs::directory_iterator(sourceFolder / "tables", ec))
      if (entry.is_directory()) tables.push_back(entry.path());
    std::sort(tables.begin(), tables.end());
    for (const fs::path& t : tables) {
      sLONG number = structure.GetTableNumber(V(t.filename().string()));
      if (number == 0) {
        std::vector<std::string> names;
        for (sLONG n = 1; n <= structure.CountTables(); ++n)
          if (const IQzTableProxy* table = structure.GetTableProxy(n)) {
            VString tableName;
            table->GetTableName(tableName);
            names.push_back(U8(tableName));
          }
        problems.push_back(t.string() + ": there is no table \"" + t.filename().string() + "\" in the structure" +
                           NearestNameHint(t.filename().string(), names));
        ok = false;
        continue;
      }
      if (fs::is_directory(t / "forms", ec)) scan(t / "forms", number);
    }
  }
  if (!ok || sources.empty()) return ok;

  std::map<sLONG, VFormList*> lists;  // by table, 0 the project forms
  std::vector<NamedSubform> named;
  for (const SourceForm& source : sources) {
    std::string bytes;
    if (!ReadFileBytes(source.file, bytes)) {
      problems.push_back(source.file.string() + ": cannot be read");
      ok = false;
      continue;
    }
    Json form;
    try {
      form = Json::parse(bytes);
    } catch (const Json::parse_error& e) {
      sLONG line = 1 + sLONG(std::count(bytes.begin(), bytes.begin() + long(std::min(e.byte, bytes.size())), '\n'));
      problems.push_back(source.file.string() + ":" + std::to_string(line) + ": not JSON: " + e.what());
      ok = false;
      continue;
    } catch (const Json::exception& e) {  // a number beyond a double, without a place
      problems.push_back(source.file.string() + ": not JSON: " + e.what());
      ok = false;
      continue;
    }
    sLONG key = container.UniqueID(kResType_Form);
    const JsonSourceLines lines(bytes, form);
    FormReader reader(source.file, structure, source.table, problems, &lines);
    reader.choiceLists = choiceLists;
    VLayoutDocument* document = reader.Read(form, key);
    if (!document) {
      ok = false;
      continue;
    }
    VFormList*& list = lists[source.table];
    if (!list) list = VFormList::FromBlock(std::vector<uBYTE>(kFormListHeaderSize + kFormEntrySize, 0));
    if (list->FindFormByName(reader.formName)) {
      problems.push_back(source.file.string() + ": another form of the " +
                         (source.table ? "table" : "project") + " is named \"" + U8(reader.formName) + "\"");
      ok = false;
    }
    sLONG formMethod = 0;
    for (const PendingMethod& m : reader.methods) {
      sLONG id = StoreMethod(m, container, structure, problems);
      if (id == 0) ok = false;
      if (m.object)
        m.object->SetObjectMethodID(id);
      else
        formMethod = id;
    }
    std::vector<uBYTE> layout;
    if (ok && (!document->Save(layout, false) ||
               container.WriteResource(kResType_Form, key, layout.data(), layout.size(), &reader.formName) != 0)) {
      problems.push_back(source.file.string() + ": the form's layout cannot be stored");
      ok = false;
    }
    uBYTE descriptor[kFormEntrySize] = {};
    document->GetProperties().BuildDescriptor(descriptor);
    VStringToMacString(reader.formName, descriptor, 32);
    for (int i = 0; i < 4; ++i) descriptor[36 + i] = uBYTE(uLONG(formMethod) >> (24 - 8 * i));
    if (ok) list->AddForm(key, descriptor, document->GetProperties().GetLastMarkerWord());
    named.insert(named.end(), reader.namedSubforms.begin(), reader.namedSubforms.end());
    document->Release();
  }
  for (const NamedSubform& n : named) {
    auto it = lists.find(n.table);
    if (it != lists.end() && it->second->FindFormByName(V(n.form))) continue;
    problems.push_back(n.where + ": there is no form \"" + n.form + "\" of the table \"" + n.tableName + "\"");
    ok = false;
  }
  if (ok) {
    // The lists, and their ids in the parameter resource where the database finds them.
    std::vector<uBYTE> parameters;
    container.GetResource(kResType_Parameters, 0, parameters);
    if (!HasParameterSignature(parameters)) parameters = MakeDefaultParameterResource();
    GrowParameterResource(parameters, structure.CountTables());
    for (auto& [table, list] : lists) {
      sLONG id = container.UniqueID(kResType_FormList);
      const std::vector<uBYTE>& block = list->GetBlock();
      if (container.WriteResource(kResType_FormList, id, block.data(), block.size()) != 0) ok = false;
      if (table == 0)
        SetParameterLong(parameters, kParameterProjectFormListOffset, id);
      else
        SetParameterEntryLong(parameters, table, kEntryFormList, id);
    }
    SetParameterByte(parameters, kParameterFormListFormatByte, 2);
    if (container.WriteResource(kResType_Parameters, 0, parameters.data(), parameters.size()) != 0) ok = false;
    if (!ok) problems.push_back(sourceFolder.string() + ": the form lists cannot be stored");
  }
  for (auto& [table, list] : lists) delete list;
  return ok;
}

// --- writing a structure's forms back --------------------------------------------------------------

namespace {

std::string ColorText(const VQzColor& c) {
  if (c.GetIndex() != 0) return "auto";
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.GetRed(), c.GetGreen(), c.GetBlue());
  return text;
}

Json EventsJSON(uLONG8 mask) {
  Json events = Json::array();
  for (sLONG code = 0; code < 64; ++code) {
    if (!((mask >> code) & 1)) continue;
    if (const char* name = NameOf(kEvents, code))
      events.push_back(name);
    else
      events.push_back(code);
  }
  return events;
}

Json FontJSON(const VLayoutObjectFontSpec& f) {
  const VLayoutObjectFontSpec& automatic = GetDefaultFontSpec();
  Json font = Json::object();
  if (!f.automatic && !f.fontName.IsEmpty()) font["name"] = U8(f.fontName);
  if (f.size != automatic.size || !f.automatic) font["size"] = f.size;
  const char* styles[] = {"bold", "italic", "underline"};
  for (int i = 0; i < 3; ++i)
    if (f.style & (1 << i)) font[styles[i]] = true;
  if (f.justification != 0) font["align"] = NameOf(kAlignments, f.justification) ? NameOf(kAlignments, f.justification) : "default";
  return font;
}

class FormWriter {
 public:
  // choiceListNames: the structure's lists by number, read once for all its forms.
  FormWriter(CPseudoResContainer& container, IQzDatabase& structure, sLONG table, const fs::path& folder,
             const std::string& formName, const std::map<sLONG, std::string>& choiceListNames,
             std::vector<std::string>& problems)
      : fContainer(container), fStructure(structure), fTable(table), fFolder(folder), fFormName(formName),
        fChoiceListNames(choiceListNames), fProblems(problems) {}

  Json Objects(LayoutObject* first);
  std::string MethodText(sLONG id);

 private:
  Json Object(LayoutObject& o);
  void WriteFile(const fs::path& file, const std::string& bytes);

  CPseudoResContainer& fContainer;
  IQzDatabase& fStructure;
  sLONG fTable;
  fs::path fFolder;
  std::string fFormName;
  const std::map<sLONG, std::string>& fChoiceListNames;
  std::vector<std::string>& fProblems;
};

void FormWriter::WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  if (!out) fProblems.push_back(file.string() + ": cannot be written");
}

std::string FormWriter::MethodText(sLONG id) {
  std::vector<uBYTE> code;
  if (id == 0 || fContainer.GetResource(kResType_MethodCode, id, code) != 0) return {};
  sWORD result = 0;
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(code.data(), code.size(), &result));
  if (!tokens || result != 0) return {};
  std::vector<VString> lines;
  GetTokensLines(*tokens, fTable, lines, &fStructure);
  // The tokens keep no indentation: the blocks are indented again, two spaces a level, as the
  // method editor lays them out.
  CParser parser(false, &fStructure);
  std::string out;
  sLONG level = 0;
  for (const VString& line : lines) {
    parser.ParseString(fTable, line);
    const sLONG self = parser.GetIndentDelta(1), after = parser.GetIndentDelta(0);
    // The printer leaves a space after some keywords; a line ends with its last word.
    std::string text = U8(line);
    text.erase(text.find_last_not_of(' ') + 1);
    out += std::string(size_t(std::max<sLONG>(level + self, 0)) * 2, ' ') + text + "\n";
    level = std::max<sLONG>(level + self + after, 0);
  }
  return out;
}

Json FormWriter::Objects(LayoutObject* first) {
  Json list = Json::array();
  for (LayoutObject* o = first; o; o = o->next) list.push_back(Object(*o));
  return list;
}

Json FormWriter::Object(LayoutObject& o) {
  Json j;
  std::string className = ClassNameOf(o);
  j["class"] = className;
  j["name"] = U8(o.name);
  j["rect"] = {o.bounds.top, o.bounds.left, o.bounds.bottom, o.bounds.right};
  if (o.level) j["level"] = o.level;
  bool drawing = o.GetObjectType() <= kObjectLine;
  if (o.styleVariant != (drawing ? 1 : 0)) j["style"] = o.styleVariant;
  if (o.resizeFlags) {
    Json r = Json::object();
    if (o.resizeFlags & 3) r["horizontal"] = o.resizeFlags & 1 ? "grow" : "move";
    if (o.resizeFlags & 12) r["vertical"] = o.resizeFlags & 4 ? "grow" : "move";
    j["resize"] = r;
  }
  const VLayoutObjectDrawingSpec& s = o.drawingSpec;
  bool text = o.IsTextObject();
  // Groups, subforms, pictures and web areas keep no drawing description in their chunks.
  bool storesDrawing = drawing || o.IsMatrix() || text || (o.IsEditable() && !o.IsWebArea());
  std::string lineDefault = o.GetObjectType() == kObjectLine ? "#000000" : "auto";
  if (storesDrawing && ColorText(s.lineColor) != lineDefault) j["lineColor"] = ColorText(s.lineColor);
  if (text || drawing || o.IsMatrix()) {
    bool filled = s.GetEffectiveFillMode() != 0;
    bool filledByDefault = !text;
    if (filled != filledByDefault || (filled && ColorText(s.fillColor) != "auto"))
      j["fillColor"] = filled ? ColorText(s.fillColor) : "none";
  }
  if (storesDrawing && (s.lineWidth != 1 || s.hairline)) j["lineWidth"] = s.hairline ? 0 : s.lineWidth;
  switch (o.GetObjectType()) {
    case kObjectMatrix: {
      auto& m = static_cast<MatrixObject&>(o);
      if (m.rowCount != 2) j["rows"] = m.rowCount;
      if (m.columnCount != 2) j["columns"] = m.columnCount;
      return j;
    }
    case kObjectText:
    case kObjectGroupBox: {
      auto& t = static_cast<TextObject&>(o);
      j["text"] = U8(t.labelText);
      if (t.textOrientation != 0) j["rotation"] = t.textOrientation;
      Json font = FontJSON(t.fontSpec);
      if (!font.empty()) j["font"] = font;
      return j;
    }
    case kObjectPicture: {
      auto& p = static_cast<ImageObject&>(o);
      if (p.picture) {
        std::string file = fFormName + "." + U8(o.name) + ".picture";
        if (IsPlainFileName(file)) {
          WriteFile(fFolder / file, std::string(p.picture->begin(), p.picture->end()));
          j["file"] = file;
        } else {
          fProblems.push_back("the picture \"" + U8(o.name) + "\" of the form \"" + fFormName +
                              "\" has a name that cannot be a file name: it is not written");
        }
      }
      return j;
    }
    case kObjectLibraryPicture: {
      auto& p = static_cast<LibraryImageObject&>(o);
      j["number"] = p.pictureNumber;
      j["reference"] = U8(p.referenceText);
      return j;
    }
    case kObjectGroup: j["objects"] = Objects(o.GetFirstChild()); return j;
    case kObjectSubform: {
      auto& s = static_cast<SubFormObject&>(o);
      if (s.tableReference < 0) {
        const IQzTableProxy* table = fStructure.GetTableProxy(-s.tableReference);
        VString name;
        if (table) table->GetTableName(name);
        j["table"] = U8(name);
      }
      if (!s.listFormName.IsEmpty()) j["listForm"] = U8(s.listFormName);
      if (!s.detailFormName.IsEmpty()) j["detailForm"] = U8(s.detailFormName);
      if (s.variableName != o.name) j["variable"] = U8(s.variableName);
      if (s.eventMask != (uLONG8(1) << 20)) j["events"] = EventsJSON(s.eventMask);
      // What differs from a new subform as the reader makes it.
      if (!(s.subformFlags & 0x200)) j["verticalScrollBar"] = false;
      if (!(s.subformFlags & 0x400)) j["horizontalScrollBar"] = false;
      if (s.subformFlags & 0x1000) j["enterable"] = true;
      if (!(s.subformFlags & 0x100)) j["deletable"] = false;
      if (s.selectionMode == 0 || s.selectionMode == 1) j["selection"] = s.selectionMode == 0 ? "none" : "one";
      return j;
    }
    default: break;
  }
  if (!o.IsEditable()) return j;
  auto& e = static_cast<EditableObject&>(o);
  if (o.IsField()) {
    auto& f = static_cast<FieldObject&>(o);
    sLONG table = f.tableNumber ? f.tableNumber : fTable;
    const IQzTableProxy* proxy = table ? fStructure.GetTableProxy(table) : nullptr;
    VString fieldName, tableName;
    if (proxy) {
      proxy->GetFieldName(f.fieldNumber, fieldName);
      proxy->GetTableName(tableName);
    }
    j["field"] = f.tableNumber && f.tableNumber != fTable ? "[" + U8(tableName) + "]" + U8(fieldName) : U8(fieldName);
    if (!e.IsEnterable()) j["enterable"] = false;
  } else if (o.IsVariable()) {
    auto& v = static_cast<VarObject&>(o);
    j["variable"] = U8(v.variableName);
    if (v.displayType <= 1 && NameOf(kDataKinds, v.dataKind)) j["type"] = NameOf(kDataKinds, v.dataKind);
    if (v.displayType == 1) j["enterable"] = false;
    if (v.displayType == 23) {
      if (v.flag247) j["multipleSelection"] = true;
      if (v.IsEnterable()) j["enterable"] = true;
    }
    if (v.multiStyle) j["multiStyle"] = v.multiStyle == 2 ? Json("rtf") : Json(true);
    if (v.variablePrintFrame) j["printFrame"] = "variable";
  } else if (o.IsListBox()) {
    auto& l = static_cast<VLayoutGrid&>(o);
    j["variable"] = U8(l.GetDataSourceDisplayName());
    if (l.dataKind != 0) j["kind"] = l.dataKind == 1 ? "selection" : "namedSelection";
    if (l.linkID >= 0) j["link"] = l.linkID;
    if (l.dataKind == 1) {
      const IQzTableProxy* table = fStructure.GetTableProxy(l.tableNumber);
      VString name;
      if (table) table->GetTableName(name);
      j["table"] = U8(name);
    }
    Json columns = Json::array();
    for (sLONG c = 1; c <= l.CountColumns(); ++c) {
      VGridSubObject* column = l.GetPart(1, c);
      Json written = {{"name", U8(column->name)}, {"variable", U8(column->variableName)}};
      const VBagArray* definitions = l.view ? l.view->GetElements(VString("column")) : nullptr;
      if (const VValueBag* bag = definitions && c <= definitions->GetCount() ? definitions->GetNth(c) : nullptr) {
        VString title;
        if (const VValueBag* header = bag->GetElement(VString("header")); header && header->GetString(VString("title"), title) &&
                                                                       !title.IsEmpty())
          written["header"] = U8(title);
        sLONG width = 0;
        if (bag->GetElement(VString("sizing")) && bag->GetLong(VString("width"), width)) written["width"] = width;
        bool enterable = true;
        if (const VValueBag* entry = bag->GetElement(VString("enterability")); entry && entry->GetBool(VString("enterable"), enterable))
          written["enterable"] = enterable;
        bool visible = true;
        if (const VValueBag* display = bag->GetElement(VString("display")); display && display->GetBool(VString("visible"), visible) && !visible)
          written["visible"] = false;
        VString flags;
        if (const VValueBag* language = bag->GetElement(VString("language"));
            language && language->GetString(VString("script_flags"), flags))
          written["events"] = EventsJSON(EventMaskFromText(flags));
      }
      // The column's own method goes to its file, as it was read.
      std::string method = MethodText(column->GetObjectMethodID());
      if (!method.empty()) WriteFile(fFolder / (fFormName + "." + U8(column->name) + ".txt"), method);
      columns.push_back(written);
    }
    if (!columns.empty()) j["columns"] = columns;
  } else if (o.IsWebArea()) {
    auto& w = static_cast<VLayoutWebView&>(o);
    j["variable"] = U8(w.webVariableName);
    j["url"] = U8(w.urlVariableName);
    j["progress"] = U8(w.progressVariableName);
  }
  VString format = e.GetFormatString();
  if (!format.IsEmpty()) {
    sLONG display = o.IsVariable() ? static_cast<VarObject&>(o).displayType : -1;
    bool titled = display == 2 || display == 3 || display == 4 || (display >= 18 && display <= 20) || display == 28;
    j[titled ? "title" : "format"] = U8(format);
  }
  if (!e.entryFilter.IsEmpty()) j["filter"] = U8(e.entryFilter);
  if (const sLONG list = e.GetChoiceListID(); list >= 1) {
    if (auto named = fChoiceListNames.find(list); named != fChoiceListNames.end())
      j["choiceList"] = named->second;
    else
      fProblems.push_back(fFormName + ": object \"" + U8(o.name) + "\": its choice list " + std::to_string(list) +
                          " is not in the structure's lists and is left out");
  }
  if (const VEntryAttributes* attributes = e.GetEntryAttributes()) {
    if (attributes->firstBound.kind != 5) j["maximum"] = BoundJSON(attributes->firstBound);
    if (attributes->secondBound.kind != 5) j["minimum"] = BoundJSON(attributes->secondBound);
    if (attributes->flag271 && attributes->flag272) j["mandatory"] = true;
    if (attributes->defaultValueKind == 3 && !attributes->defaultValueText.IsEmpty())
      j["defaultValue"] = U8(attributes->defaultValueText);
  }
  if (e.draggable) j["draggable"] = true;
  if (e.droppable) j["droppable"] = true;
  if (o.IsVariable() && static_cast<VarObject&>(o).checkBoxOption) j["threeState"] = true;
  if (o.IsVariable() && e.entryAttributes && e.entryAttributes->option587) j["automaticInsertion"] = true;
  if (o.IsVariable())
    for (const Named& n : kActions)
      if (n.value == static_cast<VarObject&>(o).actionCode) j["action"] = n.name;
  Json font = FontJSON(e.fontSpec);
  if (!font.empty() && !o.IsWebArea()) j["font"] = font;
  if (e.eventMask != kDefaultObjectEventMask) j["events"] = EventsJSON(e.eventMask);
  std::string method = MethodText(e.GetObjectMethodID());
  if (!method.empty()) WriteFile(fFolder / (fFormName + "." + U8(o.name) + ".txt"), method);
  return j;
}

}  // namespace

namespace {

// Calls the visitor with each stored form of the structure's form lists (table 0 the project
// forms), its table's name and its layout's bytes; a damaged list or a form without layout is
// a problem and the others are still visited. False when anything failed.
template <typename Visitor>
bool VisitStoredForms(CPseudoResContainer& container, IQzDatabase& structure, std::vector<std::string>& problems,
                      Visitor&& visit) {
  std::vector<uBYTE> parameters;
  container.GetResource(kResType_Parameters, 0, parameters);
  bool ok = true;
  for (sLONG table = 0; table <= structure.CountTables(); ++table) {
    sLONG listID = table == 0 ? GetParameterLong(parameters, kParameterProjectFormListOffset)
                              : GetParameterEntryLong(parameters, table, kEntryFormList);
    std::vector<uBYTE> block;
    if (listID == 0 || container.GetResource(kResType_FormList, listID, block) != 0) continue;
    std::unique_ptr<VFormList> list(VFormList::FromBlock(block));
    if (!list) {
      problems.push_back("the form list " + std::to_string(listID) + " is damaged");
      ok = false;
      continue;
    }
    VString tableName;
    if (table != 0)
      if (const IQzTableProxy* proxy = structure.GetTableProxy(table)) proxy->GetTableName(tableName);
    if (table != 0 && !IsPlainFileName(U8(tableName))) {
      problems.push_back("the table \"" + U8(tableName) + "\" has a name that cannot be a folder name: its forms are not written");
      ok = false;
      continue;
    }
    for (VFormListIterator it(list.get()); VFormInfo* info = it.GetCurrent(); it.Next()) {
      if (!IsPlainFileName(U8(info->GetName()))) {
        problems.push_back("the form \"" + U8(info->GetName()) + "\" has a name that cannot be a file name: it is not written");
        ok = false;
        continue;
      }
      std::vector<uBYTE> data;
      if (container.GetResource(kResType_Form, info->GetFormKey(), data) != 0) {
        problems.push_back("the form \"" + U8(info->GetName()) + "\" has no layout");
        ok = false;
        continue;
      }
      if (!visit(table, tableName, *info, data)) ok = false;
    }
  }
  return ok;
}

}  // namespace

bool WriteFormSources(CPseudoResContainer& container, IQzDatabase& structure, const fs::path& folder,
                      std::vector<std::string>& problems) {
  std::map<sLONG, std::string> choiceListNames;
  for (const auto& [name, id] : StoredChoiceListNumbers(container)) choiceListNames[id] = name;
  return VisitStoredForms(container, structure, problems, [&](sLONG table, const VString& tableName, VFormInfo& info,
                                                             const std::vector<uBYTE>& data) {
      const fs::path formsFolder = table == 0 ? folder / "forms" : folder / "tables" / U8(tableName) / "forms";
      std::error_code ec;
      fs::create_directories(formsFolder, ec);
      std::string name = U8(info.GetName());
      auto* document = new VLayoutDocument(nullptr, info.GetFormKey(), info.GetFormKey(), &container, false);
      if (sLONG err = document->LoadFromBytes(data, -1); err != 0) {
        problems.push_back("the layout of the form \"" + name + "\" is damaged (" + std::to_string(err) + ")");
        document->Release();
        return false;
      }
      // A layout without its form record (the form wizard stores its forms so) keeps the form's
      // settings in its entry, where the editor and the runtime read them.
      if (document->GetProperties().version == 0)
        document->GetProperties().ApplyDescriptor(info.GetDescriptor(), info.GetTrailingWord());
      FormWriter writer(container, structure, table, formsFolder, name, choiceListNames, problems);
      const VFormProperties& p = document->GetProperties();
      Json form;
      form["name"] = name;
      if (info.GetFormKind() != 1) form["type"] = info.GetFormKind();
      if (p.formHorizontalSize) form["width"] = p.formHorizontalSize;
      if (p.formVerticalSize) form["height"] = p.formVerticalSize;
      if (p.eventMask != kDefaultFormEventMask) form["events"] = EventsJSON(p.eventMask);
      if (!p.option[4])
        form["resizable"] = false;
      else if (p.option[2] || p.option[3])
        form["resizable"] = {{"width", !p.option[2]}, {"height", !p.option[3]}};
      if (p.sizeLimits[0] != 0 || p.sizeLimits[1] != 0x7FFF)
        form["limits"]["width"] = {p.sizeLimits[0], p.sizeLimits[1]};
      if (p.sizeLimits[2] != 0 || p.sizeLimits[3] != 0x7FFF)
        form["limits"]["height"] = {p.sizeLimits[2], p.sizeLimits[3]};
      if (p.menuBarId > 0) form["menuBar"] = p.menuBarId;
      if (!p.inheritedName.IsEmpty()) {
        Json inherits;
        if (p.inheritedTable) {
          VString tableName;
          if (const IQzTableProxy* proxy = structure.GetTableProxy(p.inheritedTable)) proxy->GetTableName(tableName);
          inherits["table"] = U8(tableName);
        }
        inherits["form"] = U8(p.inheritedName);
        form["inherits"] = inherits;
      }
      if (p.markers[0] || p.markers[1] || p.markers[2] || p.markers[3]) {
        Json bands;
        for (auto [key, index] : kBandMarkers) bands[key] = sWORD(p.markers[index]);
        if (p.breakCount > 0 && p.breakCount <= 10) {
          Json breaks = Json::array();
          for (sLONG k = 0; k < p.breakCount; ++k) breaks.push_back(sWORD(p.markers[3 + k]));
          bands["break"] = breaks;
        }
        if (p.headerCount > 0 && p.headerCount <= 10) {
          Json headers = Json::array();
          for (sLONG k = 0; k < p.headerCount; ++k) headers.push_back(sWORD(p.markers[13 + k]));
          bands["headers"] = headers;
        }
        form["bands"] = bands;
      }
      if (document->GetPageFirstObject(0)) form["everyPage"] = writer.Objects(document->GetPageFirstObject(0));
      Json pages = Json::array();
      for (sLONG page = 1; page <= document->CountPages(); ++page)
        pages.push_back({{"objects", writer.Objects(document->GetPageFirstObject(page))}});
      form["pages"] = pages;
      std::string method = writer.MethodText(info.GetFormMethodID());
      if (!method.empty()) std::ofstream(formsFolder / (name + ".txt"), std::ios::binary) << method;
      std::ofstream out(formsFolder / (name + ".json"), std::ios::binary);
      out << form.dump(2) << "\n";
      const bool written = bool(out);
      if (!written) problems.push_back((formsFolder / (name + ".json")).string() + ": cannot be written");
      document->Release();
      return written;
  });
}

namespace {

// The structure file opened for reading, its resources and a description of its tables and
// methods, for the tools that write what it holds; null base when it cannot be opened.
struct OpenedStructure {
  VRefPtr<CDBQzBase> base;
  VRefPtr<CPseudoResContainer> container;
  VInMemoryDatabase structure;

  explicit OpenedStructure(const std::string& structureFile) {
    VError err = VE_OK;
    base = CDBQzManager::RetainManager()->OpenBase(structureFile, false, err);
    if (!base) {
      std::cerr << "qzbuild: " << structureFile << ": " << GetDBErrorText(ErrorCode(err)) << "\n";
      return;
    }
    container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), true));
    DescribeTables(*base, structure);
    std::vector<uBYTE> listBlock;
    if (container->GetResource(kResType_MethodList, 0, listBlock) == 0) {
      std::unique_ptr<VMethodList> methods(VMethodList::FromBlock(listBlock));
      for (sLONG i = 1; methods && i <= methods->CountMethods(); ++i) {
        structure.AddMethod(GetMethodRecordName(methods->GetRecordAt(i)));
      }
    }
  }
  ~OpenedStructure() {
    if (container) container->Close(true);
    if (base) base->Close();
  }
};

int ReportProblems(const std::vector<std::string>& problems, bool ok) {
  for (const std::string& p : problems) std::cerr << "qzbuild: " << p << "\n";
  return ok ? 0 : 1;
}

}  // namespace

int WriteFormSourcesOfStructure(const std::string& structureFile, const std::string& folder) {
  OpenedStructure opened(structureFile);
  if (!opened.base) return 1;
  std::vector<std::string> problems;
  const bool ok = WriteFormSources(*opened.container, opened.structure, folder, problems);
  return ReportProblems(problems, ok);
}

bool WriteFormPictures(CPseudoResContainer& container, IQzDatabase& structure, const fs::path& folder,
                       std::vector<std::string>& problems) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return VisitStoredForms(container, structure, problems, [&](sLONG table, const VString& tableName, VFormInfo& info,
                                                             const std::vector<uBYTE>&) {
    const std::string name = U8(info.GetName());
    const std::string file = (table == 0 ? name : U8(tableName) + "." + name) + ".png";
    std::unique_ptr<VPicture> picture(MakeFormPicture(nullptr, nullptr, info.GetFormKey(), true, 0, &container,
                                                      info.GetFormKey(), &structure, table, true));
    if (!picture) {
      problems.push_back("the layout of the form \"" + name + "\" is damaged: " + file + " is not written");
      return false;
    }
    // Written aside and renamed, so that a picture is whole or the old one.
    const fs::path target = folder / file;
    const std::vector<uint8_t>& bytes = picture->GetData();
    if (bytes.empty() ||
        ReplaceFileContent(VFilePath(VString(target.string().c_str())), bytes.data(), bytes.size()) != VE_OK) {
      problems.push_back(target.string() + ": cannot be written");
      return false;
    }
    return true;
  });
}

int WriteFormPicturesOfStructure(const std::string& structureFile, const std::string& folder) {
  OpenedStructure opened(structureFile);
  if (!opened.base) return 1;
  // The pinned fonts, so that a picture is the same on every machine.
  PictorSetup(PictorGetBuiltInFontConfigFile());
  std::vector<std::string> problems;
  const bool ok = WriteFormPictures(*opened.container, opened.structure, folder, problems);
  PictorShutdown();
  return ReportProblems(problems, ok);
}
