#include "accel/games/game_id_cache.h"

#include <limits>

bool ParseGameIdKey(const std::string& name, int32_t& id) {
    const bool negative = !name.empty() && name[0] == '-';
    const size_t first = negative ? 1 : 0;
    if (name.size() == first) return false;
    int64_t value = 0;
    for (size_t i = first; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        value = value * 10 + (name[i] - '0');
        // Past the int32 range (either sign) no later digit brings it back.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    id = static_cast<int32_t>(value);
    return true;
}
