/*
 * Checks that a scoped registration installs a pointer or function when it is made and undoes it
 * exactly once, by whoever owns it last. A group of registrations undoes its entries newest first.
 */
#include "foundation/task/scoped_registration.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Seam {};

Seam* g_slot = nullptr;
// The setter that setScoped calls with the seam on registering and, as the checks show, with null
// on undoing.
void setSlot(Seam* seam) {
    g_slot = seam;
}

TEST(ScopedRegistrationTest, EachSlotIsSetWhenRegisteredAndEmptiedOnceWhenItsOwnerGoes) {
    Seam seam;
    std::function<int()> function;
    {
        utility::ScopedRegistration bySetter = utility::setScoped(&setSlot, &seam);
        utility::ScopedRegistration byAssignment = utility::assignScoped(function, [] { return 7; });
        EXPECT_EQ(g_slot, &seam);
        ASSERT_TRUE(function);
        EXPECT_EQ(function(), 7);

        // A moved registration is undone by its new owner only.
        utility::ScopedRegistration moved = std::move(bySetter);
        // Releasing the moved-from object must leave the slot alone; only the new owner's Release
        // clears it.
        bySetter.Release();
        EXPECT_EQ(g_slot, &seam);
        moved.Release();
        EXPECT_EQ(g_slot, nullptr);
        // The slot is refilled by hand, so the end of the scope can show that the released
        // registration does not clear it a second time.
        g_slot = &seam;
    }
    // The assignment registration, still owned when the scope ends, empties the function on
    // destruction.
    EXPECT_FALSE(function);
    EXPECT_EQ(g_slot, &seam);
    g_slot = nullptr;
}

TEST(ScopedRegistrationTest, AnOwnersRegistrationsAreUndoneInTheReverseOrderOfTheirMaking) {
    std::vector<std::string> undone;
    {
        utility::ScopedRegistrations registrations;
        for (const char* name : {"first", "second", "third"})
            registrations.Add(utility::ScopedRegistration([&undone, name] { undone.push_back(name); }));
        EXPECT_TRUE(undone.empty());
    }
    // Destroying the group undoes the last registration made first.
    EXPECT_EQ(undone, (std::vector<std::string>{"third", "second", "first"}));
}

}  // namespace
