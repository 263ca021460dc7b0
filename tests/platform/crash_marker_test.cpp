// A fatal signal inside a plug-in's call writes its path into the session marker and the
// process still dies by that signal; outside a plug-in the marker stays as it was.
#include <sys/mman.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "platform/crash_marker.h"
#include "test_files.h"

namespace {

// Killed by the signal, or ended by a sanitizer's report of it.
bool DiedOfTheFault(int Status)
{
    return (WIFSIGNALED(Status) && WTERMSIG(Status) == SIGSEGV) || (WIFEXITED(Status) && WEXITSTATUS(Status) != 0);
}

constexpr char kRunning[] = "SESSION0";
constexpr char kPlugin[] = "/opt/plug-ins/Broken Reverb.so";

void DieIn(const std::string& Marker, const char* Plugin, bool Fault)
{
    plat::WriteFileAtomically(Marker, kRunning);
    plat::ArmCrashMarker(Marker, kRunning);
    plat::RunningPlugin running(Plugin);
    if (Fault) {
        // A page nobody may touch: a fault the sanitizers' own checks do not catch first (a null
        // store would end the process at the undefined-behaviour check, before any signal).
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    }
    std::raise(SIGSEGV);
}

} // namespace

TEST(CrashMarker, ADeathInsideAPluginNamesItInTheMarker)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "a fault" : "a raised signal");
        tlv_test::TempDir dir;
        const std::string marker = dir.File("session.prev");
        EXPECT_EXIT(DieIn(marker, kPlugin, fault), DiedOfTheFault, "");
        const std::string content = tlv_test::ReadFileText(marker);
        EXPECT_EQ(content.substr(0, 8), kRunning);
        EXPECT_EQ(plat::PluginNamedInMarker(content), kPlugin);
    }
    // Dying outside a plug-in leaves the plain marker.
    tlv_test::TempDir dir;
    const std::string marker = dir.File("session.prev");
    EXPECT_EXIT(DieIn(marker, nullptr, false), DiedOfTheFault, "");
    EXPECT_EQ(tlv_test::ReadFileText(marker), kRunning);
    EXPECT_EQ(plat::PluginNamedInMarker(kRunning), "");
}

TEST(CrashMarker, TheCrashedPluginIsKnownByAnySpellingOfItsPathUntilForgotten)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("a.so");
    tlv_test::WriteFileText(file, "x");
    plat::RememberCrashedPlugin(file);
    EXPECT_TRUE(plat::CrashedIn(dir.Path() + "/./a.so"));
    EXPECT_FALSE(plat::CrashedIn(dir.File("b.so")));
    EXPECT_FALSE(plat::CrashedIn(""));
    plat::ForgetCrashedPlugin();
    EXPECT_FALSE(plat::CrashedIn(file));
}

TEST(CrashMarker, AnotherThreadSeesThePluginAThreadRunsButNotItsOwn)
{
    EXPECT_EQ(plat::PluginRunningElsewhere(), "");
    plat::RunningPlugin own("/own.so");
    EXPECT_EQ(plat::PluginRunningElsewhere(), "");
    std::atomic<bool> inside{false}, leave{false};
    std::thread other([&] {
        plat::RunningPlugin running(kPlugin);
        inside = true;
        while (!leave)
            std::this_thread::yield();
    });
    while (!inside)
        std::this_thread::yield();
    EXPECT_EQ(plat::PluginRunningElsewhere(), kPlugin);
    leave = true;
    other.join();
    // The thread's slot went with it.
    EXPECT_EQ(plat::PluginRunningElsewhere(), "");
}
