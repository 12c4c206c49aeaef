#include "adverts/advert_listener_registry.h"

#include <utility>

namespace Tarnvex {

void AdvertListenerRegistry::Add(const std::wstring& name, AdvertListener listener) {
    listeners_.Set(name, std::move(listener));
}

void AdvertListenerRegistry::Remove(const std::wstring& name) {
    listeners_.Remove(name);
}

void AdvertListenerRegistry::Notify(const std::vector<AdvertWithPath>& adverts) const {
    listeners_.Notify(adverts);
}

}  // namespace Tarnvex
