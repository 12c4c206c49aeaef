#include "toolkit/core/base/delegate.h"

namespace Weft {

CDelegateList::~CDelegateList() {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i)
        delete At(i);
}

void CDelegateList::Add(const CDelegateBase& delegate) {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        if (At(i)->Equals(delegate)) return;
    }
    CDelegateBase* copy = delegate.Copy();
    if (!m_aDelegates.Add(copy)) delete copy;
}

void CDelegateList::Remove(const CDelegateBase& delegate) {
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        CDelegateBase* candidate = At(i);
        if (candidate->Equals(delegate)) {
            m_aDelegates.Remove(i);
            delete candidate;
            return;
        }
    }
}

bool CDelegateList::Invoke(void* param) {
    // The count is read again on every step: a delegate added by a call is
    // reached in the same pass.
    for (int i = 0; i < m_aDelegates.GetSize(); ++i) {
        if (!At(i)->Invoke(param)) return false;
    }
    return true;
}

}  // namespace Weft
