#pragma once
// The database engine's requests (ids 10000 to 19999): what a process's table contexts do on the
// local engine, run by the server on the engine context of the client's session process, so
// that a remote client sees the same records, selections, locks and transactions.
//
// Bodies travel in the server's byte order (the framing's rule). Encodings:
//   long     32-bit integer
//   text     a string value (VStream::PutString)
//   value    a toolbox value with its kind (VStream::PutValue): field values, query values
// Tables and fields are named by their numbers; 10002 gives the numbers of names.
//
// Reply status: 0 with the reply body below; an engine or language failure is a -10005 reply
// (error value and error stack); kQzEngineStatus_... statuses for the cases a caller tests.
//
// id     request                      request body                         reply body (status 0)
// 10000  handshake (the one engine    long client engine version           long server engine version,
//        request before a login)                                           long maximum request size
// 10001  structure                    none                                 long table count; per table: long
//                                                                          number, text name, long field
//                                                                          count; per field: long number,
//                                                                          text name, long field kind
// 10010  query (into the selection)   long table; long line count; per     long records in the selection
//                                     line: long conjunction (0 first, 1
//                                     and, 2 or, 3 except), long field,
//                                     long comparison (1 =, 2 #, 3 >,
//                                     4 >=, 5 <, 6 <=), value
// 10011  all records                  long table                           long records in the selection
// 10012  order by                     long table; long line count; per     long records in the selection
//                                     line: long field, long direction
//                                     (1 ascending, 0 descending)
// 10013  selection                    long table                           long count; count x long record
//                                                                          number, in selection order
// 10014  records in table             long table                           long count
// 10015  take a selection (engine     long table; long count (-1: no       none
//        version 2 on)                selection); count x long record
//                                     number, in selection order
// 10020  load                         long table; long selection index     long record number; long lock
//                                     (0-based); long flags (1 read-only)  state (0 free or ours, 1 held by
//                                                                          another); text holder user; text
//                                                                          holder host; text holder process;
//                                                                          long field count; per field: long
//                                                                          field, value; subrecords
// 10021  new record                   long table                           none
// 10022  set fields and save          long table; long field count; per    long record number; subrecords
//                                     field: long field, value; then,      (as stored, new ones numbered)
//                                     optionally, subrecords
// 10023  delete the loaded record     long table                           none
// 10024  unload (releases the lock)   long table                           none
// 10025  record state                 long table; long action: 1 sets the  long depth after the action;
//                                     loaded record aside (its lock kept,  status -9903 when nothing was
//                                     none loaded after), 2 gives the last set aside, -9907 when the depth
//                                     one set aside back (the loaded one   sent is not the server's (nothing
//                                     released), 3 swaps them, 4 drops the done)
//                                     last one set aside (its lock freed);
//                                     long depth: the client's count of
//                                     records set aside before the action
//                                     (an older client sends none and is
//                                     not checked; an older server answers
//                                     no depth)
// 10030  start transaction            none                                 long transaction level
// 10031  validate transaction         none                                 long transaction level
// 10032  cancel transaction           none                                 long transaction level
// 10040  sequence number              long table                           long next sequence number
// 10050  read a BLOB field            long table; long field               long size; the bytes
//
// subrecords: long subtable count; per subtable field: long field; long subrecord count; per
// subrecord: long record number (-3 for a new one), long field count; per field: long field,
// value. The link to the parent never travels. Sent with a save, a subtable's list replaces its
// subrecords: listed ones take the values sent, new ones are added, stored ones not listed are
// deleted, all written with the parent; a subtable not sent stays as it is.
#include "platform/fundus/Kernel.h"

enum : nexa::sWORD {
  kQzEngine_Handshake = 10000,
  kQzEngine_Structure = 10001,
  kQzEngine_Query = 10010,
  kQzEngine_AllRecords = 10011,
  kQzEngine_OrderBy = 10012,
  kQzEngine_Selection = 10013,
  kQzEngine_RecordsInTable = 10014,
  // A selection made in the client (a "$" set or named selection used there): the server's
  // table takes it as its current selection, as the client's does, so that loads by position
  // name the same records on both sides. The loaded record stays as it was.
  kQzEngine_TakeSelection = 10015,
  kQzEngine_Load = 10020,
  kQzEngine_NewRecord = 10021,
  kQzEngine_SaveFields = 10022,
  kQzEngine_Delete = 10023,
  kQzEngine_Unload = 10024,
  kQzEngine_RecordState = 10025,
  kQzEngine_StartTransaction = 10030,
  kQzEngine_ValidateTransaction = 10031,
  kQzEngine_CancelTransaction = 10032,
  kQzEngine_SequenceNumber = 10040,
  kQzEngine_ReadBlob = 10050,
};

// The actions of kQzEngine_RecordState: the table context's stack of record states.
enum : nexa::sLONG {
  kQzRecordState_SetAside = 1,
  kQzRecordState_GiveBack = 2,
  kQzRecordState_Swap = 3,
  kQzRecordState_Drop = 4,
};

// Statuses of engine replies a caller tests.
enum : nexa::sWORD {
  kQzEngineStatus_NoSuchTable = -9901,
  kQzEngineStatus_NoSuchField = -9902,
  kQzEngineStatus_NoRecord = -9903,
  kQzEngineStatus_Locked = -9904,      // the record is held by another process: nothing saved
  kQzEngineStatus_SaveFailed = -9905,
  kQzEngineStatus_BadRequest = -9906,  // a body that does not read as its request
  // The records a client counts as set aside are not those the server holds for it: a reply was
  // lost. Nothing is done, so that neither side gives back a record the other did not keep.
  kQzEngineStatus_StateMismatch = -9907,
};

// The engine version of this build, which the handshake announces both ways. Version 2 added
// 10015 and the named-set request 79 (the records a table lacks): a server of version 1 ends the
// session on a request it does not know, so that a client sends them only to a later one.
constexpr nexa::sLONG kQzEngineVersion = 2;
constexpr nexa::sLONG kQzEngineVersion_SelectionsFromClient = 2;
