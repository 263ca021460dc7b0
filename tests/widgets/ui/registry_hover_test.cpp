#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "widgets/kit_look.h"
#include "widgets/ui/control_registry.h"
#include "widgets/ui/hover_tracker.h"
#include "widgets/ui/kit_control.h"
#include "widgets/ui/kit_form.h"

namespace {

// A kit control that takes the panel colour and counts what it hears.
class Probe : public QWidget, public KitControl {
public:
    explicit Probe(QWidget* parent = nullptr) : QWidget(parent), KitControl(static_cast<QWidget&>(*this))
    {
        ApplyDefaults();
        Register();
    }
    ~Probe() override { Unregister(); }
    void ApplyDefaults() override { colour = KitLook().PanelColor; }
    void MouseEnter() override { ++enters; }
    void MouseLeave() override { ++leaves; }

    TColor colour = clNone;
    int enters = 0;
    int leaves = 0;
};

KitControl* FakeAt(std::vector<char>& pool, size_t offset)
{
    return reinterpret_cast<KitControl*>(pool.data() + offset);
}

TEST(ControlRegistry, ReusesClearedEntriesAndKeepsSharedBucketsApart)
{
    TQGlobalControls& registry = TQGlobalControls::Instance();
    // Stand-ins at addresses 303 apart share a bucket; the registry only compares them.
    std::vector<char> pool(303 * 4);
    KitControl* a = FakeAt(pool, 0);
    KitControl* b = FakeAt(pool, 303);
    KitControl* c = FakeAt(pool, 606);
    const int32_t bucket = TQGlobalControls::BucketOf(a);
    ASSERT_EQ(TQGlobalControls::BucketOf(b), bucket);
    registry.AddControl(a);
    registry.AddControl(b);
    // Occurrences of a control in the shared bucket.
    auto entries = [&](KitControl* control) {
        const TQGList* list = registry.Bucket(bucket);
        int32_t n = 0;
        for (int32_t i = 0; i < list->Count(); ++i)
            n += list->Control(i) == control;
        return n;
    };
    const int32_t size = registry.Bucket(bucket)->Count();
    registry.RemoveControl(a);
    registry.RemoveControl(a); // not registered any more: nothing happens
    EXPECT_TRUE(registry.Bucket(bucket)->Holes);
    registry.AddControl(c);
    EXPECT_EQ(registry.Bucket(bucket)->Count(), size);
    EXPECT_EQ(entries(a), 0);
    EXPECT_EQ(entries(b), 1);
    EXPECT_EQ(entries(c), 1);
    registry.RemoveControl(b);
    registry.RemoveControl(c);
    EXPECT_EQ(entries(b), 0);
    EXPECT_EQ(entries(c), 0);
}

TEST(ControlRegistry, RefreshRedressesFollowersOnlyAndForgetsDestroyedControls)
{
    const TKitLook saved = KitLook();
    Probe follower, keeper;
    keeper.ForceDefaults = false;
    TQuickForm form;
    auto gone = std::make_unique<Probe>();
    gone.reset();
    KitLook().PanelColor = RGB(10, 20, 30);
    KitLook().PanelFont.Size = 14;
    RefreshQuickControls();
    EXPECT_EQ(follower.colour, RGB(10, 20, 30));
    EXPECT_EQ(keeper.colour, RGB(192, 192, 192));
    EXPECT_EQ(form.Color(), RGB(10, 20, 30));
    EXPECT_EQ(form.Font().Size, 14);
    KitLook() = saved;
}

TEST(HoverTracker, OneControlLitAtATime)
{
    QWidget window;
    auto* a = new Probe(&window);
    auto* b = new Probe(&window);
    HoverEnter(a);
    EXPECT_EQ(a->enters, 1);
    HoverEnter(b);
    EXPECT_EQ(a->leaves, 1);
    EXPECT_EQ(b->enters, 1);
    HoverEnter(b); // moving within B
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(a->leaves, 1);
    EXPECT_EQ(b->leaves, 0);
    HoverRemove(b);
}

TEST(HoverTracker, ADestroyedControlHearsNothingLate)
{
    QWidget window;
    auto* a = new Probe(&window);
    auto* b = new Probe(&window);
    HoverEnter(a);
    delete a;
    HoverEnter(b); // would tell A that the mouse left
    EXPECT_EQ(b->enters, 1);
    HoverRemove(b);
}

TEST(HoverTracker, ControlsBehindAModalWindowOnlyHearLeave)
{
    QWidget window;
    auto* a = new Probe(&window);
    window.show();
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    HoverEnter(a);
    EXPECT_EQ(a->enters, 0);
    modal.hide();
    HoverEnter(a);
    EXPECT_EQ(a->enters, 1);
    HoverRemove(a);
}

TEST(HoverTracker, RealMouseMovesLightOneControl)
{
    QWidget window;
    window.resize(200, 100);
    auto* a = new Probe(&window);
    auto* b = new Probe(&window);
    a->setGeometry(10, 10, 50, 50);
    b->setGeometry(100, 10, 50, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseMove(&window, QPoint(35, 35));
    QTest::mouseMove(&window, QPoint(125, 35));
    QApplication::processEvents();
    EXPECT_GE(a->enters, 1);
    EXPECT_EQ(a->enters, a->leaves); // A is dark again
    EXPECT_EQ(b->enters - b->leaves, 1);
    HoverRemove(b);
}

} // namespace
