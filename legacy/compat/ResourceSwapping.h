#pragma once
// Byte swapping of legacy resources by their four-character type, in place, for resource files
// and pseudo-resource stores kept in the other byte order. direction 1: the bytes were just read
// (big-endian to native, counts taken after swapping); 0: they are about to be written (counts
// taken before swapping). Every walk stays within the resource's size; a layout that does not
// fit sets the swap overrun flag and stops.
#include "platform/fundus/Kernel.h"

constexpr nexa::uLONG FourCharCode(const char (&code)[5]) {
  return nexa::uLONG(uint8_t(code[0])) << 24 | nexa::uLONG(uint8_t(code[1])) << 16 |
         nexa::uLONG(uint8_t(code[2])) << 8 | nexa::uLONG(uint8_t(code[3]));
}

// True when a rule covers the type (those that change nothing included).
bool SwapResourceByType(nexa::sLONG direction, nexa::uLONG type, nexa::sLONG size, void* data);
bool SwapPseudoResourceByType(nexa::sLONG direction, nexa::uLONG type, nexa::sLONG size, void* data);
// The template-described types of the compatibility layer's resource manager, 'SYNT' and 'CUST'.
void SwapTemplateResource(nexa::sLONG direction, nexa::uLONG type, nexa::sLONG size, void* data);

// The 120-byte print record a form list keeps with each form, turned with its template; the
// overrun flag is set when the template walks beyond the record.
void SwapFormListRecord(nexa::sLONG direction, void* data);
// A form of object records ('FOQZ' that is not a chunked form): a page marker byte, the count of
// object lists, then the lists of object records, each turned by its kind.
void SwapLegacyFormResource(nexa::sLONG direction, nexa::sLONG size, void* data);

// The bundle resources 'QBND' / 'QBNX' (a 16-bit count, then entries of a 32-bit and two 16-bit
// values) and the menu item resource 'MITM'. toNative: the data comes in the file's order.
void SwapBundleResource(void* data, nexa::sLONG size, bool toNative);
void SwapMenuItemResource(void* data, nexa::sLONG size, bool toNative);
