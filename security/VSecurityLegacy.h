#pragma once
// Users and groups of the previous format: blocks of big-endian records, scrambled as a whole
// with one key and, inside user records, the password with another. A block holds a header
// (marker 0xA0A0, user and group counts: 112-byte user records; else user and group counts of
// the older 96-byte records), the user records, then the group records (112-byte layout only).
#include <cstddef>
#include <vector>

#include "platform/fundus/VString.h"

class VSecurityProvider;

// The two keys, length-prefixed: byte i of the data is combined with key byte (i mod length) + 1.
const nexa::uBYTE* LegacyBlockKey();
const nexa::uBYTE* LegacyPasswordKey();
void ApplyLegacyKey(const nexa::uBYTE* key, nexa::uBYTE* data, size_t length);

// Swaps the numbers of a block between its stored (big-endian) order and the machine's; false
// when the lengths do not add up (what fits is swapped).
bool SwapLegacyBlock(bool toMachine, nexa::uBYTE* block, size_t length, bool scrambled);
// Reads a block in the machine's order (still scrambled) into the target part's provider: users
// and groups by record position, names made unique across both providers; true.
bool ReadLegacyUsersAndGroups(int part, const nexa::uBYTE* block, size_t length, VSecurityProvider* part0,
                              VSecurityProvider* part1, bool uniqueInTargetOnly = false);
// The name, or "#" and the record number when empty, with "#" and a counter while a user (or
// group) of either provider has it.
void MakeUniqueName(VSecurityProvider* first, VSecurityProvider* second, bool groups, nexa::VString& name,
                    nexa::sLONG number);
// A group number of the previous format as a group id, given the number of groups of part 0;
// whether it changed.
bool ConvertLegacyGroupID(nexa::sLONG& id, nexa::sLONG part0Groups);

// --- a structure of the previous format converted ---
class CPseudoResContainer;
class VSecurityManager;

// One resource of the previous format, in the machine's order: 'PAQZ' 0 or 1 becomes part 0 or
// 1 of the storage in the current form; 'grac' N (a group number) is kept for
// ConvertLegacyAccessGranters. False for an empty resource or one of another type or id.
// `prepared` tells that a block longer than 32767 bytes comes unscrambled.
bool ConvertLegacyResource(CPseudoResContainer* storage, nexa::OsType type, nexa::sLONG id, const nexa::uBYTE* data,
                           size_t length, bool prepared);
// The kept 'grac' values become access granters (3000 "WEB", 3001 "SOAP", others unnamed) with
// their group numbers converted, and their resources go; the group numbers of 'PRQZ' 0 are
// converted in place. False when the storage's users and groups cannot be loaded.
bool ConvertLegacyAccessGranters(CPseudoResContainer* storage);
// A method's group of the previous format as a group id of this one; 0 when no such group.
nexa::sLONG ConvertLegacyMethodGroupID(VSecurityManager& security, nexa::sLONG id);
