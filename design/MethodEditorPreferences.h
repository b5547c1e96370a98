#pragma once
// The method editor's settings, one set for the application, read from the user preferences
// (element "method_editor"). Every code editor area subscribes to its change signal, which fires
// after each reload, line-number toggle and font size change; a subscriber is called in the task
// that subscribed.
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/components/IStyleReceiver.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VColor.h"

namespace nexa {
class VPreferences;
class VTask;
}  // namespace nexa

class MethodEditorPreferences : public nexa::VObject {
 public:
  // The colours by index.
  enum ColorIndex : nexa::sLONG {
    kCursorLine = 0,
    kCursorLineBackground,
    kHighlightBackground,
    kMatchingParenthesisBackground,
    kSuggestion,
    kBackground,
    kMatchingParenthesis,
    kProtectedText,
    kColorCount
  };
  // Matching parenthesis styles.
  enum : nexa::sLONG { kParenthesisNone = 0, kParenthesisBox, kParenthesisBold, kParenthesisBackColor };
  static constexpr nexa::sLONG kMinFontSize = 5, kMaxFontSize = 255;
  // A syntax style: its three attribute flags and colour.
  struct Style {
    bool bold = false, italic = false, underline = false;
    nexa::VColor color;
  };

  MethodEditorPreferences();
  ~MethodEditorPreferences() override;

  // The application's settings.
  static MethodEditorPreferences& Get();

  // Reads every setting (the defaults for those absent; null: all defaults), then signals.
  void Reload(const nexa::VPreferences* preferences);
  // The values as they are now, into the preferences (so the next reload gives them back).
  void Save(nexa::VPreferences* preferences) const;

  bool GetShowLineNumbers() const { return fShowLineNumbers; }
  void ToggleLineNumbers();
  const nexa::VString& GetFontName() const { return fFontName; }
  nexa::sLONG GetFontSize() const { return fFontSize; }
  // Kept within 5 to 255; signals when the size changes.
  void SetFontSize(nexa::sLONG size);
  // Adds the delta to the size (kept within 5 to 255), writes it into the preferences (when
  // given), reads them all again and signals.
  void ChangeFontSize(nexa::sLONG delta, nexa::VPreferences* preferences);
  nexa::sLONG GetMatchingParenthesisStyle() const { return fParenthesisStyle; }
  // "none", "box", "bold" or "backColor", compared exactly; another text keeps the style.
  void SetMatchingParenthesisStyleName(const nexa::VString& name);
  // Tab width in characters.
  nexa::sLONG GetIndentation() const { return fIndentation; }
  bool GetShowLists() const { return fShowLists; }
  bool GetSuggestConstants() const { return fSuggestConstants; }
  bool GetSuggestVariables() const { return fSuggestVariables; }
  bool GetSuggestTables() const { return fSuggestTables; }
  // A suggestion is accepted by tab and by the delimiter characters.
  bool GetValidateWithDelimiters() const { return fValidateWithDelimiters; }
  // Black for an index outside 0 to 7.
  nexa::VColor GetColor(nexa::sLONG index) const;

  // Styles 0 to 14 and 50 to 56, each with its three attribute flags and colour.
  void WriteStyles(IStyleReceiver& receiver) const;
  static bool IsStyleIndex(nexa::sLONG index) { return (index >= 0 && index <= 14) || (index >= 50 && index <= 56); }

  // The change signal. The handler runs in the target task: at once when the signal fires in it,
  // else as a message the task executes; a handler disconnected before its message runs is not
  // called. Connect answers the connection's number for Disconnect.
  nexa::sLONG Connect(nexa::VTask* target, std::function<void()> handler);
  void Disconnect(nexa::sLONG connection);

 private:
  struct Connection;

  void Signal();

  bool fShowLineNumbers = true;
  nexa::VString fFontName;
  nexa::sLONG fFontSize = 12;
  nexa::sLONG fParenthesisStyle = kParenthesisBox;
  nexa::sLONG fIndentation = 10;
  bool fShowLists = true;
  bool fSuggestConstants = true, fSuggestVariables = true, fSuggestTables = true;
  bool fValidateWithDelimiters = true;
  nexa::VColor fColors[kColorCount];
  std::map<nexa::sLONG, Style> fStyles;
  std::mutex fMutex;  // guards the connections: areas of several tasks subscribe
  std::map<nexa::sLONG, std::shared_ptr<Connection>> fConnections;
  nexa::sLONG fLastConnection = 0;
};
