/*
 * Checks which fused routine a chain of math nodes gets and that the fused routine computes the
 * same bits as its members. Build turns a string of node letters and a link style into wired nodes
 * with random input blocks, and kCases gives the expected routine number and last fused member for
 * each chain. One test calls FuseChain on each row and looks only at the choice. The other runs
 * the members separately, keeps their outputs, overwrites the output blocks and then runs the
 * fused routine over the same nodes. In per-sample mode both ways of running rely on the shared
 * CurrentSampleIndex, which has to be set before each step.
 */
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/chain_fusion.h"
#include "dsp/math_nodes.h"
#include "support/node_builder.h"

namespace {

// How the members meet: each member after the first reads the one before it through its
// first input, except where the links say otherwise.
enum class Links {
    Plain,          // no control operands
    Controls,       // members 0 and 1 take their second input as a control operand
    ControlsShared, // the same, but member 0's output has other readers too
    ControlFirst,   // member 1's control operand is its first input
    ThroughControl, // member 1 reads member 0 through its control operand
};

// Letters without a case of their own give a TDSPSubtract2; the table writes it as 'X', in a row
// that expects no fusion.
std::unique_ptr<TDSPControl> MakeNode(char Kind)
{
    switch (Kind) {
    case 'M':
        return dsp_test::MakeBuffered<TDSPMultiply2>();
    case 'A':
        return dsp_test::MakeBuffered<TDSPAdd2>();
    case 'S':
        return dsp_test::MakeBuffered<TDSPSubtract>();
    case 'B':
        return dsp_test::MakeBuffered<TDSPAbs>();
    case 'R':
        return dsp_test::MakeBuffered<TDSPRound>();
    default:
        return dsp_test::MakeBuffered<TDSPSubtract2>();
    }
}

// Nodes owns the members and Ptrs lists them in the same order for FuseChain. Data owns the input
// blocks the nodes point into, so it must live as long as they do. Returning the struct by value
// keeps those pointers good, because moving a vector does not move its elements.
struct Chain {
    std::vector<std::unique_ptr<TDSPControl>> Nodes;
    std::vector<TDSPControl*> Ptrs;
    std::vector<std::vector<float>> Data;
    int Length = 0;
};

Chain Build(const std::string& Kinds, Links L, std::mt19937& Gen)
{
    Chain c;
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    // A control operand gets one random value repeated over the whole block.
    auto constant = [&] {
        c.Data.emplace_back(kSignalBlockLength, d(Gen));
        return c.Data.back().data();
    };
    auto random = [&] {
        c.Data.push_back(dsp_test::RandomBlock(Gen, -2.0f, 2.0f));
        return c.Data.back().data();
    };
    // Room for all blocks: one first input, n second inputs and two operands replaced by the links
    // make n + 3, which is at most 2n + 2 for a chain of one or more.
    c.Data.reserve(2 * Kinds.size() + 2);
    for (size_t k = 0; k < Kinds.size(); ++k) {
        auto node = MakeNode(Kinds[k]);
        node->Inputs[0] = k == 0 ? random() : c.Nodes[k - 1]->OutputBlock;
        node->Inputs[1] = random();
        c.Nodes.push_back(std::move(node));
    }
    c.Length = c.Nodes[0]->Info->BlockLength;
    // Only the first two members are rewired, and a one-node chain stays plain. Blocks that lose
    // their reader here simply stay in Data.
    if (L != Links::Plain && c.Nodes.size() >= 2) {
        TDSPControl& m0 = *c.Nodes[0];
        TDSPControl& m1 = *c.Nodes[1];
        m0.Inputs[1] = constant();
        m0.Input1IsControl = true;
        // With a single reader a fusion may leave out member 0's output. That flag alone separates
        // routine 17 from routine 16 for the "MA" block chain.
        m0.OutputHasSingleReader = L != Links::ControlsShared;
        // ControlFirst swaps member 1's operands, so the chain arrives on the second input.
        // ThroughControl puts member 0's output on the input marked as control, although its
        // values vary along the block.
        if (L == Links::ControlFirst || L == Links::ThroughControl) {
            m1.Inputs[0] = L == Links::ControlFirst ? constant() : m0.OutputBlock;
            m1.Inputs[1] = L == Links::ControlFirst ? m0.OutputBlock : random();
            m1.Input0IsControl = true;
        } else {
            m1.Inputs[1] = constant();
            m1.Input1IsControl = true;
        }
    }
    for (auto& n : c.Nodes)
        c.Ptrs.push_back(n.get());
    return c;
}

// Last is the index of the last member the fusion covers, or -1 when there is none. Block chooses
// between block and per-sample processing, and the same letters can give different routines in the
// two modes.
struct Case {
    std::string Kinds;
    bool Block;
    Links L;
    int Routine; // 0: nothing fused
    int Last;
};

// "MAMAMAMA" shows how the mode matters: by block, routine 6 covers all eight members, while per
// sample routine 23 stops at index 2 and leaves five members outside. "AA" through a control
// operand still gets the plain routine 1, where "MA" gets nothing.
const Case kCases[] = {
    {"AA", true, Links::Plain, 1, 1},
    {"AM", true, Links::Plain, 2, 1},
    {"AMAMAM", true, Links::Plain, 3, 5},
    {"AS", true, Links::Plain, 4, 1},
    {"MBAMB", true, Links::Plain, 5, 4},
    {"MAMAMAMA", true, Links::Plain, 6, 7},
    {"MASMAMA", false, Links::Plain, 7, 6},
    {"MMAMAMAM", true, Links::Plain, 8, 7},
    {"AA", false, Links::Plain, 9, 1},
    {"AM", false, Links::Plain, 10, 1},
    {"AR", false, Links::Plain, 11, 1},
    {"ARA", false, Links::Plain, 12, 2},
    {"ARS", false, Links::Plain, 13, 2},
    {"AS", false, Links::Plain, 14, 1},
    {"MA", false, Links::Plain, 15, 1},
    {"MA", true, Links::ControlsShared, 16, 1},
    {"MA", true, Links::Controls, 17, 1},
    {"MM", true, Links::Controls, 18, 1},
    {"MS", true, Links::Controls, 19, 1},
    {"MS", true, Links::ControlFirst, 19, 1},
    {"AA", true, Links::Controls, 20, 1},
    {"AM", true, Links::Controls, 21, 1},
    {"AS", true, Links::Controls, 22, 1},
    {"AS", true, Links::ControlFirst, 22, 1},
    {"MAM", false, Links::Plain, 23, 2},
    {"MAMAMAMA", false, Links::Plain, 23, 2},
    {"MM", false, Links::Plain, 24, 1},
    {"MMA", false, Links::Plain, 25, 2},
    {"MMS", false, Links::Plain, 26, 2},
    {"MS", false, Links::Plain, 27, 1},
    // Nothing to fuse.
    {"M", true, Links::Plain, 0, -1},
    {"SA", false, Links::Plain, 0, -1},
    {"XA", false, Links::Plain, 0, -1},
    {"MM", true, Links::Plain, 0, -1},
    {"ARA", true, Links::Plain, 0, -1},
    {"MA", true, Links::Plain, 0, -1},
    {"MA", true, Links::ThroughControl, 0, -1},
    {"AA", true, Links::ThroughControl, 1, 1},
};

std::string Describe(const Case& c)
{
    return c.Kinds + (c.Block ? " block" : " sample") + " links " + std::to_string(int(c.L));
}

TEST(ChainFusion, ChainsPickTheirRoutine)
{
    std::mt19937 gen(1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(Describe(c));
        Chain chain = Build(c.Kinds, c.L, gen);
        auto* first = static_cast<TDSPMathControl*>(chain.Ptrs[0]);
        // Starts at a value no row expects, so FuseChain has to write -1 itself when it fuses
        // nothing.
        int32_t last = 99;
        TDSPRoutine routine = first->BlockRoutine;
        first->FuseChain(chain.Ptrs, last, routine, c.Block, 0);
        EXPECT_EQ(last, c.Last);
        if (c.Routine == 0) {
            EXPECT_EQ(routine.Run, first->BlockRoutine.Run) << "a failed fusion leaves the routine alone";
        } else {
            EXPECT_EQ(dsp::FusedRoutineNumber(routine.Run), c.Routine);
            EXPECT_EQ(routine.Self, first);
        }
    }
}

// Compares bytes, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits
// count as equal.
bool SameBits(const float* A, const float* B, int N) { return std::memcmp(A, B, size_t(N) * sizeof(float)) == 0; }

// Every fusion writes what its members write when each runs its own routine, bit for bit,
// and the fusions that skip the first output leave that block as it was.
TEST(ChainFusion, FusedRoutinesEqualTheirMembersRunOneByOne)
{
    std::mt19937 gen(2);
    for (const Case& c : kCases) {
        if (c.Routine == 0) continue;
        SCOPED_TRACE(Describe(c));
        for (int round = 0; round < 3; ++round) {
            Chain chain = Build(c.Kinds, c.L, gen);
            const size_t members = size_t(c.Last + 1);
            const int n = chain.Length;
            // By block, each member finishes its whole block before the next one reads it. Per
            // sample, all members handle sample i before any handles i + 1. Only members up to
            // Last run, since the fused routine replaces no others.
            auto runSeparately = [&] {
                if (c.Block) {
                    for (size_t k = 0; k < members; ++k)
                        chain.Ptrs[k]->BlockRoutine();
                    return;
                }
                for (int i = 0; i < n; ++i) {
                    CurrentSampleIndex = int16_t(i);
                    for (size_t k = 0; k < members; ++k)
                        chain.Ptrs[k]->SampleRoutine();
                }
            };
            runSeparately();
            // Copies are needed because the fused run writes into the same output blocks.
            std::vector<std::vector<float>> expected;
            for (size_t k = 0; k < members; ++k)
                expected.emplace_back(chain.Ptrs[k]->OutputBlock, chain.Ptrs[k]->OutputBlock + n);

            // These routines belong to the rows with control operands and a single reader. Routine
            // 16, the shared case, must still write member 0's output.
            const bool skipsFirst = c.Routine >= 17 && c.Routine <= 22;
            const float marker = 12345.0f;
            // Wipes the results of the separate run; otherwise an output the fused routine failed
            // to write would still hold the right values and pass.
            for (size_t k = 0; k < members; ++k)
                std::fill_n(chain.Ptrs[k]->OutputBlock, n, k == 0 && skipsFirst ? marker : -777.0f);
            int32_t last = -1;
            TDSPRoutine routine;
            static_cast<TDSPMathControl*>(chain.Ptrs[0])->FuseChain(chain.Ptrs, last, routine, c.Block, 0);
            ASSERT_TRUE(routine);
            if (c.Block) {
                routine();
            } else {
                for (int i = 0; i < n; ++i) {
                    CurrentSampleIndex = int16_t(i);
                    routine();
                }
            }
            // The index is shared state, so it goes back to 0 instead of staying at the block's
            // last sample.
            CurrentSampleIndex = 0;
            for (size_t k = skipsFirst ? 1 : 0; k < members; ++k)
                EXPECT_TRUE(SameBits(chain.Ptrs[k]->OutputBlock, expected[k].data(), n)) << "member " << k;
            if (skipsFirst) {
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(chain.Ptrs[0]->OutputBlock[i], marker);
            }
        }
    }
}

} // namespace
