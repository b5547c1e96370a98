#pragma once
// Picture proxies on the clipboard and in drags. A proxy travels as a value bag under the
// program's private picture proxy kind: "pictureurl" (its reference, long form) and "databaseid"
// (the name its database answers by: empty for the host database). Only the process that put
// it takes the reference back; anything else gets the picture itself, or a proxy of a file of
// the database's pictures folder when a file of that folder was dropped.
#include <functional>

#include "platform/fundus/VString.h"

namespace nexa {
class VScrap;
}
class VQzPictureManager;
class VQzPictureProxy;

extern const char* const kPictureProxyScrapKind;
// The kind a picture library page marks its own scraps with.
extern const char* const kPictureLibraryPageScrapKind;

// Without the picture the scrap is marked with this process; with it the proxy is brought up to
// date and its picture goes on the scrap as well. A proxy without cache puts only its picture.
void PutPictureProxyOnScrap(VQzPictureProxy& proxy, nexa::VScrap& scrap, const nexa::VString& databaseID,
                            bool withPicture);
// The reference of a proxy on the scrap; empty (false) without one.
bool GetPictureReferenceFromPasteboard(nexa::VString& out, const nexa::VScrap& scrap);

// The picture manager of the database of that name, or null.
using FindPictureManager = std::function<VQzPictureManager*(const nexa::VString& databaseID)>;
// A new proxy (the caller owns it), up to date, or null when the scrap holds no picture. A
// proxy's reference is looked up in the database its bag names (only the given manager's own,
// under the empty name, without a finder).
VQzPictureProxy* NewPictureProxyFromPasteboard(const nexa::VScrap& scrap, VQzPictureManager* manager,
                                               const FindPictureManager& findDatabase = {});
