#pragma once
// Small services the legacy code calls instead of the compatibility layer: print records,
// the clipboard, submenus, a file's resources, names and their extensions, C and
// length-prefixed string copies.
#include "legacy/toolbox/core/OldTypes.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "platform/vuzorere/MacFiles.h"
#include "platform/vuzorere/Ports.h"

namespace oldbox {

// Rectangles as the layer has them: top, left, bottom, right.
struct VLayerRect {
  sWORD top = 0, left = 0, bottom = 0, right = 0;
};

// Print records: the layer's 120-byte handles.
VHandle NewPrintRecord();
VHandle NewPrintRecordFrom(const void* bytes120);
// A copy made consistent by the printing layer; null when the copy cannot be made.
VHandle DuplicatePrintRecord(VHandle record);
// A copy; the record given is the one made consistent.
VHandle DuplicatePrintRecordChecked(VHandle record);
VHandle DuplicatePrintRecordIfAny(VHandle record);
// Takes the handle out of the variable (null after); the printing layer lets go of it, then it
// is disposed of.
void DisposePrintHandle(VHandle* record);
void CopyPrintRecord(VHandle record, void* target120);
// All zero for a null handle.
void GetPrintRecordPageRect(VHandle record, VLayerRect* out);
void GetPrintRecordPaperRect(VHandle record, VLayerRect* out);
void GetPrintRecordPrintableRect(VHandle record, VLayerRect* out);
sWORD GetPrintRecordResolutionA(VHandle record);
sWORD GetPrintRecordResolutionB(VHandle record);
// The record's idle procedure becomes `procedure`; the one it had is kept to be put back.
void SetPrintIdleProc(VHandle record, uLONG procedure);
void RestorePrintIdleProc(VHandle* record);
inline VHandle PrintRecordOf(VHandle record) { return record; }
// The 'PSQz' page setup turned between byte orders in place (66 bytes at least).
void SwapPageSetupRecord(void* record);

// The clipboard's data of the type into the handle: their length, 0 or less when there are none.
sLONG GetScrapData(VHandle handle, uLONG type);
bool HasScrapData(uLONG type);

// Submenus: the item opens the submenu (inserted as a hierarchical menu), or none.
sLONG SetItemSubmenu(vuzorere::MenuHandle menu, sLONG item, vuzorere::MenuHandle submenu);
sLONG SetItemSubmenuNumber(vuzorere::MenuHandle menu, sLONG item, sWORD menuNumber);
// The number of the submenu the item opens, 0 when it opens none.
sLONG GetItemSubmenu(vuzorere::MenuHandle menu, sLONG item, sWORD* outNumber);

// The file's resources, else those beside it under its name with the extension ".RSR": the
// layer's reference number, -1 when neither opens.
sWORD OpenResourcePart(const vuzorere::FSSpec& spec, sLONG permission);

// `count` bytes of the text drawn at (x, y) in the current port; 0.
sLONG DrawTextAt(const void* text, sLONG count, sWORD x, sWORD y);
// The picture drawn in the port at (a, b) for the modes -1 and -2 (the layer's answer); -2500
// for any other mode.
sLONG DrawPictureChecked(VHandle picture, vuzorere::GrafPtr port, sWORD a, sWORD b, sLONG mode);
// The bounds of the port's visible region and of its clip region; nothing without both.
void GetRegionBounds(const vuzorere::GrafPort* port, VLayerRect* out);
void GetClipRegionBounds(const vuzorere::GrafPort* port, VLayerRect* out);

// Chains of handles whose blocks start with the next handle (0 ends the chain).
sLONG CountChainedHandles(VHandle handle, sLONG* outCount);
// -50 for position 0 or past the end.
sLONG GetChainedHandle(VHandle handle, sLONG position, VHandle* outHandle);

// Cuts a '.' and what follows it from a length-prefixed name when it lies among the last four
// characters (a '/' there ends the search: the extension belongs to a folder).
void StripExtension(uBYTE* pname);
// StripExtension, then '.' and the three characters when the name stays within 255.
void ReplaceExtension(uBYTE* pname, const uBYTE* extension3);

}  // namespace oldbox
