#pragma once
// Errors of the legacy data files and of their import: the component 'dtrd', codes 1001 to 1037,
// and the few toolbox errors the readers give beside them.
#include "platform/fundus/Kernel.h"

constexpr nexa::OsType kLegacyDataComponent = nexa::MakeOsType('d', 't', 'r', 'd');
constexpr nexa::VError LegacyDataError(nexa::sLONG code) { return nexa::MakeVError(kLegacyDataComponent, code); }

enum : nexa::sLONG {
  kLegacyTooManyTables = 1001,
  kLegacyTooManyFields = 1002,
  kLegacyBadPicture = 1003,
  kLegacyBadRecordHeader = 1004,
  kLegacyBadChecksum = 1005,
  kLegacyPastEnd = 1006,
  kLegacyRecordFieldCount = 1007,
  kLegacyBadTableNumber = 1011,
  kLegacySubtableInSubrecord = 1012,
  kLegacyBadSegmentEntry = 1013,
  kLegacyTooManySegments = 1014,
  kLegacyWrongSegmentNumber = 1015,
  kLegacyNotLegacyData = 1016,
  kLegacyBadVersion = 1018,
  kLegacyStopped = 1019,
  kLegacyInterrupted = 1020,
  kLegacySaveFailed = 1021,
  kLegacySubrecordTooManyFields = 1023,
  kLegacyDiskFull = 1024,
  kLegacyMissingSegment = 1025,
  kLegacySubrecordFieldCount = 1026,
  kLegacyBadValueLength = 1027,
  kLegacyBadSubrecordValueLength = 1031,
  kLegacyBadAddressTable = 1035,
  kLegacyEngineError = 1036,
  kLegacyEngineFieldError = 1037
};

// An address naming a segment at or past the segment count.
constexpr nexa::VError kLegacySegmentOutOfRange = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 200);
// A read that met the end of its segment file first.
constexpr nexa::VError kLegacyReadPastEnd = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 215);
