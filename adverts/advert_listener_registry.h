#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/records/advert_records.h"
#include "foundation/task/named_listeners.h"

namespace Tarnvex {

// One deliverable advert: the server's record and its downloaded picture.
struct AdvertWithPath {
    korvane::Advert advert;
    std::wstring localPath;  // as the image cache reported it
};

using AdvertListener = std::function<void(const std::vector<AdvertWithPath>& adverts)>;

// One kind's listeners by name; a name holds one listener. Any thread: its own lock,
// which is never held while a listener runs.
class AdvertListenerRegistry {
public:
    // Replaces a listener of the same name.
    void Add(const std::wstring& name, AdvertListener listener);
    // An unknown name does nothing.
    void Remove(const std::wstring& name);
    // Calls every non-empty listener known when it starts, in no promised order. A
    // listener may add or remove listeners meanwhile; one removed then may still be
    // called by this notification.
    void Notify(const std::vector<AdvertWithPath>& adverts) const;

private:
    utility::NamedListeners<AdvertListener, std::unordered_map> listeners_;
};

}  // namespace Tarnvex
