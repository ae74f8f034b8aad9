// Game events against our loader: install on first subscription, dispatch order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "aml/aml_host.h"
#include "game/events.h"

namespace {

// The originals and the callbacks all append to this one list, so its order is the order in which
// they ran.
std::vector<std::string> g_calls;
// These stand for the entry points of the two functions. The loader is given their addresses as
// hook points, and the tests call through them, so a call passes through a hook once one is
// installed.
void* g_timerCurrent = nullptr;
void* g_touchCurrent = nullptr;
alignas(4096) uint8_t g_image[0x680000];

void TimerOriginal() { g_calls.push_back("game"); }
void TouchOriginal(int a, int b, int c, int d) {
    g_calls.push_back("game " + std::to_string(a + b + c + d));
}
void DrawingOriginal() { g_calls.push_back("drawing"); }

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        // Must come before the image, symbols and hook points are registered, since it clears the
        // loader's state for the new test.
        aml_host::Reset();
        aml_host::SetGameImage(reinterpret_cast<uintptr_t>(g_image), sizeof g_image);
        g_timerCurrent = reinterpret_cast<void*>(&TimerOriginal);
        g_touchCurrent = reinterpret_cast<void*>(&TouchOriginal);
        const auto timer = reinterpret_cast<uintptr_t>(&TimerOriginal);
        const auto touch = reinterpret_cast<uintptr_t>(&TouchOriginal);
        aml_host::AddSymbol("_ZN6CTimer6UpdateEv", timer);
        aml_host::AddHookPoint(timer, &g_timerCurrent);
        aml_host::AddSymbol("_Z14AND_TouchEventiiii", touch);
        aml_host::AddHookPoint(touch, &g_touchCurrent);
        void* drawing = reinterpret_cast<void*>(&DrawingOriginal);
        // The offset is a multiple of 4 but not of 8, so with 64-bit pointers the slot is not
        // aligned. memcpy copies the bytes without needing alignment.
        memcpy(g_image + 0x675CC4, &drawing, sizeof drawing);
    }
};

}  // namespace

TEST_F(EventsTest, FirstSubscriptionInstallsAndCallbacksRunInOrder) {
    Events::timerUpdateEvent.before += [] { g_calls.push_back("before"); };
    Events::timerUpdateEvent.after += [] { g_calls.push_back("after 1"); };
    Events::timerUpdateEvent.after += [] { g_calls.push_back("after 2"); };
    // Three subscriptions, before and after alike, share one install; a second hook would run the
    // callbacks more than once per call.
    ASSERT_EQ(aml_host::Installs().size(), 1u);
    EXPECT_EQ(aml_host::Installs()[0].kind, aml_host::InstallKind::Hook);
    reinterpret_cast<void (*)()>(g_timerCurrent)();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"before", "game", "after 1", "after 2"}));
}

TEST_F(EventsTest, ASlotEventHooksThroughThePointerInTheImage) {
    // This event has no symbol to hook. The install replaces the pointer stored in the image, and
    // the function itself stays as it is.
    Events::drawingEvent.after += [] { g_calls.push_back("after"); };
    ASSERT_EQ(aml_host::Installs().size(), 1u);
    EXPECT_EQ(aml_host::Installs()[0].kind, aml_host::InstallKind::PointerHook);
    EXPECT_EQ(aml_host::Installs()[0].target, reinterpret_cast<uintptr_t>(g_image) + 0x675CC4);
    void* slot;
    // Read only after the subscription, because the slot now holds the hook and no longer
    // DrawingOriginal.
    memcpy(&slot, g_image + 0x675CC4, sizeof slot);
    reinterpret_cast<void (*)()>(slot)();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"drawing", "after"}));
}

TEST_F(EventsTest, ArgumentsPassThroughToCallbacksAndTheGame) {
    static int seen = 0;
    // The variable is static so that a lambda without captures can write to it. With the arguments
    // 1, 2, 3, 4 it gets 1 * 10 + 4 = 14, which would come out differently if the order changed,
    // while the game function gets the sum, 10.
    Events::touchScreenEvent.after += [](int a, int, int, int d) { seen = a * 10 + d; };
    reinterpret_cast<void (*)(int, int, int, int)>(g_touchCurrent)(1, 2, 3, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"game 10"}));
    EXPECT_EQ(seen, 14);
}

TEST_F(EventsTest, AMissingSymbolInstallsNothingAndIsTriedAgain) {
    // SetUp registers no symbol for this event, so the lookup fails and there is nothing to hook.
    Events::cloudsRenderEvent.after += [] {};
    EXPECT_TRUE(aml_host::Installs().empty());
    EXPECT_EQ(Events::cloudsRenderEvent_t::m_pOriginalFunc, nullptr);
    auto lookups = [] {
        int n = 0;
        for (const auto& s : aml_host::Calls().symbolLookups) n += s == "_ZN7CClouds6RenderEv";
        return n;
    };
    EXPECT_EQ(lookups(), 1);
    Events::cloudsRenderEvent.after += [] {};
    // A failed install is not remembered as done: the second subscription looks the symbol up
    // again.
    EXPECT_EQ(lookups(), 2);
    // Both callbacks are kept although neither install worked, so they would be in place if a
    // later try succeeded.
    EXPECT_EQ(Events::cloudsRenderEvent_t::s_after.size(), 2u);
}

TEST_F(EventsTest, AnEventNobodySubscribesLeavesItsFunctionAlone) {
    // Calls through the entry pointer with no subscription made in this test, so the call must go
    // straight to the original.
    reinterpret_cast<void (*)()>(g_timerCurrent)();
    EXPECT_TRUE(aml_host::Installs().empty());
    EXPECT_EQ(g_timerCurrent, reinterpret_cast<void*>(&TimerOriginal));
}
