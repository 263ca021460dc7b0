/*
 * Checks the presets of a design level down to their bytes. A preset is a tagged block of records,
 * each with a processor ID, a data length and the data, closed by an end mark, and a level keeps a
 * list of such blocks with their names. The tests build blocks by hand, with a Python script or
 * through the level, read them back and compare control values or bytes. Others cover the save
 * dialog, old presets, repaired IDs, menus and deletion, and damaged input, which has to be
 * refused with stream position and values left as they were.
 */
#include "structure/design_presets.h"
#include "structure/designer_hooks.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "spmodules/gui_control.h"
#include "support/test_host.h"
#include "test_files.h"

namespace {

using sct_test::Design;

constexpr int32_t kControlType = 100;

class Control : public TSPGuiController {};

// A processor that is no panel control but would take preset data if it were offered.
class Recorder : public TSPBAse {
public:
    // Takes one float per record, which fits the 4-byte records of the tests; the number of
    // entries shows how often preset data was offered.
    void ReadPresetData(TStream& S, int16_t) override { Reads.push_back(ReadFloat(S)); }
    std::vector<float> Reads;
};

// Without a Level the processor goes to the root. Id is the key under which preset records find
// it. The level owns the object, so the reference lasts only as long as the level keeps it.
template <class T> T& Attach(Design& d, int32_t Id, TSPList* Level = nullptr)
{
    TSPList& l = Level ? *Level : d.Master.Root();
    TProcessorInfo info;
    info.TypeId = kControlType;
    info.ID = Id;
    auto m = std::make_unique<T>();
    T& ref = *m;
    EXPECT_TRUE(l.AttachProcessor(std::move(m), info));
    return ref;
}

Control& AddControl(Design& d, int32_t Id, bool InPresets = true, TSPList* Level = nullptr)
{
    Control& c = Attach<Control>(d, Id, Level);
    c.SetInPresets(InPresets);
    return c;
}

std::vector<uint8_t> Bytes(TMemoryStream& S) { return S.Bytes(); }

// Takes two digits a byte; a single digit left at the end is dropped.
std::vector<uint8_t> FromHex(const std::string& Hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < Hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(Hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The layout built independently of the writer: the two presets' value blocks, then the list.
const char* kFixtureScript = R"PY(
import struct, sys
END = struct.pack('<I', 0x80000000)
def block(name, records, version=2):
    b = b'PcCk' + struct.pack('<h', version) + struct.pack('<i', len(name)) + name
    for pid, data in records:
        b += struct.pack('<ii', pid, len(data)) + data
    return b + END
f = lambda v: struct.pack('<f', v)
soft = block(b'Soft', [(11, f(0.25)), (22, f(0.5)), (33, b'')])
hard = block(b'Hard', [(11, f(1.0)), (22, f(0.125)), (33, b'')])
lst = b'SpPs' + struct.pack('<hi', 1, 2)
for name, b in ((b'Soft', soft), (b'Hard', hard)):
    lst += struct.pack('<i', len(name)) + name + struct.pack('<i', len(b)) + b
sys.stdout.write(soft.hex() + ' ' + hard.hex() + ' ' + lst.hex())
)PY";

// Soft and Hard are complete blocks and List holds both again, each behind its name and length.
// Soft takes 50 bytes: 14 for tag, version and name, 12 + 12 + 8 for the records and 4 for the end
// mark.
struct Fixture {
    std::vector<uint8_t> Soft, Hard, List;
};

Fixture PythonFixture()
{
    Fixture f;
    std::string out;
    // A failed run returns empty vectors, which the caller must check before using them.
    if (tlv_test::RunProgram({tlv_test::kSystemPython, "-c", kFixtureScript}, &out) != 0) return f;
    const size_t a = out.find(' ');
    const size_t b = out.find(' ', a + 1);
    f.Soft = FromHex(out.substr(0, a));
    f.Hard = FromHex(out.substr(a + 1, b - a - 1));
    f.List = FromHex(out.substr(b + 1));
    return f;
}

struct ThreeControls {
    // The IDs 11, 22 and 33 are those in the script's records, so its blocks fit this design.
    ThreeControls()
    {
        A = &AddControl(D, 11);
        B = &AddControl(D, 22);
        // C is kept out of presets but still gets a record, with no data in it, as the script's
        // entry for 33 shows.
        C = &AddControl(D, 33, false);
    }
    void Set(float a, float b)
    {
        A->SetNormalized(-1, a);
        B->SetNormalized(-1, b);
    }
    Design D;
    TSPList& Level() { return D.Master.Root(); }
    Control* A;
    Control* B;
    Control* C;
};

TEST(DesignPresets, BlocksAndListRoundTripByteExact)
{
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython), "python3");
    const Fixture f = PythonFixture();
    ASSERT_FALSE(f.List.empty());
    ThreeControls t;
    TMemoryStream in(f.List);
    ASSERT_TRUE(t.Level().Presets().ReadFromStream(in));
    EXPECT_EQ(in.Position(), in.Size());
    ASSERT_EQ(t.Level().Presets().Count(), 2);
    TMemoryStream out;
    t.Level().Presets().WriteToStream(out);
    // Reading and writing the list must give back the same bytes, so nothing may be reordered or
    // dropped on the way.
    EXPECT_EQ(Bytes(out), f.List);

    const std::vector<uint8_t>* blocks[] = {&f.Soft, &f.Hard};
    const float a[] = {0.25f, 1.0f};
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(t.Level().ApplyPreset(i));
        // 0.25 and 1.0 are exact in binary, so plain equality will do.
        EXPECT_EQ(t.A->GetNormalized(-1), a[i]);
        TMemoryStream again;
        t.Level().WritePreset(again, i, false);
        // Unlike the list check above, this block is built from the controls, so it shows that
        // applying the preset set every value the block holds.
        EXPECT_EQ(Bytes(again), *blocks[i]) << i;
    }
    EXPECT_EQ(t.Level().CurrentPreset, 1);
}

TEST(DesignPresets, VersionOneFillsOnlyPanelControls)
{
    for (int16_t version : {1, 2}) {
        Design d;
        Control& c = AddControl(d, 11);
        c.SetMaxText("10");
        Recorder& r = Attach<Recorder>(d, 44);
        TMemoryStream s;
        WriteTag(s, "PcCk");
        WriteInt16(s, version);
        for (int32_t id : {11, 44}) {
            WriteInt32(s, id);
            WriteInt32(s, 4);
            // Version 1 stores the plain value, and 5 on a scale up to 10 is 0.5; version 2 stores
            // the normalized 0.5 itself. The control ends up the same either way.
            WriteFloat(s, version == 1 ? 5.0f : 0.5f);
        }
        WriteInt32(s, sct::kPresetEndMark);
        s.Seek(0, soBeginning);
        EXPECT_EQ(d.Master.Root().ReadPreset(s, -1, true), s.Size());
        EXPECT_FLOAT_EQ(c.GetNormalized(-1), 0.5f) << version;
        // In version 1 the record for 44 is passed over, because its processor is no panel
        // control; in version 2 it is delivered. Both times the block is read to its end.
        EXPECT_EQ(r.Reads.size(), version == 1 ? 0u : 1u);
    }
}

// The save dialog as a user answers it: a name, a target and the "new" box.
struct SaveAnswer {
    std::string Name;
    int32_t Index = -1;
    bool AsNew = false;
    int Shown = 0;
};
// Global because AnswerSave is a plain function and has no other link to the test; Save fills it
// before each dialog.
SaveAnswer gAnswer;
// Overwrites what the dialog was offered and returns true, as if the user had confirmed.
bool AnswerSave(TSPList&, std::string& Name, int32_t& Index, bool& AsNew)
{
    ++gAnswer.Shown;
    Name = gAnswer.Name;
    Index = gAnswer.Index;
    AsNew = gAnswer.AsNew;
    return true;
}

class SaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override { sct::DesignerHooks().SavePreset = &AnswerSave; }
    // The hook is shared by the whole program, so it is cleared for the tests that follow.
    void TearDown() override { sct::DesignerHooks().SavePreset = nullptr; }
    void Save(const std::string& Name, int32_t Index, bool AsNew)
    {
        gAnswer = {Name, Index, AsNew, 0};
        EXPECT_TRUE(T.Level().SavePresetDialog(Index));
    }
    ThreeControls T;
};

TEST_F(SaveDialogTest, SavingOverAPresetReplacesItsValues)
{
    T.Set(0.1f, 0.2f);
    Save("First", -1, true);
    Save("  ", -1, true);
    ASSERT_EQ(T.Level().Presets().Count(), 2);
    // A name of blanks only is stored as "Untitled".
    EXPECT_EQ(T.Level().Presets().Get(1).Name, "Untitled");
    ASSERT_TRUE(T.Level().ApplyPreset(0));
    T.Set(0.7f, 0.8f);
    Save("First again", 0, false);
    // Zeroed first, so that 0.7 and 0.8 can only come from the preset.
    T.Set(0.0f, 0.0f);
    ASSERT_TRUE(T.Level().ApplyPreset(0));
    EXPECT_FLOAT_EQ(T.A->GetNormalized(-1), 0.7f);
    EXPECT_FLOAT_EQ(T.B->GetNormalized(-1), 0.8f);
    EXPECT_EQ(T.Level().Presets().Get(0).Name, "First again");
    EXPECT_EQ(T.Level().Presets().Count(), 2);
    // An index past the two presets is refused, and CurrentPreset stays at 0.
    EXPECT_FALSE(T.Level().ApplyPreset(5));
    EXPECT_EQ(T.Level().CurrentPreset, 0);
}

TEST_F(SaveDialogTest, ResavingAllWithAnotherProgramChangesNothing)
{
    T.D.Host.Program = 3;
    T.Set(0.1f, 0.2f);
    Save("One", -1, true);
    T.Set(0.3f, 0.4f);
    Save("Two", -1, true);
    std::vector<std::vector<uint8_t>> before;
    for (int32_t i = 0; i < 2; ++i)
        before.push_back(T.Level().Presets().Get(i).Bytes());
    // The two presets differ in their values, so one written with the other's state would show in
    // the bytes. The preset saved last must still be the current one afterwards.
    T.Level().ResaveAllPresets();
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(T.Level().Presets().Get(i).Bytes(), before[size_t(i)]) << i;
    EXPECT_EQ(T.Level().CurrentPreset, 1);
}

TEST(DesignPresets, RecordsOfDeletedProcessorsAreSkipped)
{
    ThreeControls t;
    TMemoryStream s;
    WriteTag(s, "PcCk");
    WriteInt16(s, 2);
    // No processor has the ID 999. Its record sits in the middle, so its length must be used to
    // step over the data and reach the record for 22.
    const std::pair<int32_t, float> records[] = {{11, 0.3f}, {999, 0.9f}, {22, 0.6f}};
    for (auto [id, v] : records) {
        WriteInt32(s, id);
        WriteInt32(s, 4);
        WriteFloat(s, v);
    }
    WriteInt32(s, sct::kPresetEndMark);
    s.Seek(0, soBeginning);
    EXPECT_EQ(t.Level().ReadPreset(s, -1, true), s.Size());
    EXPECT_FLOAT_EQ(t.A->GetNormalized(-1), 0.3f);
    EXPECT_FLOAT_EQ(t.B->GetNormalized(-1), 0.6f);
}

TEST(DesignPresets, NestedControlsJoinTheParentsPresetsInPanel)
{
    Design d;
    Control& outer = AddControl(d, 11);
    auto& nest = d.AddNest();
    Control& inner = AddControl(d, 55, true, nest.Inner.get());
    outer.SetNormalized(-1, 0.2f);
    inner.SetNormalized(-1, 0.4f);
    for (bool inPanel : {false, true}) {
        nest.InPanel = inPanel;
        TMemoryStream s;
        d.Master.Root().WritePreset(s, -1, true);
        // tag, version, one record each, end mark
        EXPECT_EQ(s.Size(), 4 + 2 + (inPanel ? 2 : 1) * 12 + 4) << inPanel;
    }
    // InPanel is still true from the last pass of the loop, so this block includes the nested
    // control.
    TMemoryStream s;
    d.Master.Root().WritePreset(s, -1, true);
    inner.SetNormalized(-1, 0.0f);
    // Cleared after saving: the record still finds its control.
    nest.InPanel = false;
    s.Seek(0, soBeginning);
    d.Master.Root().ReadPreset(s, -1, true);
    EXPECT_FLOAT_EQ(inner.GetNormalized(-1), 0.4f);
}

TEST(DesignPresets, OldPresetsKeepTheLaterOfDuplicateIds)
{
    ThreeControls t;
    // Old presets hold plain values, so with a maximum of 10 the stored 8 becomes 0.8.
    t.A->SetMaxText("10");
    auto old = std::make_unique<sct::TOldPresets>();
    (*old)[0] = {"Dup", {{11, 2.0f}, {22, 0.5f}, {11, 8.0f}}};
    (*old)[1] = {"   ", {{11, 1.0f}}};
    (*old)[5] = {" Late ", {{22, 0.25f}}};
    TSPList::RemoveDuplicateOldPresetIDs(*old);
    EXPECT_EQ((*old)[0].Values.size(), 2u);
    // Of the two entries for 11 the first, 2.0, is removed. That leaves 22 at the front and 11
    // with 8.0 behind it.
    EXPECT_EQ((*old)[0].Values[0].first, 22);
    // Slot 1 has only blanks for a name and is left out, so slot 5 becomes preset 1, its name
    // trimmed to "Late".
    t.Level().ImportOldPresets(*old);
    ASSERT_EQ(t.Level().Presets().Count(), 2);
    EXPECT_EQ(t.Level().Presets().Get(1).Name, "Late");
    ASSERT_TRUE(t.Level().ApplyPreset(0));
    EXPECT_FLOAT_EQ(t.A->GetNormalized(-1), 0.8f);
    EXPECT_FLOAT_EQ(t.B->GetNormalized(-1), 0.5f);
}

TEST(DesignPresets, RepairedIdsAreRewrittenInThePresets)
{
    Design d;
    Control& outer = AddControl(d, 11);
    auto& nest = d.AddNest();
    TSPList& inner = *nest.Inner;
    // The same ID as the outer control but on another level, which is the clash to be repaired.
    Control& clash = AddControl(d, 11, true, &inner);
    Control& other = AddControl(d, 22, true, &inner);
    clash.SetNormalized(-1, 0.3f);
    other.SetNormalized(-1, 0.6f);
    TMemoryStream block;
    inner.WritePreset(block, -1, false);
    sct::TSPXPreset& p = inner.Presets().Add();
    p.WriteBuffer(block.Memory(), block.Size());
    clash.SetNormalized(-1, 0.0f);
    other.SetNormalized(-1, 0.0f);

    // The ID that the repair will hand out next.
    d.Ids = {777};
    // The block was saved with 11 for this control. The repair has to change that to 777 in the
    // level's presets too, or the record would no longer find its control.
    inner.FixDuplicateIDs();
    EXPECT_EQ(clash.ProcessorID, 777);
    EXPECT_EQ(outer.ProcessorID, 11);
    ASSERT_TRUE(inner.ApplyPreset(0));
    EXPECT_FLOAT_EQ(clash.GetNormalized(-1), 0.3f);
    EXPECT_FLOAT_EQ(other.GetNormalized(-1), 0.6f);
    // Still zero: the 0.3 saved under ID 11 did not end up in the outer control.
    EXPECT_EQ(outer.GetNormalized(-1), 0.0f);
}

TEST(DesignPresets, NamesAndMenus)
{
    ThreeControls t;
    TMenuItemModel empty;
    t.Level().FillPresetMenu(empty, nullptr);
    ASSERT_EQ(empty.Items.size(), 1u);
    EXPECT_EQ(empty.Items[0]->Caption, "No Presets Defined");
    // The placeholder has no handler, so there is nothing to click.
    EXPECT_FALSE(empty.Items[0]->OnClick);
    for (int i = 0; i < 12; ++i)
        t.Level().Presets().Add().Name = "Name";
    std::vector<std::string> names;
    t.Level().GetPresetNames(names);
    // Numbers are padded to three places, which keeps names with one and two digits in line.
    EXPECT_EQ(names[5], "  5-Name");
    EXPECT_EQ(names[11], " 11-Name");
    TMenuItemModel menu;
    t.Level().FillPresetMenu(menu, [](const TMenuItemModel&) {});
    ASSERT_EQ(menu.Items.size(), 12u);
    // Tag carries the preset's index, so one shared handler can tell the items apart.
    EXPECT_EQ(menu.Items[5]->Tag, 5);
    EXPECT_EQ(menu.Items[5]->Hint, "Apply this preset");
}

TEST(DesignPresets, DeletingAsksOnlyForNamedPresets)
{
    ThreeControls t;
    t.Level().Presets().Add().Name = "Kept";
    t.Level().Presets().Add();
    int changes = 0;
    t.Level().OnPresetsChanged.Add([&] { ++changes; });
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Delete preset. Sure?", mrNo).ExpectMessage("Clear all presets ?", mrNo);
    EXPECT_FALSE(t.Level().DeletePreset(0));
    // The second preset has no name and goes without a question. The first one asks and stays, as
    // the answer is No.
    EXPECT_TRUE(t.Level().DeletePreset(1));
    EXPECT_FALSE(t.Level().DeletePreset(7));
    EXPECT_EQ(t.Level().Presets().Count(), 1);
    // Only the deletion that took place counts as a change; the refused one and the index out of
    // range do not.
    EXPECT_EQ(changes, 1);
    t.Level().ClearPresets();
    EXPECT_EQ(t.Level().Presets().Count(), 1);
    ui.ExpectMessage("Clear all presets ?", mrYes);
    t.Level().ClearPresets();
    EXPECT_EQ(t.Level().Presets().Count(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(DesignPresets, DamagedBlocksFailAndChangeNothing)
{
    ThreeControls t;
    t.Set(0.1f, 0.2f);
    TMemoryStream good;
    t.Level().WritePreset(good, -1, false);
    t.Set(0.9f, 0.9f);
    // Cut anywhere, the block reads nothing.
    for (int64_t cut = 0; cut < good.Size(); ++cut) {
        TMemoryStream s(std::vector<uint8_t>(good.Bytes().begin(), good.Bytes().begin() + cut));
        EXPECT_EQ(t.Level().ReadPreset(s, -1, false), 0) << cut;
        EXPECT_EQ(s.Position(), 0);
    }
    // Many of the cuts come after A's complete record with 0.1 in it. A still at 0.9 means that no
    // value is applied until the whole block has proved sound.
    EXPECT_EQ(t.A->GetNormalized(-1), 0.9f);

    t.Level().Presets().Add().Name = "Kept";
    struct Case {
        const char* What;
        int32_t Count;
        int32_t NameLength;
    };
    // Sizes far beyond the few bytes that follow, or below zero. The reader must refuse them, go
    // back to the start and keep the one preset already in the list.
    const Case cases[] = {{"huge count", 1000000000, 1}, {"negative count", -1, 1}, {"huge name", 1, 1 << 30}};
    for (const Case& k : cases) {
        TMemoryStream s;
        WriteTag(s, "SpPs");
        WriteInt16(s, 1);
        WriteInt32(s, k.Count);
        WriteInt32(s, k.NameLength);
        WriteTag(s, "Xy");
        WriteInt32(s, 0);
        s.Seek(0, soBeginning);
        EXPECT_FALSE(t.Level().Presets().ReadFromStream(s)) << k.What;
        EXPECT_EQ(s.Position(), 0) << k.What;
        EXPECT_EQ(t.Level().Presets().Count(), 1) << k.What;
    }
    TMemoryStream other;
    WriteTag(other, "Else");
    other.Seek(0, soBeginning);
    // A stream with another tag is no error: it returns true and reads nothing, whereas a damaged
    // list returns false.
    EXPECT_TRUE(t.Level().Presets().ReadFromStream(other));
    EXPECT_EQ(other.Position(), 0);

    TMemoryStream list;
    // Gives the preset a real block, so that the altered bytes below also get as far as
    // ApplyPreset.
    t.Level().Presets().Get(0).WriteBuffer(good.Memory(), good.Size());
    t.Level().Presets().WriteToStream(list);
    tlv_test::FuzzInChild(list.Bytes(), 59, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        ThreeControls f;
        TMemoryStream in(bytes);
        // Each round starts with a new design, so a refused list has to leave it without presets
        // and the stream at its start.
        if (!f.Level().Presets().ReadFromStream(in)) return f.Level().Presets().Count() == 0 && in.Position() == 0;
        for (int32_t i = 0; i < f.Level().Presets().Count(); ++i)
            f.Level().ApplyPreset(i);
        // Whatever is accepted, the control must stay within 0 to 1. A NaN fails too, since both
        // comparisons are false for it.
        return f.A->GetNormalized(-1) >= 0.0f && f.A->GetNormalized(-1) <= 1.0f;
    });
}

} // namespace
