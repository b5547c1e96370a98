#pragma once
// Pictures handed to methods as a user would paste them: the method reads the clipboard with
// "Get picture from clipboard".
#include <cstdint>
#include <vector>

#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VPicture.h"

inline void PutPictureOnClipboard(const nexa::VPicture& picture) {
  std::vector<uint8_t> blob;
  picture.SaveToBlob(blob);
  nexa::VScrap::SetPublicScrap(nullptr);
  nexa::VScrap::GetPublicScrap()->Clear();
  nexa::VScrap::GetPublicScrap()->PutPicture(blob);
}

inline void ClearClipboard() { nexa::VScrap::GetPublicScrap()->Clear(); }
