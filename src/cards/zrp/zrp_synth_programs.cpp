// Each program's drawn shapes, value maps and texts: the editors' data, the copies handed to
// the block, and their "GZrP" blocks in program and card chunks.

#include "cards/zrp/zrp_synth.h"

template <class Base>
TMPEnvelopeData* TRizudUdivZRPSynth<Base>::GetModEnvForEditor(int32_t Column, bool Create)
{
    if (!Roles.HasGroup(zrp::Group::ExtendedMod) || Column < 0 || Column >= zrp::kModEnvCount) return nullptr;
    return ShapeForEditor(false, Column, Create);
}

template <class Base>
TMPEnvelopeData* TRizudUdivZRPSynth<Base>::GetVoiceEnvForEditor(int32_t Column, bool Create)
{
    if (!Roles.HasGroup(zrp::Group::VoiceEnvs) || Column < 0 || Column >= Roles.VoiceEnvShown()) return nullptr;
    return ShapeForEditor(true, Column, Create);
}

template <class Base>
TSignedValueMap* TRizudUdivZRPSynth<Base>::GetValueMapForEditor(int32_t Column, bool Create)
{
    if (!Roles.HasGroup(zrp::Group::ExtendedMod) || Column < 0 || Column >= zrp::kValueMapCount) return nullptr;
    if (const zrp::ProgramData* d = CurrentExtras())
        if (TSignedValueMap* m = d->Map(Column)) return m;
    if (!Create) return nullptr;
    zrp::ProgramData* d = ProgramExtras(this->CurrentProgram);
    TSignedValueMap* m = d ? d->Map(Column, true) : nullptr;
    PublishShapes();
    RefreshValueMapEditor(Column);
    return m;
}

template <class Base>
std::string& TRizudUdivZRPSynth<Base>::GetTextSlotForEditor(int32_t Type)
{
    static std::string none;
    none.clear();
    if (!Roles.HasGroup(zrp::Group::ExtendedMod) || Type < 0 || Type >= zrp::kTextSlots) return none;
    zrp::ProgramData* d = ProgramExtras(this->CurrentProgram);
    return d ? d->Texts[size_t(Type)] : none;
}

template <class Base>
TMPEnvelopeData* TRizudUdivZRPSynth<Base>::ShapeForEditor(bool Voice, int32_t N, bool Create)
{
    if (const zrp::ProgramData* d = CurrentExtras())
        if (TMPEnvelopeData* e = Voice ? d->VoiceEnv(N) : d->ModEnv(N)) return e;
    if (!Create) return nullptr;
    zrp::ProgramData* d = ProgramExtras(this->CurrentProgram);
    TMPEnvelopeData* e = d ? (Voice ? d->VoiceEnv(N, true) : d->ModEnv(N, true)) : nullptr;
    PublishShapes();
    Voice ? RefreshVoiceEnvEditor(N) : RefreshModEnvEditor(N);
    return e;
}

template <class Base>
void TRizudUdivZRPSynth<Base>::PublishShapes()
{
    PublishProgramShapes(this->CurrentProgram);
    RefreshDrawingEditors();
}

template <class Base>
void TRizudUdivZRPSynth<Base>::PublishProgramShapes(int32_t P)
{
    if (!State || P < 0 || P >= this->ProgramCount) return;
    if (PublishedShapes.size() < size_t(this->ProgramCount)) PublishedShapes.resize(size_t(this->ProgramCount));
    std::shared_ptr<const zrp::PlayShapes> copy;
    if (P < int32_t(Extras.size()) && Extras[size_t(P)]) {
        zrp::ProgramData& d = *Extras[size_t(P)];
        AttachEditorSettings(d);
        copy = zrp::CopyForPlay(d, Roles.HasGroup(zrp::Group::ExtendedMod), Roles.HasGroup(zrp::Group::VoiceEnvs));
    }
    if (!copy && !PublishedShapes[size_t(P)]) return;
    PublishedShapes[size_t(P)] = std::move(copy);
    ShapeSwap.Offer(PublishedShapes);
}

template <class Base>
void TRizudUdivZRPSynth<Base>::AttachEditorSettings(zrp::ProgramData& D)
{
    for (int32_t i = 0; i < zrp::kModEnvCount; ++i)
        if (TMPEnvelopeData* e = D.ModEnv(i)) e->AttachSettings(&EditorModSettings[size_t(i)]);
    for (int32_t i = 0; i < zrp::kVoiceEnvCount; ++i)
        if (TMPEnvelopeData* e = D.VoiceEnv(i)) e->AttachSettings(&EditorVoiceSettings[size_t(i)]);
}

template <class Base>
void TRizudUdivZRPSynth<Base>::SyncPlayShapes()
{
    if (ShapeSwap.Take([this](zrp::ShapeBank& Bank) {
            std::swap(LiveShapes, Bank);
            PointVoicesAtShapes();
        }))
        return;
    if (LiveShapesFor(this->CurrentProgram) != PointedShapes || this->Voices.data() != PointedPool ||
        this->Voices.size() != PointedPoolSize || State.get() != PointedState)
        PointVoicesAtShapes();
}

template <class Base>
void TRizudUdivZRPSynth<Base>::PointVoicesAtShapes()
{
    const zrp::PlayShapes* s = LiveShapesFor(this->CurrentProgram);
    PointedShapes = s;
    PointedPool = this->Voices.data();
    PointedPoolSize = this->Voices.size();
    PointedState = State.get();
    if (!State) return;
    if (s) zrp::PlayOnRecords(*s, State->ModEnvSettings, State->VoiceEnvSettings);
    this->ForEachVoice([&](TDSPSynthVoice& v) {
        for (int32_t i = 0; i < v.MPCountA; ++i)
            v.MPStatesA[size_t(i)].Envelope = s ? s->Shapes.ModEnv(i) : nullptr;
        for (int32_t i = 0; i < v.MPCountB; ++i)
            v.MPStatesB[size_t(i)].Envelope = s ? s->Shapes.VoiceEnv(i) : nullptr;
    });
}

template <class Base>
zrp::ProgramData* TRizudUdivZRPSynth<Base>::ProgramExtras(int32_t P)
{
    if (P < 0 || P >= this->ProgramCount) return nullptr;
    if (Extras.size() < size_t(this->ProgramCount)) Extras.resize(size_t(this->ProgramCount));
    auto& d = Extras[size_t(P)];
    if (!d) d = std::make_unique<zrp::ProgramData>();
    return d.get();
}

template <class Base>
void TRizudUdivZRPSynth<Base>::PublishLoadedShapes(int32_t P)
{
    if (P == this->CurrentProgram)
        PublishShapes();
    else
        PublishProgramShapes(P);
}

template <class Base>
int64_t TRizudUdivZRPSynth<Base>::WriteProgramChunk(int32_t P, TStream& S)
{
    const int64_t n = Layer::WriteProgramChunk(P, S);
    if (!HasProgramBlock() || fnd::TrimBlanks(this->GetProgramName(P)).empty()) return n;
    zrp::ProgramData* d = ProgramExtras(P);
    if (!d) return n;
    return n + zrp::WriteProgramBlock(S, *d, Roles.HasGroup(zrp::Group::ExtendedMod),
                                      Roles.HasGroup(zrp::Group::VoiceEnvs));
}

template <class Base>
int64_t TRizudUdivZRPSynth<Base>::ReadProgramChunk(int32_t P, TStream& S)
{
    const int64_t n = Layer::ReadProgramChunk(P, S);
    zrp::ProgramData* d = ProgramExtras(P);
    if (n <= 0 || !d) return n;
    try {
        const int64_t block = zrp::ReadProgramBlock(S, *d);
        PublishLoadedShapes(P);
        return n + block;
    } catch (const EStreamError&) {
        return n;
    }
}

template <class Base>
std::function<void()> TRizudUdivZRPSynth<Base>::ParseProgramExtras(int32_t P, TStream& S)
{
    std::function<void()> inherited = Layer::ParseProgramExtras(P, S);
    auto block = std::make_shared<zrp::ParsedProgramBlock>(zrp::ParseProgramBlock(S));
    if (!block->Present || !ProgramExtras(P)) return inherited;
    return [this, P, block, inherited] {
        if (inherited) inherited();
        if (zrp::ProgramData* d = ProgramExtras(P)) {
            zrp::ApplyProgramBlock(*block, *d);
            PublishLoadedShapes(P);
        }
    };
}

template <class Base>
bool TRizudUdivZRPSynth<Base>::CopyCurrentProgramTo(int32_t Destination)
{
    const int32_t from = this->CurrentProgram;
    if (!Layer::CopyCurrentProgramTo(Destination)) return false;
    zrp::ProgramData* source = ProgramExtras(from);
    zrp::ProgramData* to = ProgramExtras(this->CurrentProgram);
    if (!source || !to || source == to) return true;
    to->CopyFrom(*source, Roles.HasGroup(zrp::Group::ExtendedMod), Roles.HasGroup(zrp::Group::VoiceEnvs));
    PublishShapes();
    return true;
}

template <class Base>
void TRizudUdivZRPSynth<Base>::ClearProgramExtras(int32_t P)
{
    zrp::ProgramData* d = ProgramExtras(P);
    if (!d) return;
    d->Clear(Roles.HasGroup(zrp::Group::ExtendedMod), Roles.HasGroup(zrp::Group::VoiceEnvs));
    PublishLoadedShapes(P);
}

template <class Base>
void TRizudUdivZRPSynth<Base>::ResetAllParameters()
{
    Layer::ResetAllParameters();
    ClearProgramExtras(this->CurrentProgram);
}

#define TLV_ZRP_INSTANTIATE(B) \
    template TMPEnvelopeData* TRizudUdivZRPSynth<B>::GetModEnvForEditor(int32_t Column, bool Create); \
    template TMPEnvelopeData* TRizudUdivZRPSynth<B>::GetVoiceEnvForEditor(int32_t Column, bool Create); \
    template TSignedValueMap* TRizudUdivZRPSynth<B>::GetValueMapForEditor(int32_t Column, bool Create); \
    template std::string& TRizudUdivZRPSynth<B>::GetTextSlotForEditor(int32_t Type); \
    template TMPEnvelopeData* TRizudUdivZRPSynth<B>::ShapeForEditor(bool Voice, int32_t N, bool Create); \
    template void TRizudUdivZRPSynth<B>::PublishShapes(); \
    template void TRizudUdivZRPSynth<B>::PublishProgramShapes(int32_t P); \
    template void TRizudUdivZRPSynth<B>::AttachEditorSettings(zrp::ProgramData& D); \
    template void TRizudUdivZRPSynth<B>::SyncPlayShapes(); \
    template void TRizudUdivZRPSynth<B>::PointVoicesAtShapes(); \
    template zrp::ProgramData* TRizudUdivZRPSynth<B>::ProgramExtras(int32_t P); \
    template void TRizudUdivZRPSynth<B>::PublishLoadedShapes(int32_t P); \
    template int64_t TRizudUdivZRPSynth<B>::WriteProgramChunk(int32_t P, TStream& S); \
    template int64_t TRizudUdivZRPSynth<B>::ReadProgramChunk(int32_t P, TStream& S); \
    template std::function<void()> TRizudUdivZRPSynth<B>::ParseProgramExtras(int32_t P, TStream& S); \
    template bool TRizudUdivZRPSynth<B>::CopyCurrentProgramTo(int32_t Destination); \
    template void TRizudUdivZRPSynth<B>::ClearProgramExtras(int32_t P); \
    template void TRizudUdivZRPSynth<B>::ResetAllParameters();

TLV_ZRP_INSTANTIATE(TDSPPLuginX)
TLV_ZRP_INSTANTIATE(TRizududivGFXSynth)

#undef TLV_ZRP_INSTANTIATE
