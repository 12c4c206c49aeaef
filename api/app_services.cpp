#include "api/app_services.h"

#include <atomic>

namespace korvane {
namespace {

std::atomic<const ChannelProvider*> g_channelProvider{nullptr};

}  // namespace

void SetChannelProvider(const ChannelProvider* provider) {
    g_channelProvider.store(provider);
}

const ChannelProvider* CurrentChannelProvider() {
    return g_channelProvider.load();
}

std::wstring CurrentChannel() {
    const ChannelProvider* provider = g_channelProvider.load();
    return provider ? provider->GetChannel() : std::wstring();
}

int32_t CurrentChannelId() {
    const ChannelProvider* provider = g_channelProvider.load();
    return provider ? provider->GetChannelId() : ChannelProvider::kNoChannelId;
}

}  // namespace korvane
