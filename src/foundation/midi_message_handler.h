#pragma once

// Turns raw MIDI short messages into event records and folds the per-channel controller
// protocols into them: bank select is attached to the next program change, and the
// RPN/NRPN controllers become single events of kind 20 and 21 with 14-bit number and value.

#include <array>
#include <cstdint>
#include <functional>

// One decoded event; the fields mean what they mean in the song's event record.
struct TMidiDecodedEvent {
    uint8_t Kind = 0;
    int16_t Channel = 0;
    int32_t Time = 0;
    int32_t Data1 = 0;
    int32_t Data2 = 0;
    int32_t Duration = 0;
};

class TMidiMessageHandler {
public:
    static constexpr int kChannels = 16;

    TMidiMessageHandler();

    void ResetChannel(int channel);
    void ResetAllChannels();
    // Kept for its callers: the setter of ParameterTracking.
    void SetParameterTracking(bool on) { FTracking = on; }
    bool ParameterTracking() const { return FTracking; }

    // Message: status in the lowest byte, then data byte 1, then data byte 2.
    static void DecodeShortMessage(uint32_t message, TMidiDecodedEvent& event);
    // Decodes and handles one short message.
    void HandleMessage(uint32_t message);
    void HandleEvent(TMidiDecodedEvent event);

    // Receives each event passed on, with 0 as the second argument.
    std::function<void(const TMidiDecodedEvent&, int32_t)> OnEvent;

    // Controller numbers of the protocols.
    struct Controllers {
        uint8_t BankMSB = 0, BankLSB = 32;
        uint8_t RPNMSB = 101, RPNLSB = 100;
        uint8_t NRPNMSB = 99, NRPNLSB = 98;
        uint8_t DataMSB = 6, DataLSB = 38;
        uint8_t Decrement = 97, Increment = 96;
    };
    const Controllers& ControllerNumbers() const { return FControllers; }

private:
    // One of the two parameter protocols of a channel.
    struct Parameter {
        int16_t NumberMSB = 0, NumberLSB = 0;
        int16_t DataMSB = 0, DataLSB = 0;
        int16_t Value = 0;
        bool NumberChanged = false;
    };
    Parameter& Selected(int channel);
    void MakeParameterEvent(int channel, TMidiDecodedEvent& event);
    void Pass(const TMidiDecodedEvent& event);

    std::array<int16_t, kChannels> FBankMSB{}, FBankLSB{};
    std::array<int16_t, kChannels> FParameterKind{};
    std::array<Parameter, kChannels> FRPN{}, FNRPN{};
    bool FTracking = true;
    Controllers FControllers;
};
