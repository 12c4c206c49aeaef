/*
 * Keeps untyped pointers in one malloc'd block of m_nAllocated slots, of which the first m_nCount
 * are in use. Add and InsertAt call GrowForOneMore before they write and fail without change when
 * it returns false. Remove closes the gap with memmove and never shrinks the block; only Empty
 * frees it, and Resize replaces it with a zeroed one. Find compares addresses, never the
 * pointed-to data.
 */
#include "toolkit/core/base/pointer_array.h"

#include <stdlib.h>
#include <string.h>

#include "toolkit/core/base/array_growth.h"

namespace Weft {

// A failed malloc leaves an empty array with capacity 0 rather than a capacity with no block
// behind it.
CPointerArray::CPointerArray(int capacity) : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0) {
    if (capacity > 0) {
        m_ppVoid = static_cast<void**>(malloc(static_cast<size_t>(capacity) * sizeof(void*)));
        if (m_ppVoid != nullptr) m_nAllocated = capacity;
    }
}

// Copies the pointer values one Add at a time, so the copy's capacity comes from growth and not
// from the capacity of other.
CPointerArray::CPointerArray(const CPointerArray& other) : CPointerArray(0) {
    for (int i = 0; i < other.GetSize(); ++i)
        Add(other.m_ppVoid[i]);
}

CPointerArray::~CPointerArray() {
    free(m_ppVoid);
}

bool CPointerArray::Add(void* element) {
    if (!GrowForOneMore(m_ppVoid, m_nCount, m_nAllocated, sizeof(void*))) return false;
    m_ppVoid[m_nCount++] = element;
    return true;
}

// index may equal m_nCount, which appends; e.g. with 3 elements, InsertAt(1, p) moves slots 1 and
// 2 up to 2 and 3.
bool CPointerArray::InsertAt(int index, void* element) {
    if (index < 0 || index > m_nCount) return false;
    if (!GrowForOneMore(m_ppVoid, m_nCount, m_nAllocated, sizeof(void*))) return false;
    memmove(m_ppVoid + index + 1, m_ppVoid + index, static_cast<size_t>(m_nCount - index) * sizeof(void*));
    m_ppVoid[index] = element;
    ++m_nCount;
    return true;
}

bool CPointerArray::SetAt(int index, void* element) {
    if (index < 0 || index >= m_nCount) return false;
    m_ppVoid[index] = element;
    return true;
}

bool CPointerArray::Remove(int index, int count) {
    // Testing count against m_nCount - index keeps index + count from overflowing; e.g. with 5
    // elements, Remove(1, 2) moves slots 3 and 4 down to 1 and 2 and leaves 3.
    if (index < 0 || count <= 0 || count > m_nCount - index) return false;
    memmove(m_ppVoid + index, m_ppVoid + index + count, static_cast<size_t>(m_nCount - index - count) * sizeof(void*));
    m_nCount -= count;
    return true;
}

int CPointerArray::Find(void* element) const {
    for (int i = 0; i < m_nCount; ++i) {
        if (m_ppVoid[i] == element) return i;
    }
    return -1;
}

void* CPointerArray::GetAt(int index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    return m_ppVoid[index];
}

void CPointerArray::Resize(int count) {
    // Earlier contents are discarded; the new count slots all hold null and size equals capacity.
    Empty();
    if (count <= 0) return;
    m_ppVoid = static_cast<void**>(calloc(static_cast<size_t>(count), sizeof(void*)));
    if (m_ppVoid == nullptr) return;
    m_nCount = m_nAllocated = count;
}

void CPointerArray::Empty() {
    free(m_ppVoid);
    m_ppVoid = nullptr;
    m_nCount = m_nAllocated = 0;
}

}  // namespace Weft
