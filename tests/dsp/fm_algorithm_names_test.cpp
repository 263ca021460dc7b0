/*
 * Checks the operator nesting text of algorithms 0 to 3, and that -1, 4 and 32767 all give "None".
 */
#include <gtest/gtest.h>

#include "dsp/fm_algorithm_names.h"

TEST(FMAlgorithmNames, EachAlgorithmAndNoneOutside)
{
    struct Case {
        int16_t Algorithm;
        const char* Text;
    } cases[] = {{0, "O(M(M(M)))"}, {1, "O(M(M+M))"}, {2, "O(M+M+M)"}, {3, "O(M+M(M))"},
                 {-1, "None"},      {4, "None"},      {32767, "None"}};
    for (const auto& c : cases)
        EXPECT_EQ(FMAlgorithmName(c.Algorithm), c.Text) << c.Algorithm;
}
