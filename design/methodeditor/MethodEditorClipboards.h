#pragma once
// The method editor's own clipboards, shared by every method editor window for the program's
// life: the history of the last ten texts copied and ten clipboards the user fills.
#include <array>
#include <optional>
#include <vector>

#include "platform/fundus/VString.h"

class MethodEditorClipboards {
 public:
  static constexpr int kCount = 10;

  static MethodEditorClipboards& Get();

  // The newest first; a text already there changes nothing. False when nothing changed.
  bool AddToHistory(const nexa::VString& text);
  // Null for an index outside 0 to 9 or an entry never filled.
  const nexa::VString* GetHistory(int index) const;
  const nexa::VString* GetUser(int index) const;
  // Indexes above 9 are ignored.
  void SetUser(int index, const nexa::VString& text);
  // The text of a user clipboard (empty when absent), shortened for a menu when asked.
  nexa::VString GetUserText(int index, bool shorten) const;
  // One preview per history entry, newest first: a space, then at most 25 visible characters,
  // "..." when the text goes on.
  std::vector<nexa::VString> GetHistoryPreviews() const;
  void Clear();

  static nexa::VString Preview(const nexa::VString& text);
  // Line ends made carriage returns; past 32 characters the first 14, "....", and the 16 from
  // length - 18.
  static nexa::VString ShortenForMenu(const nexa::VString& text);

 private:
  std::array<std::optional<nexa::VString>, kCount> fHistory, fUser;
};

// A table or field reference as the lists insert it ("[Table]Field"), written the way SQL
// text names it: "Table.Field", names with spaces in brackets.
nexa::VString ToSQLReference(const nexa::VString& text);
