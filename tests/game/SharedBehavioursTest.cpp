#include <gtest/gtest.h>

#include "core/CoroutineHandler.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {
Sequence EndsWithMinusOne(int* frames) {
    for (int i = 0; i < 3; ++i) {
        ++*frames;
        co_await NextFrame();
    }
    co_yield -1;
}
Sequence EndsQuietly() { co_await NextFrame(); }
}  // namespace

TEST(CoroutineHandler, HostRemovesItselfTheFrameAfterMinusOneAndOutlivesScenes) {
    TestWorld tw;
    int frames = 0;
    CoroutineHandler* h = CoroutineHandler::StartCorou(EndsWithMinusOne(&frames));
    ASSERT_NE(h, nullptr);
    Ref<GameObject> host(h->gameObject());
    EXPECT_EQ(host->scene(), &tw.world().persistentScene());
    CoroutineHandler* other = CoroutineHandler::StartCorou(EndsQuietly());
    Ref<GameObject> otherHost(other->gameObject());
    EXPECT_NE(otherHost.get(), host.get());
    tw.world().ResetActiveScene("Elsewhere");  // a scene change does not stop it
    tw.Step(3);  // the third frame's sequence phase yields -1
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(host);
    tw.Step();  // the host sees it on the next frame
    EXPECT_FALSE(host);
    EXPECT_TRUE(tw.log().Contains("코루틴 핸들러를 제거합니다."));
    tw.Step(3);
    EXPECT_TRUE(otherHost);  // finished without -1: stays in place
}
