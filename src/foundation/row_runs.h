#pragma once

// Tables whose rows each cover a run of keys, First to Last: the row of every key, worked out
// once when the program is built.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fnd {

// Row of each key 0..N-1, -1 for none. Two rows for one key or a row outside the keys stops
// the build where the result is a constant.
template <size_t N, class Row, size_t M> constexpr std::array<int16_t, N> RowOfEachKey(const Row (&Rows)[M])
{
    std::array<int16_t, N> rowOf{};
    rowOf.fill(-1);
    for (size_t r = 0; r < M; ++r)
        for (int32_t k = Rows[r].First; k <= Rows[r].Last; ++k) {
            if (rowOf.at(size_t(k)) >= 0) throw "two rows for one key";
            rowOf[size_t(k)] = int16_t(r);
        }
    return rowOf;
}

} // namespace fnd
