#pragma once

// windows.h renames GetObject; including it here keeps the member's name the
// same in every translation unit.
#include <windows.h>

#include <string.h>

#include "toolkit/core/base/pointer_array.h"

namespace Weft {

// A callable pair of object and function. Two delegates are equal when both
// their object and their function are equal, whatever their concrete kind.
class CDelegateBase {
public:
    // Room for any member function pointer of a single-inheritance class.
    struct FunctionId {
        unsigned char bytes[2 * sizeof(void*)];
        bool operator==(const FunctionId& other) const { return memcmp(bytes, other.bytes, sizeof(bytes)) == 0; }
    };

    CDelegateBase(void* object, const FunctionId& fn) : m_pObject(object), m_fn(fn) {}
    CDelegateBase(const CDelegateBase& other) = default;
    CDelegateBase& operator=(const CDelegateBase&) = delete;
    virtual ~CDelegateBase() = default;

    virtual CDelegateBase* Copy() const = 0;
    virtual bool Invoke(void* param) = 0;

    void* GetObject() const { return m_pObject; }
    const FunctionId& GetFn() const { return m_fn; }
    bool Equals(const CDelegateBase& other) const { return m_pObject == other.m_pObject && m_fn == other.m_fn; }

    template <typename Fn>
    static FunctionId IdOf(Fn fn) {
        static_assert(sizeof(Fn) <= sizeof(FunctionId::bytes), "function pointer too large");
        FunctionId id = {};
        memcpy(id.bytes, &fn, sizeof(Fn));
        return id;
    }

private:
    void* m_pObject;
    FunctionId m_fn;
};

class CDelegateStatic : public CDelegateBase {
public:
    using Fn = bool (*)(void*);

    explicit CDelegateStatic(Fn fn) : CDelegateBase(nullptr, IdOf(fn)), m_fn(fn) {}
    CDelegateBase* Copy() const override { return new CDelegateStatic(*this); }
    bool Invoke(void* param) override { return m_fn(param); }

private:
    Fn m_fn;
};

// A member function of T called on an object of type O.
template <class O, class T>
class CDelegate : public CDelegateBase {
public:
    using Fn = bool (T::*)(void*);

    CDelegate(O* object, Fn fn) : CDelegateBase(object, IdOf(fn)), m_object(object), m_fn(fn) {}
    CDelegateBase* Copy() const override { return new CDelegate(*this); }
    bool Invoke(void* param) override { return (static_cast<T*>(m_object)->*m_fn)(param); }

private:
    O* m_object;
    Fn m_fn;
};

// Owns copies of its delegates and calls them in the order they were added.
class CDelegateList {
public:
    CDelegateList() = default;
    CDelegateList(const CDelegateList&) = delete;
    CDelegateList& operator=(const CDelegateList&) = delete;
    ~CDelegateList();

    void Add(const CDelegateBase& delegate);
    void AddStatic(CDelegateStatic::Fn fn) { Add(CDelegateStatic(fn)); }
    void Remove(const CDelegateBase& delegate);
    void RemoveStatic(CDelegateStatic::Fn fn) { Remove(CDelegateStatic(fn)); }
    // Stops at the first delegate that returns false and returns false then.
    bool Invoke(void* param);

    void operator+=(const CDelegateBase& delegate) { Add(delegate); }
    void operator+=(CDelegateStatic::Fn fn) { AddStatic(fn); }
    void operator-=(const CDelegateBase& delegate) { Remove(delegate); }
    void operator-=(CDelegateStatic::Fn fn) { RemoveStatic(fn); }
    bool operator()(void* param) { return Invoke(param); }
    explicit operator bool() const { return !m_aDelegates.IsEmpty(); }
    int GetSize() const { return m_aDelegates.GetSize(); }

private:
    CDelegateBase* At(int index) const { return static_cast<CDelegateBase*>(m_aDelegates[index]); }

    CPointerArray m_aDelegates;
};

}  // namespace Weft
