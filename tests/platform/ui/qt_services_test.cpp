#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include "platform/dispatcher.h"
#include "render_scope.h"

namespace {

std::atomic<int> gRan{0};
void Count(const int& by) { gRan += by; }

// Runs the event loop until the condition holds; the deadline only ends a broken run.
template <typename Done> bool RunEventsUntil(Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

TEST(QtServices, TheEventLoopRunsWorkPostedFromAnotherThread)
{
    gRan = 0;
    std::thread audio([] {
        tlv_test::BeginRenderScope();
        const std::size_t before = tlv_test::AllocationsInRenderScopes();
        for (int i = 0; i < 3; ++i)
            plat::Dispatcher::Instance().PostValue<&Count>({nullptr}, 1);
        EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), before);
        tlv_test::EndRenderScope();
    });
    audio.join();
    EXPECT_TRUE(RunEventsUntil([] { return gRan == 3; }));
    // A call that opens a modal loop still sees later work pumped inside it.
    plat::Dispatcher::Instance().Post(nullptr, [] {
        std::thread([] { plat::Dispatcher::Instance().PostValue<&Count>({nullptr}, 10); }).join();
        EXPECT_TRUE(RunEventsUntil([] { return gRan == 13; }));
    });
    std::thread([] { plat::Dispatcher::Instance().PostValue<&Count>({nullptr}, 0); }).join();
    EXPECT_TRUE(RunEventsUntil([] { return gRan == 13; }));
}

} // namespace
