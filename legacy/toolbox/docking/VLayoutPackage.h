#pragma once
// A legacy editor's layout package: a whole memory resource file (its commands, shortcuts and
// bars, and the version stamp of the profile it was built from), kept in the host's preference
// file as one 'DOCK' resource named after the editor.
#include <string>
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VResourceFile;
class VString;

constexpr uLONG kTypeLayoutPackage = 0x444F434B;  // 'DOCK'
constexpr uLONG kTypeProfile = 0x58505246;        // 'XPRF'
constexpr uLONG kTypePackageStamp = 0x58445645;   // 'XDVE'

// A ready-made 'DOCK' of that name detached from the file, else a new package of the profile's
// resources (the default types without a profile); null when memory runs out.
VHandle BuildLayoutPackage(VResourceFile* file, const VString& name, sWORD profileID);

// Whether the bytes read whole as a memory resource file: the header, then every record it
// counts, each marked and inside the bytes.
bool IsSoundLayoutPackage(const void* data, sLONG size);

// The first 32-bit value of a resource (the stamp of 'XDVE' 0, of a profile); false without it.
bool ReadResourceStamp(VResourceFile* file, uLONG type, sWORD id, uLONG& stamp);

// The lines the packages wrote to the debug log, oldest first (the last 32).
const std::vector<std::string>& GetLayoutPackageLog();

}  // namespace oldbox
