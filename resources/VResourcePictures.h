#pragma once
// Pictures of legacy resources by 16-bit id, wherever the resources come from (a chain, one
// file): 'QPCT' and 'qpct' hold pictures in the platform's own stored form, 'PICT' QuickDraw
// pictures (with the 'MASK' of the same id when there is one), 'cicn' colour icons.
#include <functional>
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {
class VPicture;
}

// Fetches a resource's bytes; false when there is none.
using VResourceFetcher = std::function<bool(nexa::OsType type, nexa::sWORD id, std::vector<nexa::uBYTE>& out)>;

enum class EResourcePicture {
  kNone,        // no such resource
  kPicture,     // the picture was read
  kUnreadable,  // the resource is there but does not read as a picture
};

// A picture of the stored form from a resource of that type.
EResourcePicture LoadStoredResourcePicture(const VResourceFetcher& fetch, nexa::OsType type, nexa::sWORD id,
                                           nexa::VPicture& out);
// The 'PICT', masked by its 'MASK' when the mask can be applied (else the whole picture).
EResourcePicture LoadPICTResourcePicture(const VResourceFetcher& fetch, nexa::sWORD id, nexa::VPicture& out);
// The 'cicn' drawn as a picture.
EResourcePicture LoadColorIconResourcePicture(const VResourceFetcher& fetch, nexa::sWORD id, nexa::VPicture& out);
