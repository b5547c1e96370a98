#pragma once
// The XML output options of a language process: one record per process, made with the defaults
// on first use, kept with the process's SQL state.
#include "xml/VXMLSettings.h"

class VDBLanguageContext;

// The process's record, made with the defaults on first use.
VXMLSettings& GetXMLSettings(VDBLanguageContext* context);
