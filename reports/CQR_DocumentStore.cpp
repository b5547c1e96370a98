#include "reports/CQR_DocumentStore.h"

#include <algorithm>
#include <memory>
#include <string>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/TableProxyHelpers.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VJSONValue.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_HTML_Output.h"

using namespace nexa;

namespace {

constexpr const char* kDsMagic = "QZQR1\n";
constexpr sLONG kDsMaxItems = 10000;

VJSONValue DsNumber(sLONG n) { return VJSONValue(n); }
VJSONValue DsText(const VString& text) { return VJSONValue(text); }

VJSONArray* DsNewArray() { return new VJSONArray; }

void DsSet(VJSONObject* object, const char* name, const VJSONValue& value) { object->SetProperty(VString(name), value); }
void DsSetArray(VJSONObject* object, const char* name, VJSONArray* array) {
  object->SetProperty(VString(name), VJSONValue(array));
  array->Release();
}
void DsSetObject(VJSONArray* array, VJSONObject* object) {
  array->Push(VJSONValue(object));
  object->Release();
}

sLONG DsLong(const VJSONObject* object, const char* name, sLONG fallback = 0) {
  const VJSONValue value = object->GetProperty(VString(name));
  return value.IsNumber() ? value.GetLongInRange() : fallback;
}
VString DsString(const VJSONObject* object, const char* name) { return object->GetProperty(VString(name)).GetString(); }
VJSONArray* DsArray(const VJSONObject* object, const char* name) { return object->GetProperty(VString(name)).GetArray(); }

VJSONObject* DsStyle(sLONG column, sLONG row, const CQR_FontInfo& style) {
  auto* o = new VJSONObject;
  DsSet(o, "column", DsNumber(column));
  DsSet(o, "row", DsNumber(row));
  DsSet(o, "font", DsNumber(style.font));
  DsSet(o, "fontName", DsText(style.fontName));
  DsSet(o, "size", DsNumber(style.size));
  DsSet(o, "style", DsNumber(style.style));
  for (int i = 0; i < 3; ++i) DsSet(o, ("color" + std::to_string(i + 1)).c_str(), DsNumber(style.colors[i]));
  DsSet(o, "alignment", DsNumber(style.alignment));
  return o;
}

VJSONObject* DsBand(const CQR_HeaderFooter& band) {
  auto* o = new VJSONObject;
  VJSONArray* texts = DsNewArray();
  for (const VString& text : band.texts) texts->Push(DsText(text));
  DsSetArray(o, "texts", texts);
  DsSet(o, "height", DsNumber(band.height));
  DsSet(o, "picturePosition", DsNumber(band.picturePosition));
  if (!band.picture.empty()) {
    VString picture;
    picture.EncodeBase64(band.picture.data(), band.picture.size());
    DsSet(o, "picture", DsText(picture));
  }
  return o;
}

void DsReadBand(const VJSONObject* o, CQR_HeaderFooter& band) {
  if (!o) return;
  if (VJSONArray* texts = DsArray(o, "texts"))
    for (sLONG i = 0; i < std::min<sLONG>(3, texts->GetCount()); ++i) band.texts[i] = texts->GetNth(i).GetString();
  band.height = DsLong(o, "height");
  band.picturePosition = DsLong(o, "picturePosition", 1);
  std::vector<char> picture;
  if (DsString(o, "picture").DecodeBase64(picture)) band.picture.assign(picture.begin(), picture.end());
}

}  // namespace

std::string WriteReportDocument(const CQR_Document& document) {
  const CQR_ReportLayout& layout = document.GetLayout();
  auto root = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
  DsSet(root.Get(), "kind", DsNumber(layout.kind));
  DsSet(root.Get(), "table", DsNumber(document.GetTableNumber()));
  VJSONArray* columns = DsNewArray();
  for (const CQR_Column& column : document.GetColumns()) {
    auto* o = new VJSONObject;
    DsSet(o, "title", DsText(column.title));
    DsSet(o, "data", DsText(column.data));
    DsSet(o, "format", DsText(column.format));
    DsSet(o, "hidden", VJSONValue(column.hidden));
    DsSet(o, "repeated", VJSONValue(column.repeated));
    DsSet(o, "width", DsNumber(column.width));
    DsSetObject(columns, o);
  }
  DsSetArray(root.Get(), "columns", columns);
  VJSONArray* sorts = DsNewArray();
  for (size_t i = 0; i < layout.sortLevels.size(); ++i) {
    auto* o = new VJSONObject;
    DsSet(o, "column", DsNumber(layout.sortLevels[i]));
    DsSet(o, "value", DsNumber(i < layout.levelValues.size() ? layout.levelValues[i] : 0));
    DsSetObject(sorts, o);
  }
  DsSetArray(root.Get(), "sorts", sorts);
  VJSONArray* cells = DsNewArray();
  for (const auto& [at, cell] : layout.cells) {
    auto* o = new VJSONObject;
    DsSet(o, "column", DsNumber(at.first));
    DsSet(o, "row", DsNumber(at.second));
    DsSet(o, "text", DsText(cell.text));
    DsSet(o, "totals", DsNumber(cell.totals));
    DsSetObject(cells, o);
  }
  DsSetArray(root.Get(), "cells", cells);
  VJSONArray* styles = DsNewArray();
  for (const auto& [at, style] : layout.styles) DsSetObject(styles, DsStyle(at.first, at.second, style));
  DsSetArray(root.Get(), "styles", styles);
  VJSONArray* lines = DsNewArray();
  for (const auto& [at, six] : layout.lines)
    for (size_t i = 0; i < six.size(); ++i) {
      auto* o = new VJSONObject;
      DsSet(o, "column", DsNumber(at.first));
      DsSet(o, "row", DsNumber(at.second));
      DsSet(o, "line", DsNumber(sLONG(i)));
      DsSet(o, "thickness", DsNumber(six[i].thickness));
      DsSet(o, "color", DsNumber(six[i].color));
      DsSetObject(lines, o);
    }
  DsSetArray(root.Get(), "lines", lines);
  VJSONArray* flags = DsNewArray();
  for (const auto& [row, flag] : layout.rowFlags) {
    auto* o = new VJSONObject;
    DsSet(o, "row", DsNumber(row));
    DsSet(o, "on", VJSONValue(flag));
    DsSetObject(flags, o);
  }
  DsSetArray(root.Get(), "rowFlags", flags);
  auto* header = DsBand(layout.header);
  root->SetProperty(VString("header"), VJSONValue(header));
  header->Release();
  auto* footer = DsBand(layout.footer);
  root->SetProperty(VString("footer"), VJSONValue(footer));
  footer->Release();
  VJSONArray* margins = DsNewArray();
  for (sWORD margin : layout.margins) margins->Push(DsNumber(margin));
  DsSetArray(root.Get(), "margins", margins);
  DsSet(root.Get(), "withFrame", DsNumber(layout.withFrame));
  DsSet(root.Get(), "setting1", DsNumber(layout.settings[0]));
  DsSet(root.Get(), "setting2", DsNumber(layout.settings[1]));
  VJSONArray* options = DsNewArray();
  for (sLONG value : layout.editorOptions) options->Push(DsNumber(value));
  DsSetArray(root.Get(), "editorOptions", options);
  const CQR_Output* output = document.GetOutput();
  DsSet(root.Get(), "printDialog", VJSONValue(document.GetShowPrintDialog()));
  DsSet(root.Get(), "output", DsNumber(output ? output->GetCommandNumber() : 0));
  VString name;
  if (output) output->GetDestinationName(name);
  DsSet(root.Get(), "outputName", DsText(name));
  if (auto* html = dynamic_cast<const CQR_HTML_Output*>(output)) DsSet(root.Get(), "template", DsText(html->GetTemplate()));
  VString text;
  VJSONValue(root.Get()).Stringify(text, 0);
  return kDsMagic + text.ToUTF8();
}

bool ReadReportDocument(CQR_Document& document, const std::string& bytes, VString* outError) {
  const auto fail = [outError](const char* reason) {
    if (outError) *outError = VString(reason);
    return false;
  };
  const std::string magic(kDsMagic);
  if (bytes.compare(0, magic.size(), magic) != 0) return fail("The data is not a quick report.");
  VJSONValue value;
  if (VJSONImporter::ParseString(VString(bytes.substr(magic.size()).c_str()), value) != VE_OK || !value.IsObject())
    return fail("The quick report's data is damaged.");
  const VJSONObject* root = value.GetObject();
  VJSONArray* columns = DsArray(root, "columns");
  if (!columns || columns->GetCount() > kDsMaxItems) return fail("The quick report's data is damaged.");
  CQR_ReportLayout layout;
  layout.kind = DsLong(root, "kind") == 1 ? 1 : 0;
  std::vector<CQR_Column> read;
  for (sLONG i = 0; i < columns->GetCount(); ++i) {
    const VJSONObject* o = columns->GetNth(i).GetObject();
    if (!o) return fail("The quick report's data is damaged.");
    CQR_Column column;
    column.title = DsString(o, "title");
    column.data = DsString(o, "data");
    column.format = DsString(o, "format");
    column.hidden = o->GetProperty(VString("hidden")).GetBool();
    const VJSONValue repeated = o->GetProperty(VString("repeated"));
    column.repeated = !repeated.IsBool() || repeated.GetBool();
    column.width = DsLong(o, "width");
    read.push_back(column);
  }
  const auto each = [&](const char* name, const auto& apply) {
    VJSONArray* array = DsArray(root, name);
    if (!array) return true;
    if (array->GetCount() > kDsMaxItems) return false;
    for (sLONG i = 0; i < array->GetCount(); ++i)
      if (const VJSONObject* o = array->GetNth(i).GetObject()) apply(o);
    return true;
  };
  bool sane = each("sorts", [&](const VJSONObject* o) {
    if (layout.sortLevels.size() >= 30) return;
    layout.sortLevels.push_back(DsLong(o, "column"));
    layout.levelValues.push_back(sWORD(DsLong(o, "value")));
  });
  sane = sane && each("cells", [&](const VJSONObject* o) {
    layout.cells[{DsLong(o, "column"), DsLong(o, "row")}] = CQR_Cell{DsString(o, "text"), DsLong(o, "totals") & 63};
  });
  sane = sane && each("styles", [&](const VJSONObject* o) {
    CQR_FontInfo& style = layout.styles[{DsLong(o, "column"), DsLong(o, "row")}];
    style.font = sWORD(DsLong(o, "font", 1));
    style.fontName = DsString(o, "fontName");
    style.size = sWORD(DsLong(o, "size", 12));
    style.style = uBYTE(DsLong(o, "style") & 7);
    for (int i = 0; i < 3; ++i) style.colors[i] = DsLong(o, ("color" + std::to_string(i + 1)).c_str(), CQR_FontInfo().colors[i]);
    style.alignment = sWORD(DsLong(o, "alignment"));
  });
  sane = sane && each("lines", [&](const VJSONObject* o) {
    const sLONG line = DsLong(o, "line");
    if (line < 0 || line > 5) return;
    CQR_Line& entry = layout.lines[{DsLong(o, "column"), DsLong(o, "row")}][size_t(line)];
    entry.thickness = std::clamp<sLONG>(DsLong(o, "thickness"), 0, 4);
    entry.color = DsLong(o, "color");
  });
  sane = sane && each("rowFlags", [&](const VJSONObject* o) {
    layout.rowFlags[DsLong(o, "row")] = o->GetProperty(VString("on")).GetBool();
  });
  // A cross table has exactly its three columns.
  if (!sane || (layout.kind == 1 && read.size() != 3)) return fail("The quick report's data is damaged.");
  DsReadBand(root->GetProperty(VString("header")).GetObject(), layout.header);
  DsReadBand(root->GetProperty(VString("footer")).GetObject(), layout.footer);
  if (VJSONArray* margins = DsArray(root, "margins"))
    for (sLONG i = 0; i < std::min<sLONG>(4, margins->GetCount()); ++i)
      layout.margins[i] = sWORD(std::clamp<sLONG>(margins->GetNth(i).GetLongInRange(), -32768, 32767));
  layout.withFrame = DsLong(root, "withFrame") ? 1 : 0;
  layout.settings[0] = DsLong(root, "setting1");
  layout.settings[1] = DsLong(root, "setting2");
  if (VJSONArray* options = DsArray(root, "editorOptions"))
    for (sLONG i = 0; i < std::min<sLONG>(7, options->GetCount()); ++i) layout.editorOptions[i] = options->GetNth(i).GetLongInRange();
  // The document's table when the bytes name one of its database.
  const sLONG table = DsLong(root, "table");
  if (table > 0 && table != document.GetTableNumber()) document.SetTableNumber(table);
  document.GetColumns() = read;
  document.GetLayout() = layout;
  document.ResolveColumnFields();
  const VString name = DsString(root, "outputName");
  std::unique_ptr<CQR_Output> output = NewReportOutput(&document, DsLong(root, "output"), name.ToUTF8());
  if (!output) output = NewReportOutput(&document, kQRPrinterOutputCommand);
  if (auto* html = dynamic_cast<CQR_HTML_Output*>(output.get())) html->SetTemplate(DsString(root, "template"));
  document.SetOutput(std::move(output));
  const VJSONValue dialog = root->GetProperty(VString("printDialog"));
  document.SetShowPrintDialog(!dialog.IsBool() || dialog.GetBool());
  return true;
}

bool ReadStoredReport(CQR_Document& document, const std::string& bytes, VString* outError) {
  if (bytes.size() < 2 || uBYTE(bytes[0]) != 0x80 || uBYTE(bytes[1]) != 0x1A)
    return ReadReportDocument(document, bytes, outError);
  // The file's reader empties the document first: a file it refuses gives the document back
  // exactly, with what no stored form carries (the builder's column numbers, the selection) and
  // its very output object.
  const sLONG keptTable = document.GetTableNumber();
  const std::vector<CQR_Column> keptColumns = document.GetColumns();
  const CQR_ReportLayout keptLayout = document.GetLayout();
  const bool keptDialog = document.GetShowPrintDialog();
  std::unique_ptr<CQR_Output> keptOutput = document.TakeOutput();
  VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
  const sLONG code = document.ReadFromStream(&stream);
  if (code == 0) {
    if (!document.GetOutput()) document.SetOutput(std::move(keptOutput));
    return true;
  }
  if (document.GetTableNumber() != keptTable) document.SetTableNumber(keptTable);
  document.GetColumns() = keptColumns;
  document.GetLayout() = keptLayout;
  document.SetShowPrintDialog(keptDialog);
  document.SetOutput(std::move(keptOutput));
  if (outError) *outError = VString(("The quick report file cannot be read (" + std::to_string(code) + ").").c_str());
  return false;
}
