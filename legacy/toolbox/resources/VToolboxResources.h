#pragma once
// The toolbox's own resources, which its menus and controls draw with: the colour palette and
// the fill patterns of the colour and pattern grids ('pltt' and 'PAT#' 9000), the menus' mark
// icons ('cicn' "WinCheck", "WinBullet" and "WinMixed"), the names of keys in shortcuts ('STR#' 9000), the display formats and modes of the engine-object editor
// ('STR#' 73, 74, 148, 156, 450 and 11003), the editor's messages ('STR#' 11004), the text that stands for no pattern ('STR '
// 9016) and the cursor of a drag of data ('CURS' 601). They live in a memory resource file made when the menus start and dropped when they
// stop. The host's file is asked first, so that an application may give its own.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VResourceFile;
class VString;

void OpenToolboxResources();
void CloseToolboxResources();
// Null outside the menus' life.
VResourceFile* GetToolboxResources();
// The resource from the host's file, else the toolbox's; the file it came from goes to outFile.
VHandle GetToolboxResource(uLONG type, sWORD id, VResourceFile** outFile);
// A text the toolbox shows, by string list and index: the program's localized text when it has
// one, else the host file's, else the toolbox's own (empty when none has it).
void GetToolboxString(VString& out, sWORD list, sWORD index);
// The string list of the engine-object editor's messages, and their indexes.
constexpr sWORD kEditorMessagesList = 11004;
constexpr sWORD kMessageNoFormula = 1;
constexpr sWORD kMessageFormulaNotKept = 2;

}  // namespace oldbox
