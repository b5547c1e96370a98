#include "plugins/ole/OleToolsPlugin.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "legacy/compat/MacCharset.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindow.h"
#include "plugins/ole/EmbeddedFileEmbedding.h"
#include "plugins/ole/OleStoredValue.h"

namespace {

constexpr int16_t kTypePicture = 3, kTypeBlob = 30;
constexpr int32_t kAnswerCapability = 101, kAnswerDesignDrawn = 102, kAnswerNotHandled = 112;

std::function<std::unique_ptr<IOleEmbedding>()>& EmbeddingFactory() {
  static std::function<std::unique_ptr<IOleEmbedding>()> factory;
  return factory;
}
std::function<std::string()>& InsertObjectChooser() {
  static std::function<std::string()> chooser;
  return chooser;
}

struct OleGlobals {
  QzHostCallbackProc host = nullptr;
  std::unique_ptr<IOleEmbedding> embedding;
  bool initialised = false, usable = false;
  std::vector<std::unique_ptr<OleArea>> areas;
  int32_t nextId = 1;
  std::vector<uint8_t> placeholder;  // none: the stored value starts with the object's storage
  int32_t pendingCommand = 0, pendingArea = 0;
};

// One plug-in per process: the host initialises it once.
OleGlobals* gGlobals = nullptr;

std::string PascalToUTF8(const uint8_t* pstring) {
  nexa::VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  return text.ToUTF8();
}

void UTF8ToPascal(const std::string& text, uint8_t* pstring) {
  VStringToMacString(nexa::VString(std::string_view(text)), pstring, QZ_HOST_NAME_SIZE);
}

bool CallHost(int16_t selector, QzHostCallBlock& block) {
  if (!gGlobals || !gGlobals->host) return false;
  gGlobals->host(selector, &block);
  return block.error == 0;
}

bool IsStorableType(int32_t type) { return type == kTypeBlob || type == kTypePicture; }

void BindToField(OleArea& area, int16_t table) {
  area.bound = false;
  area.table = table;
  area.field = 0;
  QzHostCallBlock block{};
  block.param1 = table;
  if (!CallHost(11, block)) return;
  area.fieldReference = "[" + PascalToUTF8(block.name) + "]" + area.areaName + "_";
  block = QzHostCallBlock{};
  UTF8ToPascal(area.fieldReference, block.name);
  if (!CallHost(50, block) || block.param1 != table || block.param2 <= 0) return;
  const int16_t field = block.param2;
  block = QzHostCallBlock{};
  block.param1 = table;
  block.param2 = field;
  if (!CallHost(12, block) || !IsStorableType(block.long1)) return;
  area.field = field;
  area.bound = true;
}

void RefreshMenu(OleArea& area);

void ReleaseObject(OleArea& area, bool clearField);

void WriteField(OleArea& area, const std::vector<uint8_t>* bytes) {
  QzHostCallBlock block{};
  if (!CallHost(65, block)) return;
  block = QzHostCallBlock{};
  block.param1 = area.table;
  block.param2 = area.field;
  if (!CallHost(17, block) || !IsStorableType(block.long1)) return;
  block = QzHostCallBlock{};
  block.param1 = area.table;
  block.param2 = area.field;
  QzBlock value{bytes && !bytes->empty() ? const_cast<uint8_t*>(bytes->data()) : nullptr,
                bytes ? int64_t(bytes->size()) : 0};
  block.textSize = bytes ? 1 : 0;
  block.textHandle = &value;
  CallHost(18, block);
}

void SaveToField(OleArea& area) {
  if (!area.bound || !area.object || !area.dirty) return;
  OleStoredValue stored;
  stored.placeholder = gGlobals->placeholder;
  if (!area.object->Save(stored.storage)) return;
  stored.kind = area.kind;
  const std::vector<uint8_t> bytes = BuildOleStoredValue(stored);
  WriteField(area, &bytes);
  area.dirty = false;
}

void ClearField(OleArea& area) {
  if (area.bound) WriteField(area, nullptr);
}

void LoadFromField(OleArea& area) {
  if (!area.bound || !gGlobals->usable) return;
  QzHostCallBlock block{};
  block.param1 = area.table;
  block.param2 = area.field;
  if (!CallHost(17, block) || !IsStorableType(block.long1) || !block.textHandle) return;
  const auto* value = static_cast<const QzBlock*>(block.textHandle);
  OleStoredValue stored;
  if (!value->data || value->size <= 0 ||
      !ParseOleStoredValue(static_cast<const uint8_t*>(value->data), size_t(value->size), stored))
    return;
  std::unique_ptr<IEmbeddedObject> object = gGlobals->embedding->Load(stored.storage);
  if (!object) return;  // the area starts empty; the field stays as it is
  area.object = std::move(object);
  area.aspect = stored.iconRecord.empty() ? 1 : 4;
  area.kind = stored.kind == 2 ? 2 : 1;
  area.dirty = false;
  RefreshMenu(area);
}

void ReleaseObject(OleArea& area, bool clearField) {
  area.object.reset();
  area.open = false;
  area.aspect = 1;
  area.kind = 1;
  if (clearField) ClearField(area);
  area.dirty = false;
  RefreshMenu(area);
}

// A new object replaces the old one, which is gone (and its field cleared) even when the new
// one cannot be made.
void AdoptObject(OleArea& area, std::unique_ptr<IEmbeddedObject> object, int32_t kind) {
  ReleaseObject(area, true);
  if (!object) return;
  area.object = std::move(object);
  area.kind = kind;
  area.aspect = 1;
  area.dirty = true;  // saved to its storage: the field takes it at deselection
  RefreshMenu(area);
}

void RefreshMenu(OleArea& area) {
  const bool canPaste = gGlobals && gGlobals->usable && gGlobals->embedding->CanCreateFromClipboard();
  area.menu = {{"&Paste", kOleMenuPaste, canPaste, {}},
               {"Paste &Special...", kOleMenuPasteSpecial, canPaste, {}},
               {"&Delete...", kOleMenuDelete, bool(area.object), {}},
               {"", 0, false, {}},
               {"&Insert Object...", kOleMenuInsertObject, true, {}},
               {"Objects...", kOleMenuObjects, false, {}}};
  if (!area.object) return;
  OleMenuItem& verbs = area.menu[5];
  verbs.text = area.object->GetDisplayName() + " Object";
  verbs.enabled = true;
  const std::vector<std::string> names = area.object->GetVerbNames();
  for (size_t i = 0; i < names.size() && kOleVerbFirst + int32_t(i) <= kOleVerbLast; ++i)
    verbs.submenu.push_back({names[i], kOleVerbFirst + int32_t(i), true, {}});
  verbs.submenu.push_back({"Convert...", kOleMenuConvert, false, {}});  // no other class to convert to here
}

std::string DatabaseFolder();

using MenuShower = std::function<int32_t(const std::vector<OleMenuItem>&, int16_t, int16_t)>;
MenuShower& AreaMenuShower() {
  static MenuShower shower;
  return shower;
}

// The window layer's menus take no mnemonics.
nexa::VString MenuTitle(const std::string& text) {
  std::string title = text;
  std::erase(title, '&');
  return nexa::VString(std::string_view(title));
}

nexa::VMenu* NewMenu(const std::vector<OleMenuItem>& items) {
  auto* menu = new nexa::VMenu();
  for (const OleMenuItem& item : items) {
    if (item.text.empty()) {
      menu->AppendSeparator();
      continue;
    }
    nexa::VMenuItem* entry = nullptr;
    if (!item.submenu.empty()) {
      auto sub = nexa::VRefPtr<nexa::VMenu>::Adopt(NewMenu(item.submenu));
      entry = menu->AppendSubMenu(MenuTitle(item.text), sub.Get());
    } else {
      entry = menu->AppendItem(MenuTitle(item.text), nexa::VString(std::string_view(std::to_string(item.command))));
    }
    if (entry) entry->SetEnabled(item.enabled);
  }
  return menu;
}

// The area's menu as the window layer shows it, in the front window: the one clicked in.
int32_t ShowMenuInFrontWindow(const std::vector<OleMenuItem>& items, int16_t v, int16_t h) {
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  if (window.IsNull()) return 0;
  auto menu = nexa::VRefPtr<nexa::VMenu>::Adopt(NewMenu(items));
  auto contextual = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(new nexa::VContextualMenu(menu.Get()));
  if (!contextual->Show(window, nexa::VPoint(h, v))) return 0;
  const std::string chosen = contextual->GetChosenCommandID().ToUTF8();
  int32_t command = 0;
  for (char c : chosen) {
    if (c < '0' || c > '9' || command > 100000) return 0;
    command = command * 10 + (c - '0');
  }
  return command;
}

// A right click: the menu brought up to date and shown; the choice runs as a menu choice does.
void ShowAreaMenu(OleArea& area, int16_t v, int16_t h) {
  if (!gGlobals->usable || !area.active) return;
  // The menu is modal: the form, and the area with it, may be gone when it returns.
  const int32_t id = area.id;
  const std::vector<OleMenuItem>& items = UpdateOleAreaMenu(area);
  const int32_t command = AreaMenuShower() ? AreaMenuShower()(items, v, h) : ShowMenuInFrontWindow(items, v, h);
  if (OleArea* live = command != 0 ? FindOleArea(id) : nullptr) ChooseOleAreaCommand(*live, command);
}

// The window layer's open dialog, in the database's folder.
std::string ChooseFileToEmbed() {
  nexa::VGetFileDialog dialog;
  dialog.SetMessage(nexa::VString("Insert Object"));
  const std::string folder = DatabaseFolder();
  if (!folder.empty()) dialog.SetDefaultFolder(nexa::VFilePath(nexa::VString(std::string_view(folder))));
  nexa::VFilePath path;
  if (!dialog.Run(path)) return {};
  return path.GetPath().ToUTF8();
}

// An existing file is embedded as it is: only an object created empty would open for editing
// at once, and a file embedding has none.
void InsertObject(OleArea& area) {
  const std::string path = InsertObjectChooser() ? InsertObjectChooser()() : ChooseFileToEmbed();
  if (path.empty()) return;
  AdoptObject(area, gGlobals->embedding->CreateFromFile(path), 1);
}

void Paste(OleArea& area) {
  if (!gGlobals->embedding->CanCreateFromClipboard()) return;
  AdoptObject(area, gGlobals->embedding->CreateFromClipboard(), 1);
}

void RunMenuCommand(OleArea& area, int32_t command) {
  switch (command) {
    case kOleMenuPaste:
    case kOleMenuPasteSpecial: Paste(area); break;
    case kOleMenuInsertObject: InsertObject(area); break;
    case kOleMenuDelete: ReleaseObject(area, true); break;
    default: break;
  }
}

OleArea* AreaOfValue(void* param) {
  if (!param || !gGlobals || !gGlobals->usable) return nullptr;
  return FindOleArea(*static_cast<const int32_t*>(param));
}

void CreateArea(const QzAreaEventBlock& b) {
  auto area = std::make_unique<OleArea>();
  area->id = gGlobals->nextId++;
  if (b.areaSlot) *b.areaSlot = reinterpret_cast<QzHandle>(intptr_t(area->id));
  if (b.event->message == -1) {
    area->noWindow = true;
    gGlobals->areas.push_back(std::move(area));
    return;
  }
  area->page = b.event->whereH;
  if (b.name) area->areaName = PascalToUTF8(b.name);
  if (b.rect) std::copy(b.rect, b.rect + 4, area->rect);
  BindToField(*area, int16_t(b.event->when));
  RefreshMenu(*area);
  LoadFromField(*area);
  gGlobals->areas.push_back(std::move(area));
}

void DestroyArea(OleArea& area) {
  if (!area.noWindow) ReleaseObject(area, false);
  if (gGlobals->pendingArea == area.id) gGlobals->pendingCommand = gGlobals->pendingArea = 0;
  std::erase_if(gGlobals->areas, [&](const std::unique_ptr<OleArea>& a) { return a.get() == &area; });
}

void DrawArea(const OleArea& area, const QzAreaOffscreen* offscreen) {
  if (!offscreen || !offscreen->pixels || offscreen->width <= 0 || offscreen->height <= 0 ||
      offscreen->rowPixels < offscreen->width)
    return;
  // An embedded file shows as a document's outline at the top left (its name is the area's tip).
  constexpr int32_t kIconLeft = 10, kIconTop = 10, kIconRight = 41, kIconBottom = 49;
  for (int32_t y = 0; y < offscreen->height; ++y)
    for (int32_t x = 0; x < offscreen->width; ++x) {
      const bool frame = area.selected && (x == 0 || y == 0 || x == offscreen->width - 1 || y == offscreen->height - 1);
      // An object open in its application lies under a diagonal hatch.
      const bool hatch = area.open && area.object && ((x + y) % 4 == 0);
      const bool icon = area.object && x >= kIconLeft && x <= kIconRight && y >= kIconTop && y <= kIconBottom &&
                        (x == kIconLeft || x == kIconRight || y == kIconTop || y == kIconBottom);
      uint32_t colour = 0xFFFFFF;
      if (icon) colour = 0x606060;
      if (frame || hatch) colour = 0x000000;
      offscreen->pixels[size_t(y) * size_t(offscreen->rowPixels) + size_t(x)] = colour;
    }
}

void DesignText(OleArea& area, int16_t table) {
  BindToField(area, table);
  area.designBound = area.bound;
  area.designText = area.bound ? "Ole object " + area.areaName + " stored in " + area.fieldReference
                               : "Ole object " + area.areaName + ": no picture or BLOB field " + area.fieldReference;
}

// The file a drag carries, when the area can embed it; empty otherwise.
std::string DroppedFile(const OleArea* area, const QzAreaEvent& event) {
  constexpr int32_t kLongestPath = 4096;
  const auto* drop = static_cast<const QzAreaDrop*>(event.picture);
  if (!area || !gGlobals->usable || !area->active || !drop || !drop->path || drop->pathLength <= 0 ||
      drop->pathLength > kLongestPath)
    return {};
  std::string path(drop->path, size_t(drop->pathLength));
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path : std::string();
}

void AreaEvent(const QzAreaEventBlock& b) {
  if (!b.event) return;
  const uint16_t what = b.event->what;
  if (what == QZ_AREA_CREATE) return CreateArea(b);
  OleArea* area = b.areaSlot ? FindOleArea(int32_t(reinterpret_cast<intptr_t>(*b.areaSlot))) : nullptr;
  switch (what) {
    case QZ_AREA_IDLE:
      if (gGlobals->pendingCommand) {
        const int32_t command = gGlobals->pendingCommand;
        OleArea* target = FindOleArea(gGlobals->pendingArea);
        gGlobals->pendingCommand = gGlobals->pendingArea = 0;
        if (target && gGlobals->usable) RunMenuCommand(*target, command);
      }
      return;
    case QZ_AREA_MOUSE_DOWN:
      // A double-click opens the object, or asks for one in an empty area.
      if (area && (b.event->modifiers & QZ_AREA_MOD_RIGHT_BUTTON))
        ShowAreaMenu(*area, b.event->whereV, b.event->whereH);
      else if (area && (b.event->modifiers & QZ_AREA_MOD_DOUBLE_CLICK))
        DoubleClickOleArea(*area);
      return;
    case QZ_AREA_UPDATE:
      if (!area) return;
      if (b.event->when == 2) {  // the record changed under the area
        ReleaseObject(*area, false);
        LoadFromField(*area);
      }
      area->windowShown = true;
      // An area of a form with a table is live only on its own page (page 0 is on every one).
      if (area->table > 0 && area->page > 0) {
        QzHostCallBlock page{};
        area->active = CallHost(80, page) && page.long1 == area->page;
      }
      if (area->active) DrawArea(*area, static_cast<const QzAreaOffscreen*>(b.event->picture));
      return;
    case QZ_AREA_CLOSE:
      if (area) DestroyArea(*area);
      return;
    case QZ_AREA_CAPABILITIES: b.event->message = kAnswerCapability; return;
    case QZ_AREA_SELECTED:
      if (area) area->selected = true;
      return;
    case QZ_AREA_DESELECTED:
      if (area) {
        SaveToField(*area);
        area->selected = false;
      }
      return;
    case 25:
      if (area && b.rect) std::copy(b.rect, b.rect + 4, area->rect);
      return;
    case 26:
      if (area) DesignText(*area, int16_t(b.event->modifiers));
      b.event->message = kAnswerDesignDrawn;
      return;
    case QZ_AREA_PASTE:
      if (area && gGlobals->usable) Paste(*area);
      return;
    case QZ_AREA_CLEAR:
      if (area && gGlobals->usable) ReleaseObject(*area, true);
      return;
    case 70:
      if (area) SaveToField(*area);
      return;
    case QZ_AREA_DRAG:
      if (!DroppedFile(area, *b.event).empty()) b.event->message = QZ_AREA_DRAG_TAKEN;
      return;
    case QZ_AREA_DROP: {
      // A dropped file replaces the object as a pasted one does.
      const std::string path = DroppedFile(area, *b.event);
      if (!path.empty()) AdoptObject(*area, gGlobals->embedding->CreateFromFile(path), 1);
      return;
    }
    default: b.event->message = kAnswerNotHandled; return;
  }
}

// The database's folder, ending with its separator; empty when the host has none.
std::string DatabaseFolder() {
  QzHostCallBlock block{};
  return CallHost(411, block) ? PascalToUTF8(block.name) : std::string();
}

std::string AbsolutePath(const std::string& path) {
  return path.find('/') != std::string::npos ? path : DatabaseFolder() + path;
}

void Command(int32_t selector, void** params) {
  OleArea* area = params ? AreaOfValue(params[0]) : nullptr;
  switch (selector) {
    case 2: {
      auto* result = static_cast<int32_t*>(params ? params[2] : nullptr);
      if (result) *result = -1;
      if (!area || !params[1]) return;
      const std::string path = AbsolutePath(PascalToUTF8(static_cast<const uint8_t*>(params[1])));
      AdoptObject(*area, gGlobals->embedding->CreateFromFile(path), 1);
      if (result) *result = area->object ? 0 : 1;
      return;
    }
    case 3:
      if (area) InsertObject(*area);
      return;
    case 4:
      if (area) ReleaseObject(*area, true);
      return;
    case 5:
      if (area && area->object && params[1]) area->object->RunVerb(*static_cast<const int16_t*>(params[1]) - 1);
      return;
    case 6: {
      if (!params || !params[1] || !params[2]) return;
      auto* width = static_cast<int16_t*>(params[1]);
      auto* height = static_cast<int16_t*>(params[2]);
      *width = *height = 0;
      if (area && area->object && !area->object->GetExtent(*width, *height)) *width = *height = 0;
      return;
    }
    default: return;
  }
}

void Initialise(QzInitBlock* init, QzHandle* data) {
  if (gGlobals) return;
  gGlobals = new OleGlobals;
  gGlobals->host = init ? init->hostCallback : nullptr;
  gGlobals->embedding = EmbeddingFactory() ? EmbeddingFactory()() : std::make_unique<EmbeddedFileEmbedding>();
  gGlobals->usable = gGlobals->embedding && gGlobals->embedding->Initialize();
  gGlobals->initialised = gGlobals->usable;
  if (data) *data = gGlobals;
}

void Deinitialise(QzHandle* data) {
  if (!gGlobals) return;
  if (gGlobals->initialised) gGlobals->embedding->Uninitialize();
  delete gGlobals;
  gGlobals = nullptr;
  if (data) *data = nullptr;
}

}  // namespace

extern "C" void OleToolsEntry(int32_t selector, void* params, QzHandle* data, int32_t* /*result*/) {
  // Nothing thrown crosses the entry.
  try {
    if (selector == -1) return Initialise(static_cast<QzInitBlock*>(params), data);
    if (selector == -2) return Deinitialise(data);
    if (!gGlobals) return;
    if (selector == 1 && params) return AreaEvent(*static_cast<const QzAreaEventBlock*>(params));
    if (selector >= 2 && selector <= 6) return Command(selector, static_cast<void**>(params));
  } catch (...) {
  }
}

void SetOleEmbeddingFactory(std::function<std::unique_ptr<IOleEmbedding>()> factory) {
  EmbeddingFactory() = std::move(factory);
}

void SetOleInsertObjectChooser(std::function<std::string()> chooser) { InsertObjectChooser() = std::move(chooser); }

void SetOleAreaMenuShower(MenuShower shower) { AreaMenuShower() = std::move(shower); }

OleArea* FindOleArea(int32_t id) {
  if (!gGlobals || id <= 0) return nullptr;
  for (auto& area : gGlobals->areas)
    if (area->id == id && !area->noWindow) return area.get();
  return nullptr;
}

const std::vector<OleMenuItem>& UpdateOleAreaMenu(OleArea& area) {
  RefreshMenu(area);
  return area.menu;
}

void ChooseOleAreaCommand(OleArea& area, int32_t command) {
  if (!gGlobals || !gGlobals->usable || !area.active) return;
  if (command >= kOleVerbFirst && command <= kOleVerbLast) {
    if (area.object) area.object->RunVerb(command - kOleVerbFirst);
    return;
  }
  gGlobals->pendingCommand = command;
  gGlobals->pendingArea = area.id;
}

void DoubleClickOleArea(OleArea& area) {
  if (!gGlobals || !gGlobals->usable || !area.active) return;
  if (area.object)
    area.object->RunVerb(0);
  else
    ChooseOleAreaCommand(area, kOleMenuInsertObject);
}
