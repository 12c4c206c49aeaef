#include "toolkit/core/graphics/canvas_link.h"

namespace Weft {

namespace {

ICanvasLink* g_canvasLink = nullptr;

}  // namespace

void SetCanvasLink(ICanvasLink* link) {
    g_canvasLink = link;
}

ICanvasLink* GetCanvasLink() {
    return g_canvasLink;
}

}  // namespace Weft
