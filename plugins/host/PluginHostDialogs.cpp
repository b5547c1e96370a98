#include "plugins/host/PluginHostDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
#include "platform/pictor/VPicture.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/PluginHostArraySort.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginHostToolboxServices.h"
#include "plugins/host/PluginHostVirtualStructure.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzPluginList.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VResourceChain.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"

using nexa::sLONG;
using nexa::VString;

namespace {

IQzPluginDialogService* gService = nullptr;

constexpr int16_t kErrRefused = -1, kErrNoMemory = -108;
constexpr int16_t kBadTable = 4001;
// The application's view of the structure, and the same showing only what is visible.
constexpr int32_t kApplicationNames = 911, kApplicationVisibleNames = 912;
constexpr size_t kNameLimit = 31;
constexpr size_t kTextLimit = 255;
constexpr size_t kModelessNameLimit = 81;

// The call-back a legacy dialog leaves for its modeless events: its record and the host's event.
using ModelessEventProc = int32_t (*)(int32_t record, void* hostEvent);

// The block's counted texts: the name (at most 31 bytes taken), the text value in the variable
// area (at most 255).
VString NameOf(const QzHostCallBlock& b) { return PluginCallText(b, nullptr, PluginTextField::kName, kNameLimit); }

VString TextOf(const QzHostCallBlock& b) {
  VString out;
  MacStringToVString(b.variableArea + 1, sLONG(std::min<size_t>(b.variableArea[0], kTextLimit)), out);
  return out;
}

void PutText(QzHostCallBlock& b, const VString& text) { VStringToMacString(text, b.variableArea, kTextLimit + 1); }

// Names handed back are cut to 31 bytes, as the plug-ins' buffers expect.
void PutName(QzHostCallBlock& b, const VString& name) { VStringToMacString(name, b.name, kNameLimit + 1); }

double RealOf(const QzHostCallBlock& b) {
  double value = 0;
  std::memcpy(&value, b.real, sizeof value);
  return value;
}

void PutReal(QzHostCallBlock& b, double value) { std::memcpy(b.real, &value, sizeof value); }

// The plug-in's event procedure as a handler of form events: the object's name as a counted
// text in the plug-in's character set.
IQzPluginDialogService::EventHandler HandlerOf(const QzHostCallBlock& b, int32_t dialog) {
  auto* proc = reinterpret_cast<QzDialogEventProc>(b.handle);
  if (!proc || b.long4 != QZ_DIALOG_PROC_TAG) return {};
  return [proc, dialog](const VString& object, int16_t code) {
    uint8_t name[kNameLimit + 1];
    VStringToMacString(object, name, sizeof name);
    proc(dialog, 0, name, code, 0);
  };
}

// The host's comparison of object names: "@" matches any run of characters.
bool MatchesNamePattern(const VString& text, const VString& pattern) {
  const sLONG n = text.GetLength(), m = pattern.GetLength();
  // Positions of the text a prefix of the pattern may end at, one pattern character at a time.
  std::vector<bool> reach(size_t(n) + 1, false);
  reach[0] = true;
  for (sLONG j = 0; j < m; ++j) {
    std::vector<bool> next(size_t(n) + 1, false);
    const bool any = pattern[j] == u'@';
    for (sLONG i = 0; i <= n; ++i) {
      if (!reach[size_t(i)]) continue;
      if (any) {
        for (sLONG k = i; k <= n; ++k) next[size_t(k)] = true;
        break;
      }
      if (i < n && text[i] == pattern[j]) next[size_t(i) + 1] = true;
    }
    reach.swap(next);
  }
  return reach[size_t(n)];
}

void RunStep(IQzPluginDialogService& service, QzHostCallBlock& b) {
  VString hit;
  bool cancelled = false;
  const bool finished = service.RunStep(b.long1, HandlerOf(b, b.long1), hit, cancelled);
  // Accepted at 8, finished at 9: a plug-in built to the interface's layout reads OK from byte 8.
  b.flag = finished && !cancelled;
  b.flag2 = finished;
  PutName(b, hit);
}

// One event of a modeless form for the legacy dialog's call-back: handled at 304, whether an
// object was hit at 308 and its name at 310 (at most 81 characters), finished at 8, cancelled at
// 9. The event the block names is never read: the host answers for the event it is handling.
void TakeModelessEvent(IQzPluginDialogService& service, QzHostCallBlock& b) {
  VString hit;
  bool finished = false, cancelled = false;
  const bool handled = service.TakeModelessEvent(b.long1, HandlerOf(b, b.long1), hit, finished, cancelled);
  b.longValue = handled ? 1 : 0;
  b.shortValue = handled && !hit.IsEmpty() ? 1 : 0;
  b.flag = handled && finished;
  b.flag2 = handled && finished && cancelled;
  b.string[0] = 0;
  if (b.shortValue) VStringToMacString(hit, b.string, kModelessNameLimit + 1);
}

// A plug-in's area procedure comes in the handle with the area's name in the name field; a legacy
// dialog's area function in the text handle with the name in the string field: neither is ever
// taken for the other.
void DeclareArea(IQzPluginDialogService& service, QzHostCallBlock& b) {
  if (b.handle || !b.textHandle) {
    service.InstallAreaProc(b.long1, NameOf(b), reinterpret_cast<QzDialogAreaProc>(b.handle));
    return;
  }
  VString area;
  MacStringToVString(b.string + 1, sLONG(std::min<int>(b.string[0], QZ_HOST_STRING_SIZE - 1)), area);
  if (area.IsEmpty()) {
    b.error = kErrRefused;
    return;
  }
  service.DeclareLegacyArea(b.long1, area, reinterpret_cast<IQzPluginDialogService::LegacyAreaProc>(b.textHandle));
}

void ChooseFile(IQzPluginDialogService& service, QzHostCallBlock& b) {
  VString proposed, prompt, path;
  proposed = NameOf(b);
  if (b.name[0] > kNameLimit) MacStringToVString(b.name + 1, b.name[0], proposed);
  MacStringToVString(b.string + 1, sLONG(std::min<int>(b.string[0], QZ_HOST_STRING_SIZE - 1)), prompt);
  auto* out = static_cast<QzBlock*>(b.handle);
  b.flag = 0;
  if (!out || !service.ChooseFile(b.param1 == 1, proposed, prompt, TextOf(b), path)) return;
  const std::string utf8 = path.ToUTF8();
  out->data = std::malloc(utf8.size() + 1);
  if (!out->data) {
    b.error = kErrRefused;
    return;
  }
  std::memcpy(out->data, utf8.data(), utf8.size() + 1);
  out->size = int64_t(utf8.size());
  b.flag = 1;
}

constexpr uint8_t kTab = 9, kLineFeed = 10, kReturn = 13;

// The elements a text array takes from Mac text by the plug-in's mode: 0 a line each (the control
// characters after it skipped), 1 the first field of each line, 2 a column each (its fields
// across the lines, each followed by a tab), 3 the fields of the first line. Each is cut at 255
// bytes; any other mode gives none.
std::vector<std::string> SplitForArray(const uint8_t* text, size_t size, int16_t mode) {
  std::vector<std::string> out;
  const auto cut = [](std::string& element, uint8_t c) {
    if (element.size() < kTextLimit) element.push_back(char(c));
  };
  // The lines, each without its carriage return; a line feed after one is skipped.
  std::vector<std::string> lines;
  for (size_t i = 0; i < size;) {
    size_t end = i;
    while (end < size && text[end] != kReturn) ++end;
    lines.emplace_back(reinterpret_cast<const char*>(text + i), end - i);
    i = end + 1;
    if (i < size && text[i] == kLineFeed) ++i;
  }
  const auto fieldsOf = [](const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line)
      if (uint8_t(c) == kTab) fields.emplace_back();
      else fields.back().push_back(c);
    return fields;
  };
  switch (mode) {
    case 0:
      for (size_t i = 0; i < size;) {
        std::string element;
        for (; i < size && text[i] != kReturn; ++i) cut(element, text[i]);
        while (i < size && text[i] < 32) ++i;
        out.push_back(std::move(element));
      }
      break;
    case 1:
      for (const std::string& line : lines) out.push_back(fieldsOf(line).front().substr(0, kTextLimit));
      break;
    case 2: {
      if (lines.empty()) break;
      const size_t columns = fieldsOf(lines.front()).size();
      out.resize(columns);
      for (const std::string& line : lines) {
        const std::vector<std::string> fields = fieldsOf(line);
        for (size_t c = 0; c < columns; ++c) {
          if (c < fields.size())
            for (char ch : fields[c]) cut(out[c], uint8_t(ch));
          cut(out[c], kTab);
        }
      }
      break;
    }
    case 3:
      if (!lines.empty())
        for (const std::string& field : fieldsOf(lines.front())) out.push_back(field.substr(0, kTextLimit));
      break;
    default: break;
  }
  return out;
}

// 241: the array is emptied to text elements, then takes the handle's text by the mode at 276.
void FillArrayFromText(IQzPluginDialogService& service, QzHostCallBlock& b) {
  const VString name = NameOf(b);
  service.ClearArray(b.long1, name, true);
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!ReadPluginBlock(b.handle, data, size) || size == 0) return;
  for (const std::string& element : SplitForArray(data, size, int16_t(b.long2))) {
    VString text;
    MacStringToVString(reinterpret_cast<const uint8_t*>(element.data()), sLONG(element.size()), text);
    service.SetArrayText(b.long1, name, 0, text);
  }
}

// 206: the variable becomes the plug-in's array whole, of its kind and with its elements; a kind
// the interface does not carry, or no dialog, is refused and the variable stays. 213: the picture
// variable takes the plug-in's picture (a QzBlock: the stored form or an encoded image).
void SetVariableValue(IQzPluginDialogService& service, QzHostCallBlock& b, bool picture) {
  const VString name = NameOf(b);
  VDBLanguageContext* context = service.GetContext(b.long1);
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  if (b.handle && context && !name.IsEmpty()) {
    if (picture) BlockToPicture(*static_cast<const QzBlock*>(b.handle), cell);
    else ArrayToCell(*static_cast<const QzArray*>(b.handle), cell);
  }
  if (cell.type == VT_UNDEFINED) {
    b.error = kErrRefused;
    return;
  }
  auto variable = nexa::VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, kScopeProcess, name, 0));
  // The variable takes the cell, written or not.
  if (variable->SetValue(&cell, kSetValueNewStampTake) != 0) b.error = kErrRefused;
  service.Redraw(b.long1, name);
}

// The elements of the calling plug-in's resource: the items of a menu ('MENU': after fourteen bytes
// of header and the counted title, counted item texts each followed by four bytes, up to an
// empty one) or the strings of a list ('STR#', 'TXT#'). False when it has no such resource.
bool PluginResourceTexts(int32_t type, int32_t id, std::vector<VString>& out) {
  const VQzPluginContext* call = VQzPluginContext::GetCurrent();
  VQzPluginList* list = call && call->GetPluginIndex() > 0 ? GetHostPluginList() : nullptr;
  VQzPlugin* plugin = list ? list->GetPlugin(call->GetPluginIndex()) : nullptr;
  if (!plugin || !plugin->fResources) return false;
  constexpr int32_t kMenu = 0x4D454E55, kStrings = 0x53545223, kTexts = 0x54585423;  // 'MENU' 'STR#' 'TXT#'
  if (type == kStrings || type == kTexts) return plugin->fResources->GetListStrings(id, out);
  std::vector<nexa::uBYTE> bytes;
  if (type != kMenu || !plugin->fResources->GetResource(nexa::OsType(type), id, bytes)) return false;
  size_t at = 14;
  if (at >= bytes.size()) return true;
  at += size_t(bytes[at]) + 1;
  while (at < bytes.size() && bytes[at] != 0) {
    const size_t length = bytes[at];
    if (at + 1 + length > bytes.size()) break;
    VString item;
    MacStringToVString(bytes.data() + at + 1, sLONG(length), item);
    out.push_back(item);
    at += 1 + length + 4;
  }
  return true;
}

// 223: the text array holds the calling plug-in's menu items or list strings (long2 the type,
// long3 the id); emptied, and refused, when the plug-in has no such resource.
void FillArrayFromResource(IQzPluginDialogService& service, QzHostCallBlock& b) {
  const VString name = NameOf(b);
  std::vector<VString> texts;
  const bool found = PluginResourceTexts(b.long2, b.long3, texts);
  service.ClearArray(b.long1, name, true);
  for (const VString& text : texts) service.SetArrayText(b.long1, name, 0, text);
  if (!found) b.error = kErrRefused;
}

// The host's own answer to a data service, asked as a plug-in would.
QzHostCallBlock AskHost(int16_t selector, int16_t table, int16_t field) {
  QzHostCallBlock ask{};
  ask.param1 = table;
  ask.param2 = field;
  PluginHostCallback(int16_t(-selector), &ask);
  return ask;
}

// 224 and 225 in the application's view (911, 912 in long4): the visible tables in its order and
// the visible fields of table param1 as it shows them, by the names it gives them.
void FillArrayFromApplicationView(IQzPluginDialogService& service, QzHostCallBlock& b, bool fields,
                                  const std::vector<int32_t>& excluded, calcblock* calc) {
  VQzDatabase* db = PluginCallDatabase(calc);
  const VVirtualStructure* structure = GetDatabaseVirtualStructure(db, 0);
  const VString name = NameOf(b);
  if (!structure) {
    if (fields) b.error = kBadTable;
    return;
  }
  if (!fields) {
    std::vector<VDBQzTableProxy*> tables;
    CollectVisibleTables(tables, true, false, db);
    for (VDBQzTableProxy* table : tables) {
      VString text;
      structure->GetTableName(table, text);
      service.SetArrayText(b.long1, name, 0, text);
    }
    return;
  }
  VDBQzTableProxy* table = db && b.param1 >= 1 && b.param1 <= db->CountTableProxies() ? db->GetTableProxy(b.param1) : nullptr;
  if (!table) {
    b.error = kBadTable;
    return;
  }
  // A table the view does not show shows no field either.
  std::vector<sLONG> numbers;
  if (structure->IsTableShown(table, false)) CollectVisibleFieldNumbers(table, numbers, true, false);
  for (sLONG field : numbers) {
    if (std::find(excluded.begin(), excluded.end(), int32_t(GetFieldValueType(table, field, nullptr, 0))) != excluded.end())
      continue;
    VString text;
    structure->GetFieldName(table, field, text);
    service.SetArrayText(b.long1, name, 0, text);
  }
}

// 224: the text array holds the names of the database's tables (flag 0: the visible ones).
// 225: the names of the fields of table param1 (flag 0: the visible ones) but those of a type the
// handle's zero-ended list of 16-bit type codes leaves out.
void FillArrayWithTablesOrFields(IQzPluginDialogService& service, QzHostCallBlock& b, bool fields, calcblock* calc) {
  const VString name = NameOf(b);
  const bool all = b.flag != 0;
  std::vector<int32_t> excluded;
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (fields && ReadPluginBlock(b.handle, data, size))
    for (size_t i = 0; i + 2 <= size; i += 2) {
      int16_t type = 0;
      std::memcpy(&type, data + i, sizeof type);
      if (type == 0) break;
      excluded.push_back(type);
    }
  service.ClearArray(b.long1, name, true);
  if (b.long4 == kApplicationNames || b.long4 == kApplicationVisibleNames) {
    FillArrayFromApplicationView(service, b, fields, excluded, calc);
    return;
  }
  const int16_t table = fields ? b.param1 : int16_t(0);
  const QzHostCallBlock count = AskHost(fields ? 10 : 9, table, 0);
  if (count.error != 0) {
    b.error = count.error;
    return;
  }
  for (int32_t n = 1; n <= count.long1 && n <= INT16_MAX; ++n) {
    const QzHostCallBlock info = AskHost(fields ? 12 : 11, fields ? table : int16_t(n), int16_t(n));
    if (info.error != 0) continue;
    const bool invisible = fields ? (info.long4 & 0x100) != 0 : info.long1 != 0;
    if ((invisible && !all) || (fields && std::find(excluded.begin(), excluded.end(), info.long1) != excluded.end()))
      continue;
    VString text;
    MacStringToVString(info.name + 1, sLONG(std::min<size_t>(info.name[0], QZ_HOST_NAME_SIZE - 1)), text);
    service.SetArrayText(b.long1, name, 0, text);
  }
}

// Inside a command of a plug-in that has forms of its own, its dialog database; else none (the
// program's).
VQzDatabase* CallingPluginDialogs() {
  const VQzPluginContext* call = VQzPluginContext::GetCurrent();
  VQzPluginList* list = call && call->GetPluginIndex() > 0 ? GetHostPluginList() : nullptr;
  VQzPlugin* plugin = list ? list->GetPlugin(call->GetPluginIndex()) : nullptr;
  return plugin ? plugin->GetDialogDatabase(true) : nullptr;
}

// 201 on record 0 makes the record; it goes again when the form does not open, as the caller
// never learns its id.
int32_t OpenForm(IQzPluginDialogService& service, const QzHostCallBlock& b) {
  const int32_t rect[4] = {b.long2, b.long3, b.long4, b.longValue};
  const int32_t record = b.long1 ? b.long1 : service.NewRecordOn(CallingPluginDialogs());
  if (!record) return 0;
  const int32_t opened = service.OpenForm(record, NameOf(b), TextOf(b), rect, b.param1);
  if (!opened && !b.long1) service.Close(record);
  return opened;
}

// The dialog record's variable of that name, through the record's language context: null for a
// record the service does not know or an empty name.
nexa::VRefPtr<VDataSource_variable> DialogVariable(IQzPluginDialogService& service, const QzHostCallBlock& b) {
  VDBLanguageContext* context = service.GetContext(b.long1);
  const VString name = NameOf(b);
  if (!context || name.IsEmpty()) return {};
  return nexa::VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(context, kScopeProcess, name, 0));
}

// An array variable made anew, empty, of that kind (whatever it held before).
void DeclareTypedArray(IQzPluginDialogService& service, QzHostCallBlock& b, uint8_t arrayType) {
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  if (!v) {
    b.error = kErrRefused;
    return;
  }
  VDataSource_array fresh(v.Get());
  if (fresh.EnsureArrayKind(arrayType, 0) != 0) {
    b.error = kErrRefused;
    return;
  }
  fresh.DeleteElements(1, fresh.GetCount());
  fresh.SetSelectedElement(0);
  fresh.Commit();
  service.Redraw(b.long1, NameOf(b));
}

// An element of an array of that kind set (an index inside 1..count) or appended (any other);
// an array of another kind is left alone.
void SetTypedElement(IQzPluginDialogService& service, QzHostCallBlock& b, uint8_t arrayType, ValueCell& value) {
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  if (!v) {
    b.error = kErrRefused;
    return;
  }
  // A variable that does not exist yet becomes an array of that kind; any other stays as it is.
  const uint8_t type = v->GetValueType(nullptr);
  VDataSource_array array(v.Get());
  if (type == VT_UNDEFINED ? array.EnsureArrayKind(arrayType, 0) != 0 : type != arrayType) return;
  if (b.long2 >= 1 && b.long2 <= array.GetCount()) array.SetElementCell(b.long2, &value, 0);
  else array.AppendValueCell(&value);
  array.Commit();
  service.Redraw(b.long1, NameOf(b));
}

// The element as a cell the caller clears; VT_UNDEFINED outside 0..count or for no array.
void ReadElement(IQzPluginDialogService& service, const QzHostCallBlock& b, ValueCell& out) {
  out.type = VT_UNDEFINED;
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  if (!v || !IsArrayValueType(v->GetValueType(nullptr))) return;
  VDataSource_array array(v.Get());
  bool owned = false;
  ValueCell element{};
  if (array.GetElementCell(b.long2, &element, &owned) != 0) return;
  if (owned) out = element;
  else CopyValueCell(&element, &out);
}

bool IsNumberArray(uint8_t type) {
  return type == VT_ARRAY_REAL || type == VT_ARRAY_INTEGER || type == VT_ARRAY_LONGINT;
}

// 398: the first element from the position on that equals the number; -1 when none.
void FindNumber(IQzPluginDialogService& service, QzHostCallBlock& b) {
  const int32_t from = std::max<int32_t>(b.long2, 1);
  b.long2 = -1;
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  if (!v || !IsNumberArray(v->GetValueType(nullptr))) return;
  VDataSource_array array(v.Get());
  for (int32_t i = from; i <= array.GetCount(); ++i) {
    double element = 0;
    if (array.GetRealElement(i, &element) == 0 && element == double(b.longValue)) {
      b.long2 = i;
      return;
    }
  }
}

// 607 and 609 take a picture the host handed out; a null one changes nothing, and the host
// follows no other address.
const nexa::VPicture* GivenPicture(QzHostCallBlock& b) {
  if (!b.handle) return nullptr;
  if (!IsHandedOutPicture(b.handle)) {
    b.error = kErrRefused;
    return nullptr;
  }
  return static_cast<const nexa::VPicture*>(b.handle);
}

// 247: the array as picture array of the pictures of the library by their numbers; a number the
// library has no picture for gives an empty element.
void FillPicturesFromLibrary(IQzPluginDialogService& service, QzHostCallBlock& b) {
  const auto* numbers = static_cast<const int16_t*>(b.handle);
  if (b.long2 > 0 && !numbers) {
    b.error = kErrRefused;
    return;
  }
  DeclareTypedArray(service, b, VT_ARRAY_PICTURE);
  if (b.error != 0 || b.long2 <= 0) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VQzPictureManager* manager = database ? database->GetPictureLibrary() : nullptr;
  VPictureLibrary* library = manager ? manager->GetPictureLibrary() : nullptr;
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  VDataSource_array array(v.Get());
  for (int32_t i = 0; i < b.long2; ++i) {
    nexa::VPicture picture;
    if (library) library->CopyPicture(numbers[i], picture);
    ValueCell cell{};
    cell.type = VT_PICTURE;
    cell.u.picture = &picture;  // copied into the element
    array.AppendValueCell(&cell);
  }
  array.Commit();
  service.Redraw(b.long1, NameOf(b));
}

// 204 and 447: the flag the variable's record keeps, the negation of the "enabled" byte.
void ReadVariableFlag(IQzPluginDialogService& service, QzHostCallBlock& b) {
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  b.flag = v && v->GetValueType(nullptr) != VT_UNDEFINED && !v->GetVariableFlag() ? 1 : 0;
}

void WriteVariableFlag(IQzPluginDialogService& service, const QzHostCallBlock& b) {
  nexa::VRefPtr<VDataSource_variable> v = DialogVariable(service, b);
  if (v && v->GetValueType(nullptr) != VT_UNDEFINED && v->GetVariableFlag() == (b.flag != 0))
    v->SetVariableFlag(b.flag == 0);
}

bool IsDialogSelectorOutsideTheRange(int16_t s) {
  static constexpr int16_t kSelectors[] = {327, 328, 329, 330, 393, 338, 339, 398, 416, 447, 448, 587, 588, 589, 590, 594, 607, 609};
  return std::find(std::begin(kSelectors), std::end(kSelectors), s) != std::end(kSelectors);
}

}  // namespace

namespace {

VFormRecord* FormDefinitionOf(IQzPluginDialogService& d, int32_t id) {
  VFormContext* form = id ? d.GetFormContext(id) : nullptr;
  return form ? form->GetFormDefinition() : nullptr;
}

// 396: the limits a resizable form keeps, 16-bit each; a fixed form is not held to any; no form,
// no limits at all.
void SizeLimits(IQzPluginDialogService& d, QzHostCallBlock& b) {
  const VFormRecord* form = FormDefinitionOf(d, b.long1);
  b.long1 = b.long2 = b.long3 = b.long4 = 0;
  if (!form) return;
  if (!form->resizable) {
    b.long2 = b.long4 = 32000;
    return;
  }
  b.long1 = form->minWidth;
  b.long2 = form->maxWidth;
  b.long3 = form->minHeight;
  b.long4 = form->maxHeight;
}

}  // namespace

IQzPluginDialogService* GetPluginDialogService() { return gService; }

IQzPluginDialogService* SetPluginDialogService(IQzPluginDialogService* service) {
  IQzPluginDialogService* previous = gService;
  gService = service;
  return previous;
}

bool DispatchDialogSelector(int16_t s, QzHostCallBlock* block, calcblock* calc) {
  const bool dialogRange =
      (s >= 200 && s <= 253) || (s >= 394 && s <= 396) || s == 428 || s == 261 || s == 262 || s == 336 || s == 337 || s == 358 || s == 359 || s == 385 || s == 397 || s == 553;
  if (!dialogRange && s != QZ_HOST_FILE_DIALOG && !IsDialogSelectorOutsideTheRange(s)) return false;
  QzHostCallBlock& b = *block;
  if (!gService) {
    // No dialogs: a step ends cancelled, so that a plug-in's loop ends.
    if (s == 203) {
      b.flag = 0;
      b.flag2 = 1;
      b.name[0] = 0;
    }
    b.error = kErrRefused;
    return true;
  }
  IQzPluginDialogService& d = *gService;
  const int32_t id = b.long1;
  switch (s) {
    case 200: b.long1 = d.NewRecordOn(CallingPluginDialogs()); return true;
    case 201: b.long1 = OpenForm(d, b); return true;
    case 202:
    case 336: d.Close(id); return true;
    case 203: RunStep(d, b); return true;
    case 204:
      WriteVariableFlag(d, b);
      d.SetEnabled(id, NameOf(b), b.flag != 0);
      return true;
    case 447: ReadVariableFlag(d, b); return true;
    case 236: d.GetLong(id, NameOf(b)); return true;
    case 338:
      if (auto v = DialogVariable(d, b)) v->SetTime(b.longValue), d.Redraw(id, NameOf(b));
      else b.error = kErrRefused;
      return true;
    case 339: {
      sLONG seconds = 0;
      if (auto v = DialogVariable(d, b)) v->GetTime(&seconds);
      else b.error = kErrRefused;
      b.longValue = seconds;
      return true;
    }
    case 245: DeclareTypedArray(d, b, VT_ARRAY_PICTURE); return true;
    case 327: DeclareTypedArray(d, b, VT_ARRAY_REAL); return true;
    case 587: DeclareTypedArray(d, b, VT_ARRAY_DATE); return true;
    case 589: DeclareTypedArray(d, b, VT_ARRAY_BOOLEAN); return true;
    case 328: {
      ValueCell cell{};
      cell.type = VT_REAL;
      cell.u.real = RealOf(b);
      SetTypedElement(d, b, VT_ARRAY_REAL, cell);
      return true;
    }
    case 588: {
      ValueCell cell{};
      cell.type = VT_DATE;
      std::memcpy(&cell.u.date, b.date, sizeof cell.u.date);
      SetTypedElement(d, b, VT_ARRAY_DATE, cell);
      return true;
    }
    case 590: {
      ValueCell cell{};
      cell.type = VT_BOOLEAN;
      cell.u.boolean = b.variableFlag ? 1 : 0;
      SetTypedElement(d, b, VT_ARRAY_BOOLEAN, cell);
      return true;
    }
    case 594: {
      ValueCell element{};
      ReadElement(d, b, element);
      b.long3 = element.type == VT_BOOLEAN && element.u.boolean ? 1 : 0;
      ClearValueCell(&element);
      return true;
    }
    case 398: FindNumber(d, b); return true;
    case 607:
      if (const nexa::VPicture* picture = GivenPicture(b)) d.SetPicture(id, NameOf(b), *picture);
      return true;
    case 609:
      if (const nexa::VPicture* picture = GivenPicture(b)) {
        ValueCell cell{};
        cell.type = VT_PICTURE;
        cell.u.picture = const_cast<nexa::VPicture*>(picture);  // copied into the element
        SetTypedElement(d, b, VT_ARRAY_PICTURE, cell);
      }
      return true;
    case 247: FillPicturesFromLibrary(d, b); return true;
    case 206: SetVariableValue(d, b, false); return true;
    case 207: b.longValue = d.GetLong(id, NameOf(b)); return true;
    case 208: d.SetLong(id, NameOf(b), b.longValue); return true;
    case 209: PutReal(b, d.GetReal(id, NameOf(b))); return true;
    case 210: d.SetReal(id, NameOf(b), RealOf(b)); return true;
    case 211: PutText(b, d.GetText(id, NameOf(b))); return true;
    case 212: d.SetText(id, NameOf(b), TextOf(b)); return true;
    case 213: SetVariableValue(d, b, true); return true;
    case 214: b.flag = MatchesNamePattern(TextOf(b), NameOf(b)); return true;
    case 215:
    case 216: b.long2 = 0; return true;
    case 218: PutText(b, d.GetArrayText(id, NameOf(b), b.long2)); return true;
    case 219: b.longValue = d.GetArrayLong(id, NameOf(b), b.long2); return true;
    case 221: DeclareArea(d, b); return true;
    case 223: FillArrayFromResource(d, b); return true;
    case 224: FillArrayWithTablesOrFields(d, b, false, calc); return true;
    case 225: FillArrayWithTablesOrFields(d, b, true, calc); return true;
    case 226: d.BeginUpdate(id); return true;
    case 227: d.EndUpdate(id); return true;
    case 228: d.ClearArray(id, NameOf(b), true); return true;
    case 229: d.SetArrayText(id, NameOf(b), b.long2, TextOf(b)); return true;
    case 230: {
      QzDate date{};
      std::memcpy(&date, b.date, sizeof date);
      d.SetDate(id, NameOf(b), date);
      return true;
    }
    case 231: {
      const QzDate date = d.GetDate(id, NameOf(b));
      std::memcpy(b.date, &date, sizeof date);
      return true;
    }
    case 222: {
      // The rectangle where 201 takes the window's: top, left, bottom, right; empty for none.
      int32_t rect[4] = {0, 0, 0, 0};
      if (!d.GetObjectRect(id, NameOf(b), rect)) std::fill(rect, rect + 4, 0);
      b.long2 = rect[0], b.long3 = rect[1], b.long4 = rect[2], b.longValue = rect[3];
      return true;
    }
    case 232:
    case 337: d.SetVisibleMatching(id, NameOf(b), s == 337, b.flag != 0); return true;
    case 233: d.GotoPage(id, b.longValue); return true;
    case 234: b.longValue = d.GetPage(id); return true;
    case 237: {
      bool same = false;
      VString target, source;
      if (!d.GetDropInfo(id, same, target, source)) {
        b.error = kErrRefused;
        return true;
      }
      b.flag = same;
      PutName(b, target);
      PutText(b, source);
      return true;
    }
    case 239: d.ClearArray(id, NameOf(b), false); return true;
    case 240: d.SetArrayLong(id, NameOf(b), b.long2, b.longValue); return true;
    case 241: FillArrayFromText(d, b); return true;
    case 242: b.longValue = d.GetArraySize(id, NameOf(b)); return true;
    case 243: d.DeleteArrayElements(id, NameOf(b), b.long2, b.long3); return true;
    case 244: d.Redraw(id, NameOf(b)); return true;
    case 261: b.long1 = d.GetAreaEventDialog(); return true;
    case 262: {
      // The window by the number the window server knows it by, never an address.
      const int64_t window = d.GetWindowReference(id);
      b.handle = reinterpret_cast<void*>(intptr_t(window));
      b.long2 = int32_t(window);
      return true;
    }
    case 358: {
      auto* proc = reinterpret_cast<ModelessEventProc>(b.handle);
      if (!proc || !d.BeginModeless(id, [proc, id](void* event) { proc(id, event); })) b.error = kErrRefused;
      return true;
    }
    case 359: d.EndModeless(id); return true;
    case 448: d.EndModelessKeepingWindow(id); return true;
    case 416: d.GotoObject(id, NameOf(b)); return true;
    case 330: d.SetObjectsText(id, NameOf(b), true, TextOf(b)); return true;
    case 329: d.SetObjectsTip(id, NameOf(b), TextOf(b)); return true;
    case 393: d.SetObjectValue(id, NameOf(b), b.long2); return true;
    case 385: TakeModelessEvent(d, b); return true;
    case 397: d.ResizeWindow(id, b.long2, b.long3); return true;
    case 553: b.error = SortContextArrays(d.GetContext(id), b); return true;
    case 248: {
      VString formula = TextOf(b);
      b.flag = d.EditFormula(formula);
      if (b.flag) PutText(b, formula);
      return true;
    }
    case 249: d.Alert(TextOf(b)); return true;
    case 250: b.longValue = d.Confirm(TextOf(b)) ? 1 : 2; return true;
    case 251: d.SetEnterable(id, NameOf(b), b.flag != 0); return true;
    case 252: d.SetEntryMinimum(id, NameOf(b), b.flag != 0, RealOf(b)); return true;
    case 253: d.SetEntryMaximum(id, NameOf(b), b.flag != 0, RealOf(b)); return true;
    case 394:
    case 395:
      if (VFormRecord* form = FormDefinitionOf(d, id)) (s == 394 ? form->fixedWidth : form->fixedHeight) = b.long2 == 0 ? 1 : 0;
      return true;
    case 396: SizeLimits(d, b); return true;
    case 428: d.SelectEditingRange(id, b.long2, b.long3); return true;
    case QZ_HOST_FILE_DIALOG: ChooseFile(d, b); return true;
    default: b.error = kErrRefused; return true;
  }
}

namespace {

// The variable's name as the dialogs take it: wide string 512 as Mac characters, at most 255.
VString UnicodeNameOf(const QzHostCallBlockUni& u) {
  VString wide;
  UnitsToText(u.string, 256, wide);
  uint8_t counted[kTextLimit + 1];
  VStringToMacString(wide, counted, sizeof counted);
  VString out;
  MacStringToVString(counted + 1, counted[0], out);
  return out;
}

VString WideTextOf(const QzHostCallBlockUni& u) {
  VString out;
  UnitsToText(u.name, 256, out);
  return out;
}

void PutWideText(QzHostCallBlockUni& u, const VString& text) {
  const size_t n = std::min<size_t>(size_t(text.GetLength()), 255);
  for (size_t i = 0; i < n; ++i) u.name[i] = text[sLONG(i)];
  u.name[n] = 0;
}

VString PayloadTextOf(const QzHostCallBlockUni& u) {
  VString out;
  UniToText(u.text, out);
  return out;
}

// The payload's previous text is the caller's; the new one is private, given back by 614.
void PutPayloadText(QzHostCallBlockUni& u, const VString& text) {
  if (!AnswerUniText(u.text, text)) u.legacy.error = kErrNoMemory;
}

}  // namespace

void SetDialogVariableFromToolboxCell(QzHostCallBlockUni& u) {
  QzHostCallBlock& b = u.legacy;
  if (!gService) {
    b.error = kErrRefused;
    return;
  }
  if (const auto* cell = static_cast<const ValueCell*>(b.handle)) gService->SetValue(b.long1, UnicodeNameOf(u), *cell);
}

bool DispatchUnicodeDialogSelector(int16_t s, QzHostCallBlockUni* block) {
  static constexpr int16_t kTwins[] = {211, 212, 213, 218, 228, 229, 246, 248, 308, 309, 331, 332, 333, 340, 515, 516};
  if (!block || std::find(std::begin(kTwins), std::end(kTwins), s) == std::end(kTwins)) return false;
  QzHostCallBlockUni& u = *block;
  QzHostCallBlock& b = u.legacy;
  if (!gService) {
    b.error = kErrRefused;
    return true;
  }
  IQzPluginDialogService& d = *gService;
  const int32_t id = b.long1;
  const VString name = UnicodeNameOf(u);
  switch (s) {
    case 211: PutWideText(u, d.GetText(id, name)); return true;
    case 309: PutPayloadText(u, d.GetText(id, name)); return true;
    case 212: d.SetText(id, name, WideTextOf(u)); return true;
    case 308: d.SetText(id, name, PayloadTextOf(u)); return true;
    case 218:
    case 333: {
      // Only elements of the array: 0 and numbers past its end give an empty text.
      const bool inside = b.long2 >= 1 && b.long2 <= d.GetArraySize(id, name);
      const VString text = inside ? d.GetArrayText(id, name, b.long2) : VString();
      if (s == 218) PutWideText(u, text);
      else PutPayloadText(u, text);
      return true;
    }
    case 228:
    case 331: d.ClearArray(id, name, true); return true;
    case 229:
    case 332:
      // An element that does not exist leaves the array as it was.
      if (b.long2 >= 1 && b.long2 <= d.GetArraySize(id, name))
        d.SetArrayText(id, name, b.long2, s == 229 ? WideTextOf(u) : PayloadTextOf(u));
      return true;
    case 213:
    case 246: {
      // The picture of the first object slot, one the host handed out; anything else is none.
      const nexa::VPicture empty;
      const auto* given = IsHandedOutPicture(u.objects[0]) ? static_cast<const nexa::VPicture*>(u.objects[0]) : &empty;
      if (s == 213) d.SetPicture(id, name, *given);
      else if (b.long2 >= 1 && b.long2 <= d.GetArraySize(id, name)) d.SetArrayPicture(id, name, b.long2, *given);
      return true;
    }
    case 248: {
      // The formula of the payload, edited: accepted, it comes back in the payload and long1 is 1.
      VString formula = PayloadTextOf(u);
      const bool accepted = d.EditFormula(formula);
      b.long1 = accepted ? 1 : 0;
      if (accepted) PutPayloadText(u, formula);
      return true;
    }
    case 340: d.SetObjectsText(id, name, b.flag != 0, WideTextOf(u)); return true;
    case 515: PutPayloadText(u, d.GetEditingText(id)); return true;
    case 516: {
      const VString wanted = WideTextOf(u);
      const int32_t size = d.GetArraySize(id, name);
      int32_t found = -1;
      for (int32_t i = std::max<int32_t>(b.long2, 1); i <= size && found < 0; ++i)
        if (d.GetArrayText(id, name, i).EqualToString(wanted)) found = i;
      b.long2 = found;
      return true;
    }
    default: return false;
  }
}
