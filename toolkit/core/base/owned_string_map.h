#pragma once

#include "toolkit/core/base/string_pointer_map.h"
#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Name -> text table that owns copies of its texts, on the toolkit's hash map
// (83 buckets, kept when emptied). UI thread only.
class COwnedStringMap {
public:
    COwnedStringMap() = default;
    COwnedStringMap(const COwnedStringMap&) = delete;
    COwnedStringMap& operator=(const COwnedStringMap&) = delete;
    ~COwnedStringMap();

    // Ignored for an empty name or value and for a name present already: the
    // first value stays.
    void AddFirst(const wchar_t* name, const wchar_t* value);
    // Stores a copy, replacing and freeing an earlier text of the name.
    void Replace(const wchar_t* name, const wchar_t* value);
    // Null for an empty name or one not stored.
    const CWeftString* Find(const wchar_t* name);
    // False for an empty name or one not stored.
    bool Remove(const wchar_t* name);
    void RemoveAll();
    int GetSize() const { return m_map.GetSize(); }

private:
    CStringPointerMap m_map;
};

}  // namespace Weft
