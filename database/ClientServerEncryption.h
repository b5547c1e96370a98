#pragma once
// The database setting "use_encryption" (under ".../server/network/client_server") becomes the
// program-wide client/server encryption flag when a host database opens.
class VQzDatabase;

// The setting as read (false when absent), now the flag.
bool LoadClientServerEncryptionSetting(const VQzDatabase& database);
