#pragma once
// The errors of the bridges that carry the engine's and the SQL server's calls into language
// processes (component 'brdg').
#include "platform/fundus/Kernel.h"

enum : nexa::sLONG {
  kBridgeErr_MethodNotFound = 1101,
  kBridgeErr_NullParameter = 1102,
  kBridgeErr_MethodFailed = 1104,
  kBridgeErr_UnknownUser = 1105,
  kBridgeErr_NotPublished = 1106,
  kBridgeErr_NoContext = 1107,  // no language process can run the call
  kBridgeErr_NotAuthenticated = 1109,
  kBridgeErr_SchemaExists = 1110,
  kBridgeErr_NoSuchSchema = 1111,
  kBridgeErr_NoSuchGroup = 1112,
};

constexpr nexa::OsType kBridgeComponent = nexa::MakeOsType('b', 'r', 'd', 'g');
constexpr nexa::VError MakeBridgeError(nexa::sLONG code) { return nexa::MakeVError(kBridgeComponent, code); }
