#pragma once

namespace tlv_test {

// A sanitizer slows every step several times over: checks of real time (a block missed, a
// lock step outlasting the block's try) hold only without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

} // namespace tlv_test
