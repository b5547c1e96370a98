#include "app/QzEventScript.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/QzApplicationEventProcess.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "forms/VFormContext.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VWebAreaPage.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/dialogs/DataFileDialog.h"

using namespace nexa;

namespace {

const char* const kVerbs[] = {"click", "type", "key", "menu", "wheel", "drag", "close", "wait", "snapshot", "expect-window",
                              "press", "release", "move", "expect-tip", "expect-object", "deactivate", "activate", "compose",
                              "expect-file", "raise", "expect-no-window", "expect-within", "resize"};
const char* const kObjectStates[] = {"enabled", "disabled", "shown", "hidden"};
const char* const kWheelWays[] = {"up", "down", "left", "right"};
// The bar name of a menu action that chooses from the application's bar.
const char* const kApplicationBar = "application";
// The moves a drag makes between its press and its release.
constexpr int kDragMoves = 4;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ParsePoint(const std::string& text, sLONG& x, sLONG& y) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  char* end = nullptr;
  const std::string a = text.substr(0, comma), b = text.substr(comma + 1);
  if (a.empty() || b.empty()) return false;
  x = sLONG(std::strtol(a.c_str(), &end, 10));
  if (*end) return false;
  y = sLONG(std::strtol(b.c_str(), &end, 10));
  return *end == 0;
}

// The window the actions aim at: the front one, a tip over it left out.
// A window that holds a menu bar and nothing else (the design menus', across the top).
bool IsBarWindow(const VWindow& window) { return window.GetContentRect().GetHeight() <= VMenuBar::kHeight + 1; }

// Whether the bar's menu path (BAR/MENU/.../ITEM) leads to an item that can be chosen now.
bool HasItemToChoose(const VMenuBar& bar, const std::vector<std::string>& path) {
  const sLONG index = bar.FindMenuByTitle(VString(path[1].c_str()));
  VMenu* menu = index < 0 ? nullptr : bar.GetMenu(index);
  for (size_t i = 2; menu && i < path.size(); ++i) {
    const VMenuItem* item = menu->GetItem(menu->FindItemByTitle(VString(path[i].c_str())));
    if (!item || !item->IsSelectable()) return false;
    if (i + 1 == path.size()) return true;
    menu = item->GetSubMenu();
  }
  return false;
}

VWindow ScriptFrontWindow() {
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows)
    if (w.GetKind() != EWindowKind::Tooltip) return w;
  return VWindow();
}

// Whether a shown window of the program has that title.
bool HasShownWindowTitled(const std::string& title) {
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows)
    if (w.IsVisible() && w.GetTitle().ToUTF8() == title) return true;
  return false;
}

// Whether the front window's object of that name is in the state ("enabled", "disabled",
// "shown", "hidden"). An object without a frame counts as hidden (a form leaves its hidden objects
// out), and as neither enabled nor disabled; WindowHasObject tells whether it exists at all.
bool ObjectIsInState(const std::string& name, const std::string& state) {
  VWindow front = ScriptFrontWindow();
  VContentView* content = front.IsNull() ? nullptr : front.GetContentView();
  VFrame* frame = content ? content->FindFrameByName(VString(name.c_str())) : nullptr;
  bool shown = frame && frame->IsVisible(), enabled = frame && frame->IsEnabled();
  // A form's object: its frame only stands for it, the object says what it shows.
  if (auto* formFrame = dynamic_cast<VFormFrame*>(frame)) {
    if (VFormObject* object = GetRecordFormObject(formFrame->GetObjectRecord())) {
      shown = shown && !object->IsHidden();
      enabled = enabled && object->IsEnabled();
    }
  }
  if (state == "shown" || state == "hidden") return shown == (state == "shown");
  return frame && enabled == (state == "enabled");
}

// Whether the window has an object of that name at all: a frame, or for a form an object of any
// of its pages (a hidden one has no frame), so that a misspelt name cannot pass as "hidden".
bool WindowHasObject(const VWindow& window, const std::string& name) {
  VContentView* content = window.IsNull() ? nullptr : window.GetContentView();
  if (!content) return false;
  const VString wanted(name.c_str());
  if (content->FindFrameByName(wanted)) return true;
  auto* formView = dynamic_cast<VSaisierecContentView*>(content);
  saisierec* controller = formView ? formView->GetController() : nullptr;
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  if (!form) return false;
  for (VFormObjectIterator it(form); VObjectRecord* record = it.GetCurrent(); it.Next())
    if (record->name.EqualToStringRaw(wanted)) return true;
  return false;
}

}  // namespace

std::string SnapshotPath(const std::string& folder, const std::string& name) {
  std::string safe;
  for (unsigned char c : name) safe += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
  if (safe.empty()) safe = "window";
  return (folder.empty() ? std::string(".") : folder) + "/" + safe + ".png";
}

bool QzEventScript::Load(const std::string& path, std::string& error) {
  fPath = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the event script \"" + path + "\" cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

bool QzEventScript::Parse(const std::string& text, std::string& error) {
  fActions.clear();
  fNext = 0;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    QzScriptAction action;
    action.line = number;
    const size_t space = line.find_first_of(" \t");
    action.verb = line.substr(0, space);
    action.argument = space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
    std::istringstream words(action.argument);
    for (std::string w; words >> w;) action.words.push_back(w);
    const std::string where = (fPath.empty() ? std::string("line ") : fPath + ":") + std::to_string(number) + ": ";
    bool known = false;
    for (const char* verb : kVerbs) known |= action.verb == verb;
    if (!known) {
      error = where + "\"" + action.verb + "\" is not an action (click, type, key, menu, wheel, drag, press, release, move, close, wait, snapshot, expect-window, expect-tip, expect-object, expect-file, expect-no-window, expect-within, deactivate, activate, compose, raise, resize)";
      return false;
    }
    const bool needsArgument = action.verb != "close" && action.verb != "deactivate" && action.verb != "activate";
    if (needsArgument && action.words.empty()) {
      error = where + "\"" + action.verb + "\" needs what to act on";
      return false;
    }
    if (action.verb == "wait") {
      char* end = nullptr;
      const long ms = std::strtol(action.words[0].c_str(), &end, 10);
      if (*end || ms < 0) {
        error = where + "wait needs a number of milliseconds";
        return false;
      }
    }
    if (action.verb == "expect-within") {
      char* end = nullptr;
      const long seconds = std::strtol(action.words[0].c_str(), &end, 10);
      if (*end || seconds < 1 || seconds > 3600 || action.words.size() > 1) {
        error = where + "expect-within needs a number of seconds from 1 to 3600";
        return false;
      }
    }
    if (action.verb == "menu") {
      size_t parts = 1;
      for (char c : action.argument) parts += c == '/';
      const bool popup = action.argument.rfind("popup/", 0) == 0;
      if (parts < (popup ? 2u : 3u)) {
        error = where + "menu needs BAR/MENU/ITEM, or popup/ITEM";
        return false;
      }
    }
    if (action.verb == "key" && KeyCodeFromName(action.words[0]) == 0) {
      error = where + "\"" + action.words[0] + "\" is not a key name";
      return false;
    }
    if (action.verb == "wheel") {
      bool way = false;
      for (const char* w : kWheelWays) way |= action.words.size() > 1 && action.words[1] == w;
      char* end = nullptr;
      const long steps = action.words.size() > 2 ? std::strtol(action.words[2].c_str(), &end, 10) : 1;
      if (!way || action.words.size() > 3 || (end && *end) || steps < 1 || steps > 1000) {
        error = where + "wheel needs OBJECT|X,Y up|down|left|right [STEPS]";
        return false;
      }
    }
    if (action.verb == "expect-object") {
      bool state = false;
      for (const char* w : kObjectStates) state |= action.words.size() == 2 && action.words[1] == w;
      if (!state) {
        error = where + "expect-object needs OBJECT enabled|disabled|shown|hidden";
        return false;
      }
    }
    if (action.verb == "resize") {
      sLONG width = 0, height = 0;
      if (action.words.size() != 1 || !ParsePoint(action.words[0], width, height) || width < 1 || height < 1) {
        error = where + "resize needs WIDTH,HEIGHT, in pixels";
        return false;
      }
    }
    if (action.verb == "drag" && action.words.size() < 2) {
      error = where + "drag needs FROM and TO";
      return false;
    }
    const size_t firstModifier = action.verb == "key" || action.verb == "click" ? 1
                                 : action.verb == "drag"                         ? 2
                                                                                 : action.words.size();
    for (size_t i = firstModifier; i < action.words.size(); ++i) {
      const std::string& w = action.words[i];
      if (ModifierFromName(w) == 0 && !(action.verb == "click" && (w == "right" || w == "double"))) {
        error = where + "\"" + w + "\" is not a modifier (shift, ctrl, alt, meta)";
        return false;
      }
    }
    fActions.push_back(action);
  }
  return true;
}

QzScriptClock::QzScriptClock(const IClock* base) : fBase(base ? base : VSystem::GetClock()) {}

uLONG8 QzScriptClock::ReadMicroseconds(uLONG8 baseUs) const {
  const uLONG8 at = std::min(baseUs, fStopsAtUs);
  return (at > fBehindUs ? at - fBehindUs : 0) + fCreptUs;
}

uLONG8 QzScriptClock::GetMicroseconds() const {
  const uLONG8 base = fBase->GetMicroseconds();
  std::lock_guard<std::mutex> lock(fLock);
  return ReadMicroseconds(base);
}

uLONG8 QzScriptClock::GetCoarseMilliseconds() const {
  const uLONG8 base = fBase->GetCoarseMilliseconds() * 1000;
  std::lock_guard<std::mutex> lock(fLock);
  // A running method yields when its slice of this time is over: a clock quite still would keep a
  // busy one from ever yielding, and the script from playing the release. Each of these readings
  // while stopped moves it on a microsecond (a slice in some ten thousand checks).
  if (base >= fStopsAtUs) ++fCreptUs;
  return ReadMicroseconds(base) / 1000;
}

void QzScriptClock::CatchUp(uLONG8 baseUs) {
  if (baseUs > fStopsAtUs) fBehindUs += baseUs - fStopsAtUs;
}

void QzScriptClock::Stop() {
  const uLONG8 base = fBase->GetMicroseconds();
  std::lock_guard<std::mutex> lock(fLock);
  if (base < fStopsAtUs) fStopsAtUs = base;
}

void QzScriptClock::Run() {
  const uLONG8 base = fBase->GetMicroseconds();
  std::lock_guard<std::mutex> lock(fLock);
  CatchUp(base);
  fStopsAtUs = ~uLONG8(0);
}

void QzScriptClock::RunFor(uLONG8 ms) {
  const uLONG8 base = fBase->GetMicroseconds();
  std::lock_guard<std::mutex> lock(fLock);
  if (base < fStopsAtUs) return;
  CatchUp(base);
  fStopsAtUs = base + ms * 1000;
}

bool QzScriptClock::IsStopped() const {
  const uLONG8 base = fBase->GetMicroseconds();
  std::lock_guard<std::mutex> lock(fLock);
  return base >= fStopsAtUs;
}

bool QzEventScript::IsWaiting() const { return fWaitUntil && Now() < fWaitUntil; }

sLONG QzEventScript::MillisecondsToNextAction() const {
  if (IsFinished()) return -1;
  const uLONG8 now = Now();
  if (fWaitUntil > now) return sLONG(fWaitUntil - now);
  return 10;
}

bool QzEventScript::TakeActed() {
  const bool acted = fActed;
  fActed = false;
  return acted;
}

void QzEventScript::Fail(const QzScriptAction& action, const std::string& message) {
  std::cerr << "qzdeskrun: " << (fPath.empty() ? std::string("events") : fPath) << ":" << action.line << ": " << message
            << "\n";
  fFailed = true;
  fSteps.clear();
  fClock.Run();
  // Nobody will choose from a menu left open: it would hold the program until it is killed.
  if (VMenuTracker* tracker = VMenuTracker::GetCurrent()) tracker->Cancel();
}

bool QzEventScript::PlayNext(const std::string& snapshotsFolder) {
  if (fFailed) return false;
  if (!fSteps.empty()) {
    IWindowServer* server = GetWindowServer();
    if (!server) return false;
    server->Sync();
    if (server->HasPendingEvents()) return false;
    fActed = true;
    const std::function<bool()> step = std::move(fSteps.front());
    fSteps.pop_front();
    return step();
  }
  // The script ends once the program has what its last action gave: were it to end before, a
  // window waiting for someone to act would see nobody, and go on as if the key never came.
  // A program that always has events queued holds the end a while only.
  if (fSettling && fNext >= fActions.size()) {
    IWindowServer* server = GetWindowServer();
    if (server) server->Sync();
    const bool pending = server && server->HasPendingEvents();
    if (pending || HasQueuedProcessInput() || IsAnotherProcessBusy()) {
      const uLONG8 now = Now();
      if (!fBusySince) fBusySince = now;
      if (now - fBusySince < (pending ? kWindowWaitMs : kBusyWaitMs)) return false;
    }
    fBusySince = 0;
    fSettling = false;
  }
  if (IsFinished()) {
    // A menu left open after the last action waits for a choice nobody will make: the run ends
    // in failure, naming it, instead of waiting for ever.
    if (VMenuTracker* tracker = VMenuTracker::GetCurrent(); tracker && !fActions.empty()) {
      const VMenu* menu = tracker->CountLevels() > 0 ? tracker->GetMenu(0) : nullptr;
      std::string title = menu ? menu->GetTitle().ToUTF8() : std::string();
      if (title.empty() && menu && menu->GetItem(0)) title = "of \"" + menu->GetItem(0)->GetTitle().ToUTF8() + "\"";
      else title = "\"" + title + "\"";
      Fail(fActions.back(), "the script ended with the menu " + title + " open");
      return false;
    }
    fClock.Run();  // a script that ends with the button held leaves the program its time
    return false;
  }
  IWindowServer* server = GetWindowServer();
  if (!server) return false;
  if (fWaitUntil && Now() < fWaitUntil) return false;
  fWaitUntil = 0;
  // What the last action gave the server is handled first, keystrokes also where the server handed
  // them on to the process that shows the window (a process that takes none holds the script up a
  // while only). So are presses; their releases are not waited for: a pop-up menu tracks its own
  // and leaves the release queued.
  server->Sync();
  if (server->HasPendingEvents()) return false;
  // The release is handled: the time the button was held is over.
  if (fReleased) {
    fReleased = false;
    fClock.Run();
  }
  // A press deciding between a click and a drag holds the script up a while: the release a click
  // sent may still be on its way from the server. So does a process that yielded in the middle of
  // handling what the last action gave it.
  if (HasQueuedProcessInput() || IsAnotherProcessBusy() ||
      (fLastWasClick && VSystemDragAndDrop::IsDetectingGesture())) {
    const uLONG8 now = Now();
    if (!fBusySince) fBusySince = now;
    if (now - fBusySince < kBusyWaitMs) return false;
  }
  fBusySince = 0;
  const QzScriptAction& action = fActions[fNext];
  // The program may not have opened the window yet: the action waits for it a while, unless
  // nothing runs that could bring it.
  fHopeless = false;
  if (!IsReady(action)) {
    const uLONG8 now = Now();
    if (!fWaitingSince) fWaitingSince = now;
    fHopeless = CannotComeAnyMore(action, now);
    if (!fHopeless && now - fWaitingSince < fWindowWaitMs) return false;
  }
  fWaitingSince = 0;
  fIdleSince = 0;
  ++fNext;
  fActed = true;
  fSettling = true;
  fLastWasClick = action.verb == "click";
  return Play(action, snapshotsFolder);
}

bool QzEventScript::CannotComeAnyMore(const QzScriptAction& action, uLONG8 now) {
  // A file may come from another program; only the program itself brings a window or a state.
  if (action.verb != "expect-window" && action.verb != "expect-object" && action.verb != "expect-no-window") return false;
  IWindowServer* server = GetWindowServer();
  bool still = AreAllProcessesWaitingForEvents() && !HasQueuedProcessInput() && server && !server->HasPendingEvents() &&
               !VMenuTracker::GetCurrent();
  for (saisierec* controller : GetAllOpenControllers()) still = still && !controller->HasTimerSet();
  // A web area's engine loads and runs the page's scripts on its own.
  still = still && !VWebAreaPage::AnyIsOpen();
  if (!still) {
    fIdleSince = 0;
    return false;
  }
  // Held a moment: a method the last action started may be about to run.
  if (!fIdleSince) fIdleSince = now;
  return now - fIdleSince >= kStillMs;
}

bool QzEventScript::IsReady(const QzScriptAction& action) const {
  if (action.verb == "wait" || action.verb == "expect-within") return true;
  // Another program (a server, another client) makes the file: the script waits for it a while.
  if (action.verb == "expect-file") {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(action.argument), ec);
  }
  // A pop-up menu opens once the method that shows it runs: the action waits for it a while.
  if (action.verb == "menu" && action.argument.rfind("popup/", 0) == 0) return VMenuTracker::GetCurrent() != nullptr;
  // A window closing may take the program a moment too.
  if (action.verb == "expect-no-window") return !HasShownWindowTitled(action.argument);
  VWindow front = ScriptFrontWindow();
  if (front.IsNull()) return false;
  if (action.verb == "expect-object") return ObjectIsInState(action.words[0], action.words[1]);
  // Under X11 the keys go where the keyboard is, which a window just opened may not have yet.
  if (action.verb == "key" || action.verb == "type" || action.verb == "compose") {
    IWindowServer* server = GetWindowServer();
    return !server || server->PrepareKeyboardFor(front.GetNativeWindow());
  }
  // No other window can come while the data file dialog waits: saying so now beats waiting.
  if (action.verb == "expect-window" && IsChoosingDataFile()) return true;
  return action.verb != "expect-window" || front.GetTitle().ToUTF8() == action.argument;
}

bool QzEventScript::Play(const QzScriptAction& action, const std::string& snapshotsFolder) {
  IWindowServer* server = GetWindowServer();
  VWindow front = ScriptFrontWindow();
  const std::string& verb = action.verb;
  if (verb == "wait") {
    const uLONG8 ms = uLONG8(std::strtoul(action.words[0].c_str(), nullptr, 10));
    fWaitUntil = Now() + ms;
    // While the button is held, the program's time goes on by the wait exactly.
    if (fHolding) fClock.RunFor(ms);
    return false;
  }
  if (verb == "expect-within") {
    fWindowWaitMs = uLONG8(std::strtoul(action.words[0].c_str(), nullptr, 10)) * 1000;
    return false;
  }
  // Why what was expected did not come: nothing could bring it, or the wait is over.
  const std::string because = fHopeless ? ", and nothing runs that could change that"
                                        : " (waited " + std::to_string(fWindowWaitMs / 1000) + " s)";
  if (verb == "expect-file") {
    if (!IsReady(action)) Fail(action, "no file \"" + action.argument + "\"" + because);
    return false;
  }
  if (verb == "expect-no-window") {
    if (HasShownWindowTitled(action.argument)) Fail(action, "the window \"" + action.argument + "\" is still open" + because);
    return false;
  }
  if (front.IsNull()) {
    Fail(action, "\"" + verb + "\" needs a window, and none is open" + (verb == "expect-window" ? because : ""));
    return false;
  }
  if (verb == "expect-window") {
    const std::string title = front.GetTitle().ToUTF8();
    if (title != action.argument && IsChoosingDataFile())
      Fail(action, "the front window is the data file dialog (\"" + title + "\"), not \"" + action.argument +
                       "\": the structure has no data file beside it, and with a script the dialog asks for one; give "
                       "--data FILE, or answer it first (expect-window Data file, click bCreate)");
    else if (title != action.argument)
      Fail(action, "the front window is \"" + title + "\", not \"" + action.argument + "\"" + because);
    return false;
  }
  if (verb == "expect-object") {
    const std::string& name = action.words[0];
    if (!WindowHasObject(front, name))
      Fail(action, "no object \"" + name + "\" in the front window \"" + front.GetTitle().ToUTF8() + "\"");
    else if (!ObjectIsInState(name, action.words[1]))
      Fail(action, "the object \"" + name + "\" is not " + action.words[1] + because);
    return false;
  }
  if (verb == "snapshot") {
    const std::string path = SnapshotPath(snapshotsFolder, action.argument);
    if (front.GetBackSurface()->WritePNG(VFilePath(VString(path.c_str()))) != VE_OK)
      Fail(action, "the snapshot \"" + path + "\" cannot be written");
    return false;
  }
  if (verb == "expect-tip") {
    // The tip shown now (a plug-in's over its area, an object's help tip).
    const std::string shown = VToolTipsManager::IsTipShown() ? VToolTipsManager::GetTipText().ToUTF8() : std::string();
    if (shown != action.argument)
      Fail(action, shown.empty() ? "no tip is shown" : "the tip shown is \"" + shown + "\", not \"" + action.argument + "\"");
    return false;
  }
  if (verb == "menu") return PlayMenu(action);
  // Another window of that title comes to the front, as when a person clicks its title bar.
  if (verb == "raise") {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (VWindow& w : windows)
      if (w.IsVisible() && w.GetTitle().ToUTF8() == action.argument) {
        w.Raise();
        return false;
      }
    Fail(action, "no window \"" + action.argument + "\" is open");
    return false;
  }
  if (verb == "close") return server->InjectCloseRequest(front.GetNativeWindow());
  // The window manager gives the front window another size, as a drag of its corner does.
  if (verb == "resize") {
    sLONG width = 0, height = 0;
    ParsePoint(action.words[0], width, height);
    VRect bounds = server->GetWindowBounds(front.GetNativeWindow());
    bounds.SetWidth(GReal(width));
    bounds.SetHeight(GReal(height));
    server->SetWindowBounds(front.GetNativeWindow(), bounds);
    return true;
  }
  // Another program takes the focus from the front window, or gives it back.
  if (verb == "deactivate" || verb == "activate") {
    NoteWindowActivation(front.GetNativeWindow(), verb == "activate");
    return false;
  }
  if (verb == "type") return server->InjectText(action.argument);
  if (verb == "compose") {
    const size_t space = action.argument.find_first_of(" \t");
    const std::string text = space == std::string::npos ? std::string() : action.argument.substr(space + 1);
    const sLONG caret = sLONG(std::strtol(action.words[0].c_str(), nullptr, 10));
    if (server->InjectComposition(text, caret)) return true;
    Fail(action, "this display cannot be given a composition (it has no input method of ours)");
    return false;
  }
  uLONG modifiers = 0;
  sLONG button = kWSButtonLeft, count = 1;
  for (size_t i = 1; i < action.words.size(); ++i) {
    if (action.words[i] == "right") button = kWSButtonRight;
    else if (action.words[i] == "double") count = 2;
    else modifiers |= ModifierFromName(action.words[i]);
  }
  if (verb == "key") return server->InjectKey(KeyCodeFromName(action.words[0]), modifiers);
  if (verb == "wheel") return PlayWheel(action);
  if (verb == "drag") return PlayDrag(action, modifiers);
  // click, or press and release: the button held down between the two, so that what a held mouse
  // shows can be seen.
  WindowID window = 0;
  sLONG x = 0, y = 0;
  if (!Locate(action, action.words[0], false, window, x, y)) return false;
  if (verb == "move") return server->InjectMouseMove(window, x, y);
  if (verb == "press" || verb == "release") {
    // The clock stops before the program sees the press and runs again once the release is
    // handled (PlayNext).
    const bool press = verb == "press";
    if (press) fClock.Stop();
    if (!server->InjectMouseButton(window, x, y, kWSButtonLeft, press, modifiers)) {
      fClock.Run();
      fHolding = fReleased = false;
      return false;
    }
    fHolding = press;
    fReleased = !press;
    return true;
  }
  return server->InjectClick(window, x, y, button, count, modifiers);
}

bool QzEventScript::Locate(const QzScriptAction& action, const std::string& what, bool anyWindow, WindowID& window,
                           sLONG& x, sLONG& y) {
  VWindow front = ScriptFrontWindow();
  if (ParsePoint(what, x, y)) {
    window = front.GetNativeWindow();
    return true;
  }
  // A form editor's objects and form points: "editor:NAME", "editor:NAME:knobK", "editor:X,Y".
  if (what.rfind("editor:", 0) == 0) {
    // A drag's target may be an editor behind the front window.
    std::vector<VWindow> editors{front};
    if (anyWindow) VWindowMgr::Get()->GetWindows(editors);
    for (const VWindow& w : editors) {
      window = w.GetNativeWindow();
      if (VFormEditorMgr::LocateScriptPoint(window, what.substr(7), x, y)) return true;
    }
    Fail(action, "no \"" + what.substr(7) + "\" in the form editor of the front window \"" + front.GetTitle().ToUTF8() + "\"");
    return false;
  }
  std::vector<VWindow> windows{front};
  if (anyWindow) VWindowMgr::Get()->GetWindows(windows);
  for (const VWindow& w : windows) {
    if (!w.IsVisible() || (w.GetKind() != EWindowKind::Document && w.GetKind() != EWindowKind::Dialog)) continue;
    VContentView* content = w.GetContentView();
    VFrame* frame = content ? content->FindFrameByName(VString(what.c_str())) : nullptr;
    if (!frame || !frame->IsVisible()) continue;
    const VRect r = frame->GetWindowBounds();
    window = w.GetNativeWindow();
    x = sLONG(r.GetX() + r.GetWidth() / 2);
    y = sLONG(r.GetY() + r.GetHeight() / 2);
    return true;
  }
  Fail(action, "no object \"" + what + "\" in the front window \"" + front.GetTitle().ToUTF8() + "\"" +
                   (anyWindow ? " nor in another" : ""));
  return false;
}

bool QzEventScript::PlayWheel(const QzScriptAction& action) {
  WindowID window = 0;
  sLONG x = 0, y = 0;
  if (!Locate(action, action.words[0], false, window, x, y)) return false;
  const std::string& way = action.words[1];
  const sLONG steps = action.words.size() > 2 ? sLONG(std::strtol(action.words[2].c_str(), nullptr, 10)) : 1;
  IWindowServer* server = GetWindowServer();
  if (way == "up" || way == "down") return server->InjectWheel(window, x, y, way == "up" ? -steps : steps);
  return server->InjectHorizontalWheel(window, x, y, way == "left" ? -steps : steps);
}

bool QzEventScript::PlayDrag(const QzScriptAction& action, uLONG modifiers) {
  WindowID from = 0, to = 0;
  sLONG fx = 0, fy = 0, tx = 0, ty = 0;
  if (!Locate(action, action.words[0], false, from, fx, fy) || !Locate(action, action.words[1], true, to, tx, ty))
    return false;
  IWindowServer* server = GetWindowServer();
  // The moves go in global coordinates, given to the server in the pressed window's: the target
  // may be another window, and the pressed one keeps the mouse while the button is down.
  const VRect fromBounds = server->GetWindowBounds(from), toBounds = server->GetWindowBounds(to);
  const GReal gx0 = fromBounds.GetX() + fx, gy0 = fromBounds.GetY() + fy;
  const GReal gx1 = toBounds.GetX() + tx, gy1 = toBounds.GetY() + ty;
  fStepAction = action;
  for (int i = 1; i <= kDragMoves; ++i) {
    const sLONG mx = sLONG(gx0 + (gx1 - gx0) * i / kDragMoves - fromBounds.GetX());
    const sLONG my = sLONG(gy0 + (gy1 - gy0) * i / kDragMoves - fromBounds.GetY());
    fSteps.push_back([this, from, mx, my] {
      IWindowServer* s = GetWindowServer();
      if (s && s->InjectMouseMove(from, mx, my)) return true;
      Fail(fStepAction, "the window the drag started in closed during the drag");
      return false;
    });
  }
  fSteps.push_back([this, to, tx, ty, modifiers] {
    IWindowServer* s = GetWindowServer();
    if (s && s->InjectMouseButton(to, tx, ty, kWSButtonLeft, false, modifiers)) return true;
    Fail(fStepAction, "the drag's target window closed before the release");
    return false;
  });
  return server->InjectMouseButton(from, fx, fy, kWSButtonLeft, true, modifiers);
}

bool QzEventScript::PlayMenu(const QzScriptAction& action) {
  std::vector<std::string> path;
  std::string part;
  for (char c : action.argument + "/") {
    if (c != '/') {
      part += c;
      continue;
    }
    path.push_back(Trim(part));
    part.clear();
  }
  // A pop-up menu that a method shows is open already: its items are chosen from the first level.
  if (path[0] == "popup") {
    fStepAction = action;
    for (size_t i = 2; i < path.size(); ++i)
      fSteps.push_back([this, item = path[i], level = i - 1, last = i + 1 == path.size()] {
        return PlayMenuStep(item, level, last);
      });
    return PlayMenuStep(path[1], 0, path.size() == 2);
  }
  VWindow front = ScriptFrontWindow();
  // "application": the application's own bar, whichever window is in front (a window with a bar
  // of its own, a form's, may be).
  const bool application = path[0] == kApplicationBar;
  if (application) front = GetApplicationMenuBarWindow();
  VMenuBar* bar = application ? GetApplicationMenuBar() : VMenuBar::FindInWindow(front);
  const std::string title = application ? std::string(kApplicationBar) : front.GetTitle().ToUTF8();
  if (application && (front.IsNull() || !bar || !bar->IsVisible())) {
    Fail(action, "the application shows no menu bar");
    return false;
  }
  // A window without a bar of its own leaves the application's bar in reach, as the main
  // window's bar stays for a person: a window that is a bar alone (the design menus' across the
  // top), else the front-most window that has one. A bar of the front window's own that has not
  // the item enabled leaves a bar window's in reach too (the form editor's bar holds the editor's
  // items, the design menus over it the rest).
  if (!application && (!bar || (path[0] == "*" && !HasItemToChoose(*bar, path)))) {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    VWindow other;
    VMenuBar* found = nullptr;
    for (const VWindow& w : windows)
      if (VMenuBar* held = w.IsVisible() && w != front ? VMenuBar::FindInWindow(w) : nullptr;
          held && IsBarWindow(w) && held->FindMenuByTitle(VString(path[1].c_str())) >= 0) {
        found = held;
        other = w;
        break;
      }
    for (const VWindow& w : windows)
      if (!found && !bar && (found = VMenuBar::FindInWindow(w))) other = w;
    if (found) {
      bar = found;
      front = other;
    }
  }
  if (!bar) {
    Fail(action, "the front window \"" + title + "\" has no menu bar");
    return false;
  }
  // Another window's bar by its name, as a person clicks the bar of the design menus over a
  // window with a bar of its own.
  if (!application && path[0] != "*" && !bar->GetName().IsEmpty() && bar->GetName().ToUTF8() != path[0]) {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    for (const VWindow& w : windows)
      if (VMenuBar* named = w.IsVisible() ? VMenuBar::FindInWindow(w) : nullptr; named && named->GetName().ToUTF8() == path[0]) {
        front = w;
        bar = named;
        break;
      }
  }
  if (!application && path[0] != "*" && !bar->GetName().IsEmpty() && bar->GetName().ToUTF8() != path[0]) {
    Fail(action, "the menu bar of \"" + title + "\" is \"" + bar->GetName().ToUTF8() + "\", not \"" + path[0] + "\"");
    return false;
  }
  const sLONG menu = bar->FindMenuByTitle(VString(path[1].c_str()));
  if (menu < 0) {
    Fail(action, "no menu \"" + path[1] + "\" in the menu bar of \"" + title + "\"");
    return false;
  }
  fStepAction = action;
  for (size_t i = 2; i < path.size(); ++i)
    fSteps.push_back([this, item = path[i], level = i - 2, last = i + 1 == path.size()] {
      return PlayMenuStep(item, level, last);
    });
  VPoint p = bar->GetTitleBounds(menu).GetCenter();
  bar->FrameToHwnd(p);
  return GetWindowServer()->InjectClick(front.GetNativeWindow(), sLONG(p.GetX()), sLONG(p.GetY()));
}

bool QzEventScript::PlayMenuStep(const std::string& item, size_t level, bool last) {
  VMenuTracker* tracker = VMenuTracker::GetCurrent();
  if (!tracker || sLONG(level) >= tracker->CountLevels()) {
    // The click on the title is handled, but the process showing the menu may not have run yet
    // (a loaded machine): the step waits for it a while, as actions wait for their window.
    const uLONG8 now = Now();
    if (!fWaitingSince) fWaitingSince = now;
    if (now - fWaitingSince < kWindowWaitMs) {
      fSteps.push_front([this, item, level, last] { return PlayMenuStep(item, level, last); });
      fActed = false;
      return false;
    }
    fWaitingSince = 0;
    Fail(fStepAction, "the menu holding \"" + item + "\" did not open");
    return false;
  }
  fWaitingSince = 0;
  VMenu* menu = tracker->GetMenu(sLONG(level));
  const sLONG index = menu->FindItemByTitle(VString(item.c_str()));
  const VMenuItem* found = menu->GetItem(index);
  const VRect r = tracker->GetItemBounds(sLONG(level), index);
  if (!found || r.IsEmpty() || !found->IsSelectable()) {
    tracker->Cancel();
    Fail(fStepAction, "no item \"" + item + "\" that can be chosen in the menu \"" + menu->GetTitle().ToUTF8() + "\"");
    return false;
  }
  IWindowServer* server = GetWindowServer();
  const WindowID window = tracker->GetWindow(sLONG(level)).GetNativeWindow();
  const sLONG x = sLONG(r.GetX() + r.GetWidth() / 2), y = sLONG(r.GetY() + r.GetHeight() / 2);
  if (last) return server->InjectClick(window, x, y);
  // An item on the way opens its sub-menu under the mouse; the last one is clicked.
  if (!found->GetSubMenu()) {
    tracker->Cancel();
    Fail(fStepAction, "\"" + item + "\" has no sub-menu");
    return false;
  }
  return server->InjectMouseMove(window, x, y);
}
