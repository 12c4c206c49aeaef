/*
 * Hash table with separate chaining: m_aT holds m_nBuckets heads of doubly linked chains of Node,
 * each holding a CWeftString copy of its key and a value pointer it does not free. A key picks its
 * chain as HashKey modulo the bucket count. New nodes go in at the chain front through
 * LinkAtFront, and Find may move a hit to the front. LinkAtFront, Remove and RemoveAll keep
 * m_nCount equal to the number of nodes, and GetAt walks the buckets from the last to the first.
 */
#include "toolkit/core/base/string_pointer_map.h"

#include <new>
#include <vector>

namespace Weft {

CStringPointerMap::CStringPointerMap(int buckets) : m_aT(nullptr), m_nBuckets(0), m_nCount(0) {
    // The default is 83 buckets; any request below 16, zero or negative included, becomes 16.
    AllocateBuckets(buckets < kMinBuckets ? kMinBuckets : buckets);
}

CStringPointerMap::~CStringPointerMap() {
    RemoveAll();
    delete[] m_aT;
}

void CStringPointerMap::AllocateBuckets(int buckets) {
    if (buckets < 1) buckets = 1;
    // The trailing () value-initializes the array, so every chain head starts null.
    m_aT = new Node*[static_cast<size_t>(buckets)]();
    m_nBuckets = buckets;
}

// Hashes from the last character to the first as hash * 33 + ch, wrapping in unsigned arithmetic;
// e.g. L"ab" gives 98, then 98 * 33 + 97 = 3331, which lands in bucket 11 of 83.
unsigned int CStringPointerMap::HashKey(const wchar_t* key) {
    const wchar_t* end = key;
    while (*end != L'\0')
        ++end;
    unsigned int hash = 0;
    while (end != key) {
        --end;
        hash = hash * 33u + static_cast<unsigned short>(*end);
    }
    return hash;
}

CStringPointerMap::Node*& CStringPointerMap::BucketOf(const wchar_t* key) {
    // Returns the head slot by reference so that callers can relink the front of the chain in
    // place.
    return m_aT[HashKey(key) % static_cast<unsigned int>(m_nBuckets)];
}

CStringPointerMap::Node* CStringPointerMap::FindInChain(Node* head, const wchar_t* key) {
    for (Node* node = head; node != nullptr; node = node->next) {
        if (node->key == key) return node;
    }
    return nullptr;
}

void* CStringPointerMap::Find(const wchar_t* key, bool optimize) {
    // The empty-map test skips hashing altogether; a stored key whose value is null still returns
    // null.
    if (key == nullptr || m_nCount == 0) return nullptr;
    Node*& head = BucketOf(key);
    Node* node = FindInChain(head, key);
    if (node == nullptr) return nullptr;
    // Here node is not the head, so node->prev is not null. Moving it to the front speeds later
    // lookups but changes the order GetAt reports.
    if (optimize && node != head) {
        node->prev->next = node->next;
        if (node->next != nullptr) node->next->prev = node->prev;
        node->prev = nullptr;
        node->next = head;
        head->prev = node;
        head = node;
    }
    return node->value;
}

bool CStringPointerMap::Insert(const wchar_t* key, void* value) {
    if (key == nullptr) return false;
    Node*& head = BucketOf(key);
    // A key stored with a null value counts as absent, as it does for Find.
    const Node* existing = FindInChain(head, key);
    if (existing != nullptr && existing->value != nullptr) return false;
    return LinkAtFront(head, key, value);
}

bool CStringPointerMap::LinkAtFront(Node*& head, const wchar_t* key, void* value) {
    // The nothrow new turns an allocation failure into false; m_nCount rises only when a node is
    // linked.
    Node* node = new (std::nothrow) Node{CWeftString(key), value, nullptr, head};
    if (node == nullptr) return false;
    if (head != nullptr) head->prev = node;
    head = node;
    ++m_nCount;
    return true;
}

void* CStringPointerMap::Set(const wchar_t* key, void* value) {
    if (key == nullptr) return nullptr;
    Node*& head = BucketOf(key);
    // Returns the replaced value; a newly linked key returns null, as does a failed LinkAtFront.
    if (Node* node = FindInChain(head, key)) {
        void* previous = node->value;
        node->value = value;
        return previous;
    }
    LinkAtFront(head, key, value);
    return nullptr;
}

bool CStringPointerMap::Remove(const wchar_t* key) {
    if (key == nullptr) return false;
    Node*& head = BucketOf(key);
    Node* node = FindInChain(head, key);
    if (node == nullptr) return false;
    // A node with no prev is the head, so the bucket slot itself must move on to its successor.
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        head = node->next;
    }
    if (node->next != nullptr) node->next->prev = node->prev;
    delete node;
    --m_nCount;
    return true;
}

const wchar_t* CStringPointerMap::GetAt(int index) const {
    // Each call walks the chains from the start, so reading every index in turn costs time
    // quadratic in the size. The text returned lives in the node and lasts only until that key is
    // removed.
    if (index < 0) return nullptr;
    int position = 0;
    for (int bucket = m_nBuckets - 1; bucket >= 0; --bucket) {
        for (const Node* node = m_aT[bucket]; node != nullptr; node = node->next) {
            if (position++ == index) return node->key.GetData();
        }
    }
    return nullptr;
}

// Frees the nodes but not their values, and keeps the bucket array and its count.
void CStringPointerMap::RemoveAll() {
    for (int bucket = 0; bucket < m_nBuckets; ++bucket) {
        Node* node = m_aT[bucket];
        while (node != nullptr) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        m_aT[bucket] = nullptr;
    }
    m_nCount = 0;
}

void CStringPointerMap::Resize(int buckets) {
    // Unlike Rehash, this drops every entry before the bucket count changes.
    RemoveAll();
    delete[] m_aT;
    AllocateBuckets(buckets);
}

void CStringPointerMap::Rehash(int buckets) {
    Node** const old = m_aT;
    const int oldBuckets = m_nBuckets;
    AllocateBuckets(buckets < kMinBuckets ? kMinBuckets : buckets);
    // tails holds the last node appended to each new chain, so each move is constant time without
    // walking the chain.
    std::vector<Node*> tails(static_cast<size_t>(m_nBuckets), nullptr);
    for (int bucket = 0; bucket < oldBuckets; ++bucket) {
        // Appended in chain order: keys that share a new chain keep their order.
        for (Node* node = old[bucket]; node != nullptr;) {
            Node* const next = node->next;
            // The target is taken modulo the new m_nBuckets, which AllocateBuckets has already
            // set.
            const size_t target = HashKey(node->key.GetData()) % static_cast<unsigned int>(m_nBuckets);
            node->prev = tails[target];
            node->next = nullptr;
            if (tails[target] != nullptr) {
                tails[target]->next = node;
            } else {
                m_aT[target] = node;
            }
            tails[target] = node;
            node = next;
        }
    }
    // The old array goes only after every node has been relinked into the new one.
    delete[] old;
}

}  // namespace Weft
