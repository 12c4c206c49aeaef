#pragma once

namespace Weft {

// An array of fixed-size values, copied in bytewise; it owns only its storage.
class CValueArray {
public:
    explicit CValueArray(int elementSize, int capacity = 0);
    CValueArray(const CValueArray&) = delete;
    CValueArray& operator=(const CValueArray&) = delete;
    ~CValueArray();

    // False when the storage cannot grow; the array is then unchanged.
    bool Add(const void* element);
    // False when index < 0, count <= 0 or index + count > the size.
    bool Remove(int index, int count = 1);
    // Null when out of range.
    void* GetAt(int index) const;
    // No bounds test.
    void* operator[](int index) const { return m_pVoid + index * m_iElementSize; }

    int GetSize() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    // Forgets the elements but keeps the storage.
    void Empty() { m_nCount = 0; }

private:
    unsigned char* m_pVoid;
    int m_iElementSize;
    int m_nCount;
    int m_nAllocated;
};

}  // namespace Weft
