/*
 * Stores the rack's cards as a binary section and rebuilds a rack from one. Saving copies the
 * cards into a TSynthConfig with BuildRackConfig and writes that out; loading parses the whole
 * section before LoadRackConfig makes a card from it. The new cards are built in a staged rack,
 * given their values, state, converted legacy values and finally their wires, and then swapped in
 * for the old ones. StoredStates holds the last known state of the cards by id, which a save falls
 * back on for a plug-in that does not answer.
 */
#include "rack/rack_config.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/conversions.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/param_dialogs.h"
#include "plugins/param_info.h"
#include "foundation/file_utils.h"
#include "foundation/paths.h"
#include "foundation/system_utils.h"
#include "platform/crash_marker.h"
#include "platform/path_lookup.h"
#include "rack/gui_rack_lock.h"
#include "rack/missing_card.h"
#include "rack/rack_connections.h"
#include "rack/rack_hooks.h"
#include "rack/rack_view.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/track_master.h"
#include "synthengine/master_card.h"

namespace {

// The smallest record the reader accepts: empty texts, no lists and no state.
constexpr int64_t kMinCardRecord = 2 + 4 * 4 + 4 + 28 + 4 + 2 + 2 + 2 + 2 + 4 + 2 + 2;
// Two empty texts, the kind, the reserved bytes and the extra-data length: 22 bytes for a property
// whose kind stores no value.
constexpr int64_t kMinPropertyRecord = 2 + 2 + 2 + 12 + 4;
// Five 16-bit numbers: port and card at both ends, and the level.
constexpr int64_t kConnectionBytes = 10;

// A 16-bit count of records at least MinBytes long each; a count the stream cannot hold is a
// damaged section.
int32_t ReadCount16(TStream& Stream, int64_t MinBytes, const char* What)
{
    const int16_t count = ReadInt16(Stream);
    // Runs before the caller resizes its list, so a damaged count cannot ask for a huge
    // allocation. With 100 bytes left and 22 per record at most 4 fit, and a count of 5 throws.
    if (count < 0 || count > Stream.Remaining() / MinBytes) throw EReadError(What);
    return count;
}

void SkipExtra(TStream& Stream)
{
    const int32_t extra = ReadInt32(Stream);
    // A negative length would seek backwards and read earlier bytes again, so it is refused along
    // with one past the end.
    if (extra < 0 || extra > Stream.Remaining()) throw EReadError("Corrupt rack section: extra data");
    Stream.Seek(extra, soCurrent);
}

void WriteConnections(TStream& Stream, const std::vector<rack::ConnectionEntry>& List)
{
    WriteInt16(Stream, int16_t(List.size()));
    // ReadConnections lists the fields in the same order; changing one of the two alone would mix
    // up the ports, cards and levels of stored wires.
    for (const rack::ConnectionEntry& e : List)
        for (int16_t v : {e.FirstPort, e.FirstCard, e.SecondPort, e.SecondCard, e.Level})
            WriteInt16(Stream, v);
}

void ReadConnections(TStream& Stream, std::vector<rack::ConnectionEntry>& List)
{
    List.resize(size_t(ReadCount16(Stream, kConnectionBytes, "Corrupt rack section: connections")));
    for (rack::ConnectionEntry& e : List)
        for (int16_t* v : {&e.FirstPort, &e.FirstCard, &e.SecondPort, &e.SecondCard, &e.Level})
            *v = ReadInt16(Stream);
}

// The state from its start, in pieces, so a large one needs no second copy.
void CopyInPieces(TStream& Target, TStream& Source, int64_t Length)
{
    // The buffer is no larger than the state itself; for a length of 0 nothing is allocated and
    // the loop does not run.
    std::vector<uint8_t> piece(size_t(std::min(Length, rack::kStatePiece)));
    for (int64_t left = Length; left > 0;) {
        const int64_t n = std::min(left, rack::kStatePiece);
        Source.ReadBuffer(piece.data(), n);
        Target.WriteBuffer(piece.data(), n);
        left -= n;
    }
}

void WriteRecord(TStream& Stream, const TSynthConfigParms& R)
{
    WriteTrimmedStr16(Stream, R.Caption);
    for (int32_t v : {R.Id, R.Spare, R.Top, R.Left})
        WriteInt32(Stream, v);
    // The current version is written whatever R.Version says, because the layout below is the
    // current one even for a record read from an older file.
    Stream.WriteBuffer(rack::kRackVersion, 4);
    Stream.WriteBuffer(R.Reserved.data(), int64_t(R.Reserved.size()));
    // The length of the extra data, which is none; ReadRecord passes over this block with
    // SkipExtra.
    WriteInt32(Stream, 0);
    WriteInt32(Stream, R.EditorLeft);
    WriteInt32(Stream, R.EditorTop);
    WriteTrimmedStr16(Stream, R.LibraryName);
    WriteInt16(Stream, int16_t(R.LegacyValues.size()));
    for (int32_t v : R.LegacyValues)
        WriteInt32(Stream, v);
    WriteInt16(Stream, int16_t(R.Files.size()));
    for (const std::string& f : R.Files)
        WriteTrimmedStr16(Stream, f);
    WriteInt16(Stream, int16_t(R.Properties.size()));
    for (const rack::PropertyEntry& p : R.Properties)
        rack::WritePropertyRecord(Stream, p);
    // A record without a state stream is written like one with an empty state.
    const int64_t state = R.State ? R.State->Size() : 0;
    WriteInt32(Stream, int32_t(state));
    if (state > 0) {
        const int64_t at = Stream.Position();
        // Growing the stream once to its final size spares it from growing again with each piece.
        if (Stream.Size() < at + state) Stream.SetSize(at + state);
        // Writing the state left the position at its end, so without the rewind there would be
        // nothing to copy.
        R.State->SetPosition(0);
        CopyInPieces(Stream, *R.State, state);
    }
    WriteConnections(Stream, R.AudioInputs);
    WriteConnections(Stream, R.MidiInputs);
    WriteConnections(Stream, R.AudioOutputs);
    WriteConnections(Stream, R.MidiOutputs);
}

void ReadRecord(TStream& Stream, TSynthConfigParms& R)
{
    R.Caption = ReadStr16(Stream);
    for (int32_t* v : {&R.Id, &R.Spare, &R.Top, &R.Left})
        *v = ReadInt32(Stream);
    Stream.ReadBuffer(R.Version.data(), 4);
    // A record with no version counts as 1.52, which decides the optional fields below and the
    // scaling of its legacy values.
    if (std::all_of(R.Version.begin(), R.Version.end(), [](char c) { return c == 0; }))
        R.Version = rack::MakeVersion("1.52");
    Stream.ReadBuffer(R.Reserved.data(), int64_t(R.Reserved.size()));
    SkipExtra(Stream);
    // Records below 1.63 have no editor position. Reading one there would take the bytes of the
    // library name and put everything after it out of step.
    if (!rack::VersionBelow(R.Version, "1.63")) {
        R.EditorLeft = ReadInt32(Stream);
        R.EditorTop = ReadInt32(Stream);
    }
    R.LibraryName = ReadStr16(Stream);
    R.LegacyValues.resize(size_t(ReadCount16(Stream, 4, "Corrupt rack section: values")));
    for (int32_t& v : R.LegacyValues)
        v = ReadInt32(Stream);
    R.Files.resize(size_t(ReadCount16(Stream, 2, "Corrupt rack section: files")));
    for (std::string& f : R.Files)
        f = ReadStr16(Stream);
    R.Properties.resize(size_t(ReadCount16(Stream, kMinPropertyRecord, "Corrupt rack section: properties")));
    for (rack::PropertyEntry& p : R.Properties)
        rack::ReadPropertyRecord(Stream, p);
    const int32_t state = ReadInt32(Stream);
    // Checked before the copy, so a damaged length throws here instead of starting a read that
    // runs past the end.
    if (state < 0 || state > Stream.Remaining()) throw EReadError("Corrupt rack section: card state");
    R.State = std::make_unique<TMemoryStream>();
    CopyInPieces(*R.State, Stream, state);
    R.State->SetPosition(0);
    ReadConnections(Stream, R.AudioInputs);
    // MIDI wires are stored from 1.66 on. In both layouts the inputs come before the outputs, so
    // the order of these four reads matters.
    if (!rack::VersionBelow(R.Version, "1.66")) ReadConnections(Stream, R.MidiInputs);
    ReadConnections(Stream, R.AudioOutputs);
    if (!rack::VersionBelow(R.Version, "1.66")) ReadConnections(Stream, R.MidiOutputs);
}

} // namespace

// ---- property records ----

void rack::WritePropertyRecord(TStream& Stream, const PropertyEntry& R)
{
    WriteTrimmedStr16(Stream, R.Name);
    WriteTrimmedStr16(Stream, R.Hint);
    WriteInt16(Stream, R.Kind);
    // A kind that matches no branch stores no value. ReadPropertyRecord takes the same branches,
    // so both sides must change together or the records that follow are misread.
    if (R.Kind == kBooleanProperty) {
        WriteByte(Stream, uint8_t(R.Number));
    } else if (StoresFourBytes(R.Kind)) {
        WriteInt32(Stream, int32_t(R.Number));
    } else if (R.Kind == kRealProperty) {
        // Number already holds the bits of a double, put there by StoredProperty, so the eight
        // bytes go out without conversion.
        const int64_t v = R.Number;
        Stream.WriteBuffer(&v, 8);
    } else if (R.Kind == kTextProperty) {
        WriteTrimmedStr16(Stream, R.Text);
    }
    Stream.WriteBuffer(R.Reserved.data(), int64_t(R.Reserved.size()));
    WriteInt32(Stream, 0);
}

void rack::ReadPropertyRecord(TStream& Stream, PropertyEntry& R)
{
    R.Name = ReadStr16(Stream);
    R.Hint = ReadStr16(Stream);
    R.Kind = ReadInt16(Stream);
    // Cleared first, so a kind that stores no number or text leaves nothing over from an earlier
    // use of R.
    R.Number = 0;
    R.Text.clear();
    if (R.Kind == kBooleanProperty) {
        R.Number = ReadByte(Stream);
    } else if (StoresFourBytes(R.Kind)) {
        R.Number = ReadInt32(Stream);
    } else if (R.Kind == kRealProperty) {
        Stream.ReadBuffer(&R.Number, 8);
    } else if (R.Kind == kTextProperty) {
        R.Text = ReadStr16(Stream);
    }
    Stream.ReadBuffer(R.Reserved.data(), int64_t(R.Reserved.size()));
    SkipExtra(Stream);
}

rack::PropertyEntry rack::StoredProperty(const TDSPPLuginX::Property& P)
{
    // Number starts as the integer value, and the boolean and real kinds replace it below. A real
    // goes through its bit pattern, so CardProperty gives back exactly the same double.
    PropertyEntry e{P.Name, P.Hint, int16_t(P.Kind), P.Value, {}, P.Reserved};
    if (P.Kind == kBooleanProperty) e.Number = P.Boolean ? 1 : 0;
    if (P.Kind == kRealProperty) e.Number = std::bit_cast<int64_t>(P.Real);
    if (P.Kind == kTextProperty) e.Text = P.Text;
    return e;
}

TDSPPLuginX::Property rack::CardProperty(const PropertyEntry& E)
{
    // The inverse of StoredProperty: the kind selects the one value field to fill, and the others
    // keep their defaults.
    TDSPPLuginX::Property p{E.Name, E.Hint, E.Kind};
    p.Reserved = E.Reserved;
    if (E.Kind == kBooleanProperty)
        p.Boolean = E.Number != 0;
    else if (E.Kind == kRealProperty)
        p.Real = std::bit_cast<double>(E.Number);
    else if (E.Kind == kTextProperty)
        p.Text = E.Text;
    else
        p.Value = int32_t(E.Number);
    return p;
}

// ---- versions and legacy values ----

rack::VersionText rack::MakeVersion(const char* Text)
{
    VersionText v{};
    // At most four characters are copied, without a terminator; a shorter text is padded with zero
    // bytes.
    std::memcpy(v.data(), Text, std::min<size_t>(4, std::strlen(Text)));
    return v;
}

bool rack::VersionBelow(const VersionText& Version, const char* Other)
{
    const VersionText o = MakeVersion(Other);
    // This compares text, not numbers: "1.52" is below "1.63", but "1.9" would rank above "1.71",
    // so versions need two digits after the point. The unsigned comparison gives the same order
    // whether char is signed or not.
    return std::lexicographical_compare(Version.begin(), Version.end(), o.begin(), o.end(),
                                        [](char a, char b) { return uint8_t(a) < uint8_t(b); });
}

rack::OldControllerChoice rack::AskOldControllerChoice()
{
    if (const auto& ask = cards::Hooks().AskOldControllers) {
        const int32_t a = ask();
        if (a == cards::kOldMapAsItWas) return OldControllerChoice::MapAsItWas;
        if (a == cards::kOldConvertUsed) return OldControllerChoice::ConvertUsedOnly;
        // An answer that is neither of the two choices above counts as no action.
        return OldControllerChoice::TakeNoAction;
    }
    // Headless: a plain three-button question.
    const TModalResult r = ShowMessageDialog("Converting Old CC's\n\nThis rack was saved by an older version.\n"
                                             "Yes: Map as it was\nNo: Convert used CC's only\nCancel: Take no action",
                                             mtConfirmation, mbYesNoCancel);
    if (r == mrYes) return OldControllerChoice::MapAsItWas;
    if (r == mrNo) return OldControllerChoice::ConvertUsedOnly;
    return OldControllerChoice::TakeNoAction;
}

int32_t rack::LegacyParameterIndex(int32_t Position, bool DesignCard, int32_t ParameterCount)
{
    if (Position < 0 || (DesignCard && Position > 3)) return -1;
    // The first four positions map to the same index and later ones skip six parameters: position
    // 4 becomes parameter 10, which gives -1 on a card with only 10 parameters. A design card
    // takes the first four positions and no more.
    const int32_t p = DesignCard || Position <= 3 ? Position : Position + 6;
    return p < ParameterCount ? p : -1;
}

float rack::LegacyParameterValue(const TParamInfo& Info, int32_t Value, bool DesignCard, bool Scaling152,
                                 bool Version152)
{
    // The limits are converted before the subtraction, so a range as wide as int32 itself does not
    // overflow.
    const float span = float(Info.IntMax) - float(Info.IntMin);
    // A linear share of the range: with limits 0 and 200 a value of 50 gives 0.25. An empty range
    // gives 0 instead of a division by zero.
    if (DesignCard) return span != 0 ? (float(Value) - float(Info.IntMin)) / span : 0.0f;
    if (Scaling152 && Version152) {
        // Stretches 0..32767 to 0..100000000 before the range is applied: on a parameter with
        // limits 0 and 100000000, a stored 32767 gives 1.0. This needs both a card that asks for
        // the 1.52 scaling and a record of that version.
        const double scaled = std::nearbyint(double(Value) / 32767.0 * 100000000.0);
        return span != 0 ? float((scaled - Info.IntMin) / span) : 0.0f;
    }
    return cards::ConvertLegacyValue(Info, Value);
}

// ---- the section ----

int32_t WriteRackConfig(TStream& Stream, const TSynthConfig& Config)
{
    WriteInt16(Stream, int16_t(Config.size()));
    for (const TSynthConfigParms& r : Config)
        WriteRecord(Stream, r);
    return 1;
}

int32_t ReadRackConfig(TStream& Stream, TSynthConfig& Config)
{
    // Parsed into a local list, so a section that throws halfway leaves Config as it was.
    TSynthConfig parsed(size_t(ReadCount16(Stream, kMinCardRecord, "Corrupt rack section: card count")));
    for (TSynthConfigParms& r : parsed)
        ReadRecord(Stream, r);
    Config = std::move(parsed);
    return 1;
}

// Swapping with an empty temporary also gives up the list's own storage, which clear() would keep.
void FreeRackConfig(TSynthConfig& Config) { TSynthConfig().swap(Config); }

// ---- the rack's side ----

namespace {

void AddPortEntries(const TDSPPLuginX& Card, bool Input, bool Midi, std::vector<rack::ConnectionEntry>& List)
{
    const TInputOutPutArray& ports = Card.Ports(Input, Midi);
    const auto own = int16_t(Card.PortNumber);
    for (size_t k = 0; k < ports.size(); ++k)
        for (const auto& c : ports[k].Connections) {
            // A wire whose handle leads to no card is left out, as there is no id to store for its
            // far end.
            const TDSPPLuginX* other = c->Card ? *c->Card : nullptr;
            if (!other) continue;
            // A gain of 1.0 is stored as 127 and 2.0 as 254; StoredLevel divides by 127 again.
            const auto level = int16_t(RoundF(c->Gain * 127.0f));
            const auto id = int16_t(other->PortNumber);
            // First is the sending end and Second the receiving one, so for an input the other
            // card comes first.
            if (Input)
                List.push_back({c->Port, id, int16_t(k), own, level});
            else
                List.push_back({int16_t(k), own, c->Port, id, level});
        }
}

// Stored levels beyond the rack's 0..2 come only from a damaged file.
float StoredLevel(int16_t Level) { return std::clamp(float(Level) / 127.0f, 0.0f, 2.0f); }

void RestoreConnections(const TRizudUdivList& Cards, TDSPPLuginX& Card, const TSynthConfigParms& R)
{
    // Each card restores the ends stored in its own record. The cards at the far ends must exist
    // by now, because a wire to an id that is not in the list is dropped.
    for (bool midi : {false, true}) {
        for (const rack::ConnectionEntry& e : midi ? R.MidiOutputs : R.AudioOutputs)
            if (TDSPPLuginX* to = Cards.CardById(e.SecondCard))
                Card.AddOutputConnection(e.FirstPort, e.SecondPort, to->GetHandle(), StoredLevel(e.Level), midi);
        for (const rack::ConnectionEntry& e : midi ? R.MidiInputs : R.AudioInputs)
            if (TDSPPLuginX* from = Cards.CardById(e.FirstCard))
                Card.AddInputConnection(e.SecondPort, e.FirstPort, from->GetHandle(), StoredLevel(e.Level), midi);
    }
}

void TakeRecordValues(TRizudUdivRecord& Record, const TSynthConfigParms& R)
{
    TDSPPLuginX& card = *Record.Card();
    card.EditorTop = R.EditorTop;
    card.EditorLeft = R.EditorLeft;
    Record.Caption = R.Caption;
    // The shorter list sets the limit, as a plug-in may offer more or fewer entries now than when
    // the record was written.
    for (size_t i = 0; i < std::min(card.FileList.size(), R.Files.size()); ++i)
        card.FileList[i] = R.Files[i];
    for (size_t i = 0; i < std::min(card.Properties.size(), R.Properties.size()); ++i)
        card.Properties[i] = rack::CardProperty(R.Properties[i]);
    Record.Spare = uint8_t(R.Spare);
}

void ConvertLegacyValues(TDSPPLuginX& Card, const TSynthConfigParms& R, bool DesignCard)
{
    const bool is152 = R.Version == rack::MakeVersion("1.52");
    for (size_t l = 0; l < R.LegacyValues.size(); ++l) {
        const int32_t p = rack::LegacyParameterIndex(int32_t(l), DesignCard, Card.ParameterCount);
        // Values whose position leads to no parameter of this card are passed over; the rest still
        // apply.
        if (p < 0 || !Card.ValidParameter(p)) continue;
        const float v =
            rack::LegacyParameterValue(Card.ParamInfo(p), R.LegacyValues[l], DesignCard, Card.Scaling152, is152);
        // NaN is replaced first because clamp would let it through: each of its comparisons with
        // NaN is false.
        Card.SetParameterNormalized(p, std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
    }
}

void Progress(int32_t Position, const std::string& Text) { plat::CurrentUserInterface().Progress(Position, Text); }

// Progress moves on every fourth card only.
void CardProgress(size_t I, const std::string& Text)
{
    if (I % 4 == 0) Progress(int32_t(std::lround(double(I) / 50.0 * 65.0)) + 10, Text + std::to_string(I + 1));
}

} // namespace

TSynthConfig TSynth::BuildRackConfig(const std::string& NotAnswering)
{
    TSynthConfig config;
    // Only this thread changes the card list; the lock is held for one card's copy at a time,
    // so a block waits for no more than that (a save runs while the song plays). Without the
    // lock only while its holder is stuck inside NotAnswering's plug-in: no block runs the
    // other cards meanwhile. The cards write their state once it is left, as a card's own
    // write may take long; a null card is one whose last stored state stands in.
    std::vector<TDSPPLuginX*> stating;
    for (int32_t i = 0; i < Cards.Count(); ++i) {
        // Made anew in each pass, so the lock is given back between cards, also when the pass ends
        // early through continue.
        std::unique_lock lock(GlobalSection, std::defer_lock);
        if (NotAnswering.empty()) lock.lock();
        TRizudUdivRecord& record = *Cards.RecordAt(i);
        TDSPPLuginX* card = record.Card();
        // A skipped record adds to neither config nor stating. The two lists must stay in step,
        // because the last loop pairs them by index.
        if (!card) continue;
        TSynthConfigParms& r = config.emplace_back();
        r.Caption = record.Caption;
        r.LibraryName = record.LibraryName;
        r.Spare = record.Spare;
        r.Id = card->PortNumber;
        for (const CardBox& box : CardBoxes)
            if (box.Record == &record) {
                // A card without a box entry keeps the default position of its record.
                r.Top = box.Top;
                r.Left = box.Left;
            }
        r.EditorTop = card->EditorTop;
        r.EditorLeft = card->EditorLeft;
        r.Files = card->FileList;
        if (const auto* missing = dynamic_cast<const TMissingCard*>(card))
            r.Properties = missing->StoredProperties;
        else
            for (const TDSPPLuginX::Property& p : card->Properties)
                r.Properties.push_back(rack::StoredProperty(p));
        // The name is that of a library, so every card made from it is treated as not answering.
        // Its state comes from the last load or save; when there is none, nothing is written into
        // the record's state.
        if (!NotAnswering.empty() && record.LibraryName == NotAnswering) {
            if (const auto stored = StoredStates.find(r.Id); stored != StoredStates.end())
                r.State->WriteBuffer(stored->second.data(), int64_t(stored->second.size()));
            stating.push_back(nullptr);
        } else {
            stating.push_back(card);
        }
        for (bool midi : {false, true}) {
            AddPortEntries(*card, true, midi, midi ? r.MidiInputs : r.AudioInputs);
            AddPortEntries(*card, false, midi, midi ? r.MidiOutputs : r.AudioOutputs);
        }
    }
    for (size_t i = 0; i < stating.size(); ++i)
        if (stating[i]) {
            stating[i]->Perform(8028, config[i].State.get(), 0, 0, 0);
            // Remembered under the card's id for a later save during which its plug-in does not
            // answer.
            StoredStates[config[i].Id] = config[i].State->Bytes();
        }
    return config;
}

void TSynth::SetCardBoxPosition(const TRizudUdivRecord& Record, int32_t Top, int32_t Left)
{
    // Records of removed cards may leave entries behind; a new record at the same address
    // overwrites its entry here.
    for (CardBox& box : CardBoxes)
        if (box.Record == &Record) {
            box = {&Record, Top, Left};
            return;
        }
    CardBoxes.push_back({&Record, Top, Left});
}

bool TSynth::CreateStoredCard(const std::string& Name, const TSynthConfigParms& R, int32_t Id)
{
    // A factory found for this name decides the outcome: when it fails, CreateCard is not tried.
    // Without a factory the ordinary creation runs.
    if (StoredCardFactory)
        if (rack::CardFactory factory = StoredCardFactory(Name))
            return CreateCardWith(factory, Name, R.Top, false, Id, R.Left);
    return CreateCard(Name, R.Top, false, Id, R.Left);
}

bool TSynth::FindAndCreateCard(const TSynthConfigParms& R, int32_t Id)
{
    // Older racks stored Windows paths; the names stay opaque ids otherwise.
    std::string stored = R.LibraryName;
    // After this the last part can be split off in one way: C:\VST\Synth.dll gives the name
    // Synth.dll. The whole path serves the first try and the name the searches after it.
    std::replace(stored.begin(), stored.end(), '\\', '/');
    const std::string name(rack::FileNamePart(stored));
    if (name.empty()) return false;
    const auto tryFile = [&](const std::string& Path) {
        // The path is looked up without regard to case, so a name stored with other capitals is
        // still found on a file system that tells them apart.
        const std::string found = plat::FindPathNoCase(Path);
        return plat::FileExists(found) && CreateStoredCard(found, R, Id);
    };
    // Cleared for each card and tested after each failed try, so a card the user turned down is
    // not offered again from the next folder.
    DeclinedCard = false;
    // The stored file first: another file of the same name may be another plug-in.
    if (stored != name && tryFile(stored)) return true;
    // Declined: another file of that name is the same plug-in, and the stand-in keeps the link.
    if (DeclinedCard) return false;
    // Found elsewhere, the card says which file it took; a save then stores that one.
    const auto relocated = [&] {
        // A record that stored a bare name pointed at no folder, so wherever it was found it does
        // not count as moved.
        if (stored != name && LastAdded)
            RelocatedCards.push_back("The plug-in file \"" + stored + "\" of card \"" + R.Caption +
                                     "\" is gone; the card loaded \"" + LastAdded->LibraryName + "\" instead.");
        return true;
    };
    if (CreateStoredCard(name, R, Id)) return relocated();
    if (DeclinedCard) return false;
    // A built-in card is not searched for on disk: it is there or not available.
    if (rack::FindRegistryRow(name)) return false;
    // The program's own folder is searched before the configured ones.
    if (!ProgramFolder.empty() && tryFile(fnd::IncludeSlash(ProgramFolder) + name)) return relocated();
    if (DeclinedCard) return false;
    TPaths* paths = GlobalPaths();
    if (!paths) return false;
    for (int32_t kind : {5, 6, TPaths::kVstKind}) {
        const std::vector<std::string>* list = paths->GetList(kind);
        if (!list) continue;
        for (const std::string& folder : *list) {
            const std::string path = plat::FindPathNoCase(fnd::IncludeSlash(folder) + name);
            if (!plat::FileExists(path)) continue;
            if (CreateStoredCard(path, R, Id)) return relocated();
            if (DeclinedCard) return false;
            // Only the first folder of a list that holds the file is tried. When no card comes of
            // it, the search goes on with the next list.
            break;
        }
    }
    return false;
}

bool TSynth::CreateMissingCard(const TSynthConfigParms& R, int32_t Id)
{
    // Cleared so that a failed install cannot leave the previous card here; the caller tests it
    // and goes on to use it.
    LastAdded = nullptr;
    int32_t top = R.Top, left = R.Left;
    PlaceCard(top, left);
    auto record = std::make_unique<TRizudUdivRecord>();
    record->PluginHandle = (new TMissingCard(R))->GetHandle();
    record->FreeLibrary = false;
    record->LibraryName = R.LibraryName;
    record->Missing = true;
    return InstallCard(std::move(record), false, top, false, Id, left);
}

// The loaded rack's cards made into the staged rack: created, read, set and wired, with no block
// reaching them.
void TSynth::BuildStagedRack(const TSynthConfig& Config, bool KeepOldControllers, std::vector<std::string>& Missing)
{
    // Has to exist before the first card is made, since the sampler and the loaded cards are
    // created into it.
    Staged = std::make_unique<StagedRack>();
    TRizudUdivList& cards = Staged->Cards;
    CreateSamplerCard();
    Progress(8, "Set Sampler card");

    std::vector<std::pair<TRizudUdivRecord*, const TSynthConfigParms*>> loaded;
    for (size_t i = 0; i < Config.size(); ++i) {
        const TSynthConfigParms& r = Config[i];
        CardProgress(i, "Reading Plugin ");
        // Ids are what tracks point at; a damaged file may repeat one or hold none.
        const int32_t id = r.Id > 0 && !cards.RecordById(r.Id) ? r.Id : NextFreeCardId();
        // LastAdded is tested as well, because everything below reaches the new card through it.
        const bool found = FindAndCreateCard(r, id) && LastAdded;
        if (!found) {
            // A card the user declined is not missing: its file is there.
            if (!DeclinedCard) Missing.emplace_back(rack::FileNamePart(r.LibraryName));
            // The stand-in keeps the card's state and wiring for the next save.
            if (!CreateMissingCard(r, id) || !LastAdded) continue;
        }
        TRizudUdivRecord& record = *LastAdded;
        TDSPPLuginX& card = *record.Card();
        CardProgress(i, "Loaded Plugin ");
        TakeRecordValues(record, r);
        const bool legacy = found && rack::VersionBelow(r.Version, "1.67");
        const bool design =
            rack::SameNameIgnoringCase(rack::FileNamePart(record.LibraryName), rack::kDesignLibraryName);
        if (legacy) {
            // The factory values come first, so a parameter for which the old record has no value
            // still starts from a defined one.
            card.LoadFactoryBank(true);
            card.ApplyAllParameters(false);
        }
        r.State->SetPosition(0);
        // Kept before the card reads it, so a state that the card fails to read is there for a
        // later save as well.
        StoredStates[record.Card()->PortNumber] = r.State->Bytes();
        try {
            // Marks the plug-in as running for as long as the read lasts. Being a local of the try
            // block, the mark also ends when the read throws.
            const plat::RunningPlugin running(card.RunningName.c_str());
            card.Perform(8029, r.State.get(), 0, 0, 0);
        } catch (const EStreamError&) {
            // A damaged state leaves the card at its defaults; the rest of the rack loads.
        }
        // Comes after the state was read; LoadRackConfig has the cards take up the kept data once
        // the new rack is in place.
        if (KeepOldControllers) card.KeepOldControllerData();
        if (legacy) {
            // Runs after the state was read, so where both set a parameter the legacy value wins.
            ConvertLegacyValues(card, r, design);
            card.ApplyAllParameters(false);
            CardProgress(i, "Calculated Properties ");
        }
        card.Perform(8031, nullptr, 0, 0, 0);
        if (RackSettings[10]) card.Perform(rack::kRestartTimeoutOpcode, nullptr, 0, 0, 0);
        card.BeginUpdate(false);
        card.ApplyAllParameters(false);
        card.EndUpdate(false);
        // Here, not in the first block, which would come late while audio runs.
        card.PrepareFirstBlock();
        // Keeps each card together with its record: a card that could not be made at all is
        // missing here, so the positions in Config would not match.
        loaded.emplace_back(&record, &r);
    }
    Progress(70, "Loaded cards");
    // Wires wait until all cards are made, because a wire may lead to a card that comes later in
    // the list.
    for (const auto& [record, r] : loaded)
        RestoreConnections(cards, *record->Card(), *r);
    Progress(80, "Connected Cards");
    cards.ValidateConnections();
    // The stored rack may bring its own master card; one is made only when it did not.
    if (!Staged->MasterRecord) CreateMasterCard();
}

int32_t TSynth::LoadRackConfig(const TSynthConfig& Config)
{
    auto choice = rack::OldControllerChoice::TakeNoAction;
    std::vector<std::string> missing;
    // The first record speaks for all of them, since WriteRecord stamps every record of a section
    // with the same version. The question comes before anything of the present rack is touched.
    if (!Config.empty() && rack::VersionBelow(Config.front().Version, "1.71")) choice = rack::AskOldControllerChoice();
    const bool keepOldControllers = choice == rack::OldControllerChoice::MapAsItWas;
    // The new rack is made aside while the old one plays on, with neither the rack lock nor the
    // engine held; one short step under the lock swaps it in.
    {
        plat::ProgressStep step(0, "Loading Synth", "OPENING CONFIG");
        LoadingRack = true;
        // Runs on every way out of the block, also when a card's creation throws, so the loading
        // flag and a half-built staged rack do not stay behind.
        struct Done {
            TSynth& Rack;
            ~Done()
            {
                Rack.LoadingRack = false;
                Rack.DropStagedRack();
            }
        } done{*this};
        // Declared outside the batch's block, so the old cards outlive the swap and are freed once
        // the wire batch has ended.
        std::vector<std::unique_ptr<TRizudUdivRecord>> old;
        {
            // The wires of the new cards and of the old ones change the routing once, at the swap.
            const cards::WireBatch batch(this);
            Progress(4, "Created Plugin Form");
            // The editors belong to the old cards, so they are closed before those are replaced.
            if (const auto& hook = rack::Hooks().CloseCardEditors) hook();
            // Box positions are kept by record address and states by card id, and both may come up
            // again in the new rack. Old entries would then be taken for those of the new cards.
            CardBoxes.clear();
            StoredStates.clear();
            BuildStagedRack(Config, keepOldControllers, missing);
            // From here on Cards is the new rack, and old holds the records that have to be freed.
            SwapInStagedRack(old);
            // The swap rebuilt the routing the new cards' wires changed.
            WireBatchChanged = false;
        }
        FreeCardSet(std::move(old));
        if (ParameterWindow.Refresh) ParameterWindow.Refresh();
        if (View) View->ActiveCardChanged();
        RefreshPanels(true);
        Progress(95, "Notified All Synth Controls");
        PostRackRefresh();
    }
    // Reported once the lock is gone: the audio thread must not wait on a message box.
    std::vector<std::string> relocated;
    // Taken out of the member even when nothing will be shown, so a quiet load leaves no notes for
    // the next one to report.
    relocated.swap(RelocatedCards);
    if (QuietLoad) missing.clear();
    if (!QuietLoad)
        for (const std::string& text : relocated)
            ShowInfoMessage(text);
    for (const std::string& name : missing)
        ShowErrorMessage("The system could not find plugin file \"" + name +
                         "\" , you will have to download it from the internet or fix your file paths setup .  Make "
                         "sure it is in the right paths directory if you want to load the project properly.");
    if (choice == rack::OldControllerChoice::MapAsItWas) {
        // Cards is the new rack by now, and its cards set their old controller data aside while
        // they were built.
        for (int32_t i = 0; i < Cards.Count(); ++i)
            if (TDSPPLuginX* c = Cards.CardAt(i)) c->LoadOldControllerData();
    } else if (choice == rack::OldControllerChoice::ConvertUsedOnly && Sequencer) {
        // This choice changes the song's tracks instead of the cards, so it does nothing for a
        // rack without a sequencer.
        if (auto* tracks = dynamic_cast<TTrackMaster*>(Sequencer->Master())) tracks->RemapControllers();
    }
    return 1;
}

void TSynth::WriteRackSection(TStream& Stream)
{
    const TSynthConfig config = BuildRackConfig();
    WriteRackConfig(Stream, config);
    RackFileModified = false;
}

bool TSynth::RackAnswers(std::string& Why)
{
    if (const rack::GuiRackLock lock(*this, false); lock) return true;
    const std::string card = rack::CardNotAnswering(*this);
    Why = card.empty() ? "the rack is not responding, a card is still busy" : "the " + card + " is not responding";
    return false;
}

std::string TSynth::CardNotAnswering()
{
    const std::string plugin = plat::PluginRunningElsewhere();
    if (plugin.empty()) return {};
    // The first card of that library in the list is named, by its caption when it has one.
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (const TRizudUdivRecord* r = Cards.RecordAt(i); r->LibraryName == plugin)
            return r->Caption.empty() ? plugin : r->Caption;
    return {};
}

void TSynth::WriteRackSectionWithout(TStream& Stream)
{
    const std::string plugin = plat::PluginRunningElsewhere();
    // Answering again, the rack is saved whole.
    if (plugin.empty()) return WriteRackSection(Stream);
    // With a name given, BuildRackConfig takes no lock, which the stuck plug-in's thread would not
    // release, and uses the stored state for that plug-in's cards.
    WriteRackConfig(Stream, BuildRackConfig(plugin));
    RackFileModified = false;
}

bool TSynth::AnswersCommand() { return rack::RackAnswersCommand(*this); }

void TSynth::ReadRackSection(TStream& Stream)
{
    TSynthConfig config;
    // A damaged section throws here, before any card of the present rack is touched.
    ReadRackConfig(Stream, config);
    LoadRackConfig(config);
    RackFileModified = false;
}

void TSynth::RestartCards()
{
    // A load of what a save would store: every card as right after opening the project. It
    // edits nothing, so neither the rack file nor the song counts as changed by it.
    const bool modified = RackFileModified;
    // Both flags are noted before the save and the load below, as each of those clears
    // RackFileModified.
    const bool songModified = Sequencer && Sequencer->Modified;
    TMemoryStream saved;
    WriteRackSection(saved);
    saved.SetPosition(0);
    // Keeps the load from telling again about missing or moved plug-ins. Done resets it on every
    // way out, an exception included.
    QuietLoad = true;
    struct Done {
        TSynth& Rack;
        ~Done() { Rack.QuietLoad = false; }
    } done{*this};
    ReadRackSection(saved);
    // Put back after the load, so edits that were unsaved before the restart still count as
    // unsaved.
    RackFileModified = modified;
    if (Sequencer) Sequencer->Modified = songModified;
}

std::vector<std::string> TSynth::MissingCards() const
{
    std::vector<std::string> list;
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (const TRizudUdivRecord* r = Cards.RecordAt(i); r->Missing)
            list.push_back(r->Caption.empty() ? std::string(rack::FileNamePart(r->LibraryName)) : r->Caption);
    return list;
}
