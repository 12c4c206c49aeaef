/*
 * Keeps named shortcut listeners and sends each notification out as one posted task per listener
 * whose matching callback is set. Each task carries its own copy of the gate, so a task that runs
 * after Close skips the call, and Open lets later notifications through again.
 */
#include "discovery/shortcuts/shortcut_listener_registry.h"

#include <utility>

#include "foundation/task/main_thread.h"

// The default poster hands tasks to the main thread.
ShortcutListenerRegistry::ShortcutListenerRegistry()
    : ShortcutListenerRegistry([](std::function<void()> task) { utility::postToMainThread(std::move(task)); }) {}

ShortcutListenerRegistry::ShortcutListenerRegistry(Poster poster) : poster_(std::move(poster)) {}

void ShortcutListenerRegistry::Set(const std::wstring& name, const ShortcutChangeListener& listener) {
    entries_.Set(name, listener);
}

void ShortcutListenerRegistry::Remove(const std::wstring& name) {
    entries_.Remove(name);
}

void ShortcutListenerRegistry::Open() {
    gate_.Reopen();
}

void ShortcutListenerRegistry::Close() {
    gate_.Close();
}

template <typename Callback, typename Argument>
void ShortcutListenerRegistry::Notify(Callback ShortcutChangeListener::*callback, const Argument& argument) {
    // Iterates the listeners present now; one set after this point gets nothing from this
    // notification.
    for (auto& [name, listener] : entries_.Snapshot()) {
        if (!(listener.*callback)) continue;
        // The argument is copied into every task, so a reload map is copied once per listener.
        poster_([gate = CallbackLifetimeGate(gate_), listener = std::move(listener), argument, callback] {
            if (auto entered = gate.TryEnter()) (listener.*callback)(argument);
        });
    }
}

void ShortcutListenerRegistry::NotifyAdded(const GameInfo& record) {
    Notify(&ShortcutChangeListener::onAdded, record);
}

void ShortcutListenerRegistry::NotifyRemoved(const GameInfo& record) {
    Notify(&ShortcutChangeListener::onRemoved, record);
}

void ShortcutListenerRegistry::NotifyReload(const std::map<std::wstring, GameInfo>& records) {
    Notify(&ShortcutChangeListener::onReload, records);
}
