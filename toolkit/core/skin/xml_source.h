#pragma once

#include <windows.h>

namespace Weft {

// Names one piece of skin XML: a wide text (a file name or the XML itself,
// not copied) or an integer resource id, packed the way MAKEINTRESOURCE packs
// it so that the handle is one pointer wide on every architecture.
class XmlSource {
public:
    XmlSource(const wchar_t* text) : m_value(text) {}              // NOLINT
    XmlSource(unsigned int id) : m_value(MAKEINTRESOURCEW(id)) {}  // NOLINT

    bool IsResourceId() const { return IS_INTRESOURCE(m_value); }
    const wchar_t* GetText() const { return IsResourceId() ? nullptr : m_value; }
    WORD GetResourceId() const { return IsResourceId() ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(m_value)) : 0; }
    // The packed form, as Win32 resource functions take it.
    const wchar_t* GetPacked() const { return m_value; }

private:
    const wchar_t* m_value;
};

}  // namespace Weft
