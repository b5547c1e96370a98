#pragma once
// "Ole Tools", the plug-in the runtime carries of its own: a form's plug-in area holds an
// embedded object and keeps it in the picture or BLOB field named after the area ("Doc" on a
// form of [Contracts] keeps it in [Contracts]Doc_). It speaks the plug-in entry protocol and
// reaches the host only through the callback it is given at initialisation.
//
// The area's value (what the language and the commands see) is the area's number, never an
// address: a command finds its area in the plug-in's table or does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/ole/IOleEmbedding.h"
#include "plugins/sdk/QzPluginInterface.h"

constexpr int16_t kOleToolsPluginID = 14950;

// Commands of the area's pop-up menu; verbs are kOleVerbFirst + verb.
enum OleMenuCommand : int32_t {
  kOleMenuPaste = 40020, kOleMenuPasteSpecial = 40014, kOleMenuDelete = 40021, kOleMenuInsertObject = 40015,
  kOleMenuObjects = 40022, kOleMenuConvert = 45000, kOleVerbFirst = 50000, kOleVerbLast = 50100
};

struct OleMenuItem {
  std::string text;  // empty for a separator
  int32_t command;
  bool enabled;
  std::vector<OleMenuItem> submenu;  // the verbs, when the object has some
};

struct OleArea {
  int32_t id = 0;
  bool noWindow = false, windowShown = false;
  int16_t rect[4] = {};  // top, left, bottom, right
  int16_t page = 0;
  bool active = true, selected = false;
  bool bound = false;
  int16_t table = 0, field = 0;
  std::string areaName, fieldReference;
  std::unique_ptr<IEmbeddedObject> object;
  bool dirty = false, open = false;
  int32_t aspect = 1;  // 1 content, 4 icon
  int32_t kind = 1;    // 1 embedded, 2 static picture
  std::vector<OleMenuItem> menu;
  // Design mode: the binding text and whether it is drawn in black (bound) or red.
  std::string designText;
  bool designBound = false;
};

extern "C" void OleToolsEntry(int32_t selector, void* params, QzHandle* data, int32_t* result);

// The embedding the next initialisation uses; by default the file embedding.
void SetOleEmbeddingFactory(std::function<std::unique_ptr<IOleEmbedding>()> factory);
// Asks the user for the file Insert Object embeds; empty for a cancel. By default the window
// layer's open dialog, in the database's folder.
void SetOleInsertObjectChooser(std::function<std::string()> chooser);

// Shows an area's pop-up menu at a point of its window (v, h) and answers the command chosen, 0
// for none. By default the window layer's contextual menu in the front window.
void SetOleAreaMenuShower(std::function<int32_t(const std::vector<OleMenuItem>&, int16_t, int16_t)> shower);

// The live area of that number; null otherwise.
OleArea* FindOleArea(int32_t id);
// The area's pop-up menu, brought up to date, as a right click shows it.
const std::vector<OleMenuItem>& UpdateOleAreaMenu(OleArea& area);
// A menu choice or a double-click of the area's window: verbs run at once, the rest at the next
// idle event of any area (one pending command for the plug-in; the last one wins).
void ChooseOleAreaCommand(OleArea& area, int32_t command);
void DoubleClickOleArea(OleArea& area);
