#include "foundation/qvnodeblockpool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(QvNodeBlockPool, BlocksGoBackToThePoolFromAnyThread)
{
    // Pools live as long as the process: threads hand their caches back at exit.
    QvNodeBlockPool &pool = *new QvNodeBlockPool(40, 8);
    constexpr int kBlocks = 1000;
    std::vector<void *> blocks;
    std::thread([&] {
        for (int i = 0; i < kBlocks; ++i)
            blocks.push_back(pool.allocate());
    }).join();
    const std::set<void *> first(blocks.begin(), blocks.end());
    EXPECT_EQ(first.size(), size_t(kBlocks)) << "no block handed out twice";
    // Released on a thread that ends: its cache goes back to the pool.
    std::thread([&] {
        for (void *block : blocks)
            pool.release(block);
    }).join();

    std::set<void *> second;
    for (int i = 0; i < kBlocks; ++i)
        second.insert(pool.allocate());
    EXPECT_EQ(second.size(), size_t(kBlocks));
    int reused = 0;
    for (void *block : second)
        reused += first.count(block) ? 1 : 0;
    EXPECT_GE(reused, kBlocks * 9 / 10);
    for (void *block : second)
        pool.release(block);
}
