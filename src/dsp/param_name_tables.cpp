/*
 * Turns list and type numbers into display names, and sample waves into their default tuning, loop
 * flag and restart class. Everything is constant data addressed by position: the name lookups go
 * through Pick, which answers an out-of-range index with an empty view, while sample-wave queries
 * first find their family through Family and then scan that family's small side tables. List 0 is
 * the built-in wave types, and lists from 1 up are the sample families. Nothing is allocated or
 * changed at run time, so calls need no set-up and no order among themselves. The side tables
 * refer to names by index, so names and side tables have to be edited together.
 */
#include "dsp/param_name_tables.h"

#include <array>
#include <span>

namespace {

// A tuning entry for one sample wave. Index is the position in the same family's name table, and
// waves without an entry get a correction of 0.
struct TCorrection {
    int32_t Index;
    // Fractions are hundredths of a semitone, so 0.18 is 18 cents up and -12.0 is one octave down.
    float Semitones;
};

// A run of name-table positions with both ends included, so {6, 6} means the single wave 6 and
// {39, 40} means two waves. An exclusive end would drop the last wave of every run.
struct TIndexRange {
    int32_t First, Last;
};

// A run of positions, both ends included, that share one restart class. The classes used in the
// tables below are 0, 1 and 2, and SampleWaveRestartClass hands the number back unchanged.
struct TClassRange {
    int32_t First, Last, Class;
};

// Position is the wave type number: 0 is Saw, 28 is Noise and 119 is SinMulti2. Inserting a name
// in the middle would relabel every type after it. The explicit size guards one direction only: a
// name too many fails to compile, but a name too few leaves an empty view at the end. The same
// holds for the other name arrays here.
constexpr std::array<std::string_view, 120> kWaveTypeNames{
    "Saw",        "SoftSaw",    "XSaw",       "Triangle",   "Triangle2",  "Square",     "Sine",       "Smooth",
    "Glass",      "Glass2",     "Glass3",     "Glass4",     "SquareGls",  "Mixed",      "Mixed2",     "X-Mix",
    "SinExp",     "SinCos",     "SinCosTan",  "SinCosTan2", "SinCosSqrt", "CosExp",     "CosSqrtTan", "SqrtExp",
    "SqrtTan",    "Exp",        "TanExp",     "CotanExp",   "Noise",      "Gaussian",   "Cosine",     "PNoise1",
    "SawSin",     "Impulse2",   "Impulse",    "HalfSin",    "Sine2",      "1/2 Wave",   "Saw AA",     "Mix",
    "Mix2",       "Mix3",       "PNoise2",    "Noise4",     "Noise5",     "ParaSine",   "Sine3",      "Cosine2",
    "X-Curve",    "HarmSaw1",   "HarmSaw2",   "HarmSaw3",   "HarmSaw4",   "HarmTri1",   "HarmTri2",   "HarmTri3",
    "HarmTri4",   "HarmTri5",   "HarmTri6",   "Curved1",    "Curved2",    "Curved3",    "Curved4",    "Curved5",
    "GlisHarm",   "Bass1",      "Bass2",      "Bass3",      "Bass4",      "Bass5",      "Bass6",      "Bass7",
    "Bass8",      "SmoothSqr1", "SmoothSqr2", "SmoothSqr3", "SmoothSqr4", "SmoothSqr5", "SmoothSqr6", "SmoothSqr7",
    "SmoothSqr8", "SawOrgan1",  "SawOrgan2",  "SawOrgan3",  "SawOrgan4",  "SmRND1",     "SmRND2",     "SmRND3",
    "SmRND4",     "SmRND5",     "SmRND6",     "SmRND7",     "SmRND8",     "DTuneSaw1",  "DTuneSaw2",  "DTuneSaw3",
    "DTuneSaw4",  "DTuneSin1",  "DTuneSin2",  "DTuneSin3",  "DTuneTri1",  "DTuneTri2",  "DTuneTri3",  "DTuneSqr1",
    "DTuneSqr2",  "DTuneSqr3",  "SinHrm+",    "TriHrm+",    "SqrHrm+",    "SawHrm+",    "SawMulti1",  "SawMulti2",
    "SawMulti3",  "SawMulti4",  "SawMulti5",  "SawMulti6",  "SawMulti7",  "SawMulti8",  "SinMulti1",  "SinMulti2"};

// List 1, positions 0 to 124. The names are only shown, never parsed, so the note written at the
// end of many of them has no influence on the correction, which comes solely from
// kFamily1Corrections. Adding, removing or moving a name shifts the positions that the correction,
// loop and restart tables of this family refer to. For example, removing entry 0 would make the
// -19 semitones meant for position 120, Crystal-C5, land on the wave after it.
constexpr std::array<std::string_view, 125> kFamily1Names{"Bass_Synth4_C 3",
                                                          "BassX10_C 3",
                                                          "BassX11_C 3",
                                                          "BassX14_C 3",
                                                          "BassX15_C 3",
                                                          "JungBass1 C",
                                                          "SynXBassA4",
                                                          "SynXbass2-C",
                                                          "Synth Bass 2-F1",
                                                          "XBassG",
                                                          "ResSynC4",
                                                          "SynTwang C",
                                                          "DistBassE4",
                                                          "MixedXDt1_C 4",
                                                          "SynthPad_C 3",
                                                          "SynthPad2_C 3",
                                                          "SynthPad3_C 3",
                                                          "SynthPad4_C 3",
                                                          "SawXDt1_C 4",
                                                          "BSawtoothWaveA3",
                                                          "Saw Incline-93.75Hz",
                                                          "AnalogSaw C",
                                                          "AnaloogSaw2-C",
                                                          "SynthBassLoop",
                                                          "sawwave_C 3",
                                                          "sawwave_C 4",
                                                          "sawwave_C 5",
                                                          "sawwave_C 6",
                                                          "sawwave_C 7",
                                                          "sawwave_C 8",
                                                          "sawwave_C 9",
                                                          "Pulse 2-93.75Hz",
                                                          "squarewave_C 3",
                                                          "squarewave_C 4",
                                                          "squarewave_C 5",
                                                          "squarewave_C 6",
                                                          "squarewave_C 7",
                                                          "sine_C 8",
                                                          "sinewave_C 6",
                                                          "SynthKey1 F",
                                                          "SynthKey C4",
                                                          "DX7 Wave",
                                                          "DX A0",
                                                          "SynXBass3-E4",
                                                          "SinBass2 C",
                                                          "XOrg A5",
                                                          "Harmonica_C 5",
                                                          "Harmonica-A3",
                                                          "Accordion_C 5",
                                                          "TangoAccordion_C 5",
                                                          "ChurchOrgan_C 5",
                                                          "DrawbarOrgan_C 5",
                                                          "PercussiveOrgan_C 4",
                                                          "PercussiveOrgan_C 6",
                                                          "ReedOrgan_C 5",
                                                          "RockOrgan_C 4",
                                                          "RockOrgan_C 6",
                                                          "Hammond Organ-1 B2",
                                                          "Organ Slow-C4",
                                                          "organfastc5",
                                                          "overtones 11",
                                                          "CP-80 EP-C4",
                                                          "KPianoB4",
                                                          "ElectricPiano1_C 4",
                                                          "ElectricPiano2_C 4",
                                                          "Glockenspiel_C 4",
                                                          "GrandPiano2_C 3",
                                                          "GrandPiano2_C 4",
                                                          "GrandPiano2_C 5",
                                                          "GrandPiano2_C 6",
                                                          "GrandPiano2_C 7",
                                                          "GrandPiano2_C 8",
                                                          "Rhodes-Eb6 P",
                                                          "WurlitzerA2",
                                                          "Clav_C 4",
                                                          "Dulcimer_C 5",
                                                          "Harpsichord_C 3",
                                                          "Harpsichord-F5",
                                                          "MusicBox_C 5",
                                                          "Vibraphone_C 5",
                                                          "Vibraphone-F3",
                                                          "AcousticBass_C 3",
                                                          "AcousticBass_C 4",
                                                          "Acoustic Bass-C5",
                                                          "FingerBass_C 3",
                                                          "Finger Bass-A0",
                                                          "FretlessBass_C 3",
                                                          "PickBass_C 3",
                                                          "Pick Bass-D1",
                                                          "SlapBass1_C 3",
                                                          "SlapBass2_C 3",
                                                          "AcousticX A1",
                                                          "Banjo_C 5",
                                                          "Banjo_C 6",
                                                          "Banjo-F4",
                                                          "CleanGuitar_C 4",
                                                          "distgtr2_C 3",
                                                          "distgtr2_C 6",
                                                          "DistG1",
                                                          "GuitarHarmonics_C 4",
                                                          "Guitar Harmonics-C6",
                                                          "JazzGuitar_C 4",
                                                          "JazzGuitar_C 5",
                                                          "MutedGuitar_C 4",
                                                          "Muted Guitar-B2",
                                                          "NylonGuitar_C 4",
                                                          "NylonGuitar_C 5",
                                                          "OverdrivenGuitar_C 3",
                                                          "OverdrivenGuitar_C 5",
                                                          "Overdrive Guitar-E3",
                                                          "Shamisen_C 3",
                                                          "Shamisen_C 6",
                                                          "Sitar_C 5",
                                                          "SteelGuitar_C 4",
                                                          "SteelGuitar_C 5",
                                                          "Carillon",
                                                          "Celesta_C 5",
                                                          "Celeste-D#7",
                                                          "ColdGlass7Wave",
                                                          "ColdGlass12Wave",
                                                          "Crystal-C5",
                                                          "Goblin Loop-Eb3",
                                                          "Triangle6_A 6",
                                                          "TinkleBell_C 6",
                                                          "TubularBells_C 5"};

// List 2, positions 0 to 111, running from strings through voices and brass to woodwinds. The
// groups are a matter of ordering alone; no lookup knows where one ends. The side tables do rely
// on the positions, for instance 71 and 72 for the two Tuba1 waves and 98 for Pan Flute_1.
constexpr std::array<std::string_view, 112> kFamily2Names{"Cello_C 4",
                                                          "Cello_C 5",
                                                          "Contrabass_C 4",
                                                          "Contrabass_C 5",
                                                          "Fiddle_C 5",
                                                          "Fiddle_C 6",
                                                          "OrchHarp_C 5",
                                                          "PizzicatoStr_C 4",
                                                          "PizzicatoStr_C 6",
                                                          "PizzicatoStr_C 7",
                                                          "Pizz. Strings-F#4",
                                                          "StringEnsemble1_C 4",
                                                          "StringEnsemble1_C 6",
                                                          "StringOct1_C 4",
                                                          "StringX1_C 3",
                                                          "StringX1_C 5",
                                                          "StringX1_C 7",
                                                          "SynthStringsC4",
                                                          "Viola_C 4",
                                                          "Viola_C 6",
                                                          "Violin1_C 5",
                                                          "Violin1_C 6",
                                                          "Violin1_C 7",
                                                          "ChoirAahs_C 4",
                                                          "ChoirAahs_C 5",
                                                          "chor_voice_41",
                                                          "Concert Choir-C6",
                                                          "OohVoiceC3",
                                                          "Solo Vox-G4",
                                                          "SynthVoice4_C 5",
                                                          "Voice Loop-F4",
                                                          "Voice Oohs-B4",
                                                          "VoiceOohs3_C 5",
                                                          "VoiceOohs3_C 6",
                                                          "VoiceOohs3_C 7",
                                                          "vox_3",
                                                          "vox_douoh2",
                                                          "vox_eah",
                                                          "vox_moah",
                                                          "vox_music",
                                                          "vox_musiclow",
                                                          "vox_ooh2",
                                                          "vox_thea",
                                                          "voxAccordion",
                                                          "voxnah1",
                                                          "AltoSax_C 4",
                                                          "AltoSax_C 6",
                                                          "AltoSax_C 7",
                                                          "BaritoneSax_C 4",
                                                          "Brass1_C 4",
                                                          "Brass1_C 5",
                                                          "Brass1_C 6",
                                                          "FrenchHorn1_C 5",
                                                          "FrenchHorn1_C 6",
                                                          "FrenchHorn1_C 7",
                                                          "French Horn F3",
                                                          "Fr Horn mf G2",
                                                          "MuteTrumpet1_C 5",
                                                          "MuteTrumpet1_C 6",
                                                          "MuteTrumpet1_C 7",
                                                          "SopranoSax_C 4",
                                                          "SopranoSax_C 6",
                                                          "SopranoSax_C 7",
                                                          "SynthBrass1_C 5",
                                                          "SynthBrass1_C 6",
                                                          "TenorSax_C 4",
                                                          "TenorSax_C 6",
                                                          "Trombone-G3",
                                                          "Trumpet1_C 5",
                                                          "Trumpet1_C 6",
                                                          "Trumpet1_C 7",
                                                          "Tuba1_C 5",
                                                          "Tuba1_C 7",
                                                          "Tuba-A#1",
                                                          "Bagpipe_BK",
                                                          "Bagpipe_C 5",
                                                          "ChanterAx1",
                                                          "Shanai_C 4",
                                                          "Shanai_C 6",
                                                          "Bassoon_C 5",
                                                          "Bassoon_C 6",
                                                          "Bassoon_C 7",
                                                          "BlownBottle_C 5",
                                                          "Breath Noise-2",
                                                          "Chiff Flute",
                                                          "Clarinet_C 5",
                                                          "Clarinet_C 7",
                                                          "Clarinet-E4",
                                                          "EnglishHorn_C 5",
                                                          "EnglishHorn_C 6",
                                                          "EnglishHorn_C 7",
                                                          "Flute_C 5",
                                                          "Flute_C 6",
                                                          "Flute_C 7",
                                                          "Oboe_C 5",
                                                          "Oboe_C 6",
                                                          "Oboe_C 7",
                                                          "Ocarina_C 5",
                                                          "Pan Flute_1",
                                                          "PanFlute_C 5",
                                                          "PanFlute_C 7",
                                                          "Piccolo_C 5",
                                                          "Piccolo_C 6",
                                                          "Piccolo_C 7",
                                                          "Recorder_C 5",
                                                          "Recorder_C 6",
                                                          "Recorder_C 7",
                                                          "Shakuhachi_C 5",
                                                          "Shakuhachi_C 7",
                                                          "ShakuLoop1_C 5",
                                                          "Shenai-D3",
                                                          "Whistle-A4"};

// List 3, positions 0 to 94, the percussion waves. Nearly every wave here depends on a side table
// for its tuning or its loop flag, so a shifted position shows up quickly: the six BassDrum waves
// at 19 to 24, for example, share a correction of -24 semitones that would sound badly wrong on
// the neighbouring Cowbell6 at 18, which has -12.
constexpr std::array<std::string_view, 95> kFamily3Names{"AcousticSnare1_D 3",
                                                         "AcousticSnare2_D 3",
                                                         "ElectricSnare1_E 3",
                                                         "ElectricSnare2_E 3",
                                                         "Snare5_D 3",
                                                         "Snare6_E 3",
                                                         "SnareX_C5",
                                                         "Dance Snare",
                                                         "HandClap1_D#3",
                                                         "HandClap2_D#3",
                                                         "HandClap5_D#3",
                                                         "Hand Clap",
                                                         "Agogo_C 5",
                                                         "AgogoHi6_G 5",
                                                         "AgogoLo6_G#5",
                                                         "HiAgogo1_G 5",
                                                         "LoAgogo1_G#5",
                                                         "Cowbell3_G#4",
                                                         "Cowbell6_G#4",
                                                         "BassDrum1_C 3",
                                                         "BassDrum10_C 3",
                                                         "BassDrum3_C 3",
                                                         "BassDrum4_C 3",
                                                         "BassDrum8_C 3",
                                                         "BassDrum9_C 3",
                                                         "Electronic Kick",
                                                         "BongoHi6_C 5",
                                                         "BongoLo6_C#5",
                                                         "HiBongo1_C 5",
                                                         "LoBongo1_C#5",
                                                         "Cabasa1_A 5",
                                                         "Cabasa6_A 5",
                                                         "Guiro1_C#6",
                                                         "Guiro6_C#6",
                                                         "ShortGuiro1_C#6",
                                                         "MuteCuica1_F#6",
                                                         "OpenCuica1_G 6",
                                                         "Vibraslap3_A#4",
                                                         "Vibraslap6_A#4",
                                                         "Maracas",
                                                         "OpenTriangle1_A 6",
                                                         "Claves1_D#6",
                                                         "Claves6_D#6",
                                                         "HiWoodBlock1_E 6",
                                                         "LoWoodBlock1_F 6",
                                                         "Woodblock_C 4",
                                                         "WoodblockHi6_E 6",
                                                         "WoodblockLo6_F 6",
                                                         "Wood Block Med",
                                                         "SideStick1_C#3",
                                                         "SideStick2_C#3",
                                                         "SideStick5_C#3",
                                                         "Tambourine3_F#4",
                                                         "ClosedHat1_F#3",
                                                         "ClosedHat5_F#3",
                                                         "HatSlice",
                                                         "OpenHat1_A#3",
                                                         "OpenHat5_A#3",
                                                         "PedalHat1_G#3",
                                                         "PedalHat5_G#3",
                                                         "Hi-Hat Closed Soft",
                                                         "Hi-Hat Pedal",
                                                         "conga1",
                                                         "CongaHiMute6_D 5",
                                                         "CongaHiOpen6_D#5",
                                                         "CongaLow6_E 5",
                                                         "LowConga1_E 5",
                                                         "MuteHiConga1_D 5",
                                                         "OpenHiConga1_D#5",
                                                         "CrashCym6_C#4",
                                                         "RideBell6_F 4",
                                                         "RidePing6_D#4",
                                                         "FloorTom1_F 3",
                                                         "FloorTom5_F 3",
                                                         "LoFloorTom3_F 3",
                                                         "MelodicTom_C 5",
                                                         "SynthDrum_C 5",
                                                         "TaikoDrum_C 4",
                                                         "Taiko Drum",
                                                         "HiTimbale1_F 5",
                                                         "LoTimbale1_F#5",
                                                         "TimbaleHi6_F 5",
                                                         "TimbaleLo6_F#5",
                                                         "Timpani_C 5",
                                                         "Kalimba_C 4",
                                                         "Kalimba_C 6",
                                                         "Kalimba-C3",
                                                         "Marimba1_C 4",
                                                         "Marimba1_C 5",
                                                         "Marimba1_C 6",
                                                         "Marimba-C4",
                                                         "SteelDrums_C 5",
                                                         "SteelDrums_C 6",
                                                         "Xylophone_C 5",
                                                         "Xylophone-C7"};

// List 4, positions 0 to 43, effects and hits, laid out four to a row: the first name of a row has
// position four times the row number, counted from 0. Gunshot_C 4 is third in row 4, so its
// position is 18.
constexpr std::array<std::string_view, 44> kFamily4Names{
    "BirdsFX_C 5",      "breathnoise31",     "DogBark6_E 6",    "fx_clapping",
    "fx_clikching1",    "fx_doorCreak",      "fx_horse",        "fx_insect1",
    "fx_laugh",         "fx_laugh1",         "fx_manscream1",   "fx_phone1",
    "fx_pop1",          "fx_slam",           "fx_speedmove",    "fx_steelspin",
    "fx_stepgravel",    "fx_thunder",        "Gunshot_C 4",     "HorseRun6_E 6",
    "LongWhistle1_C 6", "Noise_C 4",         "NoiseHP_C 4",     "talking2",
    "Telephone2_G 5",   "Train6_G#5",        "WindChimes6_C 7", "DanceHitX1_C 3",
    "HitVoiceHit",      "hitxf03",           "hitxf05",         "hitxf08",
    "hitxf089",         "OrchestraHit1_C 4", "xperco1",         "xperco10",
    "xperco190",        "xperco1930",        "xperco1950",      "xperco1960",
    "xperco2",          "xperco3",           "xperco7",         "GuitarFretNoise_C 4"};

// Position is the filter type number, nine names to a row: LOWSHELF opens row 3 and is type 27,
// and the last name, LPLow4, is type 50. Dummy at 38 holds a number like the others, and taking it
// out would move LP-Simple and everything after it down by one.
constexpr std::array<std::string_view, 51> kFilterTypeNames{
    "BW LP",     "BW HP",     "BW LP2",   "BW HP2",    "BW BP2",    "BW BR2",   "12DB LP",  "24DB LP",    "24DB LP2",
    "24DB LP3",  "24DB HP",   "24DB BP",  "LP1",       "MINI LP",   "MINI HP",  "MINI BP",  "MINI NOTCH", "PEAKING",
    "IIR NOTCH", "RES",       "XX LP",    "XX HP",     "XX BPFS",   "XX BPFP",  "XX NOTCH", "XX APF",     "PEAK-EQ",
    "LOWSHELF",  "HIGHSHELF", "Bandpass", "Scream",    "4PoleEQ1",  "4PoleEQ2", "4PoleLP",  "Vocal1",     "Vocal2",
    "RND1",      "RND2",      "Dummy",    "LP-Simple", "HP-Simple", "DCBlock",  "Allpass",  "1/f",        "LPx8",
    "LPx4",      "2PoleLP",   "LPLow1",   "LPLow2",    "LPLow3",    "LPLow4"};

// Position is the shaper type number, from Shape Off at 0 to Fuzz5 at 34. PeakInv stands at both
// 14 and 26, so a name does not identify a type; code that has to store or compare a shaper needs
// the number.
constexpr std::array<std::string_view, 35> kShaperTypeNames{
    "Shape Off", "Pulsewidth", "EdgeCrush", "Square",  "Square2", "Square3", "Square4", "Quantize", "Minimum",
    "Maximum",   "EdgeCrush2", "Random",    "Random2", "Random3", "PeakInv", "Sqrt1",   "Square5",  "Exp1",
    "Ln1",       "Ln2",        "Ln3",       "Ln4",     "Tan1",    "Cotan1",  "Power1",  "Sin1",     "PeakInv",
    "Exp2",      "Sqrt2",      "",          "Fuzz",    "Fuzz2",   "Fuzz3",   "Fuzz4",   "Fuzz5"};

// Position is the curve type number. The digit in a name is not a reliable index: +Curve2 to
// +Curve6 do sit at 2 to 6, but -Curve2 is 7, LoHi1 is 15 and HiLo1 is 18. LoHiFine at 21 comes
// after the HiLo names, apart from the other LoHi entries.
constexpr std::array<std::string_view, 33> kCurveTypeNames{
    "Linear",  "DB Log",  "+Curve2", "+Curve3",  "+Curve4", "+Curve5", "+Curve6", "-Curve2", "-Curve3",
    "-Curve4", "-Curve5", "-Curve6", "+CurveX",  "+Grad",   "-Grad",   "LoHi1",   "LoHi2",   "LoHi3",
    "HiLo1",   "HiLo2",   "HiLo3",   "LoHiFine", "3Phase1", "3Phase2", "3Phase3", "Ripple1", "Ripple2",
    "Ripple3", "Ripple4", "Ripple5", "Ripple6",  "-Ripple", "+Ripple"};

// Position is the distortion type number, with OldValves at 1 and SynDist3 at 15. Bass1 to Bass3
// are not consecutive, since Rain at 9 separates Bass1 at 8 from Bass2 at 10. Some of these names
// also occur among the wave types, so a name has a meaning only together with its table.
constexpr std::array<std::string_view, 16> kDistortionTypeNames{
    "",      "OldValves", "TubeScream1", "SynthValve", "Grunge", "FbkValve", "TubeScream2", "FbkScream",
    "Bass1", "Rain",      "Bass2",       "Bass3",      "Rock",   "SynDist",  "SynDist2",    "SynDist3"};

// Sizes run from large to small: Big1 is 0, the Medium names are 2 to 5 and Small is 6. A greater
// index therefore means a smaller size class.
constexpr std::array<std::string_view, 7> kSizeClassNames{"Big1",    "Big2",    "Medium1", "Medium2",
                                                          "Medium3", "Medium4", "Small"};

// Each direction is followed by its counterpart with the opposite start, so an even index from 0
// to 8 begins with Up and the odd one after it with Down. RND at 10 stands alone. No name is
// longer than eight characters, which is where the shortened DwnUpDwn fits in.
constexpr std::array<std::string_view, 11> kDirectionModeNames{
    "Up", "Down", "UpDown", "DownUp", "UpDownUp", "DwnUpDwn", "UpDown+", "DownUp+", "Up+Down+", "Down+Up+", "RND"};

// None is the last entry here, index 3, whereas in kNoneDefaultLinearNames it is index 0. A zero
// value therefore reads as Lvl in this table and not as None.
constexpr std::array<std::string_view, 4> kLevelOctaveModeNames{"Lvl", "Oct", "Lvl+Oct", "None"};

constexpr std::array<std::string_view, 3> kNoneDefaultLinearNames{"None", "Default", "Linear"};

// A two-way choice, index 0 or 1. Passing a flag as the index works, but a value such as -1 or 2
// gives an empty name.
constexpr std::array<std::string_view, 2> kTargetModeNames{"To-Vel", "To-1"};

// Fine tuning for list 1. The entries are sorted by position for the reader; the lookup scans them
// all and does not depend on the order. Positions should stay unique, because with two entries for
// one wave the later one would win. Each value but one stays within a single semitone; the
// exception is position 120, Crystal-C5, at -19.
constexpr TCorrection kFamily1Corrections[] = {
    {8, 0.18f},   {9, 0.05f},    {12, -0.55f},  {21, -0.37f},  {22, -0.11f}, {23, 0.09f},   {27, 0.15f},
    {31, -0.23f}, {38, -0.06f},  {39, -0.28f},  {42, 0.06f},   {43, 0.1f},   {44, 0.22f},   {47, -0.07f},
    {48, -0.04f}, {49, -0.03f},  {51, -0.05f},  {52, -0.11f},  {53, -0.04f}, {54, -0.05f},  {55, -0.11f},
    {56, -0.04f}, {57, 0.15f},   {58, 0.32f},   {60, -0.23f},  {61, -0.06f}, {63, -0.04f},  {64, -0.05f},
    {76, -0.04f}, {77, -0.06f},  {81, 0.11f},   {82, 0.25f},   {83, 0.14f},  {84, -0.19f},  {85, 0.17f},
    {86, -0.04f}, {87, 0.03f},   {88, 0.34f},   {89, 0.03f},   {90, -0.11f}, {91, 0.03f},   {92, -0.04f},
    {93, -0.04f}, {94, -0.02f},  {95, -0.04f},  {96, -0.05f},  {97, 0.05f},  {98, -0.37f},  {99, -0.32f},
    {100, 0.24f}, {101, -0.03f}, {102, -0.06f}, {103, -0.03f}, {104, 0.04f}, {105, 0.1f},   {106, -0.05f},
    {110, 0.11f}, {111, -0.31f}, {113, -0.04f}, {114, -0.03f}, {118, 0.2f},  {120, -19.0f}, {121, -0.15f}};

// SynXBassA4 is the one wave of this list that does not loop by default.
constexpr TIndexRange kFamily1LoopOff[] = {{6, 6}};

// The runs cover positions 0 to 124 without gap or overlap, grouped by class and not by position.
// The class 0 runs match the value returned when nothing is found, so they document a decision
// more than they change a result. A name appended to the list needs its position added to a run
// here, or it silently gets class 0.
constexpr TClassRange kFamily1Restart[] = {{10, 21, 0}, {23, 38, 0}, {41, 42, 0}, {44, 45, 0}, {50, 51, 0},
                                           {59, 60, 0}, {0, 9, 1},   {22, 22, 1}, {39, 40, 1}, {43, 43, 1},
                                           {46, 49, 1}, {52, 58, 1}, {61, 124, 1}};

// Tuning for list 2. Most values are a few hundredths up to about a third of a semitone. The two
// large ones, -12.63 at 71 and -12.34 at 72, belong to Tuba1_C 5 and Tuba1_C 7 and hold an octave
// plus a fine part: -12.63 is one octave and 63 cents down, a frequency ratio of about 0.48.
// Tuba-A#1 at 73 has no entry and so keeps a correction of 0.
constexpr TCorrection kFamily2Corrections[] = {
    {0, -0.04f},  {1, -0.04f},   {2, -0.04f},   {3, -0.04f},   {4, -0.01f},   {5, -0.33f},   {6, -0.04f},
    {18, -0.19f}, {19, 0.24f},   {20, -0.05f},  {21, -0.05f},  {22, -0.05f},  {26, 0.28f},   {28, -0.04f},
    {29, 0.12f},  {31, 0.22f},   {35, -0.29f},  {36, -0.19f},  {37, -0.64f},  {38, -0.32f},  {41, 0.64f},
    {42, -0.29f}, {43, 0.26f},   {45, 0.1f},    {46, 0.24f},   {47, -0.33f},  {48, -0.04f},  {49, -0.04f},
    {50, -0.04f}, {51, -0.32f},  {52, -0.04f},  {53, -0.33f},  {54, -0.33f},  {57, 0.23f},   {58, 0.24f},
    {59, -0.32f}, {60, 0.1f},    {61, 0.24f},   {62, -0.33f},  {63, -0.04f},  {64, -0.04f},  {65, 0.24f},
    {66, 0.25f},  {67, -0.07f},  {68, -0.05f},  {69, -0.05f},  {70, -0.05f},  {71, -12.63f}, {72, -12.34f},
    {74, 0.06f},  {75, 0.08f},   {76, 0.27f},   {77, 0.52f},   {78, 0.24f},   {79, -0.05f},  {80, 0.26f},
    {81, -0.33f}, {85, -0.04f},  {86, -0.29f},  {87, -0.19f},  {88, -0.07f},  {89, -0.32f},  {90, -0.33f},
    {91, -0.04f}, {92, -0.32f},  {93, -0.32f},  {94, -0.04f},  {95, -0.32f},  {96, -0.32f},  {97, -0.05f},
    {98, -0.15f}, {99, -0.04f},  {100, -0.32f}, {101, -0.32f}, {102, -0.32f}, {103, -0.33f}, {104, -0.05f},
    {105, 0.23f}, {106, -0.31f}, {107, -0.04f}, {108, -0.33f}, {109, -0.08f}, {110, 0.19f},  {111, -0.45f}};

// The waves that play once: vox_music and vox_musiclow, voxnah1, BlownBottle_C 5 and Breath
// Noise-2, and Pan Flute_1. The other waves of the list loop.
constexpr TIndexRange kFamily2LoopOff[] = {{39, 40}, {44, 44}, {82, 83}, {98, 98}};

// Class 2 is given only to voxnah1 at 44 and Pan Flute_1 at 98, both of which are also in the
// loop-off table. The reverse does not hold: 39, 40, 82 and 83 do not loop either but have class
// 1. The two tables are therefore independent, and one cannot be derived from the other.
constexpr TClassRange kFamily2Restart[] = {{0, 43, 1}, {45, 97, 1}, {99, 111, 1}, {44, 44, 2}, {98, 98, 2}};

// Tuning for list 3. Here the values are mainly whole semitones and often large, from -24 for the
// bass drums, a quarter of the frequency, up to 30 for WoodblockLo6_F 6 at 47. These are real
// transpositions and not fine tuning, so losing an entry moves a drum by octaves. Waves that are
// left out, such as SnareX_C5 at 6, keep a correction of 0.
constexpr TCorrection kFamily3Corrections[] = {
    {0, -22.0f},  {1, -22.0f},  {2, -22.0f},  {3, -22.0f},  {4, -22.0f},  {5, -20.0f},  {7, -7.0f},   {8, -21.0f},
    {9, -21.0f},  {10, -21.0f}, {11, -19.0f}, {12, -0.12f}, {13, 2.0f},   {14, 3.0f},   {15, -3.0f},  {16, -3.0f},
    {17, -12.0f}, {18, -12.0f}, {19, -24.0f}, {20, -24.0f}, {21, -24.0f}, {22, -24.0f}, {23, -24.0f}, {24, -24.0f},
    {25, -12.0f}, {26, -12.0f}, {30, 5.0f},   {31, 7.0f},   {32, 13.0f},  {33, 13.0f},  {34, 12.0f},  {35, 0.8f},
    {36, 19.9f},  {40, -9.0f},  {41, 9.0f},   {42, 18.0f},  {43, 26.0f},  {44, 28.0f},  {45, 24.0f},  {46, 19.0f},
    {47, 30.0f},  {48, -5.0f},  {49, 10.0f},  {50, 10.0f},  {51, 3.0f},   {52, -9.0f},  {53, -12.0f}, {54, -12.0f},
    {55, 12.0f},  {56, -12.0f}, {57, -12.0f}, {58, -12.0f}, {59, -12.0f}, {60, -5.0f},  {61, 2.0f},   {62, -4.0f},
    {63, -2.0f},  {64, 4.0f},   {65, 12.0f},  {67, 1.0f},   {68, 10.0f},  {69, 1.0f},   {70, -2.0f},  {71, -5.0f},
    {72, -7.0f},  {73, -7.0f},  {74, -7.0f},  {77, -7.0f},  {79, 12.0f},  {80, 21.0f},  {81, 20.0f},  {82, 22.0f},
    {84, -0.24f}, {85, 12.0f},  {86, -8.0f},  {90, -12.0f}, {94, -12.0f}};

// Everything not named here loops, even in this percussion list: AcousticSnare2_D 3 at 1 and
// Agogo_C 5 at 12 fall between the runs and therefore loop. Gaps between runs are meaningful, so
// merging {0, 0} and {2, 11} into one run would change wave 1.
constexpr TIndexRange kFamily3LoopOff[] = {{0, 0},   {2, 11},  {13, 30}, {32, 36}, {39, 39}, {41, 51},
                                           {53, 63}, {67, 67}, {73, 73}, {79, 80}, {93, 94}};

// The class 1 runs come first and the class 2 runs after them, and together they cover positions 0
// to 94 once each. Class 2 follows the loop-off runs with one difference: {39, 51} also takes in
// OpenTriangle1_A 6 at 40, which loops. When a wave changes its loop default, its class has to be
// considered separately.
constexpr TClassRange kFamily3Restart[] = {{1, 1, 1},   {12, 12, 1}, {31, 31, 1}, {37, 38, 1}, {52, 52, 1},
                                           {64, 66, 1}, {68, 72, 1}, {74, 78, 1}, {81, 92, 1}, {0, 0, 2},
                                           {2, 11, 2},  {13, 30, 2}, {32, 36, 2}, {39, 51, 2}, {53, 63, 2},
                                           {67, 67, 2}, {73, 73, 2}, {79, 80, 2}, {93, 94, 2}};

// Tuning for list 4. Whole octaves stand beside odd values such as 10.31 for Telephone2_G 5 at 24
// and 13.38 for xperco10 at 35. Only 16 of the 44 waves have an entry.
constexpr TCorrection kFamily4Corrections[] = {
    {2, 12.0f},  {18, -12.0f}, {19, 12.0f}, {21, -12.0f},  {22, -12.0f}, {24, 10.31f}, {28, -5.0f}, {29, 8.27f},
    {30, -4.0f}, {31, 11.0f},  {32, 9.0f},  {34, -12.32f}, {35, 13.38f}, {36, -4.9f},  {37, -1.0f}, {38, -5.24f}};

// More than half of this list plays once. The remaining waves, among them BirdsFX_C 5 at 0,
// fx_thunder at 17 and the two noise waves at 21 and 22, loop by default.
constexpr TIndexRange kFamily4LoopOff[] = {{1, 2},   {4, 8},   {10, 10}, {12, 16}, {18, 19},
                                           {23, 23}, {27, 28}, {30, 33}, {37, 37}, {39, 43}};

// In this list the class 2 runs are exactly the loop-off runs above and the rest is class 1.
// Nothing enforces the match, so an edit to one table that should keep it has to be repeated in
// the other.
constexpr TClassRange kFamily4Restart[] = {{0, 0, 1},   {3, 3, 1},   {9, 9, 1},   {11, 11, 1}, {17, 17, 1},
                                           {20, 22, 1}, {24, 26, 1}, {29, 29, 1}, {34, 36, 1}, {38, 38, 1},
                                           {1, 2, 2},   {4, 8, 2},   {10, 10, 2}, {12, 16, 2}, {18, 19, 2},
                                           {23, 23, 2}, {27, 28, 2}, {30, 33, 2}, {37, 37, 2}, {39, 43, 2}};

// Bundles the four tables of one sample list, so that the lookups are written once and work for
// each list. The spans own nothing; they point at the constant arrays above, which live as long as
// the program.
struct TSampleFamily {
    // Its size is also the list's valid range: an index at or past it is rejected before the other
    // three tables are looked at.
    std::span<const std::string_view> Names;
    // Sparse: positions that are missing have no correction.
    std::span<const TCorrection> Corrections;
    // Positions inside a run do not loop; all the others in the family do.
    std::span<const TIndexRange> LoopOff;
    // The first run that contains the position decides.
    std::span<const TClassRange> Restart;
};

// Slot k serves list k + 1, so the order of the rows is the numbering of the lists. Each row must
// name the tables of a single family: mixing them would still compile, as the types are the same,
// and would apply one family's positions to another's names.
constexpr std::array<TSampleFamily, kSampleWaveFamilyCount> kFamilies{{
    {kFamily1Names, kFamily1Corrections, kFamily1LoopOff, kFamily1Restart},
    {kFamily2Names, kFamily2Corrections, kFamily2LoopOff, kFamily2Restart},
    {kFamily3Names, kFamily3Corrections, kFamily3LoopOff, kFamily3Restart},
    {kFamily4Names, kFamily4Corrections, kFamily4LoopOff, kFamily4Restart},
}};

// The shared bounds check behind the name functions. The view it returns points at a string
// literal, so a caller may keep it for as long as it likes. A rejected index gives a default view,
// which has length 0 and a null data pointer; such a result must not be passed on as a C string.
std::string_view Pick(std::span<const std::string_view> Table, int32_t Index)
{
    // The negative test has to come before the conversion to size_t below, where -1 would become a
    // huge position. The table size is narrowed to the signed type so that both sides of the
    // comparison are signed.
    if (Index < 0 || Index >= static_cast<int32_t>(Table.size())) return {};
    return Table[static_cast<size_t>(Index)];
}

// Maps a list number to its tables, or to null when the number is not a sample list. List 0 also
// gives null: it has names but no corrections, loop runs or restart runs, so callers that support
// it have to treat it themselves before calling.
const TSampleFamily* Family(int32_t List)
{
    if (List < 1 || List > kSampleWaveFamilyCount) return nullptr;
    // Lists count from 1 and the array from 0: list 3 reads slot 2.
    return &kFamilies[static_cast<size_t>(List - 1)];
}

// Keeps the side-table scans to positions that have a name. Without it, an index outside the list
// would match no run and be reported as a looping wave.
bool InFamily(const TSampleFamily& F, int32_t Index)
{
    return Index >= 0 && Index < static_cast<int32_t>(F.Names.size());
}

} // namespace

// Combines the two numbering schemes behind one call. WaveListItemName(0, 28) gives Noise from the
// built-in types, and WaveListItemName(2, 111) gives Whistle-A4. Position 112 of list 2 and list
// -1 both give an empty view, so a caller can fill a menu without checking first.
std::string_view WaveListItemName(int32_t List, int32_t Index)
{
    if (List == 0) return Pick(kWaveTypeNames, Index);
    const TSampleFamily* F = Family(List);
    return F ? Pick(F->Names, Index) : std::string_view{};
}

// The functions from here to TargetModeName are bound to one table each, which keeps the arrays
// private to this file. All of them accept any integer, since Pick does the checking:
// FilterTypeShortName(50) is LPLow4 and FilterTypeShortName(51) is empty.
std::string_view FilterTypeShortName(int32_t FilterType) { return Pick(kFilterTypeNames, FilterType); }
std::string_view ShaperTypeName(int32_t ShaperType) { return Pick(kShaperTypeNames, ShaperType); }
std::string_view CurveTypeName(int32_t CurveType) { return Pick(kCurveTypeNames, CurveType); }
std::string_view DistortionTypeName(int32_t Index) { return Pick(kDistortionTypeNames, Index); }
std::string_view SizeClassName(int32_t Index) { return Pick(kSizeClassNames, Index); }
std::string_view DirectionModeName(int32_t Index) { return Pick(kDirectionModeNames, Index); }
std::string_view LevelOctaveModeName(int32_t Index) { return Pick(kLevelOctaveModeNames, Index); }
std::string_view NoneDefaultLinearName(int32_t Index) { return Pick(kNoneDefaultLinearNames, Index); }
std::string_view TargetModeName(int32_t Index) { return Pick(kTargetModeNames, Index); }

// Gives the starting values for a newly chosen wave through two output parameters, both of which
// are written on every path. List 3 with position 19, BassDrum1_C 3, yields -24 semitones and no
// loop; position 1 of the same list yields -22 and a loop, because no loop-off run contains 1.
void SampleWaveDefaults(int32_t List, int32_t Index, float& Correction, bool& Loop)
{
    // Assigned before the early return, so the caller never keeps the values of the previous wave.
    Correction = 0.0f;
    // This choice lasts only when the lookup stops at the next test, as with position 200 of list
    // 3, which ends with no loop, or any position of list 0, which ends with one. For a named
    // sample wave the runs below decide alone.
    Loop = List != 3 && List != 4; // drums and effects start as one-shots
    const TSampleFamily* F = Family(List);
    if (!F || !InFamily(*F, Index)) return;
    // The scan goes on after a match, so a duplicated position would take its last entry. The
    // tables are short enough for a plain linear search.
    for (const TCorrection& C : F->Corrections)
        if (C.Index == Index) Correction = C.Semitones;
    // A known wave loops unless a run says otherwise. The reset is needed for lists 3 and 4, where
    // the flag is still false at this point: without it, fx_thunder at position 17 of list 4 could
    // never come out as looping.
    Loop = true;
    for (const TIndexRange& R : F->LoopOff)
        if (Index >= R.First && Index <= R.Last) Loop = false;
}

// Looks up the restart class of a sample wave. In list 1, position 22 gives 1 and position 23
// gives 0. Built-in waves, unknown lists and positions outside the list give 0 as well, so a
// result of 0 does not prove that the wave exists; WaveListCount can tell the cases apart.
int32_t SampleWaveRestartClass(int32_t List, int32_t Index)
{
    const TSampleFamily* F = Family(List);
    if (!F || !InFamily(*F, Index)) return 0;
    // The first match returns at once, so if two runs were ever to overlap, the one written
    // earlier would win. Class 1 or 2 runs placed after an overlapping class 0 run would have no
    // effect on the shared positions.
    for (const TClassRange& R : F->Restart)
        if (Index >= R.First && Index <= R.Last) return R.Class;
    // Reached only when a named wave is in no run. At present the runs of each family cover all of
    // its positions, so this serves names added later.
    return 0;
}

namespace dsp {

// Gives the number of positions a list holds: 120 for list 0, then 125, 112, 95 and 44 for lists 1
// to 4. Valid positions run from 0 to one less than the count. An unknown list gives 0, so a loop
// over its items simply does not run. The counts come from the arrays themselves and follow them
// when a table grows.
int32_t WaveListCount(int32_t List)
{
    if (List == 0) return static_cast<int32_t>(kWaveTypeNames.size());
    const TSampleFamily* F = Family(List);
    return F ? static_cast<int32_t>(F->Names.size()) : 0;
}

} // namespace dsp
