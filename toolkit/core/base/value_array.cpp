/*
 * Stores elements of m_iElementSize bytes side by side in one malloc'd byte block. Add grows the
 * block through GrowForOneMore, then copies the bytes in; Remove moves the tail down without
 * shrinking, and GetAt returns a pointer into the block.
 */
#include "toolkit/core/base/value_array.h"

#include <stdlib.h>
#include <string.h>

#include "toolkit/core/base/array_growth.h"

namespace Weft {

CValueArray::CValueArray(int elementSize, int capacity)
    : m_pVoid(nullptr), m_iElementSize(elementSize > 0 ? elementSize : 1), m_nCount(0), m_nAllocated(0) {
    if (capacity > 0) {
        m_pVoid =
            static_cast<unsigned char*>(malloc(static_cast<size_t>(capacity) * static_cast<size_t>(m_iElementSize)));
        if (m_pVoid != nullptr) m_nAllocated = capacity;
    }
}

CValueArray::~CValueArray() {
    free(m_pVoid);
}

bool CValueArray::Add(const void* element) {
    if (!GrowForOneMore(m_pVoid, m_nCount, m_nAllocated, static_cast<size_t>(m_iElementSize))) {
        return false;
    }
    // The slot's byte offset is count times size; e.g. with 12-byte elements and 3 stored, the
    // copy lands at byte 36.
    memcpy(m_pVoid + static_cast<size_t>(m_nCount) * m_iElementSize, element, static_cast<size_t>(m_iElementSize));
    ++m_nCount;
    return true;
}

bool CValueArray::Remove(int index, int count) {
    // Testing count against m_nCount - index keeps index + count from overflowing.
    if (index < 0 || count <= 0 || count > m_nCount - index) return false;
    memmove(m_pVoid + static_cast<size_t>(index) * m_iElementSize,
            m_pVoid + static_cast<size_t>(index + count) * m_iElementSize,
            static_cast<size_t>(m_nCount - index - count) * m_iElementSize);
    m_nCount -= count;
    return true;
}

void* CValueArray::GetAt(int index) const {
    // The result points into storage the array owns; nothing is copied out.
    if (index < 0 || index >= m_nCount) return nullptr;
    return m_pVoid + static_cast<size_t>(index) * m_iElementSize;
}

}  // namespace Weft
