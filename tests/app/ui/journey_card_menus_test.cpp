// Every card of the rack's add menu, added from that menu as a musician adds it, has every
// command of its own right-click menu chosen in turn (the windows they open closed on their
// cancel side), and is then deleted from that menu; the rack is left as it was and no command
// may crash or fail the checkers. The cards are swept in groups, so the groups run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <QtWidgets/QApplication>

#include "app/ui/main_window.h"
#include "rack/synth.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/menu_sweep.h"
#include "ui/journey/song_steps.h"

namespace {

struct Group {
    const char* Name;
    std::vector<const char*> Prefixes; // of the add menu's paths
};

void PrintTo(const Group& group, std::ostream* out) { *out << group.Name; }

class JourneyCardMenus : public ::testing::TestWithParam<Group> {};

bool Within(const QStringList& path, const Group& group, const char*& prefix)
{
    const QString joined = path.join(QLatin1Char('/'));
    for (const char* p : group.Prefixes)
        if (joined.startsWith(QString::fromLatin1(p) + QLatin1Char('/')) || joined == QString::fromLatin1(p)) {
            prefix = p;
            return true;
        }
    return false;
}

TEST_P(JourneyCardMenus, EveryCommandOfEachCardsMenuRunsAndTheCardIsDeleted)
{
    const Group& group = GetParam();
    journey::Home home;
    home.AsAfterFirstStart();
    journey::CancelEverything ui;
    std::vector<std::string> swept, empty;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSynth& synth = *main->Project().Synth();
        ASSERT_TRUE(journey::ShowRack(main));
        const int32_t base = synth.Cards.Count();
        const std::vector<QStringList> entries = journey::PopupItems([&] { return journey::OpenRackMenu(main); });
        ASSERT_FALSE(entries.empty());
        const auto nothing = [](QWidget*) {};
        std::vector<const char*> found;
        for (const QStringList& entry : entries) {
            const char* prefix = nullptr;
            if (!Within(entry, group, prefix)) continue;
            found.push_back(prefix);
            const std::string name = entry.join(QLatin1Char('/')).toStdString();
            SCOPED_TRACE(name);
            synth.LastAdded = nullptr;
            ASSERT_TRUE(journey::ChooseAndClose(
                [&] { return journey::OpenRackMenu(main) && journey::ChoosePopup(entry); }, nothing, 100));
            ASSERT_TRUE(synth.LastAdded && synth.LastAdded->Panel) << "no card came";
            // By its id: a command may replace the card's record.
            const int32_t id = synth.LastAdded->Card()->PortNumber;
            const std::vector<QStringList> items =
                journey::PopupItems([&] { return journey::OpenCardMenu(main, *synth.LastAdded); });
            for (const QStringList& item : items) {
                if (item.front() == QStringLiteral("Delete")) continue;
                SCOPED_TRACE(item.join(QLatin1Char('/')).toStdString());
                TRizudUdivRecord* card = synth.Cards.RecordById(id);
                ASSERT_TRUE(card) << "the card went";
                journey::ChooseAndClose(
                    [&] { return journey::OpenCardMenu(main, *card) && journey::ChoosePopup(item); }, nothing, 40);
            }
            swept.push_back(name);
            if (items.empty()) empty.push_back(name);
            // Every card the commands made goes, the swept one last, by its menu's Delete.
            while (synth.Cards.Count() > base) {
                const int32_t before = synth.Cards.Count();
                TRizudUdivRecord& last = *synth.Cards.RecordAt(before - 1);
                ui.Confirm = true;
                journey::ChooseAndClose([&] { return journey::ChooseCardMenu(main, last, "Delete"); }, nothing, 40);
                ui.Confirm = false;
                ASSERT_EQ(synth.Cards.Count(), before - 1) << "Delete left the card";
            }
            EXPECT_EQ(synth.Cards.RecordById(id), nullptr);
        }
        for (const char* prefix : group.Prefixes)
            EXPECT_NE(std::find(found.begin(), found.end(), prefix), found.end()) << "no card under " << prefix;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(swept.empty());
    EXPECT_TRUE(empty.empty()) << "a card without menu commands: " << (empty.empty() ? "" : empty.front());
}

INSTANTIATE_TEST_SUITE_P(
    Groups, JourneyCardMenus,
    ::testing::Values(Group{"SynthsSynth", {"Native/Synths/Synth"}}, Group{"SynthsModels", {"Native/Synths/Models"}},
                      Group{"SynthsOther",
                            {"Native/Synths/Audio", "Native/Synths/Drum", "Native/Synths/FM", "Native/Synths/Sampler"}},
                      Group{"EffectsA", {"Native/Effects/Chrs", "Native/Effects/Delay", "Native/Effects/Distortion"}},
                      Group{"EffectsB", {"Native/Effects/Filter", "Native/Effects/Pitch", "Native/Effects/Reverb"}},
                      Group{"EffectsMidiDesigner",
                            {"Native/Effects/Util", "Native/Effects/Vocoder", "Native/Effects/Convolution",
                             "Native/MIDI", "Native/Designer"}}),
    [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.Name); });

} // namespace
