// The shortcut list's parts without folders: the name index, the match rules and
// the listener registry.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/shortcuts/shortcut_listener_registry.h"
#include "discovery/shortcuts/shortcut_name_index.h"
#include "foundation/task/main_thread.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_main_thread.h"
#include "tests/support/wait_helpers.h"

namespace {

// Builds the record the index and registry take; only the link name, link path and target are set,
// and the target defaults because most tests never read it.
GameInfo shortcut(const std::wstring& name, const std::wstring& path, const std::wstring& target = L"C:\\a.exe") {
    GameInfo record;
    record.linkName = name;
    record.linkPath = path;
    record.targetPath = target;
    return record;
}

// kUserDesktop spells users in lower case, so the preference for paths under Users checked below
// must ignore case; kCommonMenu lies outside Users.
const std::wstring kUserDesktop = L"C:\\users\\me\\Desktop\\Game.lnk";
const std::wstring kPublicDesktop = L"C:\\Users\\Public\\Desktop\\game.lnk";
const std::wstring kCommonMenu = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\game.lnk";

// Both insertion orders are run, with Game and game sharing one entry. When the user path comes
// first, the common one joins the name without moving the representative. When it comes second,
// the upsert reports the switch through its before and after records.
TEST(ShortcutNameIndex, PrefersAShortcutUnderUsersWhicheverComesFirst) {
    for (bool userFirst : {true, false}) {
        ShortcutNameIndex index;
        const GameInfo user = shortcut(L"Game", kUserDesktop), common = shortcut(L"game", kCommonMenu);
        if (userFirst) {
            index.Upsert(user.linkName, user.linkPath, user);
            EXPECT_FALSE(index.Upsert(common.linkName, common.linkPath, common).changed);
        } else {
            EXPECT_TRUE(index.Upsert(common.linkName, common.linkPath, common).changed);
            auto result = index.Upsert(user.linkName, user.linkPath, user);
            EXPECT_TRUE(result.changed);
            EXPECT_EQ(result.before.linkPath, kCommonMenu);
            EXPECT_EQ(result.after.linkPath, kUserDesktop);
        }
        // Snapshot holds one entry per name, keyed by the representative's link path.
        auto snapshot = index.Snapshot();
        ASSERT_EQ(snapshot.size(), 1u);
        EXPECT_EQ(snapshot.begin()->first, kUserDesktop);
    }
}

// Both paths lie under Users. The comparison goes by code unit, where upper-case U precedes
// lower-case u, so C:\Users\Public is the smaller path although p follows m.
TEST(ShortcutNameIndex, OfTwoUnderUsersTheSmallerPathRepresents) {
    ShortcutNameIndex index;
    index.Upsert(L"game", kUserDesktop, shortcut(L"game", kUserDesktop));
    auto result = index.Upsert(L"game", kPublicDesktop, shortcut(L"game", kPublicDesktop));
    EXPECT_TRUE(result.changed) << "C:\\Users\\Public sorts before C:\\users\\me";
    EXPECT_EQ(index.Snapshot().begin()->first, kPublicDesktop);
}

// The first insertion reports a change from an empty record. Upserting an identical record is no
// change. A new target at the same path replaces the stored record and reports the old and new
// ones.
TEST(ShortcutNameIndex, ARewrittenRepresentativeReplacesTheStoredRecordAndAnEqualOneChangesNothing) {
    ShortcutNameIndex index;
    const GameInfo first = shortcut(L"Game", kUserDesktop, L"C:\\old.exe");
    auto added = index.Upsert(L"Game", kUserDesktop, first);
    EXPECT_TRUE(added.changed);
    EXPECT_TRUE(added.before.linkPath.empty());
    EXPECT_EQ(added.after.targetPath, L"C:\\old.exe");

    EXPECT_FALSE(index.Upsert(L"Game", kUserDesktop, first).changed);

    auto rewritten = index.Upsert(L"Game", kUserDesktop, shortcut(L"Game", kUserDesktop, L"C:\\new.exe"));
    EXPECT_TRUE(rewritten.changed);
    EXPECT_FALSE(rewritten.removed);
    EXPECT_EQ(rewritten.before.targetPath, L"C:\\old.exe");
    EXPECT_EQ(rewritten.after.targetPath, L"C:\\new.exe");
    EXPECT_EQ(index.Snapshot().at(kUserDesktop).targetPath, L"C:\\new.exe");
}

// Removing a path the name does not hold, or a name not indexed, changes nothing. Removing the
// representative hands the name to the remaining member with removed false. Removing the last
// member sets removed, leaves an empty after record and empties both Snapshot and Members.
TEST(ShortcutNameIndex, RemovalsHandOverOrEmptyTheName) {
    ShortcutNameIndex index;
    index.Upsert(L"game", kUserDesktop, shortcut(L"game", kUserDesktop));
    index.Upsert(L"game", kCommonMenu, shortcut(L"game", kCommonMenu));

    EXPECT_FALSE(index.Remove(L"game", L"C:\\elsewhere.lnk").changed);
    EXPECT_FALSE(index.Remove(L"other", kUserDesktop).changed);

    // GAME finds the group stored as game, so removal also folds case.
    auto handedOver = index.Remove(L"GAME", kUserDesktop);
    EXPECT_TRUE(handedOver.changed);
    EXPECT_FALSE(handedOver.removed);
    EXPECT_EQ(handedOver.before.linkPath, kUserDesktop);
    EXPECT_EQ(handedOver.after.linkPath, kCommonMenu);

    auto gone = index.Remove(L"game", kCommonMenu);
    EXPECT_TRUE(gone.changed);
    EXPECT_TRUE(gone.removed);
    EXPECT_EQ(gone.before.linkPath, kCommonMenu);
    EXPECT_TRUE(gone.after.linkPath.empty());
    EXPECT_TRUE(index.Snapshot().empty());
    EXPECT_TRUE(index.Members().empty());
}

// A record with no link path gets a counted key of its own, so two identical pathless records are
// two members. Snapshot, lacking a path for it, lists such a record under its name.
TEST(ShortcutNameIndex, RecordsWithoutPathGetCountedKeysThatSurviveARebuild) {
    ShortcutNameIndex index;
    index.Upsert(L"NoPath", L"", shortcut(L"NoPath", L""));
    index.Upsert(L"NoPath", L"", shortcut(L"NoPath", L""));
    EXPECT_EQ(index.Members().size(), 2u) << "<no-path>:1 and <no-path>:2";
    auto snapshot = index.Snapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot.begin()->first, L"NoPath") << "listed under its name";

    // Rebuild replaces the contents. The record without a link name is not kept, leaving the
    // pathless NoPath as the one member.
    index.Rebuild({{L"a", shortcut(L"NoPath", L"")}, {L"b", shortcut(L"", L"C:\\x.lnk")}});
    EXPECT_EQ(index.Members().size(), 1u) << "the nameless record is dropped";
    // A pathless record added after a rebuild gets a key distinct from the rebuilt one, so members
    // grow to two. Removing by name and empty path then takes only one of them.
    index.Upsert(L"NoPath", L"", shortcut(L"NoPath", L""));
    EXPECT_EQ(index.Members().size(), 2u) << "the new key does not meet the rebuilt one";
    EXPECT_FALSE(index.Remove(L"nopath", L"").changed) << "one of two equal pathless entries goes";
    EXPECT_EQ(index.Members().size(), 1u);
}

// ParseJson skips text that fails to parse, a top-level array and a field that is not an array, so
// the lists stay empty. Valid text is lower-cased and appended to what is already held, with
// non-string items skipped, so the second excel follows the first.
TEST(AppMatchRules, ParsesTheDefaultTextAndIgnoresWhatIsMalformed) {
    AppMatchRules rules;
    for (const char* ignored : {"", "{\"nameEquals\": [\"a\",]}", "[\"excel\"]", "{\"nameEquals\": \"excel\"}"})
        rules.ParseJson(ignored);
    EXPECT_TRUE(rules.nameEquals().empty());
    rules.ParseJson(R"({"nameEquals":["excel"],"exeEquals":["stream.exe"],"nameContains":["cmake","uu","word"]})");
    rules.ParseJson(R"({"nameEquals":[3,"Excel"]})");
    EXPECT_EQ(rules.nameEquals(), (std::vector<std::wstring>{L"excel", L"excel"}));
    EXPECT_EQ(rules.exeEquals(), (std::vector<std::wstring>{L"stream.exe"}));
    EXPECT_EQ(rules.nameContains(), (std::vector<std::wstring>{L"cmake", L"uu", L"word"}));

    // AddRule returns false when all its arguments are empty. Given values are lower-cased and
    // appended, and nameContains gains nothing here.
    EXPECT_FALSE(rules.AddRule(L"", L"", L""));
    EXPECT_TRUE(rules.AddRule(L"Game", L"", L"Game.EXE"));
    EXPECT_EQ(rules.nameEquals().back(), L"game");
    EXPECT_EQ(rules.exeEquals().back(), L"game.exe");
    EXPECT_EQ(rules.nameContains().size(), 3u);
}

// Tasks the registry posts, run when the test says.
struct QueuedPoster {
    // Tasks wait here in post order until RunAll.
    std::vector<std::function<void()>> tasks;
    // The poster captures this, so the QueuedPoster must outlive every registry given it.
    ShortcutListenerRegistry::Poster poster() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void RunAll() {
        // Moving the queue out before running means tasks posted during the run wait for the next
        // RunAll instead of growing the vector being iterated. clear puts the moved-from vector
        // into a known empty state.
        auto run = std::move(tasks);
        tasks.clear();
        for (auto& task : run)
            task();
    }
};

// Within each kind, listeners run in name order: a, b, c, replaced. Null callbacks are skipped.
// Set with an empty set removes gone. The second Set for replaced replaces all three of its
// callbacks, so its removed and reload listeners never run.
TEST(ShortcutListenerRegistry, PostsToTheListenersOfEachKindInNameOrder) {
    QueuedPoster queue;
    ShortcutListenerRegistry registry(queue.poster());
    std::vector<std::wstring> calls;
    // A generic lambda, so one helper fits the added, removed and reload signatures; calls is
    // captured by reference and the label by value.
    auto record = [&](const std::wstring& what) { return [&calls, what](const auto&) { calls.push_back(what); }; };
    registry.Set(L"c", {record(L"c added"), nullptr, nullptr});
    registry.Set(L"a", {record(L"a added"), record(L"a removed"), record(L"a reload")});
    registry.Set(L"b", {nullptr, record(L"b removed"), nullptr});
    registry.Set(L"gone", {record(L"gone added"), nullptr, nullptr});
    registry.Set(L"gone", {});
    registry.Set(L"replaced", {nullptr, record(L"replaced removed"), record(L"replaced reload")});
    registry.Set(L"replaced", {record(L"replaced added"), nullptr, nullptr});

    registry.NotifyAdded(shortcut(L"x", L"C:\\x.lnk"));
    registry.NotifyRemoved(shortcut(L"x", L"C:\\x.lnk"));
    registry.NotifyReload({});
    EXPECT_TRUE(calls.empty()) << "nothing runs on the notifying thread";
    registry.Remove(L"a");
    queue.RunAll();
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"a added", L"c added", L"replaced added", L"a removed", L"b removed",
                                                L"a reload"}))
        << "a listener removed after posting still gets what was posted";
}

TEST(ShortcutListenerRegistry, TasksPostedBeforeACloseStaySilentEvenAfterReopening) {
    QueuedPoster queue;
    ShortcutListenerRegistry registry(queue.poster());
    int added = 0;
    registry.Set(L"model", {[&](const GameInfo&) { ++added; }, nullptr, nullptr});
    registry.NotifyAdded(GameInfo());
    registry.Close();
    queue.RunAll();
    EXPECT_EQ(added, 0);

    // A notification made while closed is dropped too, not held for Open.
    registry.NotifyAdded(GameInfo());
    registry.Open();
    registry.NotifyAdded(GameInfo());
    queue.RunAll();
    EXPECT_EQ(added, 1) << "only the change notified after Open";
}

// Under a ScopedMainThread, the default poster runs the listener on the main thread, reached by
// pumping messages. The second registry is made after that scope ends, and its notification never
// reaches the listener, so the count stays at one.
TEST(ShortcutListenerRegistry, DefaultPosterRunsOnTheUiThreadAndDropsWhilePostingIsOff) {
    int added = 0;
    {
        tarnvex::test::ScopedMainThread ui;
        ShortcutListenerRegistry registry;
        registry.Set(L"model", {[&](const GameInfo&) {
                                    EXPECT_TRUE(utility::isMainThread());
                                    ++added;
                                },
                                nullptr, nullptr});
        registry.NotifyAdded(GameInfo());
        EXPECT_TRUE(tarnvex::test::PumpMessagesUntil([&] { return added == 1; }));
    }
    ShortcutListenerRegistry registry;
    registry.Set(L"model", {[&](const GameInfo&) { ++added; }, nullptr, nullptr});
    registry.NotifyAdded(GameInfo());
    tarnvex::test::PumpMessagesFor(std::chrono::milliseconds(0));
    EXPECT_EQ(added, 1);
}

}  // namespace
