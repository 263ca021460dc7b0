#pragma once

#include <string>
#include <vector>

#include "test_files.h"

namespace tlv_test {

// Runs a program that must succeed; its standard output.
std::string MustRun(const std::vector<std::string>& argv);
std::vector<float> AsFloats(const std::string& bytes);
std::vector<float> FileFloats(const std::string& path);
std::vector<int16_t> AsShorts(const std::string& bytes);
// A sox-made test signal: a tone on the left, noise-free sweep on the right.
void MakeToneFile(const std::string& path, const std::vector<std::string>& format, double seconds = 0.3);

} // namespace tlv_test
