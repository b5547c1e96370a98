#pragma once
// The proleptic Gregorian calendar, shared by every date representation of the toolbox and the
// program. Days count from 1 January 1970; months are 1-12.
#include "platform/fundus/Kernel.h"

namespace nexa {

sLONG8 DaysFromCivil(sLONG8 year, sLONG8 month, sLONG8 day);
void CivilFromDays(sLONG8 days, sLONG8& year, sLONG8& month, sLONG8& day);

}  // namespace nexa
