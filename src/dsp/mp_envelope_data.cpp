/*
 * Holds an envelope as a time-ordered list of break points it owns, together with LFO, loop, key
 * range and fixed-text settings. Edits end in UpdateStageMarks, which derives each point's stage
 * and curve kind and publishes the marker positions through Settings. An UpdateBracket holds that
 * work back until a group of edits is done, and a ChangeNotice tells listeners before and after a
 * load or composition. Saving writes a versioned block, and loading fills a scratch envelope
 * before replacing this one. The clipboard is an ordinary file using the same format.
 */
#include "dsp/mp_envelope_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "dsp/dsp_hooks.h"
#include "dsp/preset_files.h"
#include "dsp/riff_composer.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"

// Either empty, meaning no folder is set, or ending in a slash, because EnvelopeDialog appends a
// file name directly.
std::string EnvelopeFolder;
std::string EnvelopeClipboardFile;

namespace {

constexpr const char* kTag = "MpeD";
// Written instead of the fields and points when IsDefault is true, which shortens the block to its
// tag, version and this mark.
constexpr const char* kShortForm = "aLlX";
// LoadFromStream uses the stored number to decide which fields are present, so a new field needs a
// higher version and a matching test there.
constexpr uint16_t kVersion = 7;
constexpr int32_t kPointBytes = 15;
constexpr const char* kFilter = "MPEnv Files(*.mnv)|*.mnv";
constexpr const char* kIniName = "mpenv.ini";
constexpr const char* kIniSection = "MPENVELOPE";

// The coefficients don't follow the order of the codes: 1, 2 and 3 give 0.5, 0.75 and 0.25. Code 0
// has the separate value -1, while codes above 4 give 0.
float SmoothingCoefficientOf(uint8_t n)
{
    switch (n) {
    case 0:
        return -1.0f;
    case 1:
        return 0.5f;
    case 2:
        return 0.75f;
    case 3:
        return 0.25f;
    case 4:
        return 0.125f;
    default:
        return 0.0f;
    }
}

// The decimal conversion of the fixed texts: "." only, finite numbers only.
bool ParseFixedText(const std::string& text, float& value)
{
    double v = 0;
    // On failure value is left untouched, so the caller has to supply its own fallback.
    if (!plat::IniFile::ParseFloat(text, v) || !std::isfinite(v)) return false;
    value = float(v);
    return true;
}

// Pairs BeginUpdate with EndUpdate even when the code between throws. Brackets may nest; the marks
// are recomputed when the outermost one closes.
class UpdateBracket {
public:
    explicit UpdateBracket(TMPEnvelopeData& e) : e_(e) { e_.BeginUpdate(); }
    ~UpdateBracket() { e_.EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TMPEnvelopeData& e_;
};

// Runs the after-change notification however the load ends.
class ChangeNotice {
public:
    explicit ChangeNotice(const TMPEnvelopeData& e) : e_(e)
    {
        // Either callback may be unset, and calling an empty one would throw.
        if (e_.OnBeforeChange) e_.OnBeforeChange();
    }
    ~ChangeNotice()
    {
        if (e_.OnAfterChange) e_.OnAfterChange();
    }
    ChangeNotice(const ChangeNotice&) = delete;
    ChangeNotice& operator=(const ChangeNotice&) = delete;

private:
    const TMPEnvelopeData& e_;
};

std::string ReadFixedText(TStream& s, const char* fallback)
{
    std::string text = ReadShortStr(s);
    if (text.empty()) return fallback;
    // Cuts overlong text and never pads it, since the new size is at most the present one.
    text.resize(std::min(text.size(), TMPEnvelopeData::kMaxFixedText));
    return text;
}

} // namespace

// ---- construction ----

TMPEnvelopeData::TMPEnvelopeData() : DefaultState(&DefaultMPEnvState()), Settings(&DefaultMPEnvSettings())
{
    // Settings has to be set before this runs, because SetLFOSpeed and UpdateStageMarks write
    // through it.
    ResetAll();
}

// The list holds raw pointers, so the points must be freed here.
TMPEnvelopeData::~TMPEnvelopeData() { TMPEnvelopeData::Clear(); }

void TMPEnvelopeData::Clear()
{
    for (int32_t i = 0; i < Count(); ++i)
        delete GetPoint(i);
    // Comes after the deletes, since the pointers are reachable only through the list.
    TFastList::Clear();
}

TMPOscWaveData::TMPOscWaveData()
{
    DefaultSigned = true;
    DefaultRange = 1;
    DefaultZoom = 20;
    DefaultLength = 256;
    // The base constructor has already reset everything with the base defaults, so a second reset
    // is needed for the new range, zoom and length to take hold.
    ResetAll();
}

void TMPEnvelopeData::ResetAll()
{
    SetSmoothing(0);
    MaintainState = false;
    // The three fixed values go through their setters so that the text and the parsed number stay
    // in agreement.
    SetFixedOffset("0");
    SetFixedSpeed("1");
    SetFixedAmp("1");
    ReleaseMode = DefaultReleaseMode;
    AllowRelease = true;
    CurveOverride = false;
    CurveMode = 0;
    SlidePoints = true;
    SyncToTempo = false;
    Snap = 0;
    Mode = 0;
    LoopDirection = 0;
    ViewOffset = 0;
    Zoom = DefaultZoom;
    Signed = DefaultSigned;
    Range = DefaultRange;
    KeyMin = 0;
    KeyMax = 127;
    VelocityMin = 0;
    VelocityMax = 127;
    Caption.clear();
    ContinueModifiers = 0;
    ContinueMode = 0;
    ResetLFO();
    ResetPoints();
    UpdateStageMarks();
}

void TMPEnvelopeData::ResetLFO()
{
    SetLFOSpeed(0.125f);
    SetLFOPhase(0.0f);
    SetLFOSkew(0.5f);
    SetLFOCurve(0.5f);
    SetLFOPulseWidth(0.5f);
}

void TMPEnvelopeData::ResetPoints()
{
    // Frees the old points, then builds the two-point shape that IsDefault looks for: one at time
    // 0 and one at DefaultLength. A change to a new point's starting values has to be matched in
    // that test.
    Clear();
    Add(new TMPEBreakPoint());
    auto* last = new TMPEBreakPoint();
    last->Time = DefaultLength;
    Add(last);
    UpdateStageMarks();
}

// Copies the settings but neither the points nor the per-class defaults. Several of these setters
// refresh the stage marks, so both callers hold an UpdateBracket to get one refresh at the end.
void TMPEnvelopeData::AssignProperties(const TMPEnvelopeData& s)
{
    SetLFOSpeed(s.LFOSpeed);
    SetLFOPhase(s.LFOPhase);
    SetLFOSkew(s.LFOSkew);
    SetLFOCurve(s.LFOCurve);
    SetLFOPulseWidth(s.LFOPulseWidth);
    SetAllowRelease(s.AllowRelease);
    SetSlidePoints(s.SlidePoints);
    SetCurveOverride(s.CurveOverride);
    SetSyncToTempo(s.SyncToTempo);
    SetSigned(s.Signed);
    SetMaintainState(s.MaintainState);
    SetRange(s.Range);
    SetViewOffset(s.ViewOffset);
    SetSnap(s.Snap);
    SetZoom(s.Zoom);
    SetMode(s.Mode);
    SetLoopDirection(s.LoopDirection);
    SetCurveMode(s.CurveMode);
    SetReleaseMode(s.ReleaseMode);
    SetSmoothing(s.Smoothing);
    SetContinueMode(s.ContinueMode);
    SetContinueMods(s.ContinueModifiers);
    SetKeyMin(s.KeyMin);
    SetKeyMax(s.KeyMax);
    SetVelocityMin(s.VelocityMin);
    SetVelocityMax(s.VelocityMax);
    SetCaption(s.Caption);
    SetFixedOffset(s.FixedOffsetText);
    SetFixedSpeed(s.FixedSpeedText);
    SetFixedAmp(s.FixedAmpText);
}

void TMPEnvelopeData::Assign(const TMPEnvelopeData* source)
{
    // Assigning an envelope to itself has to stop here, because Clear would free the very points
    // about to be copied.
    if (!source || source == this) return;
    UpdateBracket bracket(*this);
    Clear();
    for (int32_t i = 0; i < source->Count(); ++i) {
        // Copies each point into a new object, as both envelopes delete their own.
        auto* p = new TMPEBreakPoint();
        p->Assign(*source->GetPoint(i));
        Add(p);
    }
    AssignProperties(*source);
}

void TMPEnvelopeData::EndUpdate()
{
    // The count is brought back to 0 after an unmatched call; a negative count would make
    // UpdateStageMarks return early from then on.
    if (--UpdateCount <= 0) {
        UpdateCount = 0;
        UpdateStageMarks();
    }
}

// SaveToStream drops every field when this returns true, so each saved field must be tested here
// or its change would be lost on reload. The exact float comparisons work because ResetAll assigns
// the same constants. Zoom, range, sign and length are compared with this object's own defaults,
// which differ between envelope classes.
bool TMPEnvelopeData::IsDefault() const
{
    if (LFOSpeed != 0.125f || LFOPhase != 0.0f || LFOSkew != 0.5f || LFOCurve != 0.5f || LFOPulseWidth != 0.5f)
        return false;
    if (KeyMin != 0 || KeyMax != 127 || VelocityMin != 0 || VelocityMax != 127 || !Caption.empty()) return false;
    if (FixedOffsetText != "0" || FixedSpeedText != "1" || FixedAmpText != "1") return false;
    if (!AllowRelease || CurveOverride || CurveMode != 0 || !SlidePoints || SyncToTempo || Snap != 0 || Mode != 0 ||
        LoopDirection != 0 || ViewOffset != 0)
        return false;
    if (Zoom != DefaultZoom || Signed != DefaultSigned || Range != DefaultRange || ReleaseMode != DefaultReleaseMode)
        return false;
    // The count is checked last in this line but before the two GetPoint calls below, which need
    // both points to exist.
    if (Smoothing != 0 || MaintainState || ContinueModifiers != 0 || ContinueMode != 0 || Count() != 2) return false;
    const TMPEBreakPoint& a = *GetPoint(0);
    const TMPEBreakPoint& b = *GetPoint(1);
    for (const TMPEBreakPoint* p : {&a, &b})
        if (p->Level != 1.0f || p->LoopStart || p->DecayPoint || p->SustainPoint || p->CurveType != 0 ||
            p->CurveAmount != 0.5f)
            return false;
    return a.Time == 0 && b.Time == DefaultLength;
}

// ---- points ----

TMPEBreakPoint* TMPEnvelopeData::NextPoint(const TMPEBreakPoint* point) const
{
    // Null asks for the first point, so a walk can start from null and end when null comes back.
    // The last point, or one not in this envelope, also gives null.
    if (!point) return Count() > 0 ? GetPoint(0) : nullptr;
    const int32_t i = IndexOf(point);
    return i >= 0 && i < Count() - 1 ? GetPoint(i + 1) : nullptr;
}

int32_t TMPEnvelopeData::SnapTime(int32_t t) const
{
    const int32_t s = Snap;
    if (s <= 0) return t;
    const int32_t r = t % s;
    const int32_t down = t - r;
    // Halves are compared as floats so an odd grid works, and a tie goes down: with Snap 10, 14
    // and 15 become 10 and 16 becomes 20.
    return float(s) * 0.5f >= float(r) ? down : down + s;
}

TMPEBreakPoint* TMPEnvelopeData::AddPoint(float level, float time)
{
    const int32_t t = SnapTime(RoundF(time));
    auto* p = new TMPEBreakPoint();
    p->Level = level;
    p->Time = t;
    // Finds the first point that is strictly later, which keeps the list in time order and puts a
    // new point after those at the same time. Adding 10 to times 0, 10, 20 inserts at index 2;
    // with no later point it goes to the end.
    int32_t at = Count();
    for (int32_t i = 0; i < Count(); ++i)
        if (GetPoint(i)->Time > t) {
            at = i;
            break;
        }
    Insert(at, p);
    UpdateStageMarks();
    // The envelope keeps ownership, so the caller must not delete the result.
    return p;
}

void TMPEnvelopeData::MovePoint(TMPEBreakPoint* point, float time, float level)
{
    if (!point) return;
    const int32_t i = IndexOf(point);
    if (i < 0) return;
    int32_t t = SnapTime(std::max(0, RoundF(std::max(time, 0.0f))));
    // Limits the move after snapping, since snapping could carry the time past a neighbour. The
    // point ahead is always a limit; the one behind only when later points don't slide along.
    if (i > 0 && t < GetPoint(i - 1)->Time) t = GetPoint(i - 1)->Time;
    if (!SlidePoints && i < Count() - 1 && GetPoint(i + 1)->Time < t) t = GetPoint(i + 1)->Time;
    const int32_t old = point->Time;
    // The first point keeps its time and takes only the new level.
    if (i != 0) point->Time = t;
    point->Level = level;
    // Later points shift by the distance actually moved, after snapping and limits, so their
    // spacing is kept. With times 0, 10, 20, 30, moving the second to 14 gives 0, 14, 24, 34.
    if (SlidePoints && i != 0)
        for (int32_t k = i + 1; k < Count(); ++k)
            GetPoint(k)->Time += t - old;
    UpdateStageMarks();
}

void TMPEnvelopeData::DeletePoint(int32_t index)
{
    if (index < 0 || index >= Count()) return;
    // Frees the object while the index still leads to it; after Delete that slot holds another
    // point or none.
    delete GetPoint(index);
    Delete(index);
    UpdateStageMarks();
}

TMPEBreakPoint* TMPEnvelopeData::FindPointNear(float tolerance, float level, float time) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        TMPEBreakPoint* p = GetPoint(i);
        // The time window is twice the tolerance and the level window a fixed 0.1. The first match
        // in list order wins, even if a later point is nearer.
        if (std::fabs(float(p->Time) - time) <= 2 * tolerance && std::fabs(p->Level - level) <= 0.1f) return p;
    }
    return nullptr;
}

TMPEBreakPoint* TMPEnvelopeData::FindSegmentNear(float tolerance, float level, float time)
{
    if (Count() < 2) return nullptr;
    for (int32_t i = 0; i + 1 < Count(); ++i) {
        const float a = float(GetPoint(i)->Time);
        const float b = float(GetPoint(i + 1)->Time);
        // A segment is found only near its middle, not along its whole length. From 10 to 20 the
        // middle is 15, so a tolerance of 2 accepts times 11 to 19; two points at the same time
        // use that time.
        const float m = a < b ? a + (b - a) * 0.5f : a;
        if (std::fabs(m - time) > 2 * tolerance) continue;
        // Compares with the curve's height at the middle, so a bent segment is found where it is
        // drawn. The segment is named by its starting point.
        if (std::fabs(EvaluateAt(m) - level) <= 0.1f) return GetPoint(i);
    }
    return nullptr;
}

bool TMPEnvelopeData::CanSetDecayPoint(int32_t index) const
{
    // A sustain point at or before index rules out a decay point there, so decay stays ahead of
    // sustain. The upper bound keeps an index past the end inside the list.
    for (int32_t j = 0; j <= std::min(index, Count() - 1); ++j)
        if (GetPoint(j)->SustainPoint) return false;
    return true;
}

// The last point is refused as well, as no segment follows it to loop through.
bool TMPEnvelopeData::CanSetLoopStart(int32_t index) const { return CanSetDecayPoint(index) && index < Count() - 1; }

bool TMPEnvelopeData::CanSetSustainPoint(int32_t index) const
{
    // The mirror of the decay rule: a loop start or decay point at or after index blocks sustain.
    // With decay at 2, sustain may go at 3 or later but not at 0 to 2.
    for (int32_t j = std::max(index, 0); j < Count(); ++j)
        if (GetPoint(j)->LoopStart || GetPoint(j)->DecayPoint) return false;
    return index != 0;
}

void TMPEnvelopeData::ToggleFlag(int32_t index, bool TMPEBreakPoint::*flag)
{
    // The old state is read before the flags are cleared, otherwise a second toggle could never
    // switch the flag off. Clearing the whole list first leaves at most one point carrying this
    // flag.
    const bool had = GetPoint(index)->*flag;
    for (int32_t j = 0; j < Count(); ++j)
        GetPoint(j)->*flag = false;
    GetPoint(index)->*flag = !had;
    UpdateStageMarks();
}

void TMPEnvelopeData::ToggleDecayPoint(int32_t index)
{
    if (CanSetDecayPoint(index)) ToggleFlag(index, &TMPEBreakPoint::DecayPoint);
}

void TMPEnvelopeData::ToggleLoopStart(int32_t index)
{
    if (CanSetLoopStart(index)) ToggleFlag(index, &TMPEBreakPoint::LoopStart);
}

void TMPEnvelopeData::ToggleSustainPoint(int32_t index)
{
    if (CanSetSustainPoint(index)) ToggleFlag(index, &TMPEBreakPoint::SustainPoint);
}

void TMPEnvelopeData::SetCurveAmounts(float x)
{
    UpdateBracket bracket(*this);
    for (int32_t i = 0; i < Count(); ++i) {
        TMPEBreakPoint* p = GetPoint(i);
        // Rising segments take x and the others 1 - x, so one setting bends both directions in a
        // matching way. Equal levels count as falling, and the last point, which has no next one
        // to compare with, takes x.
        p->CurveAmount = i == Count() - 1 || p->Level < GetPoint(i + 1)->Level ? x : 1 - x;
    }
}

void TMPEnvelopeData::SetCurveTypes(uint8_t type)
{
    UpdateBracket bracket(*this);
    for (int32_t i = 0; i < Count(); ++i)
        GetPoint(i)->CurveType = type;
}

void TMPEnvelopeData::ScaleLevels(float factor)
{
    UpdateBracket bracket(*this);
    for (int32_t i = 0; i < Count(); ++i) {
        float v = factor * GetPoint(i)->Level;
        // Clipping loses information: 0.7 scaled by 2 becomes 1, and scaling by 0.5 afterwards
        // gives 0.5.
        ClampF(v, 0.0f, 1.0f);
        GetPoint(i)->Level = v;
    }
}

void TMPEnvelopeData::ScaleTimes(float factor)
{
    UpdateBracket bracket(*this);
    for (int32_t i = 0; i < Count(); ++i)
        GetPoint(i)->Time = std::max(0, RoundF(factor * float(GetPoint(i)->Time)));
}

void TMPEnvelopeData::SetAllLevels(float value)
{
    UpdateBracket bracket(*this);
    for (int32_t i = 0; i < Count(); ++i)
        GetPoint(i)->Level = value;
}

void TMPEnvelopeData::ComposeRandom(int32_t roughness)
{
    fnd::Randomize();
    auto random = [] { return float(fnd::Random()); };
    const float r0 = random();
    // The size of the random level steps. Roughness 0 and 1 narrow the draw to a quarter and a
    // half; a value outside 0 to 2 keeps the first draw.
    float a = r0;
    if (roughness == 0) a = random() * 0.25f;
    if (roughness == 1) a = random() * 0.5f;
    if (roughness == 2) a = random();
    const float r1 = random();
    const float z = float(Zoom);
    // Declared before the bracket, so it is destroyed after it: the marks are up to date when the
    // after-change callback runs.
    ChangeNotice notice(*this);
    {
        UpdateBracket bracket(*this);
        Clear();
        int32_t c = RoundF(random() * 8) + 1;
        float d = 1, e = 0, sum = 0;
        // Points are added until the running time reaches 16 times Zoom. The test comes before
        // each point, so no point is placed from a sum at or beyond that limit.
        for (int32_t i = 0; float(Zoom) * 16 > sum; ++i) {
            auto* p = new TMPEBreakPoint();
            p->CurveType = 0;
            p->CurveAmount = random();
            // Each level is a step from the last one, not a fresh draw, so the shape wanders up or
            // down according to the sign of d.
            e += random() * d * 0.5f * a;
            ClampF(e, 0.0f, 1.0f);
            p->Level = e;
            p->Time = RoundF(sum);
            Add(p);
            const float span = (r1 + 0.5f) * z;
            sum += (random() + 0.5f) * span;
            // After c points or so the direction turns and a new run length is drawn. The i > 0
            // test is needed because 0 % c is 0, which would turn the shape at its very first
            // point.
            if (i % c == 0 && i > 0) {
                c = RoundF(random() * 8) + 1;
                d = -d;
            }
        }
        // The LFO settings are drawn only for these four modes and stay as they were in the
        // others.
        if (Mode == 1 || Mode == 2 || Mode == 4 || Mode == 5) {
            SetLFOSpeed(random() * 0.5f);
            SetLFOPulseWidth(random());
            SetLFOSkew(random());
            SetLFOCurve(random());
            SetLFOPhase(random());
        }
    }
}

bool TMPEnvelopeData::ComposeRiff()
{
    const auto& dialog = dsp::Hooks().RiffDialog;
    dsp::RiffSettings settings;
    // Leaves before any notification or change when no dialog is installed or it is cancelled.
    if (!dialog || !dialog(settings)) return false;
    ChangeNotice notice(*this);
    fnd::Randomize();
    const dsp::RiffResult riff = dsp::ComposeRiffPoints(settings, [] { return fnd::Random(); });
    UpdateBracket bracket(*this);
    Clear();
    for (const TMPEBreakPoint& p : riff.Points)
        Add(new TMPEBreakPoint(p));
    Signed = riff.Signed;
    Range = riff.Range;
    SyncToTempo = riff.SyncToTempo;
    return true;
}

void TMPEnvelopeData::UpdateStageMarks()
{
    // Does nothing while a bracket is open; EndUpdate calls it again when the count reaches 0.
    if (UpdateCount != 0) return;
    int32_t D = -1, S = -1, L = -1;
    for (int32_t i = 0; i < Count(); ++i) {
        TMPEBreakPoint* p = GetPoint(i);
        p->StageMark = 0;
        // If several points carry the same flag, as a loaded block may have, the last one wins.
        if (p->DecayPoint) D = i;
        if (p->SustainPoint) S = i;
        if (p->LoopStart) L = i;
    }
    for (int32_t i = 0; i < Count(); ++i) {
        TMPEBreakPoint* p = GetPoint(i);
        // With decay at 1 and sustain at 3, five points get 1, 2, 2, 2, 3. The sustain point
        // itself counts as stage 2 here but as stage 3 when there is no decay point, so sustain
        // alone at 2 gives 2, 2, 3 for three points. Without either flag the marks stay 0.
        if (D >= 0 && S >= 0)
            p->StageMark = i < D ? 1 : i <= S ? 2 : 3;
        else if (D >= 0)
            p->StageMark = i < D ? 1 : 2;
        else if (S >= 0)
            p->StageMark = i < S ? 2 : 3;
        const uint8_t type = p->CurveType;
        // CurveMode decides what a point of type 0 becomes: 1 in modes 0 and 2, 2 in mode 3, and 0
        // in mode 1. In modes 1 to 3 CurveOverride forces that same kind onto points of other
        // types too; mode 0 ignores it.
        switch (CurveMode) {
        case 0:
            p->CurveKind = type == 0 ? 1 : type;
            break;
        case 1:
            p->CurveKind = CurveOverride ? 0 : type;
            break;
        case 2:
            p->CurveKind = CurveOverride ? 1 : type == 0 ? 1 : type;
            break;
        case 3:
            p->CurveKind = CurveOverride ? 2 : type == 0 ? 2 : type;
            break;
        default:
            p->CurveKind = 1;
            break;
        }
    }
    // Positions are list indices, with -1 for a missing marker.
    Settings->DecayIndex = D;
    Settings->SustainIndex = S;
    Settings->LoopStartIndex = L;
    // 3 needs both sustain and loop start, and 2 means sustain without a loop start. A loop start
    // alone gives 4, the same as no marker at all.
    Settings->LoopKind = S >= 0 && L >= 0 ? 3 : S >= 0 ? 2 : 4;
}

// ---- setters ----

void TMPEnvelopeData::SetZoomFraction(float x)
{
    // Written as a negated test so that NaN is also turned into 0.
    if (!(x >= 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    const int32_t z = RoundF(x * float(kMaxZoom));
    // Zoom never drops below 1 here, so a fraction of 0 reads back as 1 / kMaxZoom rather than 0.
    SetZoom(z <= 0 ? 1 : z);
}

float TMPEnvelopeData::GetZoomFraction() const
{
    float f = float(Zoom) / float(kMaxZoom);
    ClampF(f, 0.0f, 1.0f);
    return f;
}

// Generates setters that skip the scan of the points when the value is unchanged and otherwise
// refresh the derived marks.
#define TLV_MARKED_SETTER(Name, Field, Type)                                                                           \
    void TMPEnvelopeData::Name(Type v)                                                                                 \
    {                                                                                                                  \
        if (Field == v) return;                                                                                        \
        Field = v;                                                                                                     \
        UpdateStageMarks();                                                                                            \
    }
TLV_MARKED_SETTER(SetMode, Mode, uint8_t)
TLV_MARKED_SETTER(SetLoopDirection, LoopDirection, uint8_t)
TLV_MARKED_SETTER(SetContinueMode, ContinueMode, uint16_t)
TLV_MARKED_SETTER(SetContinueMods, ContinueModifiers, uint8_t)
TLV_MARKED_SETTER(SetCurveMode, CurveMode, uint8_t)
TLV_MARKED_SETTER(SetCurveOverride, CurveOverride, bool)
#undef TLV_MARKED_SETTER

void TMPEnvelopeData::SetLFOSpeed(float x)
{
    if (LFOSpeed == x) return;
    LFOSpeed = x;
    // The fourth power gives finer control at slow speeds: 0.5 gives 0.00625 and 1 gives 0.1.
    Settings->LFOSpeedIncrement = x * x * x * x * 0.1f;
}

void TMPEnvelopeData::SetSmoothing(uint8_t n)
{
    Smoothing = n;
    SmoothingCoefficient = SmoothingCoefficientOf(n);
}

void TMPEnvelopeData::SetFixedOffset(const std::string& text)
{
    // Cuts the text before parsing, so the stored text and the number always describe the same
    // value. Text that doesn't parse resets both.
    FixedOffsetText = text.substr(0, kMaxFixedText);
    if (!ParseFixedText(FixedOffsetText, FixedOffset)) {
        FixedOffsetText = "0";
        FixedOffset = 0.0f;
    }
}

void TMPEnvelopeData::SetFixedAmp(const std::string& text)
{
    FixedAmpText = text.substr(0, kMaxFixedText);
    if (!ParseFixedText(FixedAmpText, FixedAmp)) {
        FixedAmpText = "1";
        FixedAmp = 1.0f;
    }
}

void TMPEnvelopeData::SetFixedSpeed(const std::string& text)
{
    FixedSpeedText = text.substr(0, kMaxFixedText);
    // The parse must come first, as it is what sets FixedSpeed for the sign test. Above 100 both
    // text and number become 64, while 100 itself is kept.
    if (!ParseFixedText(FixedSpeedText, FixedSpeed) || FixedSpeed < 0.0f) {
        FixedSpeedText = "1";
        FixedSpeed = 1.0f;
    } else if (FixedSpeed > 100.0f) {
        FixedSpeedText = "64";
        FixedSpeed = 64.0f;
    }
}

// ---- streams ----

int64_t TMPEnvelopeData::SaveToStream(TStream& s) const
{
    // Remembered so the result is the number of bytes this block takes, wherever in the stream it
    // begins.
    const int64_t start = s.Position();
    WriteTag(s, kTag);
    WriteUInt16(s, kVersion);
    if (IsDefault()) {
        WriteTag(s, kShortForm);
        return s.Position() - start;
    }
    // The order and width of these writes are the format: LoadFromStream reads the same sequence,
    // so neither side can be reordered alone.
    for (float v : {LFOSpeed, LFOPhase, LFOSkew, LFOCurve, LFOPulseWidth})
        WriteFloat(s, v);
    for (bool b : {AllowRelease, SlidePoints, CurveOverride, SyncToTempo, Signed, MaintainState})
        WriteByte(s, b ? 1 : 0);
    for (int32_t v : {Range, ViewOffset, Snap, Zoom})
        WriteInt32(s, v);
    for (uint8_t v : {Mode, LoopDirection, CurveMode, uint8_t(ReleaseMode), Smoothing})
        WriteByte(s, v);
    WriteUInt16(s, ContinueMode);
    for (uint8_t v : {ContinueModifiers, KeyMin, KeyMax, VelocityMin, VelocityMax})
        WriteByte(s, v);
    WriteShortStr(s, Caption);
    WriteShortStr(s, FixedOffsetText);
    WriteShortStr(s, FixedSpeedText);
    WriteShortStr(s, FixedAmpText);
    WriteInt32(s, Count());
    for (int32_t i = 0; i < Count(); ++i) {
        const TMPEBreakPoint& p = *GetPoint(i);
        WriteFloat(s, p.Level);
        WriteFloat(s, p.CurveAmount);
        WriteByte(s, p.LoopStart ? 1 : 0);
        WriteByte(s, p.DecayPoint ? 1 : 0);
        WriteByte(s, p.SustainPoint ? 1 : 0);
        WriteInt32(s, p.Time);
        WriteByte(s, p.CurveType);
    }
    return s.Position() - start;
}

int64_t TMPEnvelopeData::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    // Created before the tag is tested, so both callbacks run even when there is no envelope here
    // and 0 is returned.
    ChangeNotice notice(*this);
    if (!ReadTagIf(s, kTag)) return 0;
    try {
        const uint16_t v = ReadUInt16(s);
        if (ReadTagIf(s, kShortForm)) {
            // The short form stores no values, so it restores the defaults of the object that
            // loads it.
            ResetAll();
            return s.Position() - start;
        }
        // Everything goes into a scratch envelope first, so a damaged block changes nothing.
        std::unique_ptr<TMPEnvelopeData> in = Create();
        TMPEnvSettings scratchSettings;
        // The setters also write through Settings, so the scratch envelope gets its own; its
        // values must not land in settings used elsewhere.
        in->Settings = &scratchSettings;
        // Never closed on purpose of the scratch role: its marks are not needed, as this envelope
        // computes its own after the points arrive.
        in->BeginUpdate();
        in->SetLFOSpeed(ReadFloat(s));
        in->SetLFOPhase(ReadFloat(s));
        in->SetLFOSkew(ReadFloat(s));
        in->SetLFOCurve(ReadFloat(s));
        in->SetLFOPulseWidth(ReadFloat(s));
        in->SetAllowRelease(ReadByte(s) != 0);
        in->SetSlidePoints(ReadByte(s) != 0);
        in->SetCurveOverride(ReadByte(s) != 0);
        in->SetSyncToTempo(ReadByte(s) != 0);
        in->SetSigned(ReadByte(s) != 0);
        // A field that an older block lacks must not be read, or everything after it would shift.
        // It takes its default instead, as do the other fields tested against v below.
        in->SetMaintainState(v >= 3 ? ReadByte(s) != 0 : false);
        in->SetRange(ReadInt32(s));
        in->SetViewOffset(ReadInt32(s));
        in->SetSnap(ReadInt32(s));
        in->SetZoom(ReadInt32(s));
        in->SetMode(ReadByte(s));
        in->SetLoopDirection(ReadByte(s));
        in->SetCurveMode(ReadByte(s));
        in->SetReleaseMode(ReadByte(s));
        in->SetSmoothing(v >= 2 ? ReadByte(s) : 0);
        in->SetContinueMode(v >= 6 ? ReadUInt16(s) : 0);
        in->SetContinueMods(v >= 7 ? ReadByte(s) : 0);
        in->KeyMin = ReadByte(s);
        in->KeyMax = ReadByte(s);
        in->VelocityMin = ReadByte(s);
        in->VelocityMax = ReadByte(s);
        in->Caption = ReadShortStr(s);
        in->SetFixedOffset(ReadFixedText(s, "0"));
        in->SetFixedSpeed(ReadFixedText(s, "1"));
        in->SetFixedAmp(v > 3 ? ReadFixedText(s, "1") : "1");
        const int32_t n = ReadCount(s, kPointBytes, "envelope block: the point count exceeds the data");
        // Removes the two default points the constructor made, which would otherwise stand ahead
        // of the loaded ones.
        in->Clear();
        in->SetCapacity(n);
        // A damaged point is clamped: levels and curves into 0..1, times from 0 and never before
        // the point ahead, so drawing and playing keep to the shape's ranges.
        const auto unit = [](float v, float fallback) {
            // The finite test is needed because std::clamp lets NaN through.
            return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
        };
        int32_t earliest = 0;
        for (int32_t i = 0; i < n; ++i) {
            // Held by a smart pointer until it joins the list, since each read below may throw.
            auto p = std::make_unique<TMPEBreakPoint>();
            p->Level = unit(ReadFloat(s), 0.0f);
            p->CurveAmount = unit(ReadFloat(s), 0.5f);
            p->LoopStart = ReadByte(s) != 0;
            p->DecayPoint = ReadByte(s) != 0;
            p->SustainPoint = ReadByte(s) != 0;
            // Stored times 0, 50, 30 load as 0, 50, 50, and a negative first time becomes 0.
            p->Time = std::max(ReadInt32(s), earliest);
            earliest = p->Time;
            p->CurveType = ReadByte(s);
            in->Add(p.release());
        }
        // A block with no points gets the default shape, so the envelope isn't left empty.
        if (n == 0) in->ResetPoints();

        // From here on this envelope changes; the reads that can fail on damaged data are behind.
        UpdateBracket bracket(*this);
        Clear();
        for (int32_t i = 0; i < in->Count(); ++i) {
            Add(in->Get(i));
            // Ownership moves one point at a time: the slot is emptied once this list has the
            // pointer, so the scratch envelope won't delete it too.
            in->Put(i, nullptr);
        }
        // The base version only drops the emptied slots.
        in->TFastList::Clear();
        AssignProperties(*in);
        Caption = in->Caption; // a loaded caption is not cut
    } catch (...) {
        // Puts the stream back at the start of the block before passing the error on, so the
        // caller can try something else from there.
        s.SetPosition(start);
        throw;
    }
    return s.Position() - start;
}

bool TMPEnvelopeData::SaveToFile(const std::string& fileName) const
{
    TMemoryStream m;
    // The block is built in memory first, so the file is written only once the data is complete.
    SaveToStream(m);
    return m.SaveToFile(fileName);
}

void TMPEnvelopeData::LoadFromFile(const std::string& fileName)
{
    // A missing file is not an error: the envelope stays as it is and no callback runs.
    if (!plat::FileExists(fileName)) return;
    TFileStream f(fileName, fmOpenRead);
    LoadFromStream(f);
}

namespace {

dsp::RememberedFileDialog EnvelopeDialog(bool save)
{
    // Without a folder the path stays empty; the bare file name would point into the current
    // directory.
    return {EnvelopeFolder.empty() ? std::string() : EnvelopeFolder + kIniName,
            kIniSection,
            EnvelopeFolder,
            save ? "Save Envelope" : "Open Envelope",
            kFilter,
            "mnv"};
}

} // namespace

bool TMPEnvelopeData::OpenWithDialog()
{
    return dsp::OpenWithRememberedDialog(EnvelopeDialog(false),
                                         [this](const std::string& name) { LoadFromFile(name); });
}

bool TMPEnvelopeData::SaveWithDialog()
{
    return dsp::SaveWithRememberedDialog(EnvelopeDialog(true),
                                         [this](const std::string& name) { return SaveToFile(name); });
}

bool TMPEnvelopeData::CopyToClipboard() const
{
    // Returns false when no clipboard path has been set, as well as when the file can't be
    // written.
    return !EnvelopeClipboardFile.empty() && SaveToFile(EnvelopeClipboardFile);
}

void TMPEnvelopeData::PasteFromClipboard()
{
    if (!EnvelopeClipboardFile.empty()) LoadFromFile(EnvelopeClipboardFile);
}

bool EnvelopeClipboardHasData() { return !EnvelopeClipboardFile.empty() && plat::FileExists(EnvelopeClipboardFile); }

void BuildEnvelopePresetMenu(TMenuItemModel& parent, const TMenuItemModel::TClick& onClick, const std::string& folder)
{
    // An unset folder offers nothing (it would read as the root of the file system).
    if (folder.empty()) return;
    const std::string dir = fnd::IncludeSlash(folder);
    if (!plat::FolderExists(dir)) return;
    std::vector<std::string> names;
    ListSubFolders(names, dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Skips names that are empty or only spaces. An empty one would lead back to dir itself
        // and recurse without end.
        if (name.find_first_not_of(' ') == std::string::npos) continue;
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = name;
        BuildEnvelopePresetMenu(*item, onClick, dir + name);
        // A subfolder is added only if something was found in it or below it, so no empty submenu
        // appears.
        if (!item->Items.empty()) parent.Add(std::move(item));
    }
    // The list still holds the folder names, which must not be mixed with the files.
    names.clear();
    ListFiles(names, dir + "*.mnv");
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.find_first_not_of(' ') == std::string::npos) continue;
        const std::string file = fnd::ExtractFileName(name);
        // Checks the extension again regardless of case, so NAME.MNV stays in and name.mnvx is
        // left out.
        if (fnd::LowerCase(std::filesystem::path(file).extension().string()) != ".mnv") continue;
        auto item = std::make_unique<TMenuItemModel>();
        item->Caption = FileNameNoExt(file);
        // The full path goes into Hint because Caption keeps neither folder nor extension.
        item->Hint = dir + file;
        item->OnClick = onClick;
        parent.Add(std::move(item));
    }
}

namespace dsp {

// Copying and pasting do nothing until this has set the path.
void InitMPEnvelopeUnit() { EnvelopeClipboardFile = ClipboardFilePath("MPEnvClipboard.mnv"); }

void FinalizeMPEnvelopeUnit()
{
    EnvelopeClipboardFile.clear();
    EnvelopeFolder.clear();
}

void SetEnvelopeFolder(const std::string& folder)
{
    // Empty is passed on unchanged, because it is the sign for no folder that EnvelopeDialog
    // tests.
    EnvelopeFolder = folder.empty() ? folder : fnd::IncludeSlash(folder);
}

} // namespace dsp
