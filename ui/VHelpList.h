#pragma once
// Help files: an application's help is a page beside its structure file (NAME.html, NAME.htm or
// NAME.chm, else the same in its Resources folder). A help file opens with the desktop's default
// handler (xdg-open), started with an argument vector, never through a shell: the path reaches it
// as one argument whatever its characters. WinHelp files (.hlp) have no viewer here and answer
// false.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

struct VHelpItem {
  enum Kind : nexa::sLONG { kSeparator = 0, kHelpFile = 1, kCommand = 2 };
  enum FileType : nexa::sLONG { kWinHelp = 1, kHtml = 2, kCompiledHtml = 4 };
  nexa::sLONG kind = kHelpFile;
  nexa::uLONG command = 0;
  nexa::sLONG fileType = kHtml;
  nexa::VString title;
  std::string path;
  nexa::sWORD menuId = 0;
  bool enabled = true;
};

// The help beside a file: its name with "html", then "htm", then "chm" as extension; one item
// appended for the first that exists. Whether one was found.
bool AddHelpBesideFile(const std::string& path, nexa::sLONG kind, const nexa::VString& title,
                       std::vector<VHelpItem>& list);
// The same, then in the Resources folder beside the file.
bool AddHelpForFile(const std::string& path, nexa::sLONG kind, std::vector<VHelpItem>& list, const nexa::VString& title);

// Opens a help file with the desktop's handler; a context number goes to an HTML page as its
// anchor. False for a file that does not exist, a WinHelp file, or a handler that cannot start.
bool OpenHelpFile(nexa::sLONG fileType, const std::string& path, nexa::sLONG context);
// The help of the application whose structure file is given; false when it has none.
bool OpenDatabaseHelp(const std::string& structurePath, nexa::sLONG context);
// The program that opens help files ("xdg-open"; tests give their own).
void SetHelpOpener(const std::string& program);

// Where a command's documentation page ("page" + its number + ".html") is read: "source" "url"
// opens the online documentation at once; any other value tries the local folder first and falls
// back on the online pages. A local path starting with "./" is relative to the program's folder.
struct DocumentationSettings {
  std::string localPath;  // empty: no local documentation
  std::string source = "url";
  std::string url;        // empty: the built-in address
};
void SetDocumentationSettings(const DocumentationSettings& settings);
const DocumentationSettings& GetDocumentationSettings();
// 0 once opened; -50 without a local folder, -43 for a missing page; else the opener's failure.
nexa::sWORD OpenLocalDocumentation(const std::string& fileName);
// The base address, ending with "/".
std::string GetOnlineDocumentationBase();
nexa::sWORD OpenOnlineDocumentation(const std::string& fileName);
// Whether a page was handed to the opener.
bool ShowCommandHelp(nexa::sLONG command);
