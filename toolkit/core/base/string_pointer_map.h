#pragma once

#include "toolkit/core/base/weft_string.h"

namespace Weft {

// Hash map from case-sensitive keys to untyped pointers. It never owns its
// values. Iteration order runs from the last bucket to the first and, within a
// bucket, from the front of its chain; lookups that move hot keys to the front
// change that order.
class CStringPointerMap {
public:
    static constexpr int kMinBuckets = 16;
    // The prime bucket count of the toolkit's name tables.
    static constexpr int kToolkitBuckets = 83;

    explicit CStringPointerMap(int buckets = kToolkitBuckets);
    CStringPointerMap(const CStringPointerMap&) = delete;
    CStringPointerMap& operator=(const CStringPointerMap&) = delete;
    ~CStringPointerMap();

    static unsigned int HashKey(const wchar_t* key);

    // A key stored with a null value is reported as absent.
    void* Find(const wchar_t* key, bool optimize = true);
    bool Insert(const wchar_t* key, void* value);
    void* Set(const wchar_t* key, void* value);
    bool Remove(const wchar_t* key);
    const wchar_t* GetAt(int index) const;
    const wchar_t* operator[](int index) const { return GetAt(index); }
    int GetSize() const { return m_nCount; }
    int GetBucketCount() const { return m_nBuckets; }
    void RemoveAll();
    // Empties the map into a new bucket count.
    void Resize(int buckets);
    // Moves every entry into a new bucket count.
    void Rehash(int buckets);

private:
    struct Node {
        CWeftString key;
        void* value;
        Node* prev;
        Node* next;
    };

    Node*& BucketOf(const wchar_t* key);
    // The first node of the chain starting at `head` whose key equals `key`.
    static Node* FindInChain(Node* head, const wchar_t* key);
    // Adds a new node for the pair at the front of the chain; false when out of memory.
    bool LinkAtFront(Node*& head, const wchar_t* key, void* value);
    void AllocateBuckets(int buckets);

    Node** m_aT;
    int m_nBuckets;
    int m_nCount;
};

}  // namespace Weft
