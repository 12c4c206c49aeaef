#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace korvane_engine {

// The share of failed probes among the most recent ones.
class LossWindow {
public:
    static constexpr std::size_t kSize = 20;

    void Add(bool failed);
    // Two decimals and a percent sign, "0.00%" before any probe.
    std::string Text() const;

private:
    std::deque<bool> failures_;
};

}  // namespace korvane_engine
