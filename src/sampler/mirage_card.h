#pragma once

// Mirage: the one-channel sampler card playing from a bank of its own, which is stored with the
// card's data; without one it plays the built-in default bank.

#include "sampler/mirage_base.h"

class TMirage : public TMirageBase {
public:
    static constexpr int32_t kHelpTopic = 4109;
    TMirage();
};
