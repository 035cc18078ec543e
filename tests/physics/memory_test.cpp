// Bullet's blocks: what Bullet gives back is kept and handed out again, so a level that has had
// its busiest moment takes nothing more from the system while it plays on.
#include "engine/physics/bullet_memory.h"
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using engine::physics_detail::bulletBlocksWaiting;
using engine::physics_detail::bulletMemoryKept;

struct Request {
    std::size_t size;
    int alignment;
};

class BulletMemory : public ::testing::TestWithParam<Request> {};

TEST_P(BulletMemory, BlocksAreAlignedWholeAndReusedForTheirSize) {
    if (!bulletMemoryKept()) GTEST_SKIP() << "blocks go straight back under AddressSanitizer";
    const Request r = GetParam();
    const auto align = static_cast<std::uintptr_t>(r.alignment < 16 ? 16 : r.alignment);
    void* first = btAlignedAlloc(r.size, r.alignment);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % align, 0u);
    // Every byte asked for is the caller's: a header written over would show when read back.
    std::memset(first, 0xab, r.size);
    void* other = btAlignedAlloc(r.size, r.alignment);
    std::memset(other, 0xcd, r.size);
    EXPECT_EQ(static_cast<unsigned char*>(first)[r.size - 1], 0xab);
    btAlignedFree(other);
    btAlignedFree(first);

    const std::size_t waiting = bulletBlocksWaiting();
    void* again = btAlignedAlloc(r.size, r.alignment);
    const bool kept = r.alignment <= 16 && r.size <= 65536;
    if (kept) {
        // The last block given back of that size is the next one handed out.
        EXPECT_EQ(again, first);
        EXPECT_EQ(bulletBlocksWaiting(), waiting - 1);
    } else {
        EXPECT_EQ(bulletBlocksWaiting(), waiting);
    }
    btAlignedFree(again);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BulletMemory,
                         ::testing::Values(Request{1, 16}, Request{16, 16}, Request{17, 16},
                                           Request{256, 16}, Request{257, 16}, Request{600, 16},
                                           Request{65536, 16}, Request{65537, 16}, Request{48, 64},
                                           Request{3000, 128}));

TEST(BulletMemoryWorld, ASecondLevelRunsOnTheFirstOnesBlocks) {
    // A world with a few boxes falling onto a plane, made, stepped and let go: everything it
    // held is waiting afterwards, and the same world made again uses those blocks.
    if (!bulletMemoryKept()) GTEST_SKIP() << "blocks go straight back under AddressSanitizer";
    auto run = [] {
        engine::PhysicsWorld world({0.0f, -9.81f, 0.0f});
        btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
        btRigidBody ground(0.0f, nullptr, &plane);
        world.bullet().addRigidBody(&ground);
        btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < 20; ++i) {
            motions.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), btVector3(0.3f * i, 1.0f + i, 0))));
            bodies.push_back(
                std::make_unique<btRigidBody>(1.0f, motions.back().get(), &box, inertia));
            world.bullet().addRigidBody(bodies.back().get());
        }
        for (int s = 0; s < 120; ++s)
            world.bullet().stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);
        for (auto& b : bodies)
            world.bullet().removeRigidBody(b.get());
        world.bullet().removeRigidBody(&ground);
    };
    run();
    const std::size_t waitingAfterFirst = bulletBlocksWaiting();
    EXPECT_GT(waitingAfterFirst, 0u);
    run();
    // The second run took its blocks from the lists and gave them all back: none more waiting.
    EXPECT_EQ(bulletBlocksWaiting(), waitingAfterFirst);
}

} // namespace
