#include "legacy/toolbox/resources/VToolboxResources.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <initializer_list>
#include <utility>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMacRsrcFork.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

VHandle gToolboxBlock = nullptr;
VMemResFile* gToolboxFile = nullptr;

void PutWord(std::vector<uBYTE>& out, uWORD value) {
  out.push_back(uBYTE(value >> 8));
  out.push_back(uBYTE(value));
}

// 256 entries, stored big-endian as palettes are: the 216 colours of the cube of components 0,
// 51, 102, 153, 204 and 255, then 40 greys from white to black.
std::vector<uBYTE> MakePalette() {
  std::vector<uBYTE> out;
  PutWord(out, 256);
  out.resize(16, 0);
  auto entry = [&](uBYTE r, uBYTE g, uBYTE b) {
    PutWord(out, uWORD(r * 257));
    PutWord(out, uWORD(g * 257));
    PutWord(out, uWORD(b * 257));
    out.resize(out.size() + 10, 0);
  };
  for (int r = 5; r >= 0; --r)
    for (int g = 5; g >= 0; --g)
      for (int b = 5; b >= 0; --b) entry(uBYTE(r * 51), uBYTE(g * 51), uBYTE(b * 51));
  for (int i = 0; i < 40; ++i) {
    const uBYTE grey = uBYTE(255 - i * 255 / 39);
    entry(grey, grey, grey);
  }
  return out;
}

// 35 patterns (the grid's cells 2 to 36): greys from light to solid, lines, grids and dots.
std::vector<uBYTE> MakePatterns() {
  static const uBYTE kPatterns[35][8] = {
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
      {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
      {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
      {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
      {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
      {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
      {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, {0x00, 0x18, 0x24, 0x42, 0x42, 0x24, 0x18, 0x00},
      {0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x18, 0x18}, {0x00, 0x66, 0x66, 0x00, 0x00, 0x66, 0x66, 0x00},
      {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33}, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
      {0x03, 0x0C, 0x30, 0xC0, 0x03, 0x0C, 0x30, 0xC0}, {0xC0, 0x30, 0x0C, 0x03, 0xC0, 0x30, 0x0C, 0x03},
      {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
      {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10}, {0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08, 0x00},
      {0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00}, {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},
      {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77}, {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE},
      {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF},
  };
  std::vector<uBYTE> out;
  PutWord(out, 35);
  for (const auto& pattern : kPatterns) out.insert(out.end(), pattern, pattern + 8);
  return out;
}

// A string list: the count, then each text length-prefixed.
std::vector<uBYTE> MakeStringList(std::initializer_list<const char*> texts) {
  std::vector<uBYTE> out;
  PutWord(out, uWORD(texts.size()));
  for (const char* text : texts) {
    const size_t n = std::strlen(text);
    out.push_back(uBYTE(n));
    out.insert(out.end(), text, text + n);
  }
  return out;
}

// The names of keys in shortcuts: the modifiers at 2 to 4, then the keys by their name index.
std::vector<uBYTE> MakeKeyNames() {
  return MakeStringList({"Keys", "Ctrl", "Alt", "Shift", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
                         "F10", "F11", "F12", "F13", "F14", "F15", "Help", "Del", "Home", "End", "PgUp", "PgDn",
                         "Left", "Right", "Up", "Down", "Tab", "Space", "", "Backspace", "Enter", "Esc", "",
                         "Return"});
}

// A text menu record ('XMNU', in host order): the items' texts and commands.
std::vector<uBYTE> MakeTextMenu(std::initializer_list<std::pair<const char*, sLONG>> items) {
  std::vector<uBYTE> out(38, 0);
  const uWORD count = uWORD(items.size());
  std::memcpy(out.data() + 36, &count, 2);
  for (const auto& [text, command] : items) {
    uBYTE item[48] = {};
    item[0] = uBYTE(std::strlen(text));
    std::memcpy(item + 1, text, item[0]);
    std::memcpy(item + 36, &command, 4);
    const uLONG kind = MakeFourCharCode('T', 'E', 'X', 'T');
    std::memcpy(item + 40, &kind, 4);
    out.insert(out.end(), item, item + 48);
  }
  return out;
}

// The menus' marks, 12 × 12 in black: a check, a bullet and the mixed state's bar.
std::vector<uBYTE> MakeMarkIcon(const char* const rows[12]) {
  std::vector<uBYTE> indexes;
  std::vector<bool> mask;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool on = rows[y][x] == '#';
      indexes.push_back(on ? 1 : 0);
      mask.push_back(on);
    }
  return MakeColorIconData(12, 12, indexes, mask, {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}});
}

void AddMarkIcons(VMemResFile& file) {
  static const char* const kCheck[12] = {"............", "............", "..........#.", ".........##.",
                                         "........###.", ".#.....###..", ".##...###...", ".###.###....",
                                         "..#####.....", "...###......", "....#.......", "............"};
  static const char* const kBullet[12] = {"............", "............", "............", "....####....",
                                          "...######...", "...######...", "...######...", "...######...",
                                          "....####....", "............", "............", "............"};
  static const char* const kMixed[12] = {"............", "............", "............", "............",
                                         "............", "..########..", "..########..", "............",
                                         "............", "............", "............", "............"};
  const struct {
    sWORD id;
    const char* name;
    const char* const* rows;
  } marks[] = {{9030, "WinCheck", kCheck}, {9031, "WinBullet", kBullet}, {9032, "WinMixed", kMixed}};
  for (const auto& mark : marks) {
    const std::vector<uBYTE> data = MakeMarkIcon(mark.rows);
    VStr<31> name;
    name.SetCString(mark.name, kCharSetAnsi);
    file.AddResource(MakeFourCharCode('c', 'i', 'c', 'n'), mark.id, &name, data.data(), sLONG(data.size()));
  }
}

// The cursor that follows a drag of data (601): an arrow over a sheet. '#' black, '.' white,
// ' ' clear; the rows as a 'CURS' resource stores them (big-endian), the hot spot at the tip.
std::vector<uBYTE> MakeDragCursor() {
  static const char* const kRows[16] = {
      "..              ", ".#.             ", ".##.            ", ".###.           ",
      ".####.          ", ".#####.         ", ".######.        ", ".###....        ",
      ".#..#.........  ", "..  .#.#######. ", "     .#.     #. ", "      .#     #. ",
      "      .#######. ", "      ......... ", "                ", "                "};
  std::vector<uBYTE> image(32, 0), mask(32, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uBYTE bit = uBYTE(0x80 >> (x % 8));
      if (kRows[y][x] == '#') image[size_t(y * 2 + x / 8)] |= bit;
      if (kRows[y][x] != ' ') mask[size_t(y * 2 + x / 8)] |= bit;
    }
  std::vector<uBYTE> out = image;
  out.insert(out.end(), mask.begin(), mask.end());
  PutWord(out, 0);  // hot spot: row, then column
  PutWord(out, 0);
  return out;
}

// The control parts' icons, written from their PNG sources into the program's own resource file
// (Resources/Toolbox.rsrc beside the program), copied in by name: every copy of the toolbox in
// the process, a plug-in's too, draws the same ones. Without that file there are none.
void AddProgramIcons(VMemResFile& file) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const std::filesystem::path path = program.parent_path() / "Resources" / "Toolbox.rsrc";
  if (!std::filesystem::is_regular_file(path, error)) return;
  auto* source = new VFile(Utf8ToPathText(path.string()));
  if (source->Open(1) != kFileOK) {
    delete source;
    return;
  }
  auto* fork = new VMacRsrcFork(source, -3);  // takes the file
  sLONG count = 0;
  if (fork->IsLoaded() && fork->CountResources(kColorIconType, &count) == 0) {
    VMemoryMgr* memory = VMemoryMgr::Get();
    for (sLONG i = 1; i <= count; ++i) {
      VHandle icon = nullptr;
      if (fork->GetIndResource(kColorIconType, i, &icon) != 0 || !icon) continue;
      uLONG type = 0;
      sWORD id = 0;
      uBYTE name[256] = {};
      if (fork->GetResInfo(icon, &type, &id, name) == 0) {
        VStr<255> text;
        text.SetPString(name, kCharSetMac);
        file.AddResource(kColorIconType, id, &text, memory->LockHandle(icon), memory->GetHandleSize(icon));
        memory->UnlockHandle(icon);
      }
      fork->ReleaseResource(icon);
    }
  }
  fork->Release();
}

}  // namespace

void OpenToolboxResources() {
  if (gToolboxFile) return;
  gToolboxBlock = VMemoryMgr::Get() ? VMemoryMgr::Get()->NewEmptyHandle() : nullptr;
  if (!gToolboxBlock) return;
  gToolboxFile = new VMemResFile(gToolboxBlock, true);
  const std::vector<uBYTE> palette = MakePalette(), patterns = MakePatterns();
  gToolboxFile->AddResource(MakeFourCharCode('p', 'l', 't', 't'), 9000, nullptr, palette.data(), sLONG(palette.size()));
  gToolboxFile->AddResource(MakeFourCharCode('P', 'A', 'T', '#'), 9000, nullptr, patterns.data(), sLONG(patterns.size()));
  const std::vector<uBYTE> keyNames = MakeKeyNames();
  gToolboxFile->AddResource(MakeFourCharCode('S', 'T', 'R', '#'), 9000, nullptr, keyNames.data(), sLONG(keyNames.size()));
  // The display formats the engine-object editor offers, by the kind of the value, and its two
  // modes.
  const struct {
    sWORD id;
    std::initializer_list<const char*> texts;
  } lists[] = {
      {73, {"Short", "Long", "Abbreviated", "MM/DD/YYYY", "Month Day, Year", "Abbr: Month Day, Year", "ISO date"}},
      {74, {"###,##0.00", "###,##0", "0.00", "0%", "$###,##0.00", "###,##0.00;(###,##0.00)"}},
      {148, {"HH:MM:SS", "HH:MM", "Hour Min Sec", "Hour Min", "HH:MM AM/PM", "MM SS", "Min Sec"}},
      {156, {"(###) ###-####", "###-##-####", "##/##/##"}},
      {450, {"True;False", "Yes;No"}},
      {11003, {"Field", "Formula"}},
      {kEditorMessagesList,
       {"Enter a formula with Edit, or choose a field on the first tab.",
        "This formula cannot be kept: it is longer than 255 characters, has characters the formula cannot hold, or "
        "calls something you may not run. The previous formula stays."}},
  };
  for (const auto& list : lists) {
    const std::vector<uBYTE> data = MakeStringList(list.texts);
    gToolboxFile->AddResource(MakeFourCharCode('S', 'T', 'R', '#'), list.id, nullptr, data.data(), sLONG(data.size()));
  }
  static const uBYTE kNoPattern[] = {4, 'N', 'o', 'n', 'e'};
  gToolboxFile->AddResource(MakeFourCharCode('S', 'T', 'R', ' '), 9016, nullptr, kNoPattern, sLONG(sizeof kNoPattern));
  // The tool bars' pop-up menus, floating (9000) and docked (9001): their choices reach the bar
  // as commands 32 (dock), 31 (hide) and 33 (the tool bars dialog).
  const std::vector<uBYTE> floating = MakeTextMenu({{"Dock", 32}, {"Hide", 31}, {"Tool bars...", 33}});
  const std::vector<uBYTE> docked = MakeTextMenu({{"Hide", 31}, {"Tool bars...", 33}});
  gToolboxFile->AddResource(MakeFourCharCode('X', 'M', 'N', 'U'), 9000, nullptr, floating.data(), sLONG(floating.size()));
  gToolboxFile->AddResource(MakeFourCharCode('X', 'M', 'N', 'U'), 9001, nullptr, docked.data(), sLONG(docked.size()));
  // The pop-up menu of a text frame editing in place (a report's cell): its commands 5401 to 5406
  // are the frame's.
  const std::vector<uBYTE> editing = MakeTextMenu(
      {{"Undo", 5401}, {"Cut", 5402}, {"Copy", 5403}, {"Paste", 5404}, {"Clear", 5405}, {"Select All", 5406}});
  gToolboxFile->AddResource(MakeFourCharCode('X', 'M', 'N', 'U'), 540, nullptr, editing.data(), sLONG(editing.size()));
  AddMarkIcons(*gToolboxFile);
  AddProgramIcons(*gToolboxFile);
  const std::vector<uBYTE> dragCursor = MakeDragCursor();
  gToolboxFile->AddResource(MakeFourCharCode('C', 'U', 'R', 'S'), 601, nullptr, dragCursor.data(), sLONG(dragCursor.size()));
}

void CloseToolboxResources() {
  delete gToolboxFile;
  gToolboxFile = nullptr;
  if (gToolboxBlock) VMemoryMgr::Get()->DisposeHandle(gToolboxBlock);
  gToolboxBlock = nullptr;
}

VResourceFile* GetToolboxResources() { return gToolboxFile; }

VHandle GetToolboxResource(uLONG type, sWORD id, VResourceFile** outFile) {
  for (VResourceFile* file : {GetHostResourceFile(), static_cast<VResourceFile*>(gToolboxFile)}) {
    if (!file) continue;
    bool copy = false;
    if (VHandle handle = file->GetResource(type, id, &copy)) {
      if (outFile) *outFile = file;
      return handle;
    }
  }
  if (outFile) *outFile = nullptr;
  return nullptr;
}

void GetToolboxString(VString& out, sWORD list, sWORD index) {
  out.Clear();
  if (IEngineDelegate* delegate = VEngine::GetEngineDelegate())
    if (delegate->GetIndexedString(list, index, out) && out.GetLength() > 0) return;
  for (VResourceFile* file : {GetHostResourceFile(), static_cast<VResourceFile*>(gToolboxFile)}) {
    if (!file) continue;
    file->GetIndString(out, list, index);
    if (out.GetLength() > 0) return;
  }
}

}  // namespace oldbox
