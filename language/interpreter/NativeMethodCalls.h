#pragma once
// Routines of the program that a database offers its methods by name, beside its project methods
// (the commands a dialog gives its own form's methods). The database layer keeps them per
// database and installs the finder; a call by name that finds no project method asks it.
#include "platform/fundus/VString.h"

class calcblock;
class IQzLanguageDatabase;
struct ValueCell;

// A routine takes the command call record (CommandCall.h) of the call.
using NativeMethodRoutine = void (*)(void* callRecord);
using NativeMethodFinder = NativeMethodRoutine (*)(IQzLanguageDatabase* database, const nexa::VString& name);
void SetNativeMethodFinder(NativeMethodFinder finder);

// Whether the database offers a routine of that name.
bool HasNativeMethod(IQzLanguageDatabase* database, const nexa::VString& name);
// Runs the database's routine of that name with the call's parameters (cells 1 to count, cell 0
// the result): false when the database has none, else true with the language error it raised (0
// for none) in *outError.
bool CallNativeMethod(IQzLanguageDatabase* database, calcblock& caller, const nexa::VString& name, nexa::sLONG count,
                      ValueCell* cells, nexa::sWORD* outError);
