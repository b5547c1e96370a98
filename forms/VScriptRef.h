#pragma once
// A form's or an object's method: the code to run and the events it handles, a 64-bit mask of
// event codes 0 to 63.
#include "platform/fundus/VString.h"

class VQzDatabase;

class VScriptRef {
 public:
  VScriptRef(VQzDatabase* database, const nexa::VString& name, nexa::sLONG methodID, nexa::uLONG maskLow,
             nexa::uLONG maskHigh);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  const nexa::VString& GetName() const { return fName; }
  nexa::sLONG GetMethodID() const { return fMethodID; }
  nexa::uLONG8 GetEventMask() const { return fEventMask; }
  // Whether the method is called for the event, and with which code. Codes that are not events
  // of the mask (negative, 0, 2 and above 59) always reach a method; a double click the method
  // does not take reaches it as a click when it takes clicks.
  bool IsEventEnabled(nexa::sLONG code, nexa::sLONG* outDelivered) const;
  // Only a reference to a method takes a mask; answers whether there is one.
  bool SetEventMask(nexa::uLONG maskLow, nexa::uLONG maskHigh);
  // What the method returned the last time it ran.
  nexa::sLONG GetReturnedValue() const { return fReturnedValue; }
  void SetReturnedValue(nexa::sLONG value) { fReturnedValue = value; }

 private:
  VQzDatabase* fDatabase;  // not retained: the database outlives its forms
  nexa::VString fName;
  nexa::sLONG fMethodID;
  nexa::uLONG8 fEventMask;
  nexa::sLONG fReturnedValue = 0;
};
