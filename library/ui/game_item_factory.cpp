/*
 * Each call makes a new tile bound to the factory's services and acceleration, or a placeholder,
 * and hands ownership to the caller.
 */
#include "library/ui/game_item_factory.h"

#include "library/ui/game_item_placeholder_ui.h"
#include "library/ui/game_item_ui.h"

namespace Weft {

std::unique_ptr<Tarnvex::IGameItem> GameItemUiFactory::CreateItem() {
    return std::make_unique<CGameItemUI>(services_, acceleration_);
}

std::unique_ptr<Tarnvex::IGameItemPlaceholder> GameItemUiFactory::CreatePlaceholder() {
    return std::make_unique<CGameItemPlaceholderUI>();
}

}  // namespace Weft
