#pragma once
// Objects made of parts (the columns of a list box) take the focus by a reference to one of
// their parts: the form asks the resolver that the object kind installs when no object of its
// own name or variable matches.
class VFormContext;
class VFormObject;
class VFormObjectRef;

// The object that takes the focus for the reference (it may raise the part's own focus event);
// null when no part of an object matches.
using FocusPartResolver = VFormObject* (*)(VFormContext* form, const VFormObjectRef* reference);
void SetFocusPartResolver(FocusPartResolver resolver);
