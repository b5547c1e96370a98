#pragma once
// The parser's characters are the toolbox's UTF-16 units: texts pass between them unconverted.
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VString.h"

static_assert(sizeof(XMLCh) == sizeof(nexa::UniChar));

inline nexa::VString XMLToVString(const XMLCh* text) {
  return text ? nexa::VString(reinterpret_cast<const nexa::UniChar*>(text)) : nexa::VString();
}
// Zero-terminated, valid while the text lives unchanged.
inline const XMLCh* XMLText(const nexa::VString& text) { return reinterpret_cast<const XMLCh*>(text.GetCPointer()); }
