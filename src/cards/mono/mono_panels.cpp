#include "cards/mono/mono_panels.h"

#include <algorithm>
#include <initializer_list>

namespace mono {

namespace {

constexpr int32_t kGap = 2;

PanelRect Below(const PanelRect& P, int32_t Width, int32_t Height)
{
    return Bounds(P.Left, P.Bottom + kGap, Width, Height);
}

PanelRect RightOf(const PanelRect& P, int32_t Width, int32_t Height)
{
    return Bounds(P.Right + kGap, P.Top, Width, Height);
}

// "Modulation Envelope" right of "Volume Envelope", ending where "Modulation LFO" ends.
PanelRect ModEnvBeside(const PanelRect& VolEnv, const PanelRect& LFO, int32_t Height)
{
    return Bounds(VolEnv.Right + kGap, VolEnv.Top, LFO.Right - VolEnv.Right - kGap, Height);
}

int32_t OscillatorCount(PanelShape Shape) { return Shape == PanelShape::Velmora20 ? 20 : 10; }

std::vector<std::string> Captions(PanelShape Shape)
{
    switch (Shape) {
    case PanelShape::RX451:
    case PanelShape::Timbrel:
        return {"Oscillator1"};
    case PanelShape::RX862:
    case PanelShape::Timbrel2:
        return {"Oscillator1", "Oscillator2"};
    case PanelShape::Velmora:
    case PanelShape::Velmora20: {
        std::vector<std::string> c;
        for (int32_t n = 1; n <= OscillatorCount(Shape); ++n)
            c.push_back("Oscillator" + std::to_string(n));
        return c;
    }
    case PanelShape::EFM3:
        return {"Carrier", "Modulator 1", "Modulator 2", "Modulator 3"};
    case PanelShape::EFM2:
        return {"Carrier", "Modulator 1", "Modulator 2"};
    case PanelShape::EFM1:
        return {"Carrier", "Modulator 1"};
    }
    return {};
}

} // namespace

PanelLayout LayoutPanels(PanelShape Shape, const PanelRect& Title)
{
    PanelLayout l;
    l.CardCaptions = Captions(Shape);
    l.Rects.resize(size_t(kCardPanel) + l.CardCaptions.size());
    PanelRect& c = l.Container;
    c = Bounds(Title.Left, Title.Bottom + 1, Title.Width(), 286);
    PanelRect& main = l.Rects[kMainPanel];
    main = Bounds(c.Left, c.Top + kGap, 460, 92);
    l.Rects[kOverdrivePanel] = RightOf(main, 200, 92);
    PanelRect& filter = l.Rects[kFilterPanel];
    PanelRect& lfo = l.Rects[kModLFOPanel];
    PanelRect& volEnv = l.Rects[kVolEnvPanel];
    PanelRect& modEnv = l.Rects[kModEnvPanel];
    auto card = [&](size_t K) -> PanelRect& { return l.Rects[size_t(kCardPanel) + K]; };
    // The card's panels in a row below "Main", then "Filter" and a 236-wide "Modulation LFO";
    // the envelopes below the first of them.
    auto oneRow = [&](std::initializer_list<int32_t> Widths, int32_t VolEnvWidth) {
        size_t k = 0;
        for (int32_t w : Widths) {
            card(k) = k == 0 ? Below(main, w, 92) : RightOf(card(k - 1), w, 92);
            ++k;
        }
        filter = RightOf(card(k - 1), 162, 92);
        // 236 pixels hold the LFO's three columns of value boxes only with a narrower font than
        // ours: the panel takes the room up to the container's right edge where there is some.
        lfo = RightOf(filter, 236, 92);
        lfo.Right = std::max(lfo.Right, c.Right - kGap);
        volEnv = Below(card(0), VolEnvWidth, 90);
        modEnv = ModEnvBeside(volEnv, lfo, 90);
    };
    switch (Shape) {
    case PanelShape::RX451:
        oneRow({138}, 120);
        break;
    case PanelShape::RX862:
        oneRow({138, 138}, 244);
        break;
    case PanelShape::Velmora:
    case PanelShape::Velmora20: {
        c.Bottom = c.Top + 471;
        const size_t n = l.CardCaptions.size();
        for (size_t k = 0; k < n; ++k)
            card(k) = k == 0       ? Below(main, 138, 92)
                      : k % 5 == 0 ? Below(card(k - 5), 138, 92)
                                   : RightOf(card(k - 1), 138, 92);
        filter = Bounds(card(0).Left + kGap, card(n - 1).Bottom + kGap, 162, 92);
        lfo = RightOf(filter, 506, 92);
        volEnv = Below(filter, 244, 90);
        modEnv = ModEnvBeside(volEnv, lfo, 90);
        break;
    }
    case PanelShape::Timbrel:
        oneRow({280}, 244);
        break;
    case PanelShape::Timbrel2:
        c.Bottom = c.Top + 436;
        card(0) = Below(main, 280, 92);
        card(1) = RightOf(card(0), 280, 92);
        filter = Below(card(0), 162, 112);
        lfo = RightOf(filter, 496, 112);
        volEnv = Below(filter, 244, 102);
        modEnv = ModEnvBeside(volEnv, lfo, 102);
        break;
    case PanelShape::EFM3:
        c.Bottom = c.Top + 478;
        card(0) = Below(main, 330, 88);
        card(1) = RightOf(card(0), 330, 88);
        card(2) = Below(card(0), 330, 88);
        card(3) = RightOf(card(2), 330, 88);
        filter = Below(card(2), 162, 96);
        break;
    case PanelShape::EFM2:
        c.Bottom = c.Top + 402;
        card(0) = Below(main, 112, 100);
        card(1) = RightOf(card(0), 272, 100);
        card(2) = RightOf(card(1), 272, 100);
        filter = Below(card(0), 162, 96);
        break;
    case PanelShape::EFM1:
        c.Bottom = c.Top + 409;
        card(0) = Below(main, 112, 102);
        card(1) = RightOf(card(0), 272, 102);
        filter = Below(card(0), 162, 96);
        break;
    }
    if (Shape == PanelShape::EFM3 || Shape == PanelShape::EFM2 || Shape == PanelShape::EFM1) {
        lfo = RightOf(filter, 496, 96);
        volEnv = Below(filter, 244, 98);
        modEnv = ModEnvBeside(volEnv, lfo, 98);
    }
    return l;
}

namespace {

using Places = std::vector<ControlPlace>;

// Anchors that the cards' own controls stand below. Value boxes carry their captions at their
// left, so the columns leave room for the widest caption left of each box.
constexpr ControlPlace kKeyToVol{17, kMainPanel, 268, 20};
constexpr ControlPlace kVelToSpd{19, kMainPanel, 410, 20};
constexpr ControlPlace kBendRange{16, kMainPanel, 162, 34};
constexpr ControlPlace kEnvCutoffRange{30, kModEnvPanel, 350, 18};
constexpr ControlPlace kLFOToVolume{40, kModLFOPanel, 308, 18};
constexpr int32_t kRowStep = 14;

// An envelope's faders in a row at top 36, 40 apart from left 6.
void EnvelopeRow(Places& P, int32_t Slot, std::initializer_list<int32_t> Params)
{
    int32_t left = 6;
    for (int32_t i : Params) {
        P.push_back({i, Slot, left, 36});
        left += 40;
    }
}

void BasePlaces(Places& P)
{
    P.insert(P.end(), {
                          {10, kMainPanel, 6, 36},
                          {11, kMainPanel, 36, 36},
                          {12, kMainPanel, 66, 36},
                          {15, kMainPanel, 96, 36},
                          // From top 6, so that "NN?" under "Bend+" ends above the captions of the
                          // continue row.
                          {13, kMainPanel, kBendRange.Left, 6},
                          {14, kMainPanel, kBendRange.Left, 20},
                          kBendRange,
                          kKeyToVol,
                          {18, kMainPanel, kKeyToVol.Left, kKeyToVol.Top + kRowStep},
                          kVelToSpd,
                      });
    EnvelopeRow(P, kModEnvPanel, {21, 22, 23, 24, 25, 26});
    // The envelope's selectors in a row under its faders, "Cutoff Rng" in a column at the right.
    P.insert(P.end(), {
                          {20, kModEnvPanel, 238, 36},
                          {27, kModEnvPanel, 28, 72},
                          {28, kModEnvPanel, 124, 72},
                          {29, kModEnvPanel, 225, 72},
                          {31, kModEnvPanel, 328, 72},
                          kEnvCutoffRange,
                          {35, kModLFOPanel, 6, 36},
                          {33, kModLFOPanel, 86, 18},
                          {34, kModLFOPanel, 86, 32},
                          {37, kModLFOPanel, 86, 46},
                          {32, kModLFOPanel, 86, 60},
                          {42, kModLFOPanel, 86, 74},
                          {36, kModLFOPanel, 194, 18},
                          {38, kModLFOPanel, 194, 32},
                          {39, kModLFOPanel, 194, 46},
                          {41, kModLFOPanel, 194, 60},
                          kLFOToVolume,
                          // The selectors right of the panels' captions, over the faders.
                          {43, kFilterPanel, 100, 2},
                          {44, kFilterPanel, 8, 36},
                          {45, kFilterPanel, 47, 36},
                          {46, kFilterPanel, 86, 36},
                          {47, kFilterPanel, 125, 36},
                          {48, kOverdrivePanel, 88, 2},
                          {50, kOverdrivePanel, 142, 2},
                          {49, kOverdrivePanel, 8, 36},
                          {51, kOverdrivePanel, 52, 36},
                          {52, kOverdrivePanel, 96, 36},
                          {53, kOverdrivePanel, 140, 36},
                      });
}

// The 236-pixel LFO panel of the cards whose other panels leave it no room to grow: two columns
// of boxes, the wave selector right of the panel's caption and the frequency knob at the right
// edge, in place of the base's.
constexpr ControlPlace kNarrowLFOToVolume{40, kModLFOPanel, 171, 60};
void NarrowLFOPlaces(Places& P)
{
    std::erase_if(P, [](const ControlPlace& c) { return c.Slot == kModLFOPanel; });
    P.insert(P.end(), {
                          {33, kModLFOPanel, 120, 2},
                          {34, kModLFOPanel, 59, 18},
                          {37, kModLFOPanel, 59, 32},
                          {32, kModLFOPanel, 59, 46},
                          {42, kModLFOPanel, 59, 60},
                          {36, kModLFOPanel, 59, 74},
                          {38, kModLFOPanel, 171, 18},
                          {39, kModLFOPanel, 171, 32},
                          {41, kModLFOPanel, 171, 46},
                          kNarrowLFOToVolume,
                          {35, kModLFOPanel, 222, 36},
                      });
}

// The volume envelope of the cards that have one.
void VolumeEnvelopePlaces(Places& P)
{
    EnvelopeRow(P, kVolEnvPanel, {54, 55, 56, 57, 58, 59});
    P.push_back({60, kVolEnvPanel, 190, 2});
}

// The continue row under the base's controls on "Main", the legato selectors under
// "Vel->Spd" and the wave-reset mode under "Bend+".
void ContinuePlaces(Places& P, int32_t First)
{
    const int32_t lefts[] = {64, 130, 196, 262, 332};
    for (int32_t i = 0; i < 5; ++i)
        P.push_back({First + i, kMainPanel, lefts[i], 76, true});
    P.push_back({First + 5, kMainPanel, kVelToSpd.Left, kVelToSpd.Top + 2 * kRowStep});
    P.push_back({First + 6, kMainPanel, kVelToSpd.Left, kVelToSpd.Top + kRowStep});
    P.push_back({First + 7, kMainPanel, kBendRange.Left, kBendRange.Top + kRowStep});
}

// A knob on "Main" 58 right of "Key->Vol" ("ModFM*", "OscMix").
ControlPlace MainKnob(int32_t Index) { return {Index, kMainPanel, kKeyToVol.Left + 58, kKeyToVol.Top}; }
// Controls Rows rows under the anchor.
ControlPlace Under(const ControlPlace& Anchor, int32_t Index, int32_t Rows)
{
    return {Index, Anchor.Slot, Anchor.Left, Anchor.Top + Rows * kRowStep};
}

// A 138-wide oscillator panel: wave above bank at the right, "Amp", "Crs", "Fine" below.
void OscillatorPlaces(Places& P, int32_t Slot, int32_t Coarse, int32_t Fine, int32_t Wave, int32_t Amp, int32_t Bank)
{
    P.insert(
        P.end(),
        {{Wave, Slot, 91, 2}, {Bank, Slot, 91, 18}, {Amp, Slot, 6, 48}, {Coarse, Slot, 46, 48}, {Fine, Slot, 86, 48}});
}

// A string panel: wave and bank side by side at the top, right of the caption, seven faders in a row.
void StringPlaces(Places& P, int32_t Slot, int32_t First, int32_t Bank, int32_t BankLeft)
{
    P.push_back({First + 2, Slot, 90, 2});
    P.push_back({Bank, Slot, BankLeft, 2});
    // "Amp", "Crs", "Fine", "Chance", "Len", "DTune", "Frq*"
    const int32_t order[] = {3, 0, 1, 5, 6, 4, 7};
    for (int32_t k = 0; k < 7; ++k)
        P.push_back({First + order[k], Slot, 4 + 40 * k, 36});
}

void EFM3Places(Places& P)
{
    // 27 apart from 222 rather than 22 from 230: the captions and value texts are 27 pixels wide.
    const int32_t routeLefts[] = {222, 249, 276, 303};
    const int32_t carrier = kCardPanel;
    P.insert(P.end(), {{68, carrier, 4, 36}, {66, carrier, 44, 36}, {67, carrier, 84, 36}, {65, carrier, 120, 2}});
    for (int32_t s = 0; s < 4; ++s)
        P.push_back({69 + s, carrier, routeLefts[s], 16});
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t slot = kCardPanel + 1 + n, b = 73 + 7 * n, e = 95 + 10 * n;
        P.insert(P.end(), {{b + 2, slot, 4, 36}, {b, slot, 44, 36}, {b + 1, slot, 84, 36}});
        for (int32_t s = 0; s < 4; ++s)
            P.push_back({b + 3 + s, slot, routeLefts[s], 16});
        P.insert(P.end(), {{e, slot, 162, 4}, {e + 8, slot, 162, 18}, {e + 9, slot, 162, 32}});
        // 24 apart rather than 22 for their value texts; these run under the 88-pixel panel,
        // so the row keeps clear of the filter's selector below "Modulator 2".
        for (int32_t k = 0; k < 7; ++k)
            P.push_back({e + 1 + k, slot, 162 + 24 * k, 66});
    }
}

// EFM2 and EFM1: wave-table modulators with their wave and bank selectors.
void EFMTablePlaces(Places& P, int32_t Modulators, const int32_t* Banks)
{
    const int32_t carrier = kCardPanel;
    P.insert(P.end(), {{68, carrier, 3, 36}, {66, carrier, 39, 36}, {67, carrier, 75, 36}, {65, carrier, 64, 2}});
    for (int32_t n = 0; n < Modulators; ++n) {
        const int32_t slot = kCardPanel + 1 + n, m = 69 + 4 * n, e = 77 - 4 * (2 - Modulators) + 10 * n;
        const int32_t x = n == 1 ? 3 : 4; // modulator 2 of EFM2 stands one pixel further left
        P.insert(P.end(), {{m + 3, slot, x, 50},
                           {m + 1, slot, x + 36, 50},
                           {m + 2, slot, x + 72, 50},
                           {m, slot, 94, 2},
                           {Banks[n], slot, 94, 19},
                           {e, slot, 202, 4},
                           {e + 8, slot, 202, 18},
                           {e + 9, slot, 202, 32}});
        // 25 apart from 102 rather than 21 from 114: the value texts under the faders are wider
        // than 21 pixels.
        for (int32_t k = 0; k < 7; ++k)
            P.push_back({e + 1 + k, slot, 102 + 25 * k, 66});
    }
}

} // namespace

std::vector<ControlPlace> ControlPlaces(PanelShape Shape)
{
    Places p;
    BasePlaces(p);
    if (Shape != PanelShape::RX451) VolumeEnvelopePlaces(p);
    switch (Shape) {
    case PanelShape::RX451:
        OscillatorPlaces(p, kCardPanel, 55, 56, 57, 58, 59);
        p.push_back({68, kVolEnvPanel, 6, 36});
        p.push_back({54, kVolEnvPanel, 46, 36});
        ContinuePlaces(p, 60);
        break;
    case PanelShape::RX862:
        NarrowLFOPlaces(p);
        p.push_back(MainKnob(61));
        p.push_back(Under(kEnvCutoffRange, 62, 1));
        p.push_back(Under(kNarrowLFOToVolume, 63, 1));
        OscillatorPlaces(p, kCardPanel, 64, 65, 66, 67, 72);
        OscillatorPlaces(p, kCardPanel + 1, 68, 69, 70, 71, 73);
        ContinuePlaces(p, 74);
        break;
    case PanelShape::Velmora:
    case PanelShape::Velmora20: {
        const int32_t n = OscillatorCount(Shape), firstBank = 61 + 4 * n;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t b = 61 + 4 * k;
            OscillatorPlaces(p, kCardPanel + k, b, b + 1, b + 2, b + 3, firstBank + k);
        }
        ContinuePlaces(p, 61 + 5 * n);
        break;
    }
    case PanelShape::Timbrel:
        NarrowLFOPlaces(p);
        p.push_back(Under(kEnvCutoffRange, 61, 1));
        p.push_back(Under(kNarrowLFOToVolume, 62, 1));
        StringPlaces(p, kCardPanel, 63, 71, 140);
        ContinuePlaces(p, 72);
        break;
    case PanelShape::Timbrel2:
        p.push_back(MainKnob(61));
        p.push_back(Under(kEnvCutoffRange, 62, 1));
        p.push_back(Under(kLFOToVolume, 63, 1));
        p.push_back(Under(kEnvCutoffRange, 64, 2));
        p.push_back(Under(kLFOToVolume, 65, 2));
        StringPlaces(p, kCardPanel, 66, 82, 150);
        StringPlaces(p, kCardPanel + 1, 74, 83, 150);
        ContinuePlaces(p, 84);
        break;
    case PanelShape::EFM3:
    case PanelShape::EFM2:
    case PanelShape::EFM1: {
        p.push_back(Under(kEnvCutoffRange, 61, 1));
        p.push_back(Under(kLFOToVolume, 62, 1));
        p.push_back(Under(kEnvCutoffRange, 63, 2));
        p.push_back(MainKnob(64));
        if (Shape == PanelShape::EFM3) {
            EFM3Places(p);
            ContinuePlaces(p, 125);
        } else if (Shape == PanelShape::EFM2) {
            const int32_t banks[] = {97, 98};
            EFMTablePlaces(p, 2, banks);
            ContinuePlaces(p, 99);
        } else {
            const int32_t banks[] = {83};
            EFMTablePlaces(p, 1, banks);
            ContinuePlaces(p, 84);
        }
        break;
    }
    }
    return p;
}

CommandButtonPlace CommandButton(PanelShape Shape)
{
    switch (Shape) {
    case PanelShape::EFM3:
        return {kCardPanel, 200, 50};
    case PanelShape::Velmora:
    case PanelShape::Velmora20:
        return {kMainPanel, 400, 70};
    default:
        return {};
    }
}

} // namespace mono
