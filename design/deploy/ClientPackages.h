#pragma once
// The Windows and Mac client packages of an application personalised from its build settings:
// the engine renamed after the application ("NAME Client"), its icon and version texts, the build
// keys of its Info.plist and the link file to its server. Only settings that do not load are
// reported (70); every other step that fails leaves its part as it was and the others run.
#include <string>

#include "platform/fundus/VString.h"

class InfoBuild;

// A package folder holding an engine ".qze", its ".rsr" and "Resources". 0, or 70.
nexa::sLONG PersonalizeWindowsClient(const std::string& settingsFile, const std::string& packageFolder,
                                     const std::string* iconFile);
// The version texts of the kind's profile in each of the package's languages (1036, 1029, 1033,
// 1031, 1040, 1041, 1034), and the localized name into the "Localized.rsrc" of each ".lproj".
void CustomizeWindowsExecutable(const std::string& executable, const InfoBuild& settings, nexa::sLONG kind);

// A bundle folder ("Contents" with "MacOS" and "Resources"). 0, or 70.
nexa::sLONG PersonalizeMacClient(const std::string& settingsFile, const std::string& bundleFolder,
                                 const std::string* iconFile);
void CustomizeMacBundle(const std::string& bundle, const InfoBuild& settings, nexa::sLONG kind);
// The "CFBundleGetInfoString" and "NSHumanReadableCopyright" lines of a strings file removed, when
// a line feed ends them.
void StripInfoPlistStrings(const std::string& stringsFile);
// The name composed (NFC) and without the characters a file name cannot hold ("/", NUL).
void NormalizeAppName(nexa::VString& out, const nexa::VString& name);
// A creator code as four characters, its bytes from the least significant.
nexa::VString CreatorCodeText(nexa::sLONG creator);
