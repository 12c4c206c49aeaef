/*
 * Checks a set of listeners kept by name: each name holds at most one callable, Notify calls them
 * in key order under the default map, and any order under an unordered map. A listener may change
 * the set while it is being called without disturbing the pass in progress. PostEach hands out
 * tasks bound to the listeners and arguments of the moment it was called. Each listener records
 * name:value strings, so call order and argument are checked together.
 */
#include "foundation/task/named_listeners.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Listener = std::function<void(int value)>;
using Calls = std::vector<std::wstring>;

// Records "<name>:<value>" for each call.
Listener recordingAs(Calls& calls, const std::wstring& name) {
    // The name is captured by value because the loop's pointers and temporaries are gone before
    // Notify runs. calls is captured by reference, so every listener writes into the test's one
    // vector.
    return [&calls, name](int value) { calls.push_back(name + L":" + std::to_wstring(value)); };
}

TEST(NamedListenersTest, SortedListenersAreCalledInAscendingNameOrderWhateverTheOrderOfAdding) {
    Calls calls;
    utility::NamedListeners<Listener> listeners;
    for (const wchar_t* name : {L"VostrelModel", L"KvMainFrame", L"ReportHelper", L"RecentGameModel", L"1042"})
        listeners.Set(name, recordingAs(calls, name));
    listeners.Notify(7);
    // 1042 comes first because digit characters compare below uppercase letters in wide string
    // comparison. The others follow alphabetically, not in the order Set was called.
    EXPECT_EQ(calls, (Calls{L"1042:7", L"KvMainFrame:7", L"RecentGameModel:7", L"ReportHelper:7", L"VostrelModel:7"}));
}

TEST(NamedListenersTest, ANameHoldsOneListenerAndAnEmptyOneOrARemoveTakesItAway) {
    Calls calls;
    // An unordered map gives no call order, so the record is sorted before it is compared.
    utility::NamedListeners<Listener, std::unordered_map> listeners;
    listeners.Set(L"a", recordingAs(calls, L"first"));
    // A second Set under the same name replaces the first, so only second is recorded.
    listeners.Set(L"a", recordingAs(calls, L"second"));
    listeners.Set(L"b", recordingAs(calls, L"b"));
    listeners.Set(L"c", recordingAs(calls, L"c"));
    // Removing a name that was never set is expected to do nothing.
    listeners.Remove(L"unknown");
    listeners.Notify(1);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Calls{L"b:1", L"c:1", L"second:1"}));

    calls.clear();
    // Setting an empty function counts as a removal, which is why the snapshot ends with a single
    // entry.
    listeners.Set(L"b", nullptr);
    listeners.Remove(L"c");
    listeners.Notify(2);
    EXPECT_EQ(calls, (Calls{L"second:2"}));
    EXPECT_EQ(listeners.Snapshot().size(), 1u);
}

// A listener that changes the set while it is called: the notification goes on over
// the set as it was when it started, and the change holds for the next one.
TEST(NamedListenersTest, ListenersMayAddReplaceAndRemoveWhileBeingNotified) {
    Calls calls;
    utility::NamedListeners<Listener> listeners;
    listeners.Set(L"a", [&](int value) {
        calls.push_back(L"a:" + std::to_wstring(value));
        listeners.Remove(L"a");
        listeners.Set(L"b", recordingAs(calls, L"b2"));
        listeners.Remove(L"c");
        listeners.Set(L"d", recordingAs(calls, L"d"));
    });
    listeners.Set(L"b", recordingAs(calls, L"b1"));
    listeners.Set(L"c", recordingAs(calls, L"c"));

    listeners.Notify(1);
    // a runs first and changes the set, yet b1 and c still run on this pass, and the new d is not
    // called.
    EXPECT_EQ(calls, (Calls{L"a:1", L"b1:1", L"c:1"}));
    calls.clear();
    listeners.Notify(2);
    // The next pass sees every change: a and c are gone, b is replaced, and d is added.
    EXPECT_EQ(calls, (Calls{L"b2:2", L"d:2"}));
}

TEST(NamedListenersTest, PostedCallsCarryTheListenerAndArgumentsOfTheirMoment) {
    Calls calls;
    std::vector<std::function<void()>> posted;
    utility::NamedListeners<Listener> listeners;
    listeners.Set(L"b", recordingAs(calls, L"b"));
    listeners.Set(L"a", recordingAs(calls, L"a1"));
    int value = 1;
    // PostEach only hands the bound tasks to the poster. Nothing runs until the test calls them,
    // and the argument is fixed at 1, not the later 2.
    listeners.PostEach([&posted](std::function<void()> task) { posted.push_back(std::move(task)); }, value);
    value = 2;
    listeners.Set(L"a", recordingAs(calls, L"a2"));
    listeners.Remove(L"b");
    EXPECT_TRUE(calls.empty());
    for (const auto& task : posted)
        task();
    // a1 still runs although a was replaced, and b still runs although it was removed.
    EXPECT_EQ(calls, (Calls{L"a1:1", L"b:1"}));
}

}  // namespace
