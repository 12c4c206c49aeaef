#pragma once

#include "toolkit/controls/list/list_interfaces.h"

namespace Weft {

class CContainerUI;
class CControlUI;

// Row bookkeeping shared by the list's body and the combo box, which both keep
// their rows as container children: the owner and index given on insertion,
// indexes renumbered after every change, and the current row (`curSel`)
// followed through insertion, removal and moves. UI thread only.
namespace ListRows {

// Gives rows [from, to) their positions as indexes.
void Renumber(CContainerUI& rows, int from, int to);
bool Append(CContainerUI& rows, CControlUI* owner, CControlUI* row);
bool Insert(CContainerUI& rows, CControlUI* owner, CControlUI* row, int index, int& curSel);
// A removed current row hands the selection to the nearest selectable row
// before it (else the first selectable one), with a notification.
bool Remove(CContainerUI& rows, IListOwnerUI& owner, CControlUI* row, bool doNotDestroy, int& curSel);
bool SetIndex(CContainerUI& rows, CControlUI* row, int index, int& curSel);
bool MoveRun(CContainerUI& rows, CControlUI* first, int count, int index, int& curSel);

// How far a body scrolls vertically to show `row` in the band [bandTop, bandBottom):
// a row whose top lies above the band or whose bottom reaches the band's bottom
// moves: to end at the band's bottom when it passes it (so a row taller than
// the band shows its end), else to start at the band's top; 0 for any other row.
int ScrollToShow(const RECT& row, int bandTop, int bandBottom);

// The container's painting of a body of rows with the appearance `info`:
// every visible row gets its draw index first, and with info.hLineSize a
// line under it.
bool PaintBody(CContainerUI& rows, HDC dc, const RECT& paint, CControlUI* stopControl, const ListInfo* info);

}  // namespace ListRows

// How an item attribute changed the shared appearance.
enum class ListInfoChange { kUnknown, kRepaint, kRelayout };

// The item attributes that lists and combo boxes share ("itemfont",
// "itemalign", the item colours and images, lines, "itemaltbk",
// "itemshowhtml"); kUnknown for any other name.
ListInfoChange ApplyListInfoAttribute(ListInfo& info, const wchar_t* name, const wchar_t* value, bool noDpiScale);

}  // namespace Weft
