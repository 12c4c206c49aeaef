/*
 * Checks the cache of freed control memory. GiveControlBlock keeps a freed block for reuse by
 * TakeControlBlock of the same size, KeptControlBytes reports the cached total up to
 * kKeptControlBytes, and ReleaseControlBlocks empties the cache. The fixture marks the test thread
 * as the main thread and clears the cache around each test.
 */
#include "toolkit/core/control/control_blocks.h"

#include <windows.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "toolkit/core/control/control.h"
#include "toolkit/core/window_manager/window_manager.h"

namespace {

using Weft::GiveControlBlock;
using Weft::KeptControlBytes;
using Weft::TakeControlBlock;

class ControlBlocksTest : public ::testing::Test {
protected:
    // Clearing in both SetUp and TearDown stops blocks left by one test from changing another
    // test's counts.
    void SetUp() override { Weft::ReleaseControlBlocks(); }
    void TearDown() override { Weft::ReleaseControlBlocks(); }

    tarnvex::test::ScopedMainThread mainThread_;
};

TEST_F(ControlBlocksTest, AFreedBlockServesTheNextOfItsSizeOnly) {
    struct Case {
        size_t freed;
        size_t asked;
        bool same;
    };
    // A freed block is reused only for an exact size match: 2000 serves 2000 but not 2008, and a
    // larger 4944 block does not serve 2000.
    const Case cases[] = {{2000, 2000, true}, {2000, 2008, false}, {4944, 2000, false}, {64, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freed << " freed, " << c.asked << " asked");
        void* freed = TakeControlBlock(c.freed);
        GiveControlBlock(freed, c.freed);
        EXPECT_EQ(KeptControlBytes(), c.freed);
        void* taken = TakeControlBlock(c.asked);
        EXPECT_EQ(taken == freed, c.same);
        GiveControlBlock(taken, c.asked);
        Weft::ReleaseControlBlocks();
        EXPECT_EQ(KeptControlBytes(), 0u);
    }
}

TEST_F(ControlBlocksTest, NoMoreWaitsThanTheBound) {
    constexpr size_t kSize = 4096;
    std::vector<void*> blocks;
    // Takes blocks until their total passes the bound; once all are given back, the cache holds
    // exactly the bound.
    for (size_t held = 0; held <= Weft::kKeptControlBytes; held += kSize)
        blocks.push_back(TakeControlBlock(kSize));
    for (void* block : blocks)
        GiveControlBlock(block, kSize);
    EXPECT_EQ(KeptControlBytes(), Weft::kKeptControlBytes);
}

TEST_F(ControlBlocksTest, AnotherThreadUsesTheHeapAlone) {
    void* kept = TakeControlBlock(2000);
    GiveControlBlock(kept, 2000);
    void* taken = nullptr;
    // This thread is not the marked main thread, so it gets a fresh block and its release call
    // leaves the main thread's 2000 cached bytes alone.
    std::thread other([&] {
        taken = TakeControlBlock(2000);
        GiveControlBlock(taken, 2000);
        Weft::ReleaseControlBlocks();
    });
    other.join();
    EXPECT_NE(taken, kept);
    EXPECT_EQ(KeptControlBytes(), 2000u) << "neither taken nor released there";
}

TEST_F(ControlBlocksTest, ADeletedControlsBlockMakesTheNextAndTheLastWindowFreesThem) {
    auto* first = new Weft::CControlUI();
    // Delete puts the control's memory into the cache, and the next new CControlUI gets that same
    // address.
    first->Delete();
    EXPECT_EQ(KeptControlBytes(), sizeof(Weft::CControlUI));
    auto* second = new Weft::CControlUI();
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    second->Delete();
    {
        const HWND window =
            ::CreateWindowExW(0, L"STATIC", L"blocks", WS_POPUP, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
        Weft::CWindowManagerUI manager;
        manager.Init(window, L"blocks");
        manager.AttachDialog(new Weft::CControlUI());
        (new Weft::CControlUI())->Delete();
        // While a window with its manager is alive the cache keeps blocks; destroying the window
        // releases them, leaving 0.
        EXPECT_EQ(KeptControlBytes(), sizeof(Weft::CControlUI)) << "while a window lives";
        ::DestroyWindow(window);
    }
    EXPECT_EQ(KeptControlBytes(), 0u);
}

}  // namespace
