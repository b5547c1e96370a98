#pragma once
// The pictures of the icon references of list items, read from the item's database: picture
// library pictures, and 'PICT' and 'cicn' resources of its resource chain.
#include "platform/fundus/Kernel.h"

class VQzDatabase;
namespace nexa {
class VPicture;
}

// A new picture (the caller owns it), null when the reference names none.
nexa::VPicture* MakeTreeIconPicture(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG number);
// Items made from now on take their icons through MakeTreeIconPicture.
void InstallTreeIconMaker();
