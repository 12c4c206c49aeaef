#pragma once

namespace Weft {

// Growable array of untyped pointers. It does not own what its elements point
// to. It grows geometrically (0, 11, 22, 44, ...) and shrinks only through
// Empty or Resize.
class CPointerArray {
public:
    explicit CPointerArray(int capacity = 0);
    CPointerArray(const CPointerArray& other);
    CPointerArray& operator=(const CPointerArray&) = delete;
    ~CPointerArray();

    bool Add(void* element);
    bool InsertAt(int index, void* element);
    bool SetAt(int index, void* element);
    bool Remove(int index, int count = 1);
    int Find(void* element) const;
    void* GetAt(int index) const;
    // No bounds test.
    void* operator[](int index) const { return m_ppVoid[index]; }

    int GetSize() const { return m_nCount; }
    int GetCapacity() const { return m_nAllocated; }
    bool IsEmpty() const { return m_nCount == 0; }
    void** GetData() const { return m_ppVoid; }

    void Resize(int count);
    void Empty();

private:
    void** m_ppVoid;
    int m_nCount;
    int m_nAllocated;
};

}  // namespace Weft
