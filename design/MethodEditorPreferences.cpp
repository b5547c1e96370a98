#include "design/MethodEditorPreferences.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VMessage.h"
#include "platform/fundus/VTask.h"
#include "platform/tagwork/VPreferences.h"

using namespace nexa;

namespace {

constexpr const char* kPath = "method_editor";
constexpr const char* kStylesPath = "method_editor/styles";

const char* const kColorKeys[MethodEditorPreferences::kColorCount] = {
    "cursor_line",         "cursor_line_background", "highlight_background", "matching_parenthesis_background",
    "suggestion",          "background",             "matching_parenthesis", "protected_text"};
const char* const kDefaultColors[MethodEditorPreferences::kColorCount] = {
    "#000000", "#EEF3FF", "#C8DCFF", "#FFE6A0", "#808080", "#FFFFFF", "#C00000", "#A0A0A0"};

// Plain text, then keywords, commands, constants, tables, fields, variables... by index; the
// 50s are the editor's own marks (errors, comments of the debugger, breakpoints).
struct DefaultStyle {
  sLONG index;
  const char* text;
};
const DefaultStyle kDefaultStyles[] = {
    {0, "#000000"},       {1, "#0000C0 bold"},  {2, "#000080"}, {3, "#006000 underline"},
    {4, "#6A3D9A bold"},  {5, "#6A3D9A"},       {6, "#008080"}, {7, "#008000 italic"},
    {8, "#C06000"},       {9, "#800000"},       {10, "#404040"}, {11, "#0060C0"},
    {12, "#808000"},      {13, "#000000 bold"}, {14, "#FF0000"}, {50, "#FF0000 underline"},
    {51, "#808080 italic"}, {52, "#C00000 bold"}, {53, "#0000FF"}, {54, "#008000"},
    {55, "#800080"},      {56, "#404040 italic"}};

std::string StyleKey(sLONG index) { return "style_" + std::to_string(index); }

// "#RRGGBB" then any of the words bold, italic, underline; a colour that does not read keeps the
// default, so a damaged setting never turns a style black.
void ParseStyle(const VString& text, MethodEditorPreferences::Style& style) {
  std::string s = text.ToUTF8();
  std::vector<std::string> words;
  for (size_t at = 0; at < s.size();) {
    size_t end = s.find(' ', at);
    if (end == std::string::npos) end = s.size();
    if (end > at) words.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return;
  VColor color;
  if (color.FromCSSColor(VString(words[0]))) style.color = color;
  style.bold = std::find(words.begin(), words.end(), "bold") != words.end();
  style.italic = std::find(words.begin(), words.end(), "italic") != words.end();
  style.underline = std::find(words.begin(), words.end(), "underline") != words.end();
}

}  // namespace

struct MethodEditorPreferences::Connection {
  VRefPtr<VTask> target;
  std::function<void()> handler;
  std::atomic<bool> connected{true};
};

namespace {

class ChangeMessage : public VMessage {
 public:
  explicit ChangeMessage(std::shared_ptr<void> connection, std::function<void()> run)
      : fConnection(std::move(connection)), fRun(std::move(run)) {}

 protected:
  void DoExecute() override { fRun(); }

 private:
  std::shared_ptr<void> fConnection;  // keeps the handler alive until the message ran
  std::function<void()> fRun;
};

}  // namespace

MethodEditorPreferences::MethodEditorPreferences() { Reload(nullptr); }

MethodEditorPreferences::~MethodEditorPreferences() {
  std::lock_guard<std::mutex> lock(fMutex);
  for (auto& [number, connection] : fConnections) connection->connected = false;
}

MethodEditorPreferences& MethodEditorPreferences::Get() {
  static MethodEditorPreferences* preferences = new MethodEditorPreferences;  // lives with the program
  return *preferences;
}

void MethodEditorPreferences::Reload(const VPreferences* preferences) {
  VString text;
  fShowLineNumbers = preferences ? preferences->GetBooleanPref(kPath, "show_line_numbers", true) : true;
  fFontName = preferences && preferences->GetStringPref(kPath, "font_name", text) && !text.IsEmpty()
                  ? text
                  : VString("DejaVu Sans Mono");
  fFontSize = std::clamp<sLONG>(preferences ? preferences->GetLongPref(kPath, "font_size", 12) : 12, kMinFontSize,
                                kMaxFontSize);
  // Stored by name, or by number by earlier versions; missing, the default "box"; a name of
  // another spelling keeps the style there was.
  if (!preferences || !preferences->GetStringPref(kPath, "matching_parenthesis_style", text)) text = VString("box");
  if (!text.IsEmpty() && text[0] >= u'0' && text[0] <= u'9') {
    const sLONG number = text.GetLong();
    if (number >= kParenthesisNone && number <= kParenthesisBackColor) fParenthesisStyle = number;
  } else {
    SetMatchingParenthesisStyleName(text);
  }
  fIndentation = preferences ? preferences->GetLongPref(kPath, "indentation", 10) : 10;
  fShowLists = preferences ? preferences->GetBooleanPref(kPath, "show_lists", true) : true;
  fSuggestConstants = preferences ? preferences->GetBooleanPref(kPath, "suggest_constants", true) : true;
  fSuggestVariables = preferences ? preferences->GetBooleanPref(kPath, "suggest_variables", true) : true;
  fSuggestTables = preferences ? preferences->GetBooleanPref(kPath, "suggest_tables", true) : true;
  fValidateWithDelimiters = !(preferences && preferences->GetStringPref(kPath, "character_suggestion_validation", text)) ||
                            text == VString("tabAndDelimitors");
  for (sLONG i = 0; i < kColorCount; ++i) {
    fColors[i].FromCSSColor(VString(kDefaultColors[i]));
    if (preferences && preferences->GetStringPref(kPath, kColorKeys[i], text)) fColors[i].FromCSSColor(text);
  }
  fStyles.clear();
  for (const DefaultStyle& d : kDefaultStyles) {
    Style& style = fStyles[d.index];
    ParseStyle(VString(d.text), style);
    if (preferences && preferences->GetStringPref(kStylesPath, StyleKey(d.index).c_str(), text)) ParseStyle(text, style);
  }
  Signal();
}

void MethodEditorPreferences::Save(VPreferences* preferences) const {
  if (!preferences) return;
  preferences->SetBooleanPref(kPath, "show_line_numbers", fShowLineNumbers);
  preferences->SetStringPref(kPath, "font_name", fFontName);
  preferences->SetLongPref(kPath, "font_size", fFontSize);
  preferences->SetLongPref(kPath, "matching_parenthesis_style", fParenthesisStyle);
  VString text;
  for (sLONG i = 0; i < kColorCount; ++i) {
    fColors[i].ToCSSColor(text);
    preferences->SetStringPref(kPath, kColorKeys[i], text);
  }
  for (const auto& [index, style] : fStyles) {
    style.color.ToCSSColor(text);
    if (style.bold) text += VString(" bold");
    if (style.italic) text += VString(" italic");
    if (style.underline) text += VString(" underline");
    preferences->SetStringPref(kStylesPath, StyleKey(index).c_str(), text);
  }
}

void MethodEditorPreferences::ToggleLineNumbers() {
  fShowLineNumbers = !fShowLineNumbers;
  Signal();
}

void MethodEditorPreferences::SetFontSize(sLONG size) {
  size = std::clamp(size, kMinFontSize, kMaxFontSize);
  if (size == fFontSize) return;
  fFontSize = size;
  Signal();
}

void MethodEditorPreferences::ChangeFontSize(sLONG delta, VPreferences* preferences) {
  const sLONG size = std::clamp<sLONG8>(sLONG8(fFontSize) + delta, kMinFontSize, kMaxFontSize);
  if (!preferences) {
    SetFontSize(sLONG(size));
    return;
  }
  {
    StCriticalSectionLocker lock(preferences->GetLock());
    preferences->SetLongPref(kPath, "font_size", sLONG(size));
    preferences->SetChanged(true);
  }
  Reload(preferences);
}

void MethodEditorPreferences::SetMatchingParenthesisStyleName(const VString& name) {
  static const char* const kNames[] = {"none", "box", "bold", "backColor"};
  for (sLONG i = 0; i < 4; ++i)
    if (name == VString(kNames[i])) fParenthesisStyle = i;
}

VColor MethodEditorPreferences::GetColor(sLONG index) const {
  return index >= 0 && index < kColorCount ? fColors[index] : VColor();
}

void MethodEditorPreferences::WriteStyles(IStyleReceiver& receiver) const {
  for (const auto& [index, style] : fStyles)
    receiver.SetStyle(index, style.bold, style.italic, style.underline, style.color.GetRed(), style.color.GetGreen(),
                      style.color.GetBlue());
}

sLONG MethodEditorPreferences::Connect(VTask* target, std::function<void()> handler) {
  auto connection = std::make_shared<Connection>();
  connection->target.Set(target ? target : VTask::GetCurrent());
  connection->handler = std::move(handler);
  std::lock_guard<std::mutex> lock(fMutex);
  fConnections[++fLastConnection] = std::move(connection);
  return fLastConnection;
}

void MethodEditorPreferences::Disconnect(sLONG number) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto found = fConnections.find(number);
  if (found == fConnections.end()) return;
  found->second->connected = false;
  fConnections.erase(found);
}

void MethodEditorPreferences::Signal() {
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& [number, connection] : fConnections) connections.push_back(connection);
  }
  VTask* current = VTask::GetCurrent();
  for (const std::shared_ptr<Connection>& connection : connections) {
    if (connection->target.Get() == current) {
      if (connection->connected) connection->handler();
      continue;
    }
    Connection* c = connection.get();
    auto message = VRefPtr<VMessage>::Adopt(new ChangeMessage(connection, [c] {
      if (c->connected) c->handler();
    }));
    message->PostTo(connection->target.Get());
  }
}
