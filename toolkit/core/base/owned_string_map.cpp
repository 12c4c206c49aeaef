/*
 * Maps names to heap CWeftString values that the map owns: every insert allocates one, and a
 * replace or remove deletes the value it displaces. The destructor frees them all through
 * RemoveAll. Every call that takes a null or empty name ignores it.
 */
#include "toolkit/core/base/owned_string_map.h"

namespace Weft {

namespace {

bool IsEmptyText(const wchar_t* text) {
    return text == nullptr || *text == L'\0';
}

}  // namespace

COwnedStringMap::~COwnedStringMap() {
    RemoveAll();
}

void COwnedStringMap::AddFirst(const wchar_t* name, const wchar_t* value) {
    // Keeps the first value stored under a name; an empty value is not stored.
    if (IsEmptyText(name) || IsEmptyText(value) || m_map.Find(name) != nullptr) return;
    m_map.Insert(name, new CWeftString(value));
}

void COwnedStringMap::Replace(const wchar_t* name, const wchar_t* value) {
    if (IsEmptyText(name)) return;
    // A null value is stored as an empty string, and the value Set hands back is deleted.
    delete static_cast<CWeftString*>(m_map.Set(name, new CWeftString(value != nullptr ? value : L"")));
}

const CWeftString* COwnedStringMap::Find(const wchar_t* name) {
    if (IsEmptyText(name)) return nullptr;
    return static_cast<const CWeftString*>(m_map.Find(name));
}

bool COwnedStringMap::Remove(const wchar_t* name) {
    if (IsEmptyText(name)) return false;
    auto* value = static_cast<CWeftString*>(m_map.Find(name));
    if (value == nullptr) return false;
    delete value;
    return m_map.Remove(name);
}

void COwnedStringMap::RemoveAll() {
    for (int i = 0; i < m_map.GetSize(); ++i) {
        const wchar_t* key = m_map.GetAt(i);
        if (key != nullptr) delete static_cast<CWeftString*>(m_map.Find(key, false));
    }
    m_map.Resize(CStringPointerMap::kToolkitBuckets);
}

}  // namespace Weft
