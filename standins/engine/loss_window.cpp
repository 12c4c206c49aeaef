#include "standins/engine/loss_window.h"

#include <algorithm>
#include <cstdio>

namespace korvane_engine {

void LossWindow::Add(bool failed) {
    failures_.push_back(failed);
    if (failures_.size() > kSize) failures_.pop_front();
}

std::string LossWindow::Text() const {
    double share = 0;
    if (!failures_.empty()) {
        share = 100.0 * static_cast<double>(std::count(failures_.begin(), failures_.end(), true)) /
                static_cast<double>(failures_.size());
    }
    char text[16];
    std::snprintf(text, sizeof(text), "%.2f%%", share);
    return text;
}

}  // namespace korvane_engine
