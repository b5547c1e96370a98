#pragma once
// The requests that keep a client's process sets and named selections on the server, in the
// lists of its session (the client keeps only its "$" sets and the tables' UserSet).
//
// Encodings (the connection's byte order):
//   name     a string (VStream::PutString), the full name as the user wrote it; the server parses it
//   table    16-bit table number
//   markers  'n' a name follows, 's' a set or selection follows, 'f' the engine manager's block
//            (32-bit length, then the bytes; ours is empty), 'r' a record follows, '.' the end
//   set      32-bit member count, then the members ascending, 32-bit each
//   selection  32-bit count, then the record numbers in selection order
//   record   the body of a load reply (QzEngineRequests.h, 10020)
//   bits     the base context's read-only tables: a 32-bit length (0: unchanged), then the bits
// A reply body is written only with status 0.
//
// id  request                  request body                                reply body
// 21  use named selection      name; byte load; load 1: bits                table; long index; 's' selection;
//                                                                           loaded: 'r' record; '.'
// 22  clear named selection    name                                         none (-9946 no such name)
// 23  store named selection    name; byte flags (1 copy, 2 cut); table;     none (-108)
//                              long index; ['s' selection]; ['f' block]; '.'
// 24  get named selection      name                                         table; long index; byte cut;
//                                                                           long stamp; selection
// 25  list named selections    none                                         long change count; names; ""
// 26  is record in set         name; table; long record                     table of the set; byte in set
// 27  count set                name                                         long count
// 28  store set                name; table; long record; long index;        none (-108)
//                              byte 0 set / 1 selection; the set or selection
// 29  create empty set         name; table                                  none
// 30  add or remove a record   name; table; long record; byte 1 add         none (39, 35)
// 31  add a selection range    name; table; long first; long last;          none (39, 35)
//                              byte 1 selection follows / 0 the current one
// 32  empty a set              name; table                                  none (39, 35)
// 33  replace a set's records  name; set                                    none (39, -108)
// 34  get set                  name                                         table; long record; long index;
//                                                                           long stamp; set
// 35  delete a set             name                                         none (39)
// 36  use set                  name; byte load; load 1: bits                as 21
// 37  combine sets             word operation; operand; operand; result     result 's': table; set
//                              operand: 'n' name or 's' table set; result: 'n' name or 's'
// 38  copy set                 name; name                                   none (39, -108)
// 39  list sets                none                                         long change count; names; ""
// 79  records not in the table table; selection                            selection: those of its
//     (engine version 2 on)                                                 records the table lacks
// Statuses: 39 no such set, 35 a set of another table, -9977 no such named selection (use,
// get), -9946 (clear), -108 nothing usable received or made.
#include "platform/fundus/Kernel.h"

enum : nexa::sWORD {
  kQzRequest_UseNamedSelection = 21,
  kQzRequest_ClearNamedSelection = 22,
  kQzRequest_StoreNamedSelection = 23,
  kQzRequest_GetNamedSelection = 24,
  kQzRequest_ListNamedSelections = 25,
  kQzRequest_RecordInSet = 26,
  kQzRequest_CountSet = 27,
  kQzRequest_StoreSet = 28,
  kQzRequest_CreateEmptySet = 29,
  kQzRequest_SetRecordInSet = 30,
  kQzRequest_AddRangeToSet = 31,
  kQzRequest_ClearSetContents = 32,
  kQzRequest_ReplaceSetContents = 33,
  kQzRequest_GetSet = 34,
  kQzRequest_ClearSet = 35,
  kQzRequest_UseSet = 36,
  kQzRequest_CombineSets = 37,
  kQzRequest_CopySet = 38,
  kQzRequest_ListSets = 39,
  kQzRequest_RecordsNotInTable = 79,
};

enum : nexa::uBYTE {
  kQzMarker_Name = 'n',
  kQzMarker_Set = 's',
  kQzMarker_ManagerBlock = 'f',
  kQzMarker_Record = 'r',
  kQzMarker_End = '.',
};

enum : nexa::uBYTE { kQzStoreSelection_Copy = 1, kQzStoreSelection_Cut = 2 };
