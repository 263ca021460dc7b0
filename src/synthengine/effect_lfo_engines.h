#pragma once

// The chorus and the phaser with their LFOs as oscillator nodes. The engines live in the DSP
// layer without knowing the node; this layer may use both.

#include "dsp/chorus.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/phaser.h"

class TVORNChorus : public dsp::ChorusEngine<TDSPOscillator> {};

class TVORNPhaser : public dsp::PhaserEngine<TDSPOscillator> {};
