#pragma once
// The host's data services for plug-ins: tables, fields and their descriptions, the current
// selection and its records, the values of the current record's fields, and project methods
// by name, through the process of the calling method.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;
struct ValueCell;

// True when the selector is one of these services (the block then holds the answer).
// On the Unicode path a method is named by the block's UTF-16 name when it has one (117, 508).
bool DispatchDataService(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                         calcblock* calc);
// A value as the services answer it: its kind at long1 (0 string, 1 real, 2 text, 3 picture,
// 4 date, 6 boolean, 8 integer, 9 long integer, 11 time, 30 BLOB) and the value in its field. A
// text goes in the Mac character set, cut to 255 bytes; given the Unicode block, it is also lent
// whole in UTF-16 at objects[1] (a QzBlock of the units, its size in bytes) until the thread's
// next host call.
void AnswerValue(QzHostCallBlock* block, ValueCell& cell, QzHostCallBlockUni* unicode = nullptr);

// The page the form of a call shows. The form runtime knows its forms, the host does not: it
// registers how a form context tells its page (null to forget it).
using FormPageQuery = int32_t (*)(void* formContext);
void SetFormPageQuery(FormPageQuery query);
