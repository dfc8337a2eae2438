/*
 * Checks that WaitAny answers the list position of the lowest set event, a time-out or a refusal,
 * and that a set from another thread ends a wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/system/event.h"

using namespace platform;

TEST(Event, ManualResetAndWaitAny) {
    EventGroup group;
    Event a(group), b(group, true), c(group);
    EXPECT_FALSE(a.IsSet());
    EXPECT_TRUE(b.IsSet());
    // The lowest set index; a set event stays set (manual reset).
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1);
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1);
    b.Reset();
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), WAIT_TIMED_OUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitAny({&a, &c}, 30), WAIT_TIMED_OUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    // Another thread wakes a waiter without a time limit.
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Set();
    });
    // The answer is the place in this list: c stands second, so 1, although it was created third.
    EXPECT_EQ(WaitAny({&a, &c}, Event::WAIT_FOREVER), 1);
    setter.join();
    EXPECT_TRUE(c.Wait(0));
    EXPECT_FALSE(a.Wait(1));
}

TEST(Event, WaitAnyRefusesMixedGroupsAndEmptyLists) {
    EventGroup one, two;
    Event a(one, true), b(two, true);
    // Both events are set, yet the mixed list is refused instead of answering 0.
    EXPECT_EQ(WaitAny({&a, &b}, 0), WAIT_INVALID);
    EXPECT_EQ(WaitAny(std::span<Event* const>(), 0), WAIT_INVALID);
}
