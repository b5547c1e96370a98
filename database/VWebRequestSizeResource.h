#pragma once
// The web server's largest request, kept with the structure as the 4-byte resource 'rmax': id -1
// for the local web server, id -101 for a remote one's. Written by the database parameters,
// read when the web server takes its settings.
#include "platform/fundus/Kernel.h"

class VQzDatabase;

constexpr nexa::sLONG kLocalRequestSizeID = -1;
constexpr nexa::sLONG kRemoteRequestSizeID = -101;

// The stored value, or the default when the database has none (or no resources).
nexa::sLONG ReadRequestSizeResource(const VQzDatabase* database, nexa::sLONG id, nexa::sLONG defaultValue);
// False when the database has no resources to write to.
bool WriteRequestSizeResource(VQzDatabase* database, nexa::sLONG id, nexa::sLONG value);
