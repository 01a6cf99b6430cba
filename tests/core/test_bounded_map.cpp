#include "core/bounded_map.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvu;

TEST(BoundedMap, PuttingPastTheLimitDropsTheOldestKey) {
    BoundedMap<int, std::string> m(3);
    for (int k = 1; k <= 5; ++k) m.put(k, "v" + std::to_string(k));
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.count(1) + m.count(2), 0u);
    EXPECT_EQ(m.find(5)->second, "v5");

    // A key put again keeps its age: it goes first all the same.
    m.put(3, "again");
    m.put(6, "v6");
    EXPECT_EQ(m.count(3), 0u);
    EXPECT_EQ(m.size(), 3u);

    // Erased keys leave no trace in the order: the next drops are right.
    m.erase(4);
    m.put(7, "v7");
    m.put(8, "v8");
    EXPECT_EQ(m.count(5), 0u);
    EXPECT_EQ(m.count(6) + m.count(7) + m.count(8), 3u);

    m.erase_keys_if([](int k) { return k % 2 == 0; });
    EXPECT_EQ(m.size(), 1u);
    for (int k = 10; k < 13; ++k) m.put(k, "x");
    EXPECT_EQ(m.count(7), 0u) << "the oldest left after erase_keys_if goes first";
    EXPECT_EQ(m.size(), 3u);
}
