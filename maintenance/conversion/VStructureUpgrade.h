#pragma once
// Structures of the current family written by earlier releases (format version below 20),
// upgraded in place when they open.
#include <functional>
#include <vector>

#include "platform/fundus/Kernel.h"

class VQzDatabase;

// The upgrade of one stored form ('TFQZ') or method list block ('TPQZ') of a structure of format
// version 16, given the format and writer's versions: false when it fails; it may change the bytes.
using VStoredFormUpgrade = std::function<bool(nexa::OsType type, nexa::sLONG id, nexa::sLONG version,
                                              nexa::sLONG writer, std::vector<nexa::uBYTE>& data)>;

// Upgrades the open database's structure to format version 20, `parameters` being its parameter
// resource (changed in place; the caller saves it). Mode 0 asks the user first. Refused (false,
// nothing changed) for a structure that cannot be written, a version above 20, compiled code
// without its source, the user's refusal or a failing form upgrade. Without an upgrade, stored
// forms and method lists are taken as this program reads them already.
bool UpgradeStructureFormat(VQzDatabase& database, std::vector<nexa::uBYTE>& parameters, nexa::sLONG mode,
                            const VStoredFormUpgrade& upgrade = nullptr);
// Makes the database opening upgrade such structures.
void InstallStructureUpgrade(VStoredFormUpgrade upgrade = nullptr);
