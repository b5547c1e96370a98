#pragma once
// The settings of a method text area (the method editor, the debugger's window, the explorer's
// preview): what it shows and how it draws, as the method editor preferences give them.
#include <cstdint>
#include <map>
#include <vector>

#include "design/MethodEditorPreferences.h"

class IQzDatabase;

// The styles of comments and of command names, which the colouring and the folding tell apart.
constexpr nexa::sLONG kCodeCommentStyle = 9;
constexpr nexa::sLONG kCodeCommandStyle = 5;

// The signed 16-bit number at `at` of a token record (little-endian, as the token line stores
// it); 0 past the record's end.
nexa::sLONG ReadTokenRecord16(const std::vector<uint8_t>& record, size_t at);

// The syntax style of a token record (kind, flags, payload) in the database: what a method's
// text is coloured with, in every area that shows it.
nexa::sLONG GetTokenStyle(const std::vector<uint8_t>& record, IQzDatabase* database);
// A style per character of one line of code on its own (a statement continued over several
// lines is coloured line by line): 0 where no token lies.
std::vector<nexa::uBYTE> GetLineStyles(const nexa::VString& line, IQzDatabase* database);

// The syntax styles of one area, by style index.
class CodeEditorStyles : public IStyleReceiver {
 public:
  using Style = MethodEditorPreferences::Style;
  void SetStyle(nexa::sLONG index, bool bold, bool italic, bool underline, nexa::uBYTE red, nexa::uBYTE green,
                nexa::uBYTE blue) override;
  // Null for a style never set.
  const Style* GetStyle(nexa::sLONG index) const;
  size_t GetCount() const { return fStyles.size(); }

 private:
  std::map<nexa::sLONG, Style> fStyles;
};

class CodeEditorArea : public nexa::VObject {
 public:
  virtual void ShowLineNumbers(bool show) { fLineNumbers = show; }
  bool AreLineNumbersShown() const { return fLineNumbers; }
  CodeEditorStyles& GetStyleReceiver() { return fStyles; }
  virtual void SetFont(const nexa::VString& name, nexa::sLONG size) {
    fFontName = name;
    fFontSize = size;
  }
  const nexa::VString& GetFontName() const { return fFontName; }
  nexa::sLONG GetFontSize() const { return fFontSize; }
  // 0 none, 1 box, 2 bold, 3 back colour; another number is refused.
  virtual void SetMatchingParenthesisStyle(nexa::sLONG style);
  nexa::sLONG GetMatchingParenthesisStyle() const { return fParenthesisStyle; }
  // Indexes 0 to 7 (MethodEditorPreferences::ColorIndex); another index is refused.
  virtual void SetColor(nexa::sLONG index, const nexa::VColor& color);
  nexa::VColor GetColor(nexa::sLONG index) const;

 private:
  bool fLineNumbers = false;
  CodeEditorStyles fStyles;
  nexa::VString fFontName;
  nexa::sLONG fFontSize = 0;
  nexa::sLONG fParenthesisStyle = 0;
  nexa::VColor fColors[MethodEditorPreferences::kColorCount];
};
