#include "design/debugger/watch/AWatchList.h"

#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "design/debugger/watch/AWatch.h"
#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchPaintDurations.h"
#include "design/debugger/watch/AWatchVObject.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/FormulaEditorDialog.h"

using nexa::sLONG;
using nexa::VString;

const char* const kWatchListScrapKind = "com.qz.deskrun.private.watches";

namespace {

constexpr sLONG kWatchTextList = 852;
constexpr sLONG kNewWatchTextItem = 1;
constexpr nexa::sLONG kDeleteKey = 8;
// Relations of the tree: next selected, first child, next sibling.
constexpr sLONG kNextSelected = 0, kNextSibling = 4;

std::vector<sLONG> TopLevelRows(ATreeView_Mac& tree) {
  std::vector<sLONG> rows;
  for (sLONG row = tree.GetRelatedItem(-1, kNextSibling); row != -1; row = tree.GetRelatedItem(row, kNextSibling))
    rows.push_back(row);
  return rows;
}

void DeleteTopLevelRows(ATreeView_Mac& tree) {
  for (sLONG row : TopLevelRows(tree)) tree.RemoveItem(row);
}

void ToggleOption(AWatchContext& ctx, uint8_t option) {
  if (VWatchViewDelegate* pane = ctx.GetViewDelegate()) pane->SetOptions(uint8_t(pane->GetOptions() ^ option));
}

bool IsWritable(const AWatchContext& ctx) { return (ctx.GetOptions() & kWatchWritable) != 0; }

// The first selected row's value as text, then the selected rows as a watch list.
void CopyWatches(AWatchContext& ctx, nexa::VScrap& scrap) {
  scrap.Clear();
  ATreeView_Mac* tree = ctx.GetTreeView();
  if (!tree) return;
  const sLONG first = tree->GetRelatedItem(-1, kNextSelected);
  WatchRowDescription info;
  if (first != -1 && tree->GetItemInfo(first, info)) {
    AWatchRef ref;
    WatchFromRowToken(info.token, ref);
    if (ref) {
      VString value;
      ref->GetValue(value, ctx, uint8_t((ctx.GetOptions() & 0x22) | kWatchValueRequest));
      scrap.PutText(value);
    }
  }
  nexa::VPtrStream stream;
  SaveWatchList(ctx, true, &stream, nullptr);
  if (stream.GetDataSize() > 0) scrap.PutData(GetWatchListScrapCode(), stream.GetDataPtr(), stream.GetDataSize());
}

// Cut and clear leave the removal of the selected rows to the tree, as the delete key does.
void SendDeleteKey(ATreeView_Mac* tree) {
  if (tree) tree->HandleKey(kDeleteKey, nexa::UniChar(kDeleteKey), false, 0);
}

}  // namespace

nexa::uWORD GetWatchListScrapCode() {
  static const nexa::ScrapKind code = nexa::VScrapKindManager::Get()->GetCode(VString(kWatchListScrapKind));
  return code;
}

AWatch* NewWatchOfKind(sLONG kind, sLONG categoryID) {
  switch (kind) {
    case kWatchCategory: return NewWatchCategory(categoryID);
    case kWatchInterprocessVariable:
    case kWatchProcessVariable: return new AWatchVariable(kind, VString());
    case kWatchLocalVariable: return new AWatchLocalVariable(VString());
    case kWatchParameter: return new AWatchParameter(0);
    case kWatchSet: return new AWatchSet(VString());
    case kWatchSemaphore: return new AWatchSemaphore(0, VString());
    case kWatchFile: return new AWatchFile(0);
    case kWatchField: return new AWatchField(0, 0);
    case kWatchExpression: return new AWatchExpression(nullptr);
    case kWatchNamedSelection: return new AWatchNamedSelection(VString());
    case kWatchSelf: return new AWatchSelf;
    case kWatchConstant: return new AWatchConstant(VString());
    case kWatchConstantGroup: return new AWatchConstantGroup(VString());
    case kWatchVObject: return new AVObjectWatch_Base(nullptr, 0, false);
    case kWatchFormObjectPaintDuration: return new AWatchFormObjectPaintDuration;
    default: break;
  }
  if (AWatch* figure = NewInformationWatch(kind, 0)) return figure;
  return NewDatabaseInformationWatch(kind);
}

AWatch* ReadWatch(nexa::VStream& stream) {
  sLONG kind = 0, category = 0;
  if (stream.GetLong(kind) != nexa::VE_OK) return nullptr;
  if (kind == kWatchCategory && stream.GetLong(category) != nexa::VE_OK) return nullptr;
  AWatch* watch = NewWatchOfKind(kind, category);
  if (!watch) return nullptr;
  if (watch->ReadFromStream(stream, 0) != nexa::VE_OK || stream.GetLastError() != nexa::VE_OK) {
    delete watch;
    return nullptr;
  }
  return watch;
}

nexa::VError WriteWatch(const AWatch& watch, nexa::VStream& stream) {
  nexa::VError error = stream.PutLong(watch.GetKind());
  if (!error && watch.GetKind() == kWatchCategory)
    error = stream.PutLong(static_cast<const AWatchCategory&>(watch).GetCategoryID());
  if (!error) error = watch.WriteToStream(stream);
  return error;
}

void SaveWatchList(AWatchContext& ctx, bool selectedOnly, nexa::VStream* stream, VString* text) {
  if (stream) stream->OpenWriting();
  if (text) text->Clear();
  nexa::VError error = nexa::VE_OK;
  if (ATreeView_Mac* tree = ctx.GetTreeView()) {
    std::vector<sLONG> rows;
    if (selectedOnly) {
      for (sLONG row = tree->GetRelatedItem(-1, kNextSelected); row != -1; row = tree->GetRelatedItem(row, kNextSelected))
        rows.push_back(row);
    } else {
      rows = TopLevelRows(*tree);
    }
    for (sLONG row : rows) {
      VString label;
      WatchRowDescription info;
      info.label = &label;
      if (!tree->GetItemInfo(row, info)) continue;
      if (text) {
        if (!text->IsEmpty()) text->AppendUniChar(10);
        text->AppendString(label);
      }
      AWatchRef ref;
      WatchFromRowToken(info.token, ref);
      if (!ref || !stream) continue;
      error = stream->PutByte(1);
      if (!error) error = WriteWatch(*ref.Get(), *stream);
      if (!error) error = stream->PutLong(info.flags);
      // A node that cannot be written (a JSON value) ends the list there, with no end byte.
      if (error) break;
    }
  }
  if (!stream) return;
  if (!error) stream->PutByte(0);
  stream->CloseWriting();
}

void LoadWatchList(AWatchContext& ctx, const void* bytes, size_t count) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  if (count == 0 || !bytes || !tree) return;
  nexa::VConstPtrStream stream(bytes, count);
  if (stream.OpenReading() != nexa::VE_OK) return;
  sLONG previous = -1;
  for (;;) {
    nexa::uBYTE marker = 0;
    if (stream.GetByte(marker) != nexa::VE_OK || marker == 0) break;
    AWatch* watch = ReadWatch(stream);
    if (!watch) break;
    const sLONG row = ctx.AddWatchIfAbsent(*watch, -1, previous);
    delete watch;
    sLONG flags = 0;
    if (stream.GetLong(flags) != nexa::VE_OK) break;
    if (row < 0) continue;
    WatchRowDescription info;
    if (tree->GetItemInfo(row, info) && tree->GetDepth(row) == 0) previous = row;
    if ((flags & 0x02) && !(info.flags & 0x02)) tree->SetItemExpansion(row, 1);
  }
  stream.CloseReading();
}

bool PasteWatches(AWatchContext& ctx, const nexa::VScrap& scrap) {
  std::vector<uint8_t> data;
  if (scrap.GetData(GetWatchListScrapCode(), data)) {
    LoadWatchList(ctx, data.data(), data.size());
    return true;
  }
  VString text;
  if (!scrap.GetText(text)) return false;
  // The whole text is one formula: a text that does not parse adds nothing.
  return ctx.AddWatchFromText(text, false, true) >= 0;
}

sLONG NewWatch(AWatchContext& ctx, bool ask) {
  if (ask && VQzDatabase::GetCurrentDatabase()) {
    VString formula;
    if (!EditFormulaText(0, formula)) return -1;
    return ctx.AddWatchFromText(formula, false, false);
  }
  // The user types the expression into the new row.
  VString text;
  GetIndexedStringOrRef(kWatchTextList, kNewWatchTextItem, text);
  return ctx.AddWatchFromText(text, true, false);
}

bool DoWatchCommand(AWatchContext& ctx, sLONG command) {
  ATreeView_Mac* tree = ctx.GetTreeView();
  switch (command) {
    case 18:  // cut
      if (tree && tree->DoEditCommand(0)) return true;
      CopyWatches(ctx, *nexa::VScrap::GetPublicScrap());
      SendDeleteKey(tree);
      return true;
    case 19:  // copy
      if (tree && tree->DoEditCommand(1)) return true;
      CopyWatches(ctx, *nexa::VScrap::GetPublicScrap());
      return true;
    case 20:  // paste
      if (tree && tree->DoEditCommand(2)) return true;
      if (IsWritable(ctx)) PasteWatches(ctx, *nexa::VScrap::GetPublicScrap());
      return true;
    case 21:  // clear
      if (tree && tree->DoEditCommand(3)) return true;
      SendDeleteKey(tree);
      return true;
    case 22:  // select all
      if (tree) tree->DoEditCommand(4);
      return true;
    case kWatchCommandDeleteAll:
      if (tree && IsWritable(ctx)) DeleteTopLevelRows(*tree);
      return true;
    case kWatchCommandStandard: ctx.FillStandardWatches(); return true;
    case kWatchCommandNew:
      if (IsWritable(ctx)) NewWatch(ctx, true);
      return true;
    case kWatchCommandCollapseAll:
      if (tree) tree->SetItemExpansion(-1, 0);
      return true;
    case kWatchCommandExpandAll:
      if (tree) tree->SetItemExpansion(-1, 1);
      return true;
    case kWatchCommandShowTypes: ToggleOption(ctx, kWatchShowTypes); return true;
    case kWatchCommandShowNumbers: ToggleOption(ctx, kWatchShowNumbers); return true;
    case kWatchCommandShowIcons: ToggleOption(ctx, kWatchShowIcons); return true;
    case kWatchCommandSortFields:
      ToggleOption(ctx, kWatchSortFields);
      if (tree) tree->SetItemExpansion(-1, 0);
      return true;
    case kWatchCommandShowHexa: ToggleOption(ctx, kWatchShowHexa); return true;
    case kWatchCommandMonitoring:
      SetWatchMonitoring(!IsWatchMonitoring());
      if (tree && !IsWritable(ctx)) {
        DeleteTopLevelRows(*tree);
        ctx.FillStandardWatches();
      }
      return true;
    default: return false;
  }
}

// --- the pane's menu ---------------------------------------------------------------------------

namespace {

const char* const kWatchMenuName = "ContextualMenuWatch";

// The items of the menu by id, with their titles; the ones tagged show in the user's own list only.
struct WatchMenuEntry {
  const char* id;
  const char* title;
  sLONG command;  // 0: handled apart
  bool writableOnly;
};
constexpr WatchMenuEntry kWatchMenuEntries[] = {
    {"watchNew", "New Expression", 0, true},
    {"cut", "Cut", 18, true},
    {"copy", "Copy", 19, false},
    {"paste", "Paste", 20, true},
    {"watchDeleteAll", "Delete All", 0, true},
    {"qzcommands", "Insert Command", 0, true},
    {nullptr, nullptr, 0, false},
    {"watchStandard", "Standard Watches", kWatchCommandStandard, false},
    {"watchCollapseAll", "Collapse All", kWatchCommandCollapseAll, false},
    {"watchExpandAll", "Expand All", kWatchCommandExpandAll, false},
    {nullptr, nullptr, 0, false},
    {"watchShowTypes", "Show Types", kWatchCommandShowTypes, false},
    {"watchShowNumbers", "Show Numbers", kWatchCommandShowNumbers, false},
    {"watchShowIcons", "Show Icons", kWatchCommandShowIcons, false},
    {"watchSortFields", "Sort Fields", kWatchCommandSortFields, false},
    {"watchShowHexa", "Show Hexadecimal", kWatchCommandShowHexa, false},
    {"watchMonitoring", "Monitoring", kWatchCommandMonitoring, false},
};

void RegisterWatchMenu() {
  static const bool registered = [] {
    nexa::VContextualMenu::RegisterDefinition(VString(kWatchMenuName), [] {
      auto* menu = new nexa::VMenu(VString(kWatchMenuName));
      for (const WatchMenuEntry& entry : kWatchMenuEntries) {
        if (!entry.id) {
          menu->AppendSeparator();
          continue;
        }
        nexa::VMenuItem* item = menu->AppendItem(VString(entry.title), VString(entry.id));
        if (entry.writableOnly) item->SetTag(VString("writable"));
      }
      return menu;
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

std::vector<std::string> HiddenWatchMenuItems(AWatchContext& ctx) {
  std::vector<std::string> hidden;
  ATreeView_Mac* tree = ctx.GetTreeView();
  if (!tree || tree->GetRelatedItem(-1, kNextSelected) == -1) hidden.insert(hidden.end(), {"cut", "copy"});
  if (IsWritable(ctx)) hidden.push_back("watchMonitoring");
  return hidden;
}

std::vector<std::string> CheckedWatchMenuItems(AWatchContext& ctx) {
  const uint8_t options = ctx.GetOptions();
  std::vector<std::string> checked;
  const struct {
    const char* id;
    uint8_t option;
  } marks[] = {{"watchShowIcons", kWatchShowIcons},
               {"watchShowNumbers", kWatchShowNumbers},
               {"watchShowTypes", kWatchShowTypes},
               {"watchSortFields", kWatchSortFields},
               {"watchShowHexa", kWatchShowHexa}};
  for (const auto& mark : marks)
    if (options & mark.option) checked.push_back(mark.id);
  if (IsWatchMonitoring()) checked.push_back("watchMonitoring");
  return checked;
}

bool DoWatchMenuItem(AWatchContext& ctx, const std::string& id, sLONG command) {
  if (id == "watchInsertCommand") {
    // The command's name starts a row the user completes.
    VString name;
    VLegacyLanguage::Get().GetCommandName(command, name);
    if (IsWritable(ctx) && !name.IsEmpty()) ctx.AddWatchFromText(name, true, false);
    return true;
  }
  if (id == "watchNew") {
    if (IsWritable(ctx)) NewWatch(ctx, true);
    return true;
  }
  if (id == "watchDeleteAll") return DoWatchCommand(ctx, kWatchCommandDeleteAll);
  for (const WatchMenuEntry& entry : kWatchMenuEntries)
    if (entry.id && entry.command && id == entry.id) return DoWatchCommand(ctx, entry.command);
  return false;
}

nexa::VMenu* BuildCommandsMenu(const VString& name) {
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  auto* menu = new nexa::VMenu(name);
  for (sLONG theme = 1; theme <= language.CountThemes(); ++theme) {
    std::vector<sLONG> commands;
    language.GetThemeCommands(theme, commands);
    auto themeMenu = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(name));
    for (sLONG command : commands) {
      VString title;
      language.GetCommandName(command, title);
      if (title.IsEmpty()) continue;
      themeMenu->AppendItem(title, name)->SetValue(nexa::VLong(command));
    }
    if (themeMenu->CountItems() == 0) continue;
    VString title;
    language.GetSortedThemeName(theme, title);
    menu->AppendSubMenu(title, themeMenu.Get());
  }
  return menu;
}

nexa::VContextualMenu* NewWatchContextMenu(AWatchContext& ctx) {
  RegisterWatchMenu();
  auto* menu = new nexa::VContextualMenu(VString(kWatchMenuName));
  if (IsWritable(ctx)) menu->AddTag(VString("writable"));
  for (const std::string& id : HiddenWatchMenuItems(ctx)) menu->ExcludeCommand(VString(id.c_str()));
  for (const std::string& id : CheckedWatchMenuItems(ctx)) menu->CheckCommand(VString(id.c_str()), true);
  auto commands = nexa::VRefPtr<nexa::VMenu>::Adopt(BuildCommandsMenu(VString("watchInsertCommand")));
  menu->AttachSubMenu(VString("qzcommands"), commands.Get());
  return menu;
}

void ShowWatchContextMenu(AWatchContext& ctx, const nexa::VWindow& window, const nexa::VPoint& where) {
  auto menu = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(NewWatchContextMenu(ctx));
  if (!menu->Show(window, where)) return;
  const nexa::VMenuItem* chosen = menu->GetChosenItem();
  const auto* number = chosen ? dynamic_cast<const nexa::VLong*>(chosen->GetValue()) : nullptr;
  DoWatchMenuItem(ctx, menu->GetChosenCommandID().ToUTF8(), number ? number->Get() : 0);
}
