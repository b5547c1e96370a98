#include "app/QzEventScript.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* const kVerbs[] = {"click", "type", "key", "menu", "close", "wait", "snapshot", "expect-window"};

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
      error = where + "\"" + action.verb + "\" is not an action (click, type, key, menu, close, wait, snapshot, expect-window)";
      return false;
    }
    const bool needsArgument = action.verb != "close";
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
    if (action.verb == "key" && KeyCodeFromName(action.words[0]) == 0) {
      error = where + "\"" + action.words[0] + "\" is not a key name";
      return false;
    }
    const size_t firstModifier = action.verb == "key" ? 1 : action.verb == "click" ? 1 : action.words.size();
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

sLONG QzEventScript::MillisecondsToNextAction() const {
  if (IsFinished()) return -1;
  const uLONG8 now = VSystem::GetMilliseconds();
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
}

bool QzEventScript::PlayNext(const std::string& snapshotsFolder) {
  if (IsFinished()) return false;
  IWindowServer* server = GetWindowServer();
  if (!server) return false;
  if (fWaitUntil && VSystem::GetMilliseconds() < fWaitUntil) return false;
  fWaitUntil = 0;
  // What the last action gave the server is handled first.
  server->Sync();
  if (server->HasPendingEvents()) return false;
  const QzScriptAction& action = fActions[fNext];
  // The program may not have opened the window yet: the action waits for it a while.
  if (!IsReady(action)) {
    const uLONG8 now = VSystem::GetMilliseconds();
    if (!fWaitingSince) fWaitingSince = now;
    if (now - fWaitingSince < kWindowWaitMs) return false;
  }
  fWaitingSince = 0;
  ++fNext;
  fActed = true;
  return Play(action, snapshotsFolder);
}

bool QzEventScript::IsReady(const QzScriptAction& action) const {
  if (action.verb == "wait" || action.verb == "menu") return true;
  VWindow front = VWindowMgr::Get()->GetFrontWindow();
  if (front.IsNull()) return false;
  return action.verb != "expect-window" || front.GetTitle().ToUTF8() == action.argument;
}

bool QzEventScript::Play(const QzScriptAction& action, const std::string& snapshotsFolder) {
  IWindowServer* server = GetWindowServer();
  VWindow front = VWindowMgr::Get()->GetFrontWindow();
  const std::string& verb = action.verb;
  if (verb == "wait") {
    fWaitUntil = VSystem::GetMilliseconds() + uLONG8(std::strtoul(action.words[0].c_str(), nullptr, 10));
    return false;
  }
  if (verb == "menu") {
    Fail(action, "menus are not shown in windows yet");
    return false;
  }
  if (front.IsNull()) {
    Fail(action, "\"" + verb + "\" needs a window, and none is open");
    return false;
  }
  if (verb == "expect-window") {
    const std::string title = front.GetTitle().ToUTF8();
    if (title != action.argument) Fail(action, "the front window is \"" + title + "\", not \"" + action.argument + "\"");
    return false;
  }
  if (verb == "snapshot") {
    const std::string path = SnapshotPath(snapshotsFolder, action.argument);
    if (front.GetBackSurface()->WritePNG(VFilePath(VString(path.c_str()))) != VE_OK)
      Fail(action, "the snapshot \"" + path + "\" cannot be written");
    return false;
  }
  if (verb == "close") return server->InjectCloseRequest(front.GetNativeWindow());
  if (verb == "type") return server->InjectText(action.argument);
  uLONG modifiers = 0;
  sLONG button = kWSButtonLeft, count = 1;
  for (size_t i = 1; i < action.words.size(); ++i) {
    if (action.words[i] == "right") button = kWSButtonRight;
    else if (action.words[i] == "double") count = 2;
    else modifiers |= ModifierFromName(action.words[i]);
  }
  if (verb == "key") return server->InjectKey(KeyCodeFromName(action.words[0]), modifiers);
  // click
  sLONG x = 0, y = 0;
  if (!ParsePoint(action.words[0], x, y)) {
    VContentView* content = front.GetContentView();
    VFrame* frame = content ? content->FindFrameByName(VString(action.words[0].c_str())) : nullptr;
    if (!frame || !frame->IsVisible()) {
      Fail(action, "no object \"" + action.words[0] + "\" in the front window \"" + front.GetTitle().ToUTF8() + "\"");
      return false;
    }
    const VRect r = frame->GetWindowBounds();
    x = sLONG(r.GetX() + r.GetWidth() / 2);
    y = sLONG(r.GetY() + r.GetHeight() / 2);
  }
  return server->InjectClick(front.GetNativeWindow(), x, y, button, count, modifiers);
}
