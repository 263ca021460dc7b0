#pragma once

// Cases for pam_reference.py: each a text file of key/value lines beside raw float32 blocks.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "require_tools.h"
#include "test_files.h"

namespace pam_test {

class ReferenceCases {
public:
    // Starts case Name; Keys and blocks follow.
    void Begin(const std::string& Name)
    {
        name_ = Name;
        text_.str("");
        text_.precision(9);
    }
    ReferenceCases& Key(const std::string& K, double V)
    {
        text_ << K << " " << V << "\n";
        return *this;
    }
    ReferenceCases& Key(const std::string& K, const std::string& V)
    {
        text_ << K << " " << V << "\n";
        return *this;
    }
    // Writes a block and names it under K.
    ReferenceCases& Block(const std::string& K, const float* X, size_t N)
    {
        const std::string file = name_ + "." + K + ".f32";
        std::vector<uint8_t> bytes(N * sizeof(float));
        std::memcpy(bytes.data(), X, bytes.size());
        tlv_test::WriteFileBytes(dir_.File(file), bytes);
        return Key(K, file);
    }
    void End() { tlv_test::WriteFileText(dir_.File(name_ + ".txt"), text_.str()); }

    // Runs the model over every case; the report names the first mismatch.
    bool Check(const char* Mode, std::string& Report) const
    {
        return tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/cards/pam/pam_reference.py"),
                                     Mode, dir_.Path()},
                                    &Report) == 0;
    }

private:
    tlv_test::TempDir dir_;
    std::string name_;
    std::ostringstream text_;
};

} // namespace pam_test

#define PAM_NEED_NUMPY()                                                                                               \
    TLV_NEED(tlv_test::HaveProgram(tlv_test::kSystemPython) &&                                                         \
                 tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0,                           \
             "python3 with numpy")
