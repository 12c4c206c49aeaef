#pragma once

#include <map>

#include "toolkit/core/base/weft_string.h"
#include "toolkit/core/skin/xml_source.h"

namespace Weft {

// The global style sheet ("style.xml"): named sets of control attributes that
// a control takes over through its "style" attribute.
using StyleAttributes = std::map<CWeftString, CWeftString>;

// Loads XML text (beginning with "<") or a skin file. False when the document
// does not load or its root is not "Styles".
bool LoadStyleSheet(XmlSource source);
// A copy of the style's attributes; empty for an unknown or empty name.
StyleAttributes GetStyle(const wchar_t* name);
// Replaces a style's attributes; an empty name or map changes nothing.
void SetStyle(const wchar_t* name, const StyleAttributes& attributes);

}  // namespace Weft
