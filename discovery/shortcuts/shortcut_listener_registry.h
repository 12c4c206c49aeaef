#pragma once

#include <functional>
#include <map>
#include <string>

#include "discovery/game_info.h"
#include "foundation/task/callback_lifetime_gate.h"
#include "foundation/task/named_listeners.h"

// How one model follows the shortcut list; any callback may be empty.
struct ShortcutChangeListener {
    std::function<void(const GameInfo&)> onAdded;
    std::function<void(const GameInfo&)> onRemoved;
    std::function<void(const std::map<std::wstring, GameInfo>&)> onReload;

    explicit operator bool() const { return onAdded || onRemoved || onReload; }
};

// The shortcut list's named listeners. Notifications post one task per listener
// (to the UI thread by default) holding copies of the listener, the argument and
// the gate; a task that runs after Close does nothing. Any thread.
class ShortcutListenerRegistry {
public:
    using Poster = std::function<void(std::function<void()>)>;

    ShortcutListenerRegistry();
    explicit ShortcutListenerRegistry(Poster poster);

    // All three callbacks empty removes the name.
    void Set(const std::wstring& name, const ShortcutChangeListener& listener);
    void Remove(const std::wstring& name);
    void Open();
    // Waits for callbacks that are running; never call it from one.
    void Close();

    void NotifyAdded(const GameInfo& record);
    void NotifyRemoved(const GameInfo& record);
    void NotifyReload(const std::map<std::wstring, GameInfo>& records);

private:
    template <typename Callback, typename Argument>
    void Notify(Callback ShortcutChangeListener::*callback, const Argument& argument);

    utility::NamedListeners<ShortcutChangeListener> entries_;
    Poster poster_;
    CallbackLifetimeGate gate_;
};
