#pragma once
// Method editor macros: named pieces of method text read from the ".xml" files of the folders
// named "Macros v2", with tags that stand for the selection, the date, the time, the users, the
// method's name and a clipboard, expanded when the macro is inserted.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

// The events a macro may run on by itself ("method_event").
enum : nexa::sLONG {
  kMacroEventCreate = 1,
  kMacroEventSave = 2,
  kMacroEventLoad = 4,
  kMacroEventClose = 8,
  kMacroEventTab = 16
};

struct ME_Macro {
  nexa::VString name, text, typeAheadText;
  bool usesSelection = false;
  bool hiddenFromTypeAhead = false, hiddenFromMenu = false, hiddenFromToolbar = false;
  nexa::sLONG eventMask = 0;  // 1 on_create, 2 on_save, 4 on_load, 8 on_close, 16 on_tab
  nexa::sLONG version = 1;
};

// What a macro's method block left: its action (1 or 3 the text replacement, 2 or 4 the BLOB
// one, 3 and 4 also replacing the whole method; 0 empties the expansion) and the replacement.
struct MacroMethodResult {
  nexa::sLONG action = 0;
  nexa::VString replacement;
  // False when the method could not run (no database, code that does not parse, no process) or
  // stopped on an error.
  bool ran = false;
};

// What an expansion reads of the editor and of the program.
struct MacroContext {
  nexa::VString selection;
  nexa::VString methodName;
  nexa::VString currentUser;
  nexa::VString systemUser;
  // The user clipboard n (1 to 10), or the system clipboard's text for 0.
  std::function<nexa::VString(nexa::sLONG)> clipboard;
  // Today's date and the time of day as their formats of that number give them.
  std::function<nexa::VString(nexa::sLONG)> date, time;
  // Runs the code of a method block (with the macro's version); none: the block stays as text.
  std::function<MacroMethodResult(const nexa::VString& code, nexa::sLONG version)> runMethod;
};

class ME_MacroArray {
 public:
  // The macros of an XML text (a "macros" root holding "macro" elements), appended in element
  // order; false, and none, for a text that does not parse or another root.
  bool LoadText(const std::string& xml);
  bool LoadFile(const std::filesystem::path& file);
  const std::vector<ME_Macro>& GetMacros() const { return fMacros; }
  // The macros shown in the menu, in order.
  std::vector<const ME_Macro*> GetMenuMacros() const;

 private:
  std::vector<ME_Macro> fMacros;
};

// The tag names (string list 187 of the resources, these when it has none).
nexa::VString GetMacroTagName(nexa::sLONG item);

// The macro's text with its tags replaced kind after kind: selection, date, time, current user,
// system user, method name, the empty tag, clipboard; its first "<method>" ... "</method>"
// block (looked for in the macro's own text, its code left as written) is run when the context
// runs methods and replaced by what the method left, or the whole text emptied when it left
// action 0. The caret tag stays. `outReplaceAll`: the method asked for the whole method to be
// replaced (actions 3 and 4). `outMethodFailed`: the block's method could not run (the text
// is then empty and is not to replace anything).
nexa::VString ExpandMacro(const ME_Macro& macro, const MacroContext& context, bool* outReplaceAll = nullptr,
                          bool* outMethodFailed = nullptr);

// The ".xml" files of the folders, each folder's "Macros v2" in the given order, names sorted.
std::vector<std::filesystem::path> ListMacroFiles(const std::vector<std::filesystem::path>& folders);

// Makes room for the default file in "Macros v2": the file there of that name is renamed with
// "_1" to "_63" before its extension (the first name free). False when none was free (the file
// then stays, and nothing is to be converted over it).
bool MakeRoomForDefaultMacroFile(const std::filesystem::path& folder, const std::string& fileName);
