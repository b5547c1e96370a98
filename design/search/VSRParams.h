#pragma once
// What one design search looks for and where: the search type, the text and its operator, the
// date and folder conditions, the replacement text and the flags that choose what is visited.
// One program-wide set edited by the search dialog; each search works on its own copy.
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VIntlMgr;
}
class VSRObject;

// Operators.
enum : nexa::sLONG {
  kSROperatorAny = 1,
  kSROperatorIs = 2,
  kSROperatorWholeWord = 3,
  kSROperatorContains = 4,
  kSROperatorBeginsWith = 5,
  kSROperatorEndsWith = 6,
};

// Search types.
enum : nexa::uLONG {
  kSRTypeFormula = 1,
  kSRTypeVariable = 2,
  kSRTypeStructure = 3,
  kSRTypeFormObject = 4,
  kSRTypeComment = 5,
  kSRTypeMethod = 6,
  kSRTypeUnused = 7,
  kSRTypeText = 8,
  kSRTypeObject = 9,
  kSRTypeForm = 10,
  kSRTypeConstant = 11,
  kSRTypeString = 12,
  kSRTypeCommand = 13,
  kSRTypePlugin = 14,
  kSRTypeAny = 15,
  kSRTypeDependencies = 16,
};

// The flags, by their place in the flags array; the bit in the flags word is the same number
// except for formats and filters, which have no bit (kept in slot 31).
enum SRFlag : nexa::sLONG {
  kSRCaseSensitive = 0,
  kSRInForms = 1,
  kSRFormNames = 2,
  kSRInMethods = 3,
  kSRProjectMethodNames = 4,
  kSRMenuItemMethods = 5,
  kSRMenuItemTitles = 6,
  kSRMenuBarNames = 7,
  kSRUnnamed8 = 8,
  kSRListItems = 9,
  kSRListNames = 10,
  kSRUnnamed11 = 11,
  kSRComments = 12,
  kSRVariables = 13,
  kSRTableNames = 14,
  kSRFieldNames = 15,
  kSRObjectTexts = 16,
  kSRObjectNames = 17,
  kSRPictureNames = 18,
  kSRObjectPictures = 19,
  kSRTipTexts = 20,
  kSRTipNames = 21,
  kSRObjectTips = 22,
  kSRUnusedGlobalVariables = 23,
  kSRUnusedLocalVariables = 24,
  kSRUnusedMethods = 25,
  kSRConstants = 26,
  kSRPluginCommands = 27,
  kSRCommands = 28,
  kSRObjectStyleSheets = 29,
  kSRUserStartupMethods = 30,
  kSRFormatsAndFilters = 31,
  kSRFlagCount = 32,
};

// Date operators.
enum : nexa::uLONG {
  kSRDateAny = 1,
  kSRDateOn = 3,
  kSRDateBefore = 4,
  kSRDateAfter = 5,
  kSRDateNotOn = 6,
};

// One match in a text: the 0-based position and the length.
using SRMatch = std::pair<nexa::sLONG, nexa::sLONG>;

// The toolbox string finder: every match of the pattern in the text under the finding mode (the
// operator codes: 1 the whole text, 2 the whole text when it is like the pattern, 3 whole words,
// 4 every occurrence, 5 at the start only, 6 at the end only), compared with case or without.
std::vector<SRMatch> FindAllMatches(const nexa::VString& text, const nexa::VString& pattern, nexa::sLONG mode,
                                    bool caseSensitive);

class VSRParams : public nexa::VRefCountable {
 public:
  VSRParams();
  VSRParams(const VSRParams& other);
  VSRParams& operator=(const VSRParams&) = delete;

  void CopyFrom(const VSRParams& other);
  // The same search: every field but the replacement text and the replacing mark.
  bool IsSameAs(const VSRParams& other) const;

  void SetFlags(nexa::uLONG flags);
  nexa::uLONG GetFlags() const;
  void SetText(const nexa::VString& text) { fText = text; }

  bool Matches(const nexa::VString& text) const;
  // A name or a single text: by the operator (4 the first occurrence, 3 every one...).
  bool ReplaceIn(nexa::VString& text) const;
  // Every occurrence under the operator, from the last to the first; how many.
  nexa::sLONG ReplaceAll(nexa::VString& text) const;
  // Every occurrence under the operator, as the finder gives them.
  std::vector<SRMatch> FindAll(const nexa::VString& text) const;

  bool Flag(SRFlag flag) const { return fFlags[flag]; }
  void SetFlag(SRFlag flag, bool on) { fFlags[flag] = on; }
  bool AnyUnusedFlag() const {
    return fFlags[kSRUnusedMethods] || fFlags[kSRUnusedGlobalVariables] || fFlags[kSRUnusedLocalVariables];
  }

  nexa::VIntlMgr* fIntlMgr = nullptr;
  nexa::sLONG fOperator = kSROperatorContains;
  nexa::VString fText;
  nexa::uLONG fDateOperator = kSRDateAny;
  nexa::sLONG fDate = 0;  // Julian day
  nexa::sLONG fFolder = 0;
  nexa::uLONG fSearchType = kSRTypeText;
  nexa::VString fReplacementText;
  bool fReplacing = false;
  bool fFlags[kSRFlagCount] = {};
  std::vector<nexa::VRefPtr<VSRObject>> fObjects;

 protected:
  ~VSRParams() override;
};

// The program-wide parameters of the search dialog, made on first use.
VSRParams* InitGlobalSearchParams();
VSRParams* GetGlobalSearchParams();
void SetGlobalSearchParams(nexa::uLONG searchType, nexa::sLONG op, const nexa::VString& text, nexa::uLONG dateOperator,
                           nexa::sLONG julianDay, nexa::sLONG folder, bool inForms, bool inMethods, bool caseSensitive);

// The search dialog's choices turned into parameters: the type key, the comparison choice (1 to
// 4), the text (kept in the shared find history), the date choice and day, the folder id.
struct SRDialogChoices {
  nexa::VString typeKey;
  nexa::sLONG comparison = 1;
  nexa::VString text;
  nexa::sLONG dateChoice = 1;
  nexa::sLONG julianDay = 0;
  nexa::sLONG folder = 0;
  bool inForms = true;
  bool inMethods = true;
  bool caseSensitive = false;
};
void AcceptGlobalSearchChoices(const SRDialogChoices& choices);
// The search type of a dialog key ("text", "formula"...).
nexa::uLONG SearchTypeOfKey(const nexa::VString& key);

// The shared find history (oldest first, at most 15) and its text; a new text is appended, the
// oldest leaving past 15; an empty or known text changes nothing.
const std::vector<nexa::VString>& GetFindHistory();
void AddToFindHistory(const nexa::VString& text);
