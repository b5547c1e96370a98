#pragma once
// The types of the structure's pseudo-resources that the program reads and writes by name.
#include "platform/fundus/Kernel.h"

constexpr nexa::OsType kResType_Parameters = nexa::MakeOsType('P', 'R', 'Q', 'Z');       // parameter resource
constexpr nexa::OsType kResType_DatabaseMethods = nexa::MakeOsType('D', 'B', 'P', 'R');  // database method ids
constexpr nexa::OsType kResType_MethodCode = nexa::MakeOsType('C', 'C', 'Q', 'z');       // tokenised method code
constexpr nexa::OsType kResType_MethodHelp = nexa::MakeOsType('C', 'C', 'H', 'E');
constexpr nexa::OsType kResType_MethodList = nexa::MakeOsType('T', 'P', 'Q', 'Z');       // project method list
constexpr nexa::OsType kResType_FormList = nexa::MakeOsType('T', 'F', 'Q', 'Z');
constexpr nexa::OsType kResType_Form = nexa::MakeOsType('F', 'O', 'Q', 'Z');
constexpr nexa::OsType kResType_FormLayout = nexa::MakeOsType('L', 'A', 'Y', 'c');
constexpr nexa::OsType kResType_FormHelp = nexa::MakeOsType('F', 'O', 'H', 'E');
constexpr nexa::OsType kResType_FormPrint = nexa::MakeOsType('P', 'S', 'Q', 'Z');
constexpr nexa::OsType kResType_FormsToConvert = nexa::MakeOsType('F', 'O', 'V', '5');
constexpr nexa::OsType kResType_SecurityPart = nexa::MakeOsType('P', 'A', 'Q', 'Z');
constexpr nexa::OsType kResType_Settings = nexa::MakeOsType('D', 'B', 'S', 't');        // structure settings
constexpr nexa::OsType kResType_VersionRange = nexa::MakeOsType('V', 'E', 'Q', 'Z');
constexpr nexa::OsType kResType_RecentTableCount = nexa::MakeOsType('M', 'U', 'T', 's');
constexpr nexa::OsType kResType_RecentTables = nexa::MakeOsType('M', 'U', 'T', 't');
constexpr nexa::OsType kResType_CompiledCode = nexa::MakeOsType('I', 'X', '8', '6');
constexpr nexa::OsType kResType_String = nexa::MakeOsType('S', 'T', 'R', ' ');
constexpr nexa::OsType kResType_Libraries = nexa::MakeOsType('L', 'I', 'B', 'A');
constexpr nexa::OsType kResType_GlobalVariables = nexa::MakeOsType('O', 'L', 'G', 'V');
constexpr nexa::OsType kResType_HelpList = nexa::MakeOsType('L', 'i', 'H', 'e');

// The structure's resource container is registered with these.
constexpr nexa::OsType kStructureResourceFileType = nexa::MakeOsType('B', 'A', 'S', '5');
constexpr nexa::OsType kStructureResourceFileCreator = nexa::MakeOsType('Q', 'Z', '0', '6');

// Results of the resource operations.
constexpr nexa::sWORD kResErr_Refused = -1;  // the store refuses (read-only, closed, write error)
constexpr nexa::sWORD kResErr_NotFound = -5;
constexpr nexa::sWORD kResErr_NoCurrentContainer = -4;
constexpr nexa::sWORD kResErr_NoSuchHandle = -3;
constexpr nexa::sWORD kResErr_NoData = -6;
constexpr nexa::sWORD kResErr_ReadOnly = -8;
constexpr nexa::sWORD kResErr_NoFreeID = -9;
constexpr nexa::sWORD kResErr_IO = -36;
constexpr nexa::sWORD kResErr_MemFull = -108;

constexpr nexa::OsType kResType_Unknown = nexa::MakeOsType('!', '!', '!', '!');
constexpr nexa::OsType kResType_NoType = nexa::MakeOsType('?', '?', '?', '?');
constexpr nexa::OsType kResType_StringList = nexa::MakeOsType('S', 'T', 'R', '#');
constexpr nexa::OsType kResType_Names = nexa::MakeOsType('N', 'A', 'M', '#');
