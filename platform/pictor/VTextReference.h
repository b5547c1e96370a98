#pragma once
// References in styled text: spans whose shown text is computed (an expression of the language)
// or that lead somewhere (a link), and the application's delegate that computes and opens them.
#include "platform/fundus/VString.h"

namespace nexa {

// A span whose shown text is computed: an expression of the language (kind 0) or a link (kind
// 1). In the markup an expression is <ref kind="0" src="SOURCE">VALUE</ref> and a link
// <a href="ADDRESS">LINK TEXT</a>; the characters [begin, end) of the plain text show it.
struct VTextReference {
  enum : sLONG { kExpression = 0, kURL = 1 };
  sLONG begin = 0, end = 0;
  sLONG kind = kExpression;
  VString source;
  VString value;  // what it shows, while an editor shows its source instead
  bool operator==(const VTextReference&) const = default;
};

// What computes and answers references: the application installs one (SetDelegate).
// `context` is the language context that expressions are evaluated in; null for none.
class IDocSpanTextRef {
 public:
  virtual ~IDocSpanTextRef() = default;
  // The source of an expression in its usual spelling; left as it is when it does not read.
  virtual void IDSTR_FormatExpression(VString& ioSource, void* context) = 0;
  // The text a reference shows.
  virtual void IDSTR_Eval(sLONG kind, const VString& source, VString& outResult, void* context) = 0;
  // A click on the reference; true when it did something.
  virtual bool IDSTR_OnClick(sLONG kind, const VString& source) = 0;
};

class VDocSpanTextRef {
 public:
  static void SetDelegate(IDocSpanTextRef* delegate);
  static IDocSpanTextRef* GetDelegate();
  // What the delegate computes; a link shows its own text, so it answers false for one.
  static bool Evaluate(const VTextReference& reference, VString& outValue, void* context);
};

// How references show (four groups of two bits, one per kind: 1 the value, 2 the source).
enum : uLONG { kRefsShowValues = 0x55, kRefsShowSources = 0x156, kRefsSourceBits = 0xAA };

}  // namespace nexa
