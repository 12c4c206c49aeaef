#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// What the service clients need of the application model: the distribution
// channel, fixed once the model exists.
class ChannelProvider {
public:
    // The channel's name; empty when none is configured.
    virtual std::wstring GetChannel() const = 0;
    // The channel's number; kNoChannelId when none is configured.
    virtual int32_t GetChannelId() const = 0;

    static constexpr int32_t kNoChannelId = 27;

protected:
    ~ChannelProvider() = default;
};

// The application shell registers its provider once at start-up; it must outlive
// its registration. Any thread.
void SetChannelProvider(const ChannelProvider* provider);
const ChannelProvider* CurrentChannelProvider();
// The registered provider's answers; empty and kNoChannelId while none is registered.
std::wstring CurrentChannel();
int32_t CurrentChannelId();

// What the business client needs of the update manager: a version check as if
// the user had asked for one. Called on the UI thread.
class UserUpdateChecker {
public:
    virtual void CheckForUpdatesUserInitiated() = 0;

protected:
    ~UserUpdateChecker() = default;
};

}  // namespace korvane
