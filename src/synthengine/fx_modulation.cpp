/*
 * Runs the effect modulation matrix, whose slots each take three roles in a row: source,
 * destination, amount. UpdateFXModulation advances the LFOs, sums all slots per destination role
 * and only then hands each sum to ApplyModulated, so two slots on one destination add up instead
 * of overwriting each other. HandleMatrixChange gives a destination its plain value back when a
 * slot moves away from it.
 */
#include <algorithm>

#include "foundation/conversions.h"
#include "synthengine/fx_rack.h"

using namespace synth;

void TRizududivGFXSynth::UpdateFXModulation()
{
    auto slotInt = [this](int32_t Role) { return RoleParam[size_t(Role)] >= 0 ? RoleInt(Role) : 0; };
    if (RoleInt(kRoleFXModOn) == 0) {
        // The flag limits the restoring to the first update after switching off; later updates
        // return at once.
        if (FXModActive) {
            // Every destination a slot names gets its unmodulated value back, once.
            for (int32_t k = 0; k < kMatrixSlots; ++k) {
                const int32_t n = slotInt(kFirstMatrixRole + 3 * k + 1);
                if (n > 0 && n < ModDestCount) {
                    const int32_t index = RoleParam[size_t(ModDestRoles[size_t(n)])];
                    if (index >= 0) ParameterChanged(index);
                }
            }
            FXModActive = false;
        }
        return;
    }
    FXModActive = true;
    float lfo[kFXLFOCount];
    for (int32_t i = 0; i < kFXLFOCount; ++i) {
        FXLFO[size_t(i)].Process();
        lfo[i] = FXLFO[size_t(i)].OutputValue;
    }
    ModSums.fill(0.0f);
    std::fill(ModDestTouched.begin(), ModDestTouched.end(), uint8_t(0));
    for (int32_t k = 0; k < kMatrixSlots; ++k) {
        const int32_t first = kFirstMatrixRole + 3 * k;
        const int32_t s = slotInt(first);
        if (s <= 0) continue;
        const int32_t n = slotInt(first + 1);
        if (n <= 0 || n >= ModDestCount) continue;
        // Marked even when the source number is beyond the LFOs and adds 0, so the destination is
        // still set, to its base value.
        ModDestTouched[size_t(n)] = 1;
        const float x = s <= kFXLFOCount ? lfo[s - 1] : 0.0f;
        ModSums[size_t(ModDestRoles[size_t(n)])] += LevelToLin(RoleValue(first + 2) * 0.001f) * x;
    }
    for (int32_t j = 0; j < ModDestCount; ++j)
        if (ModDestTouched[size_t(j)]) {
            const int32_t r = ModDestRoles[size_t(j)];
            ApplyModulated(r, ModSums[size_t(r)]);
        }
}

void TRizududivGFXSynth::HandleMatrixChange(int32_t Role, int32_t Index)
{
    const int32_t d = (Role - kFirstMatrixRole) % 3;
    if (d == 2) return;
    // A changed source looks up its destination in the next parameter, so a slot's parameters must
    // lie next to each other in role order.
    const int32_t n = d == 1 ? GetParameterInt(Index) : GetParameterInt(Index + 1);
    if (n < 0 || n >= ModDestCount) return;
    const int16_t now = ModDestRoles[size_t(n)];
    const int16_t old = LastModDest[size_t(Role)];
    if (now == old) return;
    // Entry -1 or role 0 means there is nothing to restore.
    if (old != -1 && old != 0 && RoleParam[size_t(old)] >= 0) ParameterChanged(RoleParam[size_t(old)]);
    LastModDest[size_t(Role)] = now;
}
