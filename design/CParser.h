#pragma once
// The method parser: one line of method text, or a formula, into the token records that the
// interpreter runs, plus the place of each token in the line for the editor. Words resolve
// against the language catalog, the structure, the project methods, the plug-in commands and
// the constants; what does not resolve is kept as unrecognised text, so a parse never fails.
// Tokens stay in source order: precedence and the matching of control statements across lines
// are the interpreter's and the editor's.
#include <cstdint>
#include <memory>
#include <vector>

#include "design/CLex.h"
#include "design/TokenTextEncoding.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "runtime/LegacyHandles.h"

class ACommandEnabler;
class IQzDatabase;
class IQzTableProxy;

// One token of the last parse and its place in the normalised text.
class CToken : public nexa::VObject {
 public:
  CToken(nexa::sLONG start, nexa::sLONG end, nexa::sLONG trimmedEnd, std::vector<uint8_t> record);
  ~CToken() override;

  virtual void DebugDump(nexa::VString& out) const;

  nexa::sLONG fStart;
  nexa::sLONG fEnd;
  // The end less one when the token's own text ends with a space.
  nexa::sLONG fTrimmedEnd;
  // The token record: kind, flags, payload (a real constant holds its double at offset 4).
  std::vector<uint8_t> fRecord;
};

class CTokenArray : public nexa::VObject {
 public:
  CTokenArray();
  ~CTokenArray() override;

  void Add(std::unique_ptr<CToken> token) { fTokens.push_back(std::move(token)); }
  void Clear() { fTokens.clear(); }
  nexa::sLONG Count() const { return nexa::sLONG(fTokens.size()); }
  CToken* Get(nexa::sLONG index) const;

 private:
  std::vector<std::unique_ptr<CToken>> fTokens;
};

// Parse status.
constexpr nexa::sLONG kParseOK = 0;
constexpr nexa::sLONG kParseBadBrackets = 2;   // a word holds '[' but not at its start, or no ']'
constexpr nexa::sLONG kParseNameRefused = 3;   // a name too long, or a method refused

// Line-check messages: items of this localized string list.
constexpr nexa::sLONG kLineCheckMessageList = 872;
// The control keywords: items 1 to 12 of this localized string list.
constexpr nexa::sLONG kKeywordList = 34;

class CParser : public nexa::VObject {
 public:
  // The host database when none is given.
  CParser(bool allMethods, IQzDatabase* database = nullptr, bool virtualStructure = false);
  ~CParser() override;
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  virtual void DebugDump(nexa::VString& out) const;
  // From now on a bare field name records the default table's number instead of 0.
  virtual void SetExplicitTableNumbers();
  // The normalised text, or with `rendered` the tokens printed back (in number mode when
  // asked), with the default table as context.
  virtual void GetText(nexa::VString& out, bool rendered, bool numberMode = false) const;
  // Parses a whole line; the tokens stay available until the next parse. Returns the status.
  virtual nexa::sLONG Parse(nexa::sLONG defaultTable, const nexa::UniChar* text, nexa::sLONG length,
                            uint8_t mode = 0, const ACommandEnabler* checker = nullptr);
  virtual nexa::sLONG ParseString(nexa::sLONG defaultTable, const nexa::VString& text, uint8_t mode = 0,
                                  const ACommandEnabler* checker = nullptr);
  // Indentation change from the first token: `which` 1 for this line, else for the lines after.
  virtual nexa::sLONG GetIndentDelta(nexa::sLONG which) const;
  // Checks brackets, keywords and unknown words; the message goes to `outText`. With
  // `commandWanted` the name of the command call open at `position` is given instead. True when
  // the text is not empty.
  virtual bool CheckLine(nexa::VString& outText, nexa::sLONG position, bool* outFlag, bool commandWanted) const;
  // The same check of brackets and keywords, names the parser does not know aside; true, with
  // the message, when one is wrong.
  bool CheckBracketsAndKeywords(nexa::VString& outText) const;
  // The kind of the first token; 8 when there is none.
  virtual uint8_t GetFirstTokenKind() const;
  virtual bool OpensBlock() const;
  virtual nexa::sLONG GetTokenCount() const { return fTokens.Count(); }
  // The last token starting before the position (or at it, with `inclusive`); -1 for none.
  virtual nexa::sLONG FindTokenBefore(nexa::sLONG position, bool inclusive) const;
  virtual void SetVirtualStructureMode(bool on) { fVirtualStructure = on; }

  const CToken* GetToken(nexa::sLONG index) const { return fTokens.Get(index); }
  // Marks the tokens after which the statement goes on to a new line and rebuilds the builder
  // with the marks. Gives the number of indexes equal to the one before them.
  nexa::sLONG MarkLineBreaks(const std::vector<nexa::sWORD>& indexes);

  // A statement written over several source lines, each given without its trailing
  // backslash. A comment ends with its source line. The tokens are cut into one token line per
  // source line; the last token of each line but the last (and of the last one too with
  // `lastContinues`) is marked as going on to the next line.
  nexa::sLONG ParseStatementLines(nexa::sLONG defaultTable, const std::vector<nexa::VString>& lines,
                                  bool lastContinues, uint8_t mode = 0, const ACommandEnabler* checker = nullptr);
  // New token lines of the last parse, owned by the caller: one, or one per source line of
  // ParseStatementLines. False, and none, when a line's tokens exceed what a token line holds
  // (`outTooLong` then set) or memory runs out.
  bool GetTokenLines(std::vector<Handle>& out, bool* outTooLong = nullptr) const;
  // A new token line of every token of the last parse, owned by the caller; null when it
  // cannot be made.
  Handle NewTokenHandle() const;
  // A new token line holding a source line that did not parse, as typed (unrecognised text
  // tokens of the attribute kTokenUnparsedLine, in the encoding of the last parse).
  Handle NewUnparsedLineHandle(const nexa::VString& text) const;
  // Format version of the lines the last parse makes: 13 when its texts are UTF-8.
  nexa::sWORD GetTokenLineVersion() const;
  nexa::sLONG GetParseStatus() const { return fStatus; }
  nexa::sLONG GetDefaultTable() const { return fDefaultTable; }
  IQzDatabase* GetDatabase() const { return fDatabase; }
  // Only methods marked for the action URL count (formulas of web requests).
  void SetActionURLMethodsOnly(bool on) { fActionURLOnly = on; }

  // The database used when a parser is given none.
  static void SetHostDatabase(IQzDatabase* database);
  static IQzDatabase* GetHostDatabase();
  // Forgets the keyword map and the Begin SQL / End SQL texts, read again on next use (after
  // the language's texts changed).
  static void FlushLanguageTexts();

 protected:
  // Prepares a parse of one source line: clears tokens, builder, texts and status; makes the
  // reader.
  void BeginParse(nexa::sLONG defaultTable, const nexa::UniChar* text, nexa::sLONG length, uint8_t mode,
                  const ACommandEnabler* checker);
  void EndParse();
  // Appends a token: the source text since the token start goes to the normalised text.
  void Emit(const std::vector<uint8_t>& record);
  // Emits a long text as kind `kind` tokens of at most 251 bytes (at least one).
  void EmitTextChunks(uint8_t kind, const nexa::VString& text);
  // Whether the text, with blanks before it, begins with Begin SQL (`end` false) or End SQL;
  // gives the units it spans.
  static bool StartsWithSQLKeyword(const nexa::VString& text, bool end, nexa::sLONG* outLength = nullptr);

  TokenTextEncoding fEncoding{false};
  std::unique_ptr<CLex> fReader;
  nexa::sLONG fTokenStart = 0;

 private:
  struct Operator {
    bool isClass;
    nexa::sLONG value;  // operator class, or the character
  };
  Operator ClassifyOperator(nexa::UniChar c);
  void ParseLoop();
  void ReadWordToken(nexa::UniChar first);
  nexa::VString ReadWord(nexa::UniChar first);
  void ReadStringLiteral();
  void ReadComment();
  // Reads a date (after '!') or time (after a lone '?') literal's text. A character it may not
  // hold, or a twelfth one, makes it unrecognised text with its delimiter: false then.
  bool ReadLiteralText(bool time, nexa::VString& text);
  void ReadDateLiteral();
  void ReadTimeLiteral();
  void ReadReferenceLiteral();
  // The end of the source line that holds the position (the whole text when it is one line).
  nexa::sLONG SourceLineEnd(nexa::sLONG position) const;

  // Word resolution.
  std::vector<uint8_t> ResolveWord(const nexa::VString& word);
  bool ResolveSubtablePath(const nexa::VString& word, std::vector<uint8_t>& out);
  bool ResolveTableAndField(const nexa::VString& word, nexa::sLONG& outTable, nexa::sLONG& outField,
                            bool& outBadBrackets) const;
  bool ResolveBareField(const nexa::VString& word, nexa::sLONG& outField) const;
  bool ResolveNumberedForm(const nexa::VString& word, std::vector<uint8_t>& out) const;
  nexa::sLONG FindTableByName(const nexa::VString& name) const;
  nexa::sLONG FindFieldByName(nexa::sLONG table, const IQzTableProxy* proxy, const nexa::VString& name) const;
  std::vector<uint8_t> NameToken(uint8_t kind, const nexa::VString& name, nexa::sLONG maxUnits) const;
  std::vector<uint8_t> TextToken(uint8_t kind, const nexa::VString& text, nexa::sLONG maxBytes) const;
  // The message item of list 872 the line check finds first (0 for none); names the parser does
  // not know count with `unknownWords`. The name of the command call open at `position` (when
  // above 0) goes to `outCommand`.
  nexa::sLONG FirstLineCheckItem(nexa::sLONG position, nexa::VString* outCommand, bool unknownWords) const;
  std::vector<uint8_t> FieldToken(nexa::sLONG table, nexa::sLONG field, const std::vector<nexa::sLONG>& path) const;
  const IQzTableProxy* GetDefaultTableProxy() const;

  nexa::VString fSource;
  nexa::VString fNormalised;
  nexa::sLONG fDefaultTable = 0;
  VQzFormulaBuilder fBuilder;
  nexa::sLONG fStatus = kParseOK;
  CTokenArray fTokens;
  IQzDatabase* fDatabase;
  const ACommandEnabler* fChecker = nullptr;
  uint8_t fMode = 0;
  bool fVirtualStructure;
  bool fAllMethods;
  bool fExplicitTableNumbers = false;
  bool fActionURLOnly = false;

  // Where each token's source began, and the ends of the source lines of a statement written
  // over several lines (empty for one line).
  std::vector<nexa::sLONG> fTokenSourceStarts;
  std::vector<nexa::sLONG> fLineEnds;
  bool fLastContinues = false;
  nexa::sLONG fStepStart = 0;
};

// The kind of a keyword text of list 34; 0 when the text is none.
uint8_t GetKeywordKind(const nexa::VString& text);
// The text of a keyword kind (list 34).
void GetKeywordText(uint8_t kind, nexa::VString& out);
// The text of item 1 to 12 of the keyword list; empty outside.
void GetKeywordItemText(nexa::sLONG item, nexa::VString& out);
// The catalog's Begin SQL (948) or End SQL (949) text.
void GetSQLKeywordText(bool end, nexa::VString& out);
// The command's localized name (key "cmd" and the number; the catalog's name when the
// localization has none), with "(number) " before it when asked.
void GetLocalizedCommandName(nexa::sLONG command, nexa::VString& out, bool withNumber = false);
// The command's localized description (key "desc" and the number); empty when there is none.
void GetLocalizedCommandDescription(nexa::sLONG command, nexa::VString& out);
