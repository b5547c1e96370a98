#pragma once
// The client's policy for the server's Resources changes: 0 ignore them, 1 update at once, 2 ask.
// Declared once here for the page that reads it and the conversion of old databases that writes it.
#include "platform/tagwork/VPreferenceKey.h"

inline constexpr const char* kResourceFolderUpdatePath = "server/network/client_server";
inline constexpr const char* kResourceFolderUpdateName = "update_resources_folder";
inline constexpr nexa::sLONG kResourceFolderUpdateDefault = 1;

inline const nexa::VPreferenceKey kResourceFolderUpdatePolicy(kResourceFolderUpdateName, kResourceFolderUpdatePath,
                                                              kResourceFolderUpdateDefault);
