#include "reports/LabelEditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/base/VQzDialogResponder.h"
#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/values/ValueCell.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "legacy/compat/MacCharset.h"
#include "lists/VTree.h"
#include "lists/VTreeDisplayLink.h"
#include "legacy/compat/VDragContext.h"
#include "forms/objects/VFormObject.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "forms/VFormContext.h"
#include "forms/FormPreviewPicture.h"
#include "forms/records/VFormList.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzAlerts.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "reports/LabelPatterns.h"
#include "reports/LabelPrinting.h"
#include "reports/LabelWorkRecord.h"
#include "reports/PrintLabels.h"
#include "reports/labels/LabelDocumentFile.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

bool ValidateLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& document, VString* outError) {
  auto fail = [&](const std::string& text) {
    if (outError) *outError = VString(text.c_str());
    return false;
  };
  if (document.rows < 1 || document.rows > kMaxLabelCells || document.columns < 1 ||
      document.columns > kMaxLabelCells)
    return fail("Rows and columns must be between 1 and " + std::to_string(kMaxLabelCells) + ".");
  VString unknown;
  if (ParseFieldList(table, document.fields, &unknown).empty())
    return fail(unknown.IsEmpty() ? std::string("A label needs at least one field.")
                                  : "The table has no field \"" + unknown.ToUTF8() + "\".");
  return true;
}

LabelDocument& GetLabelDocument() {
  static std::unique_ptr<LabelDocument> document;
  if (!document) {
    std::vector<uBYTE> record(kPrintRecordSize, 0);
    vuzorere::PrCopyRecord(VQzPrintManager::GetPrintRecord(), record.data());
    document = std::make_unique<LabelDocument>(record);
  }
  return *document;
}

namespace {

// The style check boxes and their bits.
// "chk_Plain" is on when none of them is.
constexpr std::pair<const char*, uBYTE> kLeStyles[] = {
    {"chk_Bold", 1}, {"chk_Italic", 2}, {"chk_Underline", 4}, {"chk_Outline", 8}, {"chk_Shadow", 16}};
constexpr const char* kLePlain = "chk_Plain";

// Standard sheets of labels (lengths in points): across, down, label width and height, left and
// top margins, gaps across and down.
struct LeStandardSheet {
  const char* name;
  sWORD across, down, width, height, left, top, hGap, vGap;
};
constexpr LeStandardSheet kLeStandardSheets[] = {
    {"A4, 3 x 8 (70 x 36 mm)", 3, 8, 198, 102, 0, 13, 0, 0},
    {"A4, 2 x 7 (99 x 38 mm)", 2, 7, 281, 108, 13, 43, 7, 0},
    {"A4, 3 x 7 (63.5 x 38.1 mm)", 3, 7, 180, 108, 20, 43, 7, 0},
    {"Letter, 3 x 10 (2.63 x 1 in)", 3, 10, 189, 72, 14, 36, 9, 0},
    {"Letter, 2 x 10 (4 x 1 in)", 2, 10, 288, 72, 11, 36, 14, 0},
    {"Letter, 2 x 5 (4 x 2 in)", 2, 5, 288, 144, 11, 36, 14, 0}};
constexpr sLONG kLeStandardSheetCount = sLONG(std::size(kLeStandardSheets));

// The size pop-up shows a size as "9 Points"; what is typed is read up to its first non-digit.
bool LeParseSize(const VString& text, double& out) {
  const std::string s = text.ToUTF8();
  size_t digits = 0;
  while (digits < s.size() && s[digits] == ' ') ++digits;
  const size_t first = digits;
  while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
  if (digits == first) return false;
  out = std::stod(s.substr(first, digits - first));
  return true;
}
// What a first save proposes.
constexpr const char* kLeDefaultDocumentName = "My Label.qlb";
// The sizes of the form's two picture areas.
constexpr sLONG kLeAreaWidth = 300, kLeAreaHeight = 180, kLeSheetWidth = 130, kLeSheetHeight = 180;

std::vector<uBYTE> LeMacBytes(const VString& text) {
  std::string bytes;
  VStringToMacBytes(text, bytes, 255);
  return std::vector<uBYTE>(bytes.begin(), bytes.end());
}

// A new text element of what was typed, pasted or dragged. The label document keeps texts in the
// legacy character set: what that set lacks would print as "?" on every label without a word, so
// the editor says which element loses what.
bool LeNewTextElement(LabelDocument& d, const VString& text, const LabelElement& attributes, sWORD top, sWORD left,
                      const LabelEditorServices& services) {
  if (!NewTextElement(d, LeMacBytes(text), attributes, top, left, services)) return false;
  std::string bytes;
  VString back;
  if (!VStringToMacBytes(text, bytes) || !MacStringToVString(bytes.data(), sLONG(bytes.size()), back) || back != text) {
    VString message("Text ");
    message.AppendLong(d.GetElementCount());
    message.AppendCString(" of the label: the label document keeps its texts in the legacy character set, which "
                          "lacks some of its characters (they become \"?\"): \"");
    message.AppendString(text).AppendCString("\"");
    ShowAlert(message, 0);
  }
  return true;
}

VString LeNumber(double value) { return ReportNumberText(value); }

bool LeParse(const VString& text, double& out) {
  const std::string s = text.ToUTF8();
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  while (end && *end == ' ') ++end;
  return !s.empty() && end && *end == 0 && std::isfinite(out);
}

VPicture* LePictureOf(VDrawSurface* surface) {
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface));
  return data ? new VPicture(data.Get()) : nullptr;
}

// A picture of that size drawn by `draw` on a surface of the background colour; null when no
// surface or context could be had.
template <class Draw>
VPicture* LeDrawnPicture(sLONG width, sLONG height, const VColor& background, Draw draw) {
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  if (!surface) return nullptr;
  surface->Clear(background);
  {
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    if (!gc) return nullptr;
    gc->BeginUsingContext();
    draw(*gc);
    gc->EndUsingContext();
  }
  return LePictureOf(surface.Get());
}

VRect LeRect(const QzLabelRect& r) { return VRect(r[1], r[0], r[3] - r[1], r[2] - r[0]); }

// --- the dialog's values ---

struct LeLayoutField {
  const char* name;
  LabelLayoutValue which;
};
constexpr LeLayoutField kLeLengths[] = {
    {"v_Margin_Top", LabelLayoutValue::kTopMargin},         {"v_Margin_Left", LabelLayoutValue::kLeftMargin},
    {"v_Margin_Bottom", LabelLayoutValue::kBottomOrHeight}, {"v_Margin_Right", LabelLayoutValue::kRightOrWidth},
    {"v_Gap_H", LabelLayoutValue::kHorizontalGap},          {"v_Gap_V", LabelLayoutValue::kVerticalGap}};

sLONG LeCurrent(const LabelDocument& d, LabelLayoutValue which) {
  switch (which) {
    case LabelLayoutValue::kRows: return d.rows;
    case LabelLayoutValue::kColumns: return d.columns;
    case LabelLayoutValue::kTopMargin: return d.topMargin;
    case LabelLayoutValue::kLeftMargin: return d.leftMargin;
    case LabelLayoutValue::kBottomOrHeight: return d.sizeMode ? d.bottomMargin : d.labelHeight;
    case LabelLayoutValue::kRightOrWidth: return d.sizeMode ? d.rightMargin : d.labelWidth;
    case LabelLayoutValue::kHorizontalGap: return d.horizontalGap;
    case LabelLayoutValue::kVerticalGap: return d.verticalGap;
  }
  return 0;
}

VString* LeText(QzDialogTexts& texts, const char* name) {
  for (auto& [key, value] : texts)
    if (key == name) return &value;
  return nullptr;
}
const VString* LeText(const QzDialogTexts& texts, const char* name) {
  return LeText(const_cast<QzDialogTexts&>(texts), name);
}

sLONG LeUnit(const LabelDocument& d) { return d.unit >= 1 && d.unit <= 4 ? d.unit : 1; }

// The five pop-ups' items as the scratch entry holds them.
struct LePopups {
  sLONG frame = 2, fill = 21, foreColor = 16, backColor = 1, thick = 2;
};
constexpr const char* kLeFrame = "pp_PicPop_Frame";
constexpr const char* kLeFill = "pp_PicPop_Fill";
constexpr const char* kLeForeColor = "pp_PicPop_ForeCol";
constexpr const char* kLeBackColor = "pp_PicPop_BackCol";
constexpr const char* kLeThick = "pp_PicPop_Thick";

LePopups LePopupsOf(const LabelElement& e) {
  LePopups p;
  p.frame = LabelItemOfPattern(e.framePattern, e.frameColor);
  p.fill = LabelItemOfPattern(e.fillPattern, e.fillColor);
  p.foreColor = std::clamp<sLONG>(e.fillBackColor - 255, 0, kLabelColorItems);
  p.backColor = std::clamp<sLONG>(std::abs(sLONG(e.fillColor == -32768 ? 0 : e.fillColor)) - 255, 0, kLabelColorItems);
  // A field list without a frame shows the thinnest line it would take.
  p.thick = e.kind == kLabelFieldList && e.lineWidth == 0 ? 2 : e.lineWidth + 1;
  return p;
}

// The pop-ups' items made the attributes of an element (frame and fill colours negative for the
// "none" pattern).
void LeSetPopups(LabelElement& e, const LePopups& p) {
  const sWORD fore = LabelColorOfItem(p.foreColor, true), back = LabelColorOfItem(p.backColor, false);
  e.framePattern = LabelPatternOfItem(p.frame);
  e.fillPattern = LabelPatternOfItem(p.fill);
  e.frameBackColor = e.fillBackColor = fore;
  e.frameColor = p.frame == 1 ? sWORD(-back) : back;
  e.fillColor = p.fill == 1 ? sWORD(-back) : back;
  e.lineWidth = sWORD(std::clamp<sLONG>(p.thick, 1, kLabelThickItems) - 1);
}

QzDialogTexts LeTextsOf(const LabelDocument& d) {
  const sLONG unit = LeUnit(d);
  QzDialogTexts texts = {{"v_Static_Text", VString()},
                         {"hl_FilesFields", VString()},
                         {"bg_Tool", VString("1")},
                         {"v_DocumentName", LabelNameText(d.documentName.data(), d.documentName.size())},
                         {"v_Lab_Accross", LeNumber(d.columns)},
                         {"v_Lab_Down", LeNumber(d.rows)}};
  for (const LeLayoutField& f : kLeLengths) texts.push_back({f.name, LeNumber(PointsToLabelUnit(LeCurrent(d, f.which), unit))});
  texts.push_back({"txt_Margin_Bottom", VString(d.sizeMode ? "Bottom:" : "Height:")});
  texts.push_back({"txt_Margin_Right", VString(d.sizeMode ? "Right:" : "Width:")});
  texts.push_back({"dd_Lab_Recs", LeNumber(d.labelsPerRecord)});
  texts.push_back({"frb_FillH", VString(d.fillDown ? "0" : "1")});
  texts.push_back({"frb_FillV", VString(d.fillDown ? "1" : "0")});
  texts.push_back({"b_AutoResize", VString("0")});
  texts.push_back({"dd_Unit_Grid", LeNumber(unit)});
  texts.push_back({"dd_Proc2Run", LabelNameText(d.methodName.data(), d.methodName.size())});
  texts.push_back({"crb_RunRecord", VString(d.methodPerLabel ? "0" : "1")});
  texts.push_back({"crb_RunLab", VString(d.methodPerLabel ? "1" : "0")});
  const LabelElement& next = d.elements[0];
  texts.push_back({"dd_FontName", LabelNameText(next.fontName.data(), next.fontName.size())});
  VString size = LeNumber(next.size);
  size += VString(" Points");
  texts.push_back({"dd_FontSize", size});
  for (const auto& [name, bit] : kLeStyles) texts.push_back({name, VString(next.style & bit ? "1" : "0")});
  texts.push_back({kLePlain, VString(next.style & 31 ? "0" : "1")});
  texts.push_back({"dd_FormatStr", LabelNameText(next.format.data(), next.format.size())});
  texts.push_back({"dd_StandardCode", VString("0")});
  texts.push_back({"dd_LayoutLab", VString("0")});
  texts.push_back({"bb_Debug", VString("0")});
  texts.push_back({"dd_FontJust", LeNumber(next.justification == 0 ? 2 : next.justification == 1 ? 3
                                           : next.justification == -1 ? 4 : 1)});
  const LePopups popups = LePopupsOf(next);
  for (const auto& [name, item] : {std::pair{kLeFrame, popups.frame}, std::pair{kLeFill, popups.fill},
                                   std::pair{kLeForeColor, popups.foreColor}, std::pair{kLeBackColor, popups.backColor},
                                   std::pair{kLeThick, popups.thick}})
    texts.push_back({name, LeNumber(item)});
  texts.push_back({"drb_Horizontal", VString(d.horizontalSheet ? "1" : "0")});
  texts.push_back({"drb_Vertical", VString(d.horizontalSheet ? "0" : "1")});
  texts.push_back({"jrb_PageSize", VString(d.sizeMode ? "1" : "0")});
  texts.push_back({"jrb_LabSize", VString(d.sizeMode ? "0" : "1")});
  return texts;
}

// The pop-ups chosen become the attributes of the next element and, those that changed, of the
// selection. False when nothing changed.
bool LeTakePopups(LabelDocument& d, const QzDialogTexts& texts, const LabelEditorServices& services,
                  bool all = false) {
  LabelElement& next = d.elements[0];
  const LePopups was = LePopupsOf(next);
  LePopups now = was;
  double number = 0;
  auto take = [&](const char* name, sLONG& item, sLONG count) {
    for (const auto& [key, value] : texts)
      if (key == name && LeParse(value, number) && number >= 1 && number <= count) item = sLONG(number);
  };
  take(kLeFrame, now.frame, kLabelPatternItems);
  take(kLeFill, now.fill, kLabelPatternItems);
  take(kLeForeColor, now.foreColor, kLabelColorItems);
  take(kLeBackColor, now.backColor, kLabelColorItems);
  take(kLeThick, now.thick, kLabelThickItems);
  LabelElement values = next;
  LeSetPopups(values, now);
  const std::pair<sWORD, bool> changes[] = {{1, now.foreColor != was.foreColor},
                                            {2, now.backColor != was.backColor},
                                            {3, now.thick != was.thick},
                                            {4, now.frame != was.frame},
                                            {5, now.fill != was.fill}};
  bool changed = false;
  for (const auto& [attribute, differs] : changes) {
    if (!differs && !all) continue;
    const bool none = (attribute == 4 && now.frame == 1) || (attribute == 5 && now.fill == 1);
    changed = ApplyLabelAttribute(d, attribute, values, none, 0, services) || changed;
  }
  LeSetPopups(next, now);
  return changed || all || now.frame != was.frame || now.fill != was.fill || now.foreColor != was.foreColor ||
         now.backColor != was.backColor || now.thick != was.thick;
}

// What was entered goes into the document; entries that mean nothing, and rows or columns off
// the sheet, leave the value as it was. True when the label size is to follow.
// The text attributes entered become those of the next element and, when they changed, of the
// selected texts and field lists.
void LeTakeAttributes(LabelDocument& d, QzDialogTexts& texts, const LabelEditorServices& services) {
  LabelElement& next = d.elements[0];
  LabelElement values = next;
  double number = 0;
  if (const VString* text = LeText(texts, "dd_FontSize"); text && LeParseSize(*text, number) && number >= 1 && number <= 255)
    values.size = sWORD(number);
  uBYTE style = 0;
  for (const auto& [name, bit] : kLeStyles)
    if (const VString* text = LeText(texts, name); text && LeParse(*text, number) && number != 0) style |= bit;
  // Plain checked where it was not clears the other boxes.
  if (const VString* text = LeText(texts, kLePlain); text && LeParse(*text, number) && number != 0 && (next.style & 31))
    style = 0;
  values.style = uBYTE((next.style & ~31) | style);
  if (const VString* text = LeText(texts, "dd_FormatStr")) values.format = MakeLabelName(*text);
  if (const VString* text = LeText(texts, "dd_FontJust"); text && LeParse(*text, number) && number >= 1 && number <= 4)
    values.justification = number == 3 ? 1 : number == 4 ? -1 : 0;
  if (const VString* text = LeText(texts, "dd_FontName"); text && !text->IsEmpty()) values.fontName = MakeLabelName(*text);
  const std::pair<sWORD, bool> changes[] = {{7, values.fontName != next.fontName},
                                            {6, values.size != next.size},
                                            {9, values.style != next.style},
                                            {8, values.justification != next.justification},
                                            {10, values.format != next.format}};
  for (const auto& [attribute, changed] : changes)
    if (changed) ApplyLabelAttribute(d, attribute, values, false, 0, services);
  next.fontName = values.fontName;
  next.size = values.size;
  next.style = values.style;
  next.justification = values.justification;
  next.format = values.format;
  LeTakePopups(d, texts, services);
}

bool LeAutoResize(QzDialogTexts& texts) {
  double number = 0;
  const VString* text = LeText(texts, "b_AutoResize");
  return text && LeParse(*text, number) && number != 0;
}

bool LeTakeLayout(LabelDocument& d, QzDialogTexts& texts) {
  double number = 0;
  const bool autoResize = LeAutoResize(texts);
  const sLONG unit = LeUnit(d);
  auto take = [&](const char* name, LabelLayoutValue which, bool inUnit) {
    const VString* text = LeText(texts, name);
    if (!text || !LeParse(*text, number)) return;
    const sLONG value = inUnit ? LabelUnitToPoints(number, unit) : sLONG(std::trunc(number));
    if (value != LeCurrent(d, which)) SetLabelLayoutValue(d, which, value, autoResize);
  };
  take("v_Lab_Accross", LabelLayoutValue::kColumns, false);
  take("v_Lab_Down", LabelLayoutValue::kRows, false);
  for (const LeLayoutField& f : kLeLengths) take(f.name, f.which, true);
  if (const VString* text = LeText(texts, "dd_Lab_Recs"); text && LeParse(*text, number) && number >= 1 && number <= 32767)
    d.labelsPerRecord = sWORD(number);
  if (const VString* text = LeText(texts, "frb_FillV"); text && LeParse(*text, number)) d.fillDown = number != 0 ? 1 : 0;
  // What the lengths mean changes only once they have been read as they were shown.
  if (const VString* text = LeText(texts, "drb_Horizontal"); text && LeParse(*text, number))
    d.horizontalSheet = number != 0 ? 1 : 0;
  if (const VString* text = LeText(texts, "jrb_PageSize"); text && LeParse(*text, number)) d.sizeMode = number != 0 ? 1 : 0;
  if (const VString* text = LeText(texts, "dd_Proc2Run")) {
    // A method's name is at most 40 characters.
    VString name = *text;
    if (name.GetLength() > 40) name.Truncate(40);
    VStringToMacString(name, d.methodName.data(), sLONG(d.methodName.size()));
  }
  if (const VString* text = LeText(texts, "crb_RunLab"); text && LeParse(*text, number)) d.methodPerLabel = number != 0 ? 1 : 0;
  if (const VString* text = LeText(texts, "dd_Unit_Grid"); text && LeParse(*text, number) && number >= 1 && number <= 4)
    d.unit = sLONG(number);
  if (autoResize) RecomputeLabelSize(d);
  return autoResize;
}

// What a new element takes: the attributes of the scratch entry, which the dialog's controls show.
LabelElement LeNewElementAttributes(const LabelDocument& d) { return LabelElementFromAttributes(d.elements[0]); }

// What the clipboard holds goes into the label in place of the selection: a picture at its
// natural size, else its text (at most 255 characters), each 10 points in from the editing
// area's bottom left corner.
bool LePaste(LabelDocument& d, const LabelElement& attributes, const LabelEditorServices& services) {
  VScrap* scrap = VScrap::GetPublicScrap();
  if (!scrap) return false;
  std::vector<uint8_t> stored;
  VPicture picture;
  std::vector<uBYTE> pict;
  if (scrap->GetPicture(stored) && picture.ReadFromBlob(stored.data(), stored.size()) == VE_OK) {
    auto data = VRefPtr<VPictureData>::Adopt(picture.RetainPictDataForDisplay());
    VPictureQDBridge bridge;
    if (!data || !bridge.CreatePictFromPictureData(*data, nullptr, pict)) return false;
    DeleteSelectedLabelElements(d, false, services);
    return NewPictureElement(d, pict, sWORD(std::clamp<sLONG>(picture.GetWidth(), 1, 32767)),
                             sWORD(std::clamp<sLONG>(picture.GetHeight(), 1, 32767)));
  }
  VString text;
  if (!scrap->GetText(text) || text.IsEmpty()) return false;
  DeleteSelectedLabelElements(d, false, services);
  return LeNewTextElement(d, text, attributes, -1, -1, services);
}

// The table's fields named (separated by commas) added to the field list target, or to a new
// one at (top, left) when target is not one that takes more fields. False when a name is no
// field, a field may not go on a label, or the document is full.
bool LeAddFields(LabelDocument& d, VDBTableContext* table, const VString& names, sWORD target, sWORD top, sWORD left,
                 const LabelElement& attributes, const LabelEditorServices& services) {
  if (!table) return false;
  VString unknown;
  const std::vector<sLONG> fields = ParseFieldList(table, names, &unknown);
  if (fields.empty()) return false;
  const sWORD tableNumber = GetTableNumber(table->GetTableProxy());
  for (sLONG field : fields) {
    const sWORD type = services.fieldType(tableNumber, sWORD(field));
    if (!CanDropLabelField(type)) return false;
    if (target <= 0) SelectAllLabelElements(d, false);
    if (!AddFieldToElement(d, target > 0 ? target : 0, top, left, tableNumber, sWORD(field), type, attributes, 0, services))
      return false;
    if (target <= 0 && JoinsLabelFieldList(d.Element(d.GetElementCount()))) target = d.GetElementCount();
  }
  return true;
}

// A command button of the dialog; false when the table or the document refused it.
bool LeCommand(LabelDocument& d, VDBTableContext* table, const std::string& button, const QzDialogTexts& texts,
               const LabelEditorServices& services, std::vector<uBYTE>& undo) {
  // Undo swaps the document with the copy taken before the last change, so a second undo redoes.
  if (button == "b_Undo") {
    if (undo.empty() || UndoLabelEdit(d, undo) != 0) return false;
    SelectAllLabelElements(d, false);
    d.layoutChanged = 1;
    return true;
  }
  double number = 0;
  if (button == "bb_Debug") {
    // A beep to tell that the button was reached with its value set.
    const VString* value = LeText(texts, "bb_Debug");
    if (value && LeParse(*value, number) && number == 1) vuzorere::SysBeep(10);
    return false;
  }
  if (button == "dd_StandardCode") {
    const VString* item = LeText(texts, "dd_StandardCode");
    if (!item || !LeParse(*item, number) || number < 1 || number > kLeStandardSheetCount) return false;
  }
  sLONG formKey = -1;
  VString formName;
  if (button == "dd_LayoutLab") {
    // Item 1 draws the elements; the others are the table's forms, in the order of its list.
    const VString* item = LeText(texts, "dd_LayoutLab");
    VFormList* forms = table && table->GetTableProxy() ? table->GetTableProxy()->GetFormList() : nullptr;
    if (!item || !LeParse(*item, number) || number < 1) return false;
    if (number > 1 && (!forms || !forms->GetFormAt(sLONG(number) - 1, &formKey, &formName))) return false;
  }
  SnapshotLabelDocument(d, undo);
  QzDialogTexts entered = texts;
  LeTakeLayout(d, entered);
  LeTakeAttributes(d, entered, services);
  const LabelElement attributes = LeNewElementAttributes(d);
  // Without a mouse to place them, new elements go one under the other from the label's top left.
  sWORD top = sWORD(d.labelFrame[0] + 6);
  for (sWORD n = 1; n <= d.GetElementCount(); ++n) top = std::max(top, sWORD(d.Element(n).bounds[2] + 2));
  const sWORD left = sWORD(d.labelFrame[1] + 10);
  auto step = [&](LabelLayoutValue which, sLONG by) {
    return SetLabelLayoutValue(d, which, LeCurrent(d, which) + by, false);
  };
  if (button == "b_Accross_Up") return step(LabelLayoutValue::kColumns, 1);
  if (button == "b_Accross_Down") return step(LabelLayoutValue::kColumns, -1);
  if (button == "b_Down_Up") return step(LabelLayoutValue::kRows, 1);
  if (button == "b_Down_Down") return step(LabelLayoutValue::kRows, -1);
  if (button == "b_CopyText") {
    const VString* text = LeText(entered, "v_Static_Text");
    if (!text || text->IsEmpty()) return false;
    return LeNewTextElement(d, *text, attributes, top, left, services);
  }
  if (button == "b_AddField") {
    const VString* name = LeText(entered, "hl_FilesFields");
    if (!name) return false;
    // A field joins the one selected field list that takes more fields, else starts its own.
    sWORD target = 0;
    for (sWORD n = 1; n <= d.GetElementCount(); ++n)
      if (d.Element(n).selected) target = target == 0 && JoinsLabelFieldList(d.Element(n)) ? n : -1;
    return LeAddFields(d, table, *name, target, top, left, attributes, services);
  }
  if (button == "b_Paste") return LePaste(d, attributes, services);
  if (button == "dd_LayoutLab") {
    d.layoutForm = sWORD(formKey);
    d.layoutFormName = MakeLabelName(formName);
    d.labelDrawn = 0;
    return true;
  }
  if (button == "dd_StandardCode") {
    // A standard sheet gives the layout its cells, margins and gaps, from its first label.
    const LeStandardSheet& sheet = kLeStandardSheets[size_t(number) - 1];
    d.columns = sheet.across, d.rows = sheet.down, d.labelWidth = sheet.width, d.labelHeight = sheet.height;
    d.leftMargin = sheet.left, d.topMargin = sheet.top, d.horizontalGap = sheet.hGap, d.verticalGap = sheet.vGap;
    d.firstLabel = 1;
    d.previewDrawn = 0;
    d.layoutChanged = 1;
    return true;
  }
  if (button == "b_DefaultLook") {
    // The five pop-ups back at their first items, given to the selection.
    QzDialogTexts look = {{kLeFrame, LeNumber(2)}, {kLeFill, LeNumber(21)}, {kLeForeColor, LeNumber(16)},
                          {kLeBackColor, LeNumber(1)}, {kLeThick, LeNumber(2)}};
    return LeTakePopups(d, look, services, true);
  }
  if (button == "b_SelectAll") {
    SelectAllLabelElements(d, true);
    return d.GetElementCount() > 0;
  }
  if (button == "b_Clear") {
    if (CountSelectedLabelElements(d) == 0) return false;
    DeleteSelectedLabelElements(d, false, services);
    return true;
  }
  if (button == "b_Tool") {
    // The tool bar's acting tools (6 to 16) work on the selection at once.
    const VString* text = LeText(entered, "bg_Tool");
    double tool = 0;
    if (!text || !LeParse(*text, tool) || tool < 6 || tool > 16) return false;
    return ApplyLabelTool(d, sWORD(tool), 0);
  }
  if (button == "b_PageSetup") {
    VQzPrintManager* manager = VQzPrintManager::Get();
    vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
    const bool opened = !manager->IsOwnedByCurrentProcess();
    if (opened) manager->OpenPrinting();
    const bool confirmed = manager->RunPageSetupDialog(record);
    if (opened) manager->ClosePrinting();
    if (!confirmed) return false;
    // The layout takes the page it is printed on, its margins those of the printer's page.
    d.printSettings.assign(size_t(kPrintRecordSize), 0);
    vuzorere::PrCopyRecord(record, d.printSettings.data());
    for (size_t side = 0; side < 4; ++side) {
      d.paper[side] = vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 2 * side);
      d.page[side] = vuzorere::PrReadWord(record, vuzorere::kPrPageRect + 2 * side);
    }
    d.MarginsFromPaper();
    if (d.labelHeight == 0 || LeAutoResize(entered)) RecomputeLabelSize(d);
    d.previewDrawn = 0;
    return true;
  }
  if (button == "b_LabelsSave") {
    VString name = LeText(entered, "v_DocumentName") ? *LeText(entered, "v_DocumentName") : VString();
    if (name.IsEmpty()) name = VString(kLeDefaultDocumentName);
    std::string path = LabelDocumentPath(name);
    if (path.empty()) return false;
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".qlb") != 0) path += ".qlb";
    VStringToMacString(name, d.documentName.data(), sLONG(d.documentName.size()));
    return SaveLabelDocumentFile(d, path) == 0;
  }
  if (button == "b_LabelsLoad") {
    const VString* name = LeText(entered, "v_DocumentName");
    if (!name || name->IsEmpty()) return false;
    VString reason;
    return LoadLabelDocumentForPrinting(*name, d, nullptr, &reason) == LabelDocumentLoad::kLoaded;
  }
  return false;
}

const std::vector<std::string> kLeCommands = {"b_CopyText", "b_AddField",   "b_Accross_Up", "b_Accross_Down",
                                              "b_Down_Up",  "b_Down_Down", "b_LabelsSave", "b_LabelsLoad",
                                              "b_PageSetup", "b_SelectAll", "b_Clear",      "b_Tool",
                                              "b_Undo",      "b_Paste",     "b_DefaultLook", "bb_Debug",
                                              "dd_StandardCode", "dd_LayoutLab"};

bool LeIsCommand(const std::string& hit) {
  return std::find(kLeCommands.begin(), kLeCommands.end(), hit) != kLeCommands.end();
}

// The tool bar: a grid of 16 cells, the cell pressed its value.
constexpr const char* kLeToolGrid = "bg_Tool";
// The table's fields, as a hierarchical list.
constexpr const char* kLeFieldList = "hl_FilesFields";

// Radio buttons and check boxes hold numbers, not texts.
bool LeIsSwitch(const std::string& name) {
  return name == "b_AutoResize" || name == "bb_Debug" || name == kLeToolGrid || name.rfind("pp_", 0) == 0 || name.rfind("chk_", 0) == 0 || name.rfind("crb_", 0) == 0 || name.rfind("frb_", 0) == 0 || name.rfind("drb_", 0) == 0 || name.rfind("jrb_", 0) == 0;
}

// The font pop-up "dd_FontName" shows its array "dd_fontname": the system's fonts in the order
// the system lists them, and the font shown when it is none of them.
constexpr const char* kLeFontArray = "dd_fontname";

void LeShowFont(DialQzRec* record, const VString& name) {
  auto source = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString(kLeFontArray), 5));
  VDataSource_array array(source.Get());
  sLONG found = 0;
  VString text;
  for (sLONG i = 1; i <= array.GetCount() && found == 0; ++i)
    if (array.GetTextElement(i, text) == 0 && text.EqualToString(name)) found = i;
  if (found == 0 && !name.IsEmpty() && array.AppendText(name) == 0) found = array.GetCount();
  array.SetSelectedElement(sWORD(found));
}

// The element of a dialog array chosen.
void LeSelectElement(DialQzRec* record, const char* name, sLONG element) {
  auto source = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString(name), 5));
  VDataSource_array(source.Get()).SetSelectedElement(sWORD(element));
}

// The layout pop-up "dd_LayoutLab": the elements, then the table's forms, whose numbers are in
// "dd_LayoutLabNum"; the layout in use chosen.
void LeFillLayoutForms(DialQzRec* record, VDBTableContext* table, const LabelDocument& d) {
  NewDialogArray(record, VString("dd_LayoutLab"), VT_ARRAY_TEXT);
  NewDialogArray(record, VString("dd_LayoutLabNum"), VT_ARRAY_LONGINT);
  SetDialogTextElement(record, VString("dd_LayoutLab"), -1, VString("Elements"));
  SetDialogLongElement(record, VString("dd_LayoutLabNum"), -1, -1);
  VFormList* forms = table && table->GetTableProxy() ? table->GetTableProxy()->GetFormList() : nullptr;
  sLONG chosen = 1, key = 0;
  VString name;
  for (sLONG i = 1; forms && forms->GetFormAt(i, &key, &name); ++i) {
    SetDialogTextElement(record, VString("dd_LayoutLab"), -1, name);
    SetDialogLongElement(record, VString("dd_LayoutLabNum"), -1, key);
    if (key == d.layoutForm) chosen = i + 1;
  }
  LeSelectElement(record, "dd_LayoutLab", chosen);
}

VString LeChosenFont(DialQzRec* record) {
  return GetDialogTextElement(record, VString(kLeFontArray), GetDialogArraySelection(record, VString(kLeFontArray)));
}

void LeSetValue(DialQzRec* record, const std::string& name, const VString& value) {
  // The standard sheets' pop-up is an array, filled once.
  if (name == "dd_StandardCode" || name == "dd_LayoutLab") return;
  if (name == "dd_FontName") return LeShowFont(record, value);
  // The list holds its reference, set once.
  if (name == kLeFieldList) return;
  if (!LeIsSwitch(name)) return SetDialogText(record, VString(name.c_str()), value);
  // A pop-up holds its item, a button 1 or 0.
  double item = 0;
  if (name.rfind("pp_", 0) == 0 || name == kLeToolGrid)
    return SetDialogLong(record, VString(name.c_str()), LeParse(value, item) ? sLONG(item) : 0);
  SetDialogLong(record, VString(name.c_str()), value.EqualToString(VString("1")) ? 1 : 0);
}

// The tabs: the label page, then the layout, whose page is that of the sheet's side.
constexpr const char* kLePageTabs = "tab_Label_Pages";
sLONG LeLayoutPage(const LabelDocument& d) { return d.horizontalSheet ? 3 : 2; }

void LeShow(DialQzRec* record, LabelDocument& d, VDBTableContext* table, bool values) {
  DialQzRec* batch = BeginDialogChanges(record);
  if (values)
    for (const auto& [name, value] : LeTextsOf(d))
      if (name != "v_Static_Text" && name != "hl_FilesFields" && name != "b_AutoResize" && name != "bg_Tool")
        LeSetValue(record, name, value);
  std::unique_ptr<VPicture> label(NewLabelEditingPicture(d, table, kLeAreaWidth, kLeAreaHeight));
  SetDialogPicture(record, VString("ext_EtikArea"), label.get());
  // The sheet upright on the first page, lying on the second: the page of the sheet's side shows.
  for (const bool lying : {false, true}) {
    std::unique_ptr<VPicture> sheet(NewLabelSheetPicture(d, kLeSheetWidth, kLeSheetHeight, lying));
    SetDialogPicture(record, VString(lying ? "ext_LabelArea2" : "ext_LabelArea1"), sheet.get());
  }
  // The layout shows on the page of the sheet's side: 2 upright, 3 lying.
  const sLONG page = GetDialogPage(record);
  if (page >= 2 && page != LeLayoutPage(d)) SetDialogPage(record, LeLayoutPage(d));
  EndDialogChanges(batch);
}

uLONG LeModifiersOf(uLONG held) {
  return (held & kWSModShift ? kLabelShift : 0) | (held & kWSModAlt ? kLabelOption : 0) |
         (held & kWSModControl ? kLabelCommand : 0);
}

// The label's key for a key of the keyboard; 0 for one it has nothing to do with.
uWORD LeAreaKeyOf(const VKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case kKeyBackspace: return kLabelKeyBackspace;
    case kKeyDelete: return kLabelKeyDelete;
    case kKeyTab: return kLabelKeyTab;
    case kKeyReturn:
    case kKeyEnter: return kLabelKeyReturn;
    case kKeyLeft: return kLabelKeyLeft;
    case kKeyRight: return kLabelKeyRight;
    case kKeyUp: return kLabelKeyUp;
    case kKeyDown: return kLabelKeyDown;
    case kKeyEscape: return 27;
    default: break;
  }
  const uLONG code = event.GetKeyCode();
  if (code >= kKey0 && code < kKey0 + 10) return uWORD('0' + (code - kKey0));
  if (code >= kKeyA && code < kKeyA + 26) return uWORD('A' + (code - kKeyA));
  const VString& text = event.GetText();
  return text.GetLength() == 1 && text[0] < 0x80 ? uWORD(text[0]) : uWORD(0);
}

// The keys the label acts on. Escape, the other control keys and the Command keys of the menus
// go on to the dialog and its window.
bool LeLabelTakes(uWORD key, uLONG modifiers) {
  const bool arrowOrDelete = (key >= kLabelKeyLeft && key <= kLabelKeyDown) || key == kLabelKeyBackspace ||
                             key == kLabelKeyDelete;
  if (modifiers & kLabelCommand)
    return arrowOrDelete || key == 'A' || key == 'D' || key == 'V' || key == 'X' || (key >= '0' && key <= '9');
  return arrowOrDelete || key == kLabelKeyTab || key == kLabelKeyReturn || key >= 32;
}

uLONG LeModifiers() {
  return (VEventMgr::IsShiftKeyDown() ? kLabelShift : 0) | (VEventMgr::IsAlternateKeyDown() ? kLabelOption : 0) |
         (VEventMgr::IsControlKeyDown() ? kLabelCommand : 0);
}

// The mouse in the two pictures. In the label a press on a selected element's handle resizes it,
// with a drawing tool (2 to 5 in "bg_Tool") a drag draws a new shape, on an element it selects it
// (Shift adds or removes it) and a drag moves the selection, and in empty space a drag selects
// what it touches (with Option what lies wholly inside). A gesture ends when the button is
// found up: at a move, or at the dialog's next idle turn. On the sheet, the cell clicked
// becomes the first label. The picture objects give the point in the process's Mousex and Mousey.
QzDialogTexts LeRead(DialQzRec* record, const QzDialogTexts& names) {
  QzDialogTexts now = names;
  for (auto& [name, value] : now)
    value = name == "dd_StandardCode" || name == "dd_LayoutLab" ? LeNumber(GetDialogArraySelection(record, VString(name.c_str())))
            : name == "dd_FontName"   ? LeChosenFont(record)
            : LeIsSwitch(name)        ? LeNumber(GetDialogLong(record, VString(name.c_str())))
                                      : GetDialogText(record, VString(name.c_str()));
  return now;
}

// The view of the list of fields in the dialog's form; null before the form shows.
IDisplayLink* LeFieldListView(VTree* fields, DialQzRec* record) {
  saisierec* controller = record->GetController();
  IDisplayLink* view = fields ? fields->FindBestDisplay(true, controller ? controller->GetFormContext() : nullptr) : nullptr;
  return view && view->GetDisplayKind() == ETreeDisplayKind::kArea ? view : nullptr;
}

// The field chosen in the list, by its name, where the headless dialog gives the names typed.
void LeTakeChosenField(QzDialogTexts& texts, DialQzRec* record, VTree* fields) {
  IDisplayLink* view = LeFieldListView(fields, record);
  auto chosen = VRefPtr<VTreeItem>::Adopt(view ? view->RetainSelectedItemAt(1) : nullptr);
  for (auto& [name, value] : texts)
    if (name == kLeFieldList) value = chosen && chosen->GetRef() > 0 ? chosen->GetTextRef() : VString();
}

// The table's fields in the list, by name, each item's reference its number; fields a label
// cannot show are left out.
void LeFillFieldList(VTree* fields, VDBTableContext* table, const LabelEditorServices& services) {
  fields->RemoveAllItems(true, false, true, false, 1);
  VDBQzTableProxy* proxy = table ? table->GetTableProxy() : nullptr;
  if (!proxy) return;
  const sWORD tableNumber = GetTableNumber(proxy);
  for (sWORD field = proxy->GetFirstFieldNumber(); field > 0; field = proxy->GetNextFieldNumber(field)) {
    if (!CanDropLabelField(services.fieldType(tableNumber, field))) continue;
    VString name;
    GetFieldName(proxy, field, name);
    fields->AppendItem(name, field);
  }
}

QzDialogTexts LePopupNames() {
  return {{kLeFrame, VString()}, {kLeFill, VString()}, {kLeForeColor, VString()}, {kLeBackColor, VString()},
          {kLeThick, VString()}};
}

// One element chosen shows its look in the controls: the pop-ups, and for a text its font, size,
// style and justification; those become the next element's.
void LeShowAttributesOf(DialQzRec* record, LabelDocument& d, const LabelElement& element) {
  LabelElement& next = d.elements[0];
  next.framePattern = element.framePattern;
  next.fillPattern = element.fillPattern;
  next.frameColor = element.frameColor;
  next.fillColor = element.fillColor;
  next.frameBackColor = element.frameBackColor;
  next.fillBackColor = element.fillBackColor;
  next.lineWidth = element.lineWidth;
  if (element.kind == kLabelText || element.kind == kLabelFieldList) {
    next.fontName = element.fontName;
    next.font = element.font;
    next.size = element.size;
    next.style = element.style;
    next.justification = element.justification;
    next.format = element.format;
  }
  const QzDialogTexts texts = LeTextsOf(d);
  DialQzRec* batch = BeginDialogChanges(record);
  for (const auto& [name, value] : texts)
    if (name.rfind("pp_", 0) == 0 || name.rfind("chk_", 0) == 0 || name.rfind("dd_Font", 0) == 0)
      LeSetValue(record, name, value);
  EndDialogChanges(batch);
}

bool LeDraggedFrom(DialQzRec* record, VScrap* scrap, const char* name);
// The point of the window (its content's) in the object of that name; false outside it.
bool LeObjectPoint(DialQzRec* record, const char* name, const VPoint& where, GReal& x, GReal& y);

class LeClicks : public IFormDialogObserver {
 public:
  LeClicks(DialQzRec* record, LabelDocument& document, VDBTableContext* table, std::vector<uBYTE>& undo,
           const LabelEditorServices& services, VTree* fields)
      : fRecord(record), fDocument(document), fTable(table), fUndo(undo), fServices(services), fFields(fields) {}
  void FormEventDelivered(sLONG code, VObjectRecord* object) override {
    if (!object) return;
    const bool label = object->name.EqualToString(VString("ext_EtikArea"));
    if ((code == kFormEventMouseMove || code == kFormEventMouseUp) && label && fGesture != Gesture::kNone) {
      ReadMouse();
      if (code == kFormEventMouseUp || !VEventMgr::IsButtonDown(1)) EndGesture();
      return;
    }
    if (code == kFormEventDrop && label) {
      Drop();
      return;
    }
    // The release of a drag is heard of by what follows it: the gesture ends where the mouse
    // last moved.
    if (fGesture != Gesture::kNone && !VEventMgr::IsButtonDown(1)) EndGesture();
    // A double click on a field of the list adds it, as "b_AddField" does.
    if (code == kFormEventDoubleClick && object->name.EqualToString(VString(kLeFieldList))) {
      QzDialogTexts texts = LeRead(fRecord, LeTextsOf(fDocument));
      LeTakeChosenField(texts, fRecord, fFields);
      LeCommand(fDocument, fTable, "b_AddField", texts, fServices, fUndo);
      LeShow(fRecord, fDocument, fTable, true);
      return;
    }
    if (code != kFormEventClick) return;
    if (object->name.EqualToString(VString(kLeToolGrid))) {
      ChooseTool();
      return;
    }
    // The sheet turned: its page shows at once (the lying page's objects carry a suffix).
    if (object->name.BeginsWith(VString("drb_"))) {
      std::vector<uBYTE> before;
      SnapshotLabelDocument(fDocument, before);
      QzDialogTexts entered = LeRead(fRecord, LeTextsOf(fDocument));
      // The button clicked tells the side: its variable takes the click only after this event.
      const bool lying = object->name.BeginsWith(VString("drb_Horizontal"));
      for (auto& [name, value] : entered)
        if (name == "drb_Horizontal" || name == "drb_Vertical") value = VString((name == "drb_Horizontal") == lying ? "1" : "0");
      // The label size follows the sheet with "b_AutoResize" checked, or with Shift held.
      if (!LeTakeLayout(fDocument, entered) && (LeModifiers() & kLabelShift)) RecomputeLabelSize(fDocument);
      fDocument.previewDrawn = 0;
      fUndo.swap(before);
      LeShow(fRecord, fDocument, fTable, true);
      return;
    }
    if (object->name.EqualToString(VString(kLePageTabs))) {
      const sLONG page = GetDialogArraySelection(fRecord, VString(kLePageTabs)) == 2 ? LeLayoutPage(fDocument) : 1;
      if (GetDialogPage(fRecord) != page) SetDialogPage(fRecord, page);
      Show();
      return;
    }
    // The keys go to the label while it was the last thing clicked.
    if (fDocument.areaActive != (label ? 1 : 0)) {
      fDocument.areaActive = label ? 1 : 0;
      if (!label) Show();
    }
    if (label) {
      BeginGesture();
      // A press whose release came with it is a click: the gesture ends where it began.
      if (!VEventMgr::IsButtonDown(1)) EndGesture();
      return;
    }
    if (object->name.BeginsWith(VString("chk_"))) {
      // Plain clears the other style boxes; the others clear Plain, which comes back when none is left.
      DialQzRec* batch = BeginDialogChanges(fRecord);
      if (object->name.EqualToString(VString(kLePlain))) {
        for (const auto& [name, bit] : kLeStyles) SetDialogLong(fRecord, VString(name), 0);
        SetDialogLong(fRecord, VString(kLePlain), 1);
      } else {
        bool any = false;
        for (const auto& [name, bit] : kLeStyles) any = any || GetDialogLong(fRecord, VString(name)) != 0;
        SetDialogLong(fRecord, VString(kLePlain), any ? 0 : 1);
      }
      EndDialogChanges(batch);
      TakeAttributes();
      return;
    }
    if (object->name.EqualToString(VString("dd_FontName"))) {
      TakeAttributes();
      return;
    }
    if (object->name.BeginsWith(VString("pp_PicPop_"))) {
      // A pop-up chosen: the attribute goes to the selection at once.
      std::vector<uBYTE> before;
      SnapshotLabelDocument(fDocument, before);
      if (LeTakePopups(fDocument, LeRead(fRecord, LePopupNames()), fServices)) fUndo.swap(before);
      Show();
      return;
    }
    const bool lying = object->name.EqualToString(VString("ext_LabelArea2"));
    if (!lying && !object->name.EqualToString(VString("ext_LabelArea1"))) return;
    const sLONG x = GetDialogLong(fRecord, VString("Mousex")), y = GetDialogLong(fRecord, VString("Mousey"));
    if (ChooseFirstLabel(fDocument, LabelSheetCellAt(fDocument, kLeSheetWidth, kLeSheetHeight, x, y, lying))) Show();
  }
  // A key while the label is active: true when the label took it.
  bool Key(const VKeyEvent& event) {
    // A drag whose release has not been heard of yet ends first.
    if (fGesture != Gesture::kNone && !VEventMgr::IsButtonDown(1)) EndGesture();
    if (!fDocument.areaActive || fGesture != Gesture::kNone || fDocument.layoutForm >= 0) return false;
    const uLONG modifiers = LeModifiersOf(event.GetModifiers());
    const uWORD key = LeAreaKeyOf(event);
    if (key == 0 || !LeLabelTakes(key, modifiers)) return false;
    const LabelElement attributes = LeNewElementAttributes(fDocument);
    switch (LabelAreaKey(fDocument, key, modifiers, attributes, fServices, fUndo)) {
      case LabelKeyResult::kChanged:
        Show();
        return true;
      case LabelKeyResult::kPaste:
        LePaste(fDocument, attributes, fServices);
        Show();
        return true;
      case LabelKeyResult::kBeep:
        vuzorere::SysBeep(10);
        return true;
      case LabelKeyResult::kToDialog:
        // Tab and Return leave the label for the dialog's next field.
        if (key == kLabelKeyTab || key == kLabelKeyReturn) {
          fDocument.areaActive = 0;
          Show();
        }
        return false;
      case LabelKeyResult::kUnchanged:
        return true;
      case LabelKeyResult::kRefused:
        return false;
    }
    return false;
  }
  // A drag dropped on the label: from "DragText" the text of "v_Static_Text" becomes a text
  // element where it was dropped; from "hl_FilesFields" its fields join the field list dropped on
  // when it takes them, else make a new one there. Drags from anything else, and every drag while
  // a form is the label's layout, are refused.
  void Drop() {
    VDragContext* drag = VDragContext::GetCurrent();
    if (!drag || fDocument.layoutForm >= 0) return;
    const bool text = LeDraggedFrom(fRecord, drag->GetScrap(), "DragText");
    if (!text && !LeDraggedFrom(fRecord, drag->GetScrap(), "hl_FilesFields")) return;
    // What was typed and not yet entered counts.
    if (saisierec* controller = fRecord->GetController()) controller->ValidateFocusChain(true);
    QzDialogTexts chosen = {{kLeFieldList, VString()}};
    LeTakeChosenField(chosen, fRecord, fFields);
    const VString dragged = text ? GetDialogText(fRecord, VString("v_Static_Text")) : chosen[0].second;
    if (dragged.IsEmpty()) return;
    std::vector<uBYTE> before;
    SnapshotLabelDocument(fDocument, before);
    // Where the mouse is as the drag ends; 10 points in from the area's bottom left without it.
    VPoint mouse;
    VEventMgr::GetMousePosition(mouse);
    fRecord->GetWindow().GlobalToLocal(mouse);
    GReal x = 0, y = 0;
    QzLabelRect at{-1, -1, 0, 0};
    sWORD under = 0;
    if (LeObjectPoint(fRecord, "ext_EtikArea", mouse, x, y)) {
      at = UnzoomRect(fDocument, {sWORD(y), sWORD(x), sWORD(y + 1), sWORD(x + 1)});
      under = HitLabelElement(fDocument, sWORD(y), sWORD(x));
    }
    const LabelElement attributes = LeNewElementAttributes(fDocument);
    bool changed = false;
    if (text) {
      SelectAllLabelElements(fDocument, false);
      changed = LeNewTextElement(fDocument, dragged, attributes, at[0], at[1], fServices);
    } else {
      const sWORD target = under > 0 && JoinsLabelFieldList(fDocument.Element(under)) ? under : 0;
      changed = LeAddFields(fDocument, fTable, dragged, target, at[0], at[1], attributes, fServices);
    }
    if (changed) fUndo.swap(before);
    Show();
  }
  // The text attributes chosen go to the selected texts at once, after an undo copy.
  void TakeAttributes() {
    std::vector<uBYTE> before;
    SnapshotLabelDocument(fDocument, before);
    QzDialogTexts names = LeRead(fRecord, LeTextsOf(fDocument));
    QzDialogTexts attributes;
    for (auto& [name, value] : names)
      if (name.rfind("chk_", 0) == 0 || name.rfind("dd_Font", 0) == 0 || name == "dd_FormatStr")
        attributes.push_back({name, value});
    LeTakeAttributes(fDocument, attributes, fServices);
    fUndo.swap(before);
    Show();
  }
  void FormPageShown(sLONG) override {}
  void FormPageHiding(sLONG) override {}
  void FormIdleTurn() override {
    if (fGesture != Gesture::kNone && !VEventMgr::IsButtonDown(1)) EndGesture();
  }

 private:
  enum class Gesture { kNone, kResize, kDraw, kMove, kSelect };

  void ReadMouse() {
    fV = sWORD(GetDialogLong(fRecord, VString("Mousey")));
    fH = sWORD(GetDialogLong(fRecord, VString("Mousex")));
  }
  sWORD Tool() const {
    const sLONG tool = GetDialogLong(fRecord, VString(kLeToolGrid));
    return tool >= 2 && tool <= 5 ? sWORD(tool) : sWORD(1);
  }
  // A cell of the tool bar pressed: the drawing tools (2 to 5) stay chosen until a shape is
  // drawn; the others (6 to 16) act on the selection at once, after an undo copy, and give the
  // arrow back; anything else is the arrow.
  void ChooseTool() {
    const sLONG tool = GetDialogLong(fRecord, VString(kLeToolGrid));
    if (tool >= 2 && tool <= 5) return;
    if (tool >= 6 && tool <= 16) {
      std::vector<uBYTE> before;
      SnapshotLabelDocument(fDocument, before);
      if (ApplyLabelTool(fDocument, sWORD(tool), LeModifiers())) fUndo.swap(before);
    }
    SetDialogLong(fRecord, VString(kLeToolGrid), 1);
    Show();
  }
  void BeginGesture() {
    // A form used as the label's layout takes no drawing.
    if (fDocument.layoutForm >= 0) return;
    // A tool typed and not yet entered counts.
    if (saisierec* controller = fRecord->GetController()) controller->ValidateFocusChain(true);
    ReadMouse();
    fV0 = fV, fH0 = fH;
    fModifiers = LeModifiers();
    fElement = HitLabelHandle(fDocument, fV, fH, &fCorner);
    if (fElement > 0) {
      SnapshotLabelDocument(fDocument, fUndo);
      fGesture = Gesture::kResize;
      return;
    }
    fTool = Tool();
    if (fTool >= 2) {
      SnapshotLabelDocument(fDocument, fUndo);
      SelectAllLabelElements(fDocument, false);
      fGesture = Gesture::kDraw;
      return;
    }
    fElement = HitLabelElement(fDocument, fV, fH);
    if (fElement == 0) {
      SnapshotLabelDocument(fDocument, fUndo);
      SelectAllLabelElements(fDocument, false);
      fDocument.lastHit = -1;
      fGesture = Gesture::kSelect;
      Show();
      return;
    }
    LabelElement& hit = fDocument.Element(fElement);
    fWasSelected = hit.selected != 0;
    if (fModifiers & kLabelShift) {
      hit.selected = hit.selected ? 0 : 1;
    } else if (!hit.selected) {
      SelectAllLabelElements(fDocument, false);
      hit.selected = 1;
    }
    fDocument.lastHit = fElement;
    if (CountSelectedLabelElements(fDocument) == 1 && hit.selected) LeShowAttributesOf(fRecord, fDocument, hit);
    SnapshotLabelDocument(fDocument, fMoveUndo);
    fGesture = Gesture::kMove;
    Show();
  }
  void EndGesture() {
    const Gesture gesture = std::exchange(fGesture, Gesture::kNone);
    const double zoom = fDocument.zoom > 0 ? fDocument.zoom : 1.0;
    switch (gesture) {
      case Gesture::kResize:
        // With the Command key the bottom right handle fits the element to what it holds.
        if (!(fModifiers & kLabelCommand) || fCorner != 3 || !FitLabelElement(fDocument, fElement, fServices))
          ResizeLabelElement(fDocument, fElement, fCorner, fV, fH);
        break;
      case Gesture::kDraw:
        NewShapeElement(fDocument, fTool, fV0, fH0, fV, fH, LeNewElementAttributes(fDocument), fModifiers);
        SetDialogLong(fRecord, VString(kLeToolGrid), 1);
        break;
      case Gesture::kMove:
        if (std::abs(fV - fV0) >= 2 || std::abs(fH - fH0) >= 2) {
          // The copy from before the press is the move's undo.
          fUndo = fMoveUndo;
          MoveSelectedLabelElements(fDocument, sWORD(std::trunc((fV - fV0) / zoom)), sWORD(std::trunc((fH - fH0) / zoom)));
        } else if (fWasSelected && !(fModifiers & kLabelShift)) {
          // A click on an element already chosen leaves it alone chosen.
          SelectAllLabelElements(fDocument, false);
          fDocument.Element(fElement).selected = 1;
        }
        break;
      case Gesture::kSelect:
        if (std::abs(fV - fV0) >= 1 || std::abs(fH - fH0) >= 1) SelectLabelElementsIn(fDocument, fV0, fH0, fV, fH, fModifiers);
        break;
      case Gesture::kNone:
        return;
    }
    Show();
  }
  void Show() { LeShow(fRecord, fDocument, fTable, false); }

  DialQzRec* fRecord;
  LabelDocument& fDocument;
  VDBTableContext* fTable;
  std::vector<uBYTE>& fUndo;
  const LabelEditorServices& fServices;
  VTree* fFields;
  std::vector<uBYTE> fMoveUndo;
  Gesture fGesture = Gesture::kNone;
  sWORD fV0 = 0, fH0 = 0, fV = 0, fH = 0, fElement = 0, fCorner = 0, fTool = 1;
  uLONG fModifiers = 0;
  bool fWasSelected = false;
};

// Whether a drag comes from the dialog's own object of that name.
bool LeDraggedFrom(DialQzRec* record, VScrap* scrap, const char* name) {
  saisierec* controller = record->GetController();
  const VObjectRecord* r = FindDraggedObjectRecord(scrap, controller ? controller->GetFormContext() : nullptr);
  return r && r->name.EqualToString(VString(name));
}

// The cursor of the editor's cursors (1300 to 1304) for a point of the dialog's window: over the
// label the tool's or the one of what lies under it, over the sheet the one that picks a cell.
// 0 elsewhere.
sLONG LeCursorAt(DialQzRec* record, const LabelDocument& d, const VPoint& where, uLONG modifiers);

// The keys of the dialog's window, in front of the dialog while it runs: the label takes those it
// acts on while it is active, the dialog the others. The mouse's moves give the window the cursor
// of what lies under it.
class LeKeys : public IEventDispatcher {
 public:
  LeKeys(DialQzRec* record, LeClicks& clicks, const LabelDocument& document)
      : fRecord(record), fClicks(clicks), fDocument(document) {}
  bool DispatchEvent(VEvent* event) override {
    const VWindow window = fRecord->GetWindow();
    if (!event || window.IsNull() || event->GetNativeWindow() != window.GetNativeWindow())
      return VApplication::PassEventBelow(this, event);
    if (event->GetKind() == kEventKeyDown && fClicks.Key(*static_cast<VKeyEvent*>(event))) return true;
    if (event->GetKind() == kEventMouseMoved) ShowCursor(*static_cast<VMouseEvent*>(event));
    return VApplication::PassEventBelow(this, event);
  }

 private:
  // The frame under the mouse takes the cursor, which the window shows as the move goes on.
  void ShowCursor(const VMouseEvent& event) {
    VContentView* content = fRecord->GetWindow().GetContentView();
    VFrame* frame = content ? content->HitTest(event.GetPosition()) : nullptr;
    if (!frame) return;
    const uLONG held = event.GetModifiers();
    const uLONG modifiers = (held & kWSModShift ? kLabelShift : 0) | (held & kWSModAlt ? kLabelOption : 0);
    ECursor cursor = ECursor::Arrow;
    switch (LeCursorAt(fRecord, fDocument, event.GetPosition(), modifiers)) {
      case 1300: cursor = ECursor::Hand; break;
      case 1301: cursor = ECursor::Move; break;
      case 1302: cursor = ECursor::Cross; break;
      case 1304: cursor = ECursor::ResizeUpDown; break;
      default: break;
    }
    frame->SetCursorID(cursor);
    // The dialog's loop may take the move itself: the window is told at once as well.
    if (IWindowServer* server = GetWindowServer()) server->SetCursor(event.GetNativeWindow(), cursor);
  }

  DialQzRec* fRecord;
  LeClicks& fClicks;
  const LabelDocument& fDocument;
};


}  // namespace

LabelEditorServices MakeLabelEditorServices(VDBTableContext* table) {
  LabelEditorServices s;
  // Measured in the font the element is drawn in, so that what the editor sizes is what prints.
  s.lineHeight = [](const LabelElement& e) { return LabelElementLineHeight(e); };
  s.textWidth = [](const LabelElement& e, const std::vector<uBYTE>& bytes) { return LabelElementTextWidth(e, bytes); };
  s.fieldListText = [](const LabelElement& e) {
    VString text;
    for (size_t k = 0; k < e.fields.size(); ++k) {
      const auto [tableNumber, field] = e.fields[k];
      if (k > 0) text += VString(field < 0 ? "\r" : "+");
      VDBQzTableProxy* proxy = GetTableProxy(tableNumber);
      const sLONG number = field < 0 ? -sLONG(field) : field;
      text += proxy && FieldExists(proxy, number) ? FieldReferenceText(proxy, number) : VString("[?]?");
    }
    return LeMacBytes(text);
  };
  s.fieldType = [](sWORD tableNumber, sWORD field) {
    VDBQzTableProxy* proxy = GetTableProxy(tableNumber);
    if (!proxy || !FieldExists(proxy, field)) return sWORD(-1);
    return sWORD(GetFieldValueType(proxy, field, nullptr, 0));
  };
  (void)table;
  return s;
}

namespace {

// The picture of the form used as the label, made once for each form while the editor runs: the
// label is drawn again at every click, key and drag, and each picture would load the form anew.
struct LeFormPreview {
  VDBQzTableProxy* table = nullptr;
  sWORD form = -1;
  std::unique_ptr<VPicture> picture;
};

LeFormPreview& LeCachedPreview() {
  static LeFormPreview preview;
  return preview;
}

const VPicture* LeFormPreviewPicture(VDBTableContext* table, sWORD form) {
  LeFormPreview& cached = LeCachedPreview();
  VDBQzTableProxy* proxy = table->GetTableProxy();
  if (cached.table == proxy && cached.form == form) return cached.picture.get();
  cached.table = proxy;
  cached.form = form;
  taskuser* user = GetCurrentTaskUser();
  cached.picture.reset(user ? NewFormPreviewPicture(VQzDatabase::GetCurrentDatabase(), user->GetLanguageContext(),
                                                    proxy, form)
                            : nullptr);
  return cached.picture.get();
}

// An editor's run starts and ends without a picture: the forms may have changed in between.
struct LeFormPreviewRun {
  LeFormPreviewRun() { LeCachedPreview() = LeFormPreview{}; }
  ~LeFormPreviewRun() { LeCachedPreview() = LeFormPreview{}; }
};

}  // namespace

VPicture* NewLabelEditingPicture(LabelDocument& document, VDBTableContext* table, sLONG width, sLONG height) {
  const QzLabelRect area{0, 0, sWORD(height), sWORD(width)};
  if (document.editingArea != area || document.layoutChanged) {
    document.editingArea = area;
    FitLabelFrame(document);
  }
  return LeDrawnPicture(width, height, VColor(0xC0, 0xC0, 0xC0), [&](VGraphicContext& gc) {
    const VRect frame = LeRect(document.labelFrame);
    gc.SetFillColor(VColor(255, 255, 255));
    gc.SetLineColor(VColor(0, 0, 0));
    gc.SetLineWidth(1);
    gc.FillRoundRect(frame, 8, 8);
    gc.FrameRoundRect(frame, 8, 8);
    gc.SaveContext();
    // The elements zoom themselves around the label frame's corner.
    gc.ClipRect(frame);
    for (sWORD n = 1; document.layoutForm < 0 && n <= document.GetElementCount(); ++n)
      DrawLabelElement(&gc, document, document.Element(n), table, frame.GetLeft(), frame.GetTop(), false);
    gc.RestoreContext();
    // A form used as the label shows its picture, centred in the area.
    if (document.layoutForm >= 0 && table) {
      if (const VPicture* form = LeFormPreviewPicture(table, document.layoutForm)) {
        const GReal w = form->GetWidth(), h = form->GetHeight();
        form->Draw(&gc, VRect(std::floor((width - w) / 2), std::floor((height - h) / 2), w, h));
      }
    }
    // Selection handles: 4 points square on the corners.
    gc.SetFillColor(VColor(0, 0, 0));
    for (sWORD n = 1; document.layoutForm < 0 && n <= document.GetElementCount(); ++n) {
      if (!document.Element(n).selected) continue;
      const QzLabelRect r = ZoomRect(document, document.Element(n).bounds);
      for (sWORD v : {r[0], r[2]})
        for (sWORD h : {r[1], r[3]}) gc.FillRect(VRect(h - 2, v - 2, 4, 4));
    }
    // The area that takes the keys shows it by a frame.
    if (document.areaActive) {
      gc.SetLineColor(VColor(0, 0, 0));
      gc.FrameRect(VRect(0.5, 0.5, width - 1, height - 1));
    }
  });
}

namespace {

// Where the sheet's preview puts the paper and its cells: one scale, the paper centred.
struct LeSheet {
  GReal x0 = 0, y0 = 0, width = 0, height = 0, scale = 1;
};

LeSheet LeSheetOf(const LabelDocument& document, sLONG width, sLONG height, bool lying) {
  QzLabelRect paper = document.paper;
  if (paper[2] <= paper[0] || paper[3] <= paper[1]) paper = {0, 0, 842, 595};
  LeSheet sheet;
  GReal pw = paper[3] - paper[1], ph = paper[2] - paper[0];
  // The upright sheet is the paper as it is, the lying one has its long side across.
  if (lying && ph > pw) std::swap(pw, ph);
  sheet.scale = std::min((width - 4) / pw, (height - 4) / ph);
  sheet.width = pw * sheet.scale;
  sheet.height = ph * sheet.scale;
  sheet.x0 = std::floor((width - sheet.width) / 2);
  sheet.y0 = std::floor((height - sheet.height) / 2);
  return sheet;
}

VRect LeSheetCell(const LabelDocument& document, const LeSheet& sheet, sLONG n) {
  const sLONG rows = std::clamp<sLONG>(document.rows, 1, kLabelMaxCells);
  const sLONG columns = std::clamp<sLONG>(document.columns, 1, kLabelMaxCells);
  sLONG column = 1, row = 1;
  GetLabelCell(n, rows, columns, document.fillDown != 0, column, row);
  return VRect(sheet.x0 + (document.leftMargin + (column - 1) * (document.labelWidth + document.horizontalGap)) * sheet.scale,
               sheet.y0 + (document.topMargin + (row - 1) * (document.labelHeight + document.verticalGap)) * sheet.scale,
               document.labelWidth * sheet.scale, document.labelHeight * sheet.scale);
}

}  // namespace

namespace {

bool LeObjectPoint(DialQzRec* record, const char* name, const VPoint& where, GReal& x, GReal& y) {
  saisierec* controller = record->GetController();
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  const VObjectRecord* object = form ? form->FindObjectRecordByName(VString(name)) : nullptr;
  if (!object) return false;
  x = where.GetX() - object->bounds.left, y = where.GetY() - object->bounds.top;
  return x >= 0 && y >= 0 && x < object->bounds.right - object->bounds.left && y < object->bounds.bottom - object->bounds.top;
}

sLONG LeCursorAt(DialQzRec* record, const LabelDocument& d, const VPoint& where, uLONG modifiers) {
  auto inside = [&](const char* name, GReal& x, GReal& y) { return LeObjectPoint(record, name, where, x, y); };
  GReal x = 0, y = 0;
  if (inside("ext_EtikArea", x, y)) {
    const sLONG tool = GetDialogLong(record, VString(kLeToolGrid));
    if (tool >= 2 && tool <= 5) return d.layoutForm >= 0 ? 1303 : 1302;
    const sWORD v = sWORD(y), h = sWORD(x);
    sWORD corner = 0;
    if (HitLabelHandle(d, v, h, &corner) > 0) return 1304;
    const sWORD hit = HitLabelElement(d, v, h);
    if (hit > 0 && d.Element(hit).selected) return modifiers & kLabelShift ? 1303 : 1301;
    return 1303;
  }
  const bool lying = GetDialogPage(record) == LeLayoutPage(d) && d.horizontalSheet;
  if (!inside(lying ? "ext_LabelArea2" : "ext_LabelArea1", x, y)) return 0;
  const LeSheet sheet = LeSheetOf(d, kLeSheetWidth, kLeSheetHeight, lying);
  const bool onPage = x >= sheet.x0 && y >= sheet.y0 && x < sheet.x0 + sheet.width && y < sheet.y0 + sheet.height;
  return onPage ? 1300 : 1303;
}

}  // namespace

sLONG LabelSheetCellAt(const LabelDocument& document, sLONG width, sLONG height, double x, double y, bool lying) {
  const LeSheet sheet = LeSheetOf(document, width, height, lying);
  const sLONG cells = sLONG(std::clamp<sWORD>(document.rows, 1, kLabelMaxCells)) *
                      std::clamp<sWORD>(document.columns, 1, kLabelMaxCells);
  for (sLONG n = 1; n <= cells; ++n)
    if (LeSheetCell(document, sheet, n).HitTest(VPoint(x, y))) return n;
  return 0;
}

VPicture* NewLabelSheetPicture(const LabelDocument& document, sLONG width, sLONG height, bool lying) {
  const LeSheet sheet = LeSheetOf(document, width, height, lying);
  return LeDrawnPicture(width, height, VColor(0xC0, 0xC0, 0xC0), [&](VGraphicContext& gc) {
    gc.SetFillColor(VColor(255, 255, 255));
    gc.SetLineColor(VColor(0, 0, 0));
    gc.SetLineWidth(1);
    const VRect paperRect(sheet.x0, sheet.y0, sheet.width, sheet.height);
    gc.FillRect(paperRect);
    gc.FrameRect(paperRect);
    // The four margins as lines across the paper, under the cells (on whole pixels, to stay thin).
    gc.SetLineColor(VColor(0x80, 0x80, 0x80));
    const GReal top = std::floor(sheet.y0 + document.topMargin * sheet.scale) + 0.5;
    const GReal bottom = std::floor(sheet.y0 + sheet.height - document.bottomMargin * sheet.scale) + 0.5;
    const GReal left = std::floor(sheet.x0 + document.leftMargin * sheet.scale) + 0.5;
    const GReal right = std::floor(sheet.x0 + sheet.width - document.rightMargin * sheet.scale) + 0.5;
    for (const GReal y : {top, bottom}) gc.DrawLine(sheet.x0, y, sheet.x0 + sheet.width, y);
    for (const GReal x : {left, right}) gc.DrawLine(x, sheet.y0, x, sheet.y0 + sheet.height);
    gc.SetLineColor(VColor(0, 0, 0));
    const sLONG cells = sLONG(std::clamp<sWORD>(document.rows, 1, kLabelMaxCells)) *
                        std::clamp<sWORD>(document.columns, 1, kLabelMaxCells);
    // The cells that print carry their number from the first label, in the bold application font
    // from 4 points left of their centre on a baseline 6 points below it, cut at their edges.
    auto font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Helvetica"), KFS_BOLD, 9));
    if (font) gc.SetFont(font.Get());
    gc.SetTextColor(VColor(0, 0, 0));
    for (sLONG n = 1; n <= cells; ++n) {
      const VRect cell = LeSheetCell(document, sheet, n);
      if (n < document.firstLabel) {
        // Painted as the pen paints, in its foreground: the editor's light grey of code 1001.
        gc.SetFillColor(LabelColor(1001, true, false));
        gc.FillRoundRect(cell, 3, 3);
        continue;
      }
      gc.FrameRoundRect(cell, 3, 3);
      gc.SaveClip();
      gc.ClipRect(cell);
      gc.DrawText(LeNumber(n - document.firstLabel + 1),
                   VPoint(cell.GetLeft() + cell.GetWidth() / 2 - 4, cell.GetTop() + cell.GetHeight() / 2 + 6));
      gc.RestoreClip();
    }
  });
}

namespace {

// The cells of the pop-ups' pictures: the palette 16 by 16, the patterns 7 by 5 (the first one
// "none", the others as the first colours draw them: clear bits in the foreground, set bits in
// the background colour), the line widths one under the other (the first one none).
constexpr sLONG kLeColorCell = 10, kLePatternCell = 16, kLeThickWidth = 60, kLeThickHeight = 14;

template <class Draw>
VPicture* LeCellsPicture(sLONG width, sLONG height, Draw draw) {
  return LeDrawnPicture(width, height, VColor(255, 255, 255), draw);
}

void LeSetPopupPictures(DialQzRec* record) {
  std::unique_ptr<VPicture> colors(LeCellsPicture(16 * kLeColorCell, 16 * kLeColorCell, [](VGraphicContext& gc) {
    for (sLONG item = 1; item <= kLabelColorItems; ++item) {
      gc.SetFillColor(LabelColor(LabelColorOfItem(item, true), true, false));
      gc.FillRect(VRect((item - 1) % 16 * kLeColorCell, (item - 1) / 16 * kLeColorCell, kLeColorCell, kLeColorCell));
    }
  }));
  SetDialogPicture(record, VString("vLabelColors"), colors.get());
  std::unique_ptr<VPicture> patterns(LeCellsPicture(7 * kLePatternCell, 5 * kLePatternCell, [](VGraphicContext& gc) {
    const VColor set = LabelColor(LabelColorOfItem(1, false), true, false);
    const VColor clear = LabelColor(LabelColorOfItem(16, true), false, false);
    for (sLONG item = 1; item <= kLabelPatternItems; ++item) {
      const GReal x0 = (item - 1) % 7 * kLePatternCell, y0 = (item - 1) / 7 * kLePatternCell;
      if (item == 1) {
        gc.SetLineColor(VColor(0x80, 0x80, 0x80));
        gc.DrawLine(x0 + 2, y0 + 2, x0 + kLePatternCell - 2, y0 + kLePatternCell - 2);
        gc.DrawLine(x0 + 2, y0 + kLePatternCell - 2, x0 + kLePatternCell - 2, y0 + 2);
        continue;
      }
      const QzLabelPattern pattern = LabelPatternOfItem(item);
      for (sLONG y = 1; y < kLePatternCell - 1; ++y)
        for (sLONG x = 1; x < kLePatternCell - 1; ++x) {
          gc.SetFillColor((pattern[size_t(y % 8)] >> (7 - x % 8)) & 1 ? set : clear);
          gc.FillRect(VRect(x0 + x, y0 + y, 1, 1));
        }
    }
  }));
  SetDialogPicture(record, VString("vLabelPatterns"), patterns.get());
  std::unique_ptr<VPicture> thick(LeCellsPicture(kLeThickWidth, kLabelThickItems * kLeThickHeight, [](VGraphicContext& gc) {
    gc.SetFillColor(VColor(0, 0, 0));
    for (sLONG item = 2; item <= kLabelThickItems; ++item)
      gc.FillRect(VRect(4, (item - 1) * kLeThickHeight + (kLeThickHeight - (item - 1)) / 2, kLeThickWidth - 8, item - 1));
  }));
  SetDialogPicture(record, VString("vLabelThick"), thick.get());
  // The palette picture of the older editor: empty.
  const VPicture empty;
  SetDialogPicture(record, VString("vPict_Pltt"), &empty);
}

}  // namespace

bool RunLabelEditor(VDBTableContext* table, LabelDocument& document, VString* outError) {
  const LeFormPreviewRun previews;
  // The pop-ups open on their first look.
  LeSetPopups(document.elements[0], LePopups{});
  const LabelEditorServices services = MakeLabelEditorServices(table);
  std::vector<uBYTE> undo;
  auto failed = [outError](const char* text) {
    if (outError) *outError = VString(text);
    return false;
  };
  if (!IsFormUserPresent()) {
    for (;;) {
      QzDialogRequest request;
      request.form = "Labels_Editor";
      request.texts = LeTextsOf(document);
      request.choices = {"b_LabelsPrint", "b_LabelsPrint2", "bOK", "bCancel"};
      request.choices.insert(request.choices.end(), kLeCommands.begin(), kLeCommands.end());
      request.defaultChoice = "bCancel";
      const QzDialogAnswer answer = RunHeadlessDialog(request);
      // A cancel is the user's choice, not a failure: nothing prints and nothing is said.
      if (answer.cancelled || answer.hit == "bCancel" || answer.hit.empty()) return false;
      QzDialogTexts texts = request.texts;
      for (auto& [name, value] : texts) answer.Value(name, value);
      if (LeIsCommand(answer.hit)) {
        LeCommand(document, table, answer.hit, texts, services, undo);
        continue;
      }
      if (answer.hit != "b_LabelsPrint" && answer.hit != "b_LabelsPrint2" && answer.hit != "bOK") return false;
      LeTakeLayout(document, texts);
      LeTakeAttributes(document, texts, services);
      return true;
    }
  }
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs) return failed("The label editor cannot be shown.");
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  const QzDialogTexts names = LeTextsOf(document);
  for (const auto& [name, value] : names) LeSetValue(record, name, value);
  auto fields = VRefPtr<VTree>::Adopt(new VTree);
  LeFillFieldList(fields.Get(), table, services);
  SetDialogLong(record, VString(kLeFieldList), fields->GetListRef());
  LeSetPopupPictures(record);
  NewDialogArray(record, VString(kLeFontArray), VT_ARRAY_TEXT);
  std::vector<VString> fonts;
  VFont::GetFontNameList(fonts);
  for (const VString& font : fonts) SetDialogTextElement(record, VString(kLeFontArray), -1, font);
  LeFillLayoutForms(record, table, document);
  NewDialogArray(record, VString(kLePageTabs), VT_ARRAY_TEXT);
  for (const char* tab : {"Label", "Layout"}) SetDialogTextElement(record, VString(kLePageTabs), -1, VString(tab));
  LeSelectElement(record, kLePageTabs, 1);
  NewDialogArray(record, VString("dd_StandardCode"), VT_ARRAY_TEXT);
  for (const LeStandardSheet& sheet : kLeStandardSheets)
    SetDialogTextElement(record, VString("dd_StandardCode"), -1, VString(sheet.name));
  if (table) {
    VString title(" ");
    VString tableName;
    GetTableName(table->GetTableProxy(), tableName);
    title += tableName;
    SetDialogText(record, VString("vTitle"), title);
  }
  LeClicks clicks(record, document, table, undo, services, fields.Get());
  record->observer = &clicks;
  LeKeys keysOfTheLabel(record, clicks, document);
  StEventDispatcher keys(&keysOfTheLabel);
  document.areaActive = 0;
  OpenDialogByName(VString("Labels_Editor"), 1, record);
  bool finished = record->ended, cancelled = true;
  if (!finished) {
    LeShow(record, document, table, false);
    // The first field chosen, as the list opens.
    if (IDisplayLink* view = LeFieldListView(fields.Get(), record); view && fields->GetItemCount() > 0) {
      view->SelectItem(fields->GetItemAt(1), false);
      view->RedrawDisplay();
    }
  }
  VString hit;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (finished || !LeIsCommand(hit.ToUTF8())) continue;
    QzDialogTexts entered = LeRead(record, names);
    LeTakeChosenField(entered, record, fields.Get());
    LeCommand(document, table, hit.ToUTF8(), entered, services, undo);
    if (hit.EqualToString(VString("b_CopyText"))) SetDialogText(record, VString("v_Static_Text"), VString());
    LeShow(record, document, table, true);
  }
  if (!cancelled) {
    QzDialogTexts entered = LeRead(record, names);
    LeTakeLayout(document, entered);
    LeTakeAttributes(document, entered, services);
  }
  CloseDialog(record, false);
  return !cancelled;
}
