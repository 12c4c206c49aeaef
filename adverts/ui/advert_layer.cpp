#include "adverts/ui/advert_layer.h"

#include "toolkit/core/control/container.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/image/image_data.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace Tarnvex {

bool AdvertLayer::RemoveFromParent(Weft::CControlUI* control) {
    Weft::CControlUI* parent = control == nullptr ? nullptr : control->GetParent();
    auto* container =
        parent == nullptr ? nullptr : static_cast<Weft::IContainerUI*>(parent->QueryInterfaceByName(L"IContainer"));
    return container != nullptr && container->Remove(control, false);
}

bool AdvertLayer::PictureSize(Weft::CWindowManagerUI* manager, const wchar_t* path, int& width, int& height) {
    const Weft::ImageData* image = manager->AddImage(path, nullptr, 0, false, false, 0);
    if (image == nullptr) return false;
    width = image->width;
    height = image->height;
    return true;
}

}  // namespace Tarnvex
