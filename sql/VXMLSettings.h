#pragma once
// The options by which a process writes language values as XML: the document's encoding,
// standalone and indentation, and how dates, times, binary data and pictures are written.
// One record per process, made with the defaults on first use.
#include "platform/fundus/VString.h"

class VDBLanguageContext;

class VXMLSettings : public nexa::VObject {
 public:
  // Error of a selector outside 1 to 6 or a value outside its range.
  static constexpr nexa::sWORD kErrBadOption = -9919;

  VXMLSettings() = default;
  VXMLSettings(const VXMLSettings&) = default;
  VXMLSettings& operator=(const VXMLSettings&) = default;
  ~VXMLSettings() override;

  // Selectors 1 to 6: option 1 (1, 2), date encoding (1-5), time encoding (1-5), indentation (1
  // true, 2 false), binary prefix (2 true, 1 false), picture as PNG (1 true, 2 false). 0 or -9919,
  // the record unchanged.
  nexa::sWORD SetOption(nexa::sLONG selector, nexa::sLONG value);
  // The number the selector's value reads as; -9919 for an unknown selector.
  nexa::sLONG GetOption(nexa::sLONG selector) const;

  nexa::VString fEncoding = "UTF-8";
  bool fIndentation = true;
  bool fStandalone = false;
  nexa::sLONG fOption1 = 1;
  nexa::sLONG fDateEncoding = 1;
  nexa::sLONG fTimeEncoding = 1;
  bool fBinaryPrefix = false;
  bool fPictureAsPNG = true;
};

// The process's record, made with the defaults on first use.
VXMLSettings& GetXMLSettings(VDBLanguageContext* context);
