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
#include "reports/CQR_Output.h"

using namespace nexa;

namespace {

constexpr const char* kDsMagic = "QZQR1\n";
constexpr sLONG kDsMaxItems = 10000, kDsMaxColumns = 1000;

sLONG DsLong(const VJSONObject* object, const char* name, sLONG fallback = 0) {
  const VJSONValue value = object->GetProperty(VString(name));
  return value.IsNumber() ? value.GetLongInRange() : fallback;
}
VString DsString(const VJSONObject* object, const char* name) { return object->GetProperty(VString(name)).GetString(); }
VJSONArray* DsArray(const VJSONObject* object, const char* name) { return object->GetProperty(VString(name)).GetArray(); }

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
  VPtrStream stream;
  if (document.WriteToStream(&stream) != 0 || !stream.GetDataPtr()) return std::string();
  return std::string(static_cast<const char*>(stream.GetDataPtr()), size_t(stream.GetDataSize()));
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
  // No more columns than a report file holds.
  if (!columns || columns->GetCount() > kDsMaxColumns) return fail("The quick report's data is damaged.");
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
    layout.levelValues.push_back(CQR_Document::BoundBreakSpacing(DsLong(o, "value")));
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
    // This form kept 0 for the backgrounds it never painted: none, not black.
    if (style.colors[1] == 0) style.colors[1] = CQR_FontInfo().colors[1];
    if (style.colors[2] == 0) style.colors[2] = CQR_FontInfo().colors[2];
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
  std::unique_ptr<CQR_Output> output =
      NewReportOutput(&document, DsLong(root, "output"), name.ToUTF8(), DsString(root, "template"));
  if (!output) output = NewReportOutput(&document, kQRPrinterOutputCommand);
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
