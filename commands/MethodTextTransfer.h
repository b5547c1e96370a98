#pragma once
// Methods named by their path, and their text exported and imported with the attributes header,
// "//%attributes = " + a JSON object + " comment added and reserved by Qz.", whose object names
// the interface language ("lang") and, for a project method, its groups, flags and folder.
#include <vector>

#include "design/VMethodPath.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VFormInfo;
class VLayoutDocument;
class VQzDatabase;
struct CommandCall;

constexpr nexa::sWORD kErrPathKinds = -9761;
constexpr nexa::sWORD kErrCompiledDatabase = -9762;
constexpr nexa::sWORD kErrComponentDatabase = -9763;
constexpr nexa::sWORD kErrNoSuchPath = -9768;
constexpr nexa::sWORD kErrCodeUnreadable = -9774;
constexpr nexa::sWORD kErrTextRefused = -9775;
constexpr nexa::sWORD kErrNoCode = -9776;
constexpr nexa::sWORD kErrOtherLanguage = -9777;
constexpr nexa::sWORD kErrSameObjectName = -9802;
constexpr nexa::sWORD kErrUnnamedObject = -9803;

// The code a path resolves to in a database: its kind and code id (0: no code yet).
struct VResolvedCode {
  nexa::sLONG kind = VMethodPath::kNone;
  nexa::sLONG codeID = 0;
  nexa::sLONG formKey = 0;      // form paths: the form's key
  nexa::sLONG tableNumber = 0;  // triggers and table forms: the table's number
};

// The first table of that name, in table order; null when none, or when that table is deleted.
VDBQzTableProxy* FindTableByName(VQzDatabase& database, const nexa::VString& name);
// Resolves the path among the kinds of the mask (1 project methods, 2 database methods,
// 4 project forms, 8 triggers, 16 table forms; a form path names the form method or one
// object's method); false when it does not resolve.
bool ResolveMethodPath(VQzDatabase& database, const VMethodPath& path, nexa::sLONG kindMask, bool mustExist,
                       VResolvedCode& out);
// The paths of the kinds of the mask: project methods in list order, project forms, then
// database methods, then each table's trigger and forms in table order. With a stamp above 0,
// only code changed after it. 0, or the listing error with its "path" or "form" in `detail`.
nexa::sWORD ListMethodPaths(VQzDatabase& database, nexa::sLONG kindMask, nexa::sLONG8 stamp,
                            std::vector<nexa::VString>& out, nexa::VString& detail);
// The paths of one form: its form method, then its object methods in layout order (`tableName`
// for a table's form). On -9802 `detail` is the second object's path, on -9803 the form's name.
nexa::sWORD ListFormMethodPaths(VQzDatabase& database, const VFormInfo& form, const nexa::VString& tableName,
                                nexa::sLONG8 stamp, std::vector<nexa::VString>& out, nexa::VString& detail);
// The same over a layout of the form already read (null: the form method only). A layout read
// from the structure names every object, so an unnamed one comes only from a layout changed in
// memory.
nexa::sWORD ListLayoutMethodPaths(VQzDatabase& database, const VFormInfo& form, VLayoutDocument* layout,
                                  const nexa::VString& tableName, nexa::sLONG8 stamp, std::vector<nexa::VString>& out,
                                  nexa::VString& detail);

// 0 or the language error; `out` is the header line and the code's lines joined by carriage
// returns.
nexa::sWORD ExportMethodText(VQzDatabase& database, const VMethodPath& path, const VResolvedCode& code,
                             nexa::VString& out);
// 0 or the language error; nothing is changed on an error.
nexa::sWORD ImportMethodText(VQzDatabase& database, const VMethodPath& path, const VResolvedCode& code,
                             const nexa::VString& text);
// The interface language's code in headers: "fr" or "en".
nexa::VString CurrentHeaderLanguage();
