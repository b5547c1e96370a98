#pragma once
// Where the wizard's records live. Built-in samples, style sets, button families and actions,
// screen sizes and form styles are resources of the program's dialog database (positive ids),
// found through its resource chain, to which the wizard's own resource file beside the dialog
// database is added on first use. What the user saves (samples, changed style sets, the
// remembered choices) goes into the host database's pseudo-resources.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/Kernel.h"

class CPseudoResContainer;
class VQzDatabase;
class VResourceChain;

// The dialog database's chain with the wizard's file in it; null without a dialog database.
VResourceChain* GetBuiltInResources();
// Another chain in its place (the caller keeps it alive); null: the dialog database's again.
void SetBuiltInResources(VResourceChain* chain);
// The wizard's resource file of a dialog database structure: beside it, of the same name, ".RSR".
std::string WizardResourceFileOf(const std::string& dialogStructure);

// A built-in resource's bytes and name; false when none has it.
bool GetBuiltInResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out,
                        nexa::VString* outName = nullptr);

// The application's host database (null when none is open) and its structure's pseudo-resource
// container, where user records are stored (null without one).
VQzDatabase* GetWizardHostDatabase();
CPseudoResContainer* GetUserResources();
bool UserResourcesWritable();
// A user record; false when it is missing or written in the other byte order.
bool GetUserResource(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out);
// Whether the store holds it, readable or not.
bool HasUserResource(nexa::OsType type, nexa::sLONG id);
// 0 or the store's error; -1 without a writable store.
nexa::sWORD PutUserResource(nexa::OsType type, nexa::sLONG id, const std::vector<nexa::uBYTE>& data,
                            const nexa::VString* name = nullptr);
nexa::sWORD RemoveUserResource(nexa::OsType type, nexa::sLONG id);
// An id the type does not use in the user store; 0 when there is none.
nexa::sLONG UniqueUserResourceID(nexa::OsType type);

// The wizard's records keep 16-bit words in the host byte order.
nexa::sWORD GetRecordWord(const std::vector<nexa::uBYTE>& record, size_t at);
void SetRecordWord(std::vector<nexa::uBYTE>& record, size_t at, nexa::sWORD value);
// A length-prefixed string in a field of `size` bytes (at most size - 1 characters, at most
// 255): false when the record does not hold it.
bool GetRecordString(const std::vector<nexa::uBYTE>& record, size_t at, size_t size, nexa::VString& out);
void SetRecordString(std::vector<nexa::uBYTE>& record, size_t at, size_t size, const nexa::VString& text);
// A name as the wizard stores names: its first 31 characters (30 when a pair would be split).
constexpr nexa::sLONG kStoredNameLength = 31;
nexa::VString CutToStoredName(const nexa::VString& name);
