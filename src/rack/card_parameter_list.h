#pragma once

// The rack's generic parameter list of one card: a row for each input wire's level, then one
// row per parameter, each with "<<", a bar, ">>" and the value text. Qt-free: the window paints
// the rows it reads here and hands over the mouse in list coordinates.

#include <cstdint>
#include <functional>
#include <string>

class TDSPPLuginX;
class TSynth;
struct TConnectionRecord;

namespace rack {

class CardParameterList {
public:
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kStepDownLeft = 109, kStepDownRight = 127;
    static constexpr int32_t kBarLeft = 128, kBarRight = 248, kBarWidth = 120;
    static constexpr int32_t kStepUpLeft = 249, kStepUpRight = 267;
    static constexpr int32_t kValueLeft = 270;
    static constexpr int32_t kThumbWidth = 6;
    // The first parameter "All" randomises: the card's own, after the framework's.
    static constexpr int32_t kFirstOwnParameter = 10;

    struct Row {
        std::string Name;
        std::string ValueText;
        float BarValue = 0;
        bool Connection = false;
    };

    // Points the list at a card; the rack may be null (no solo toggle, no wire levels).
    void Attach(TSynth* Rack, TDSPPLuginX* Card);
    // Counts the wires again (after a connection changed).
    void Recount();
    TDSPPLuginX* Card() const { return card_; }
    // Test seam: tests read how many wire rows the list counted.
    int32_t ConnectionRows() const { return connections_; }
    int32_t RowCount() const;
    // The scroll range of the list: every row and 100 pixels below.
    int32_t ScrollRange() const { return RowCount() * kRowHeight + 100; }
    Row RowAt(int32_t Index) const;
    // Left edge of the bar's thumb for a value, kept inside the bar.
    static int32_t ThumbLeft(float Value);

    // ---- the mouse, in list coordinates (scroll included) ----
    void MouseDown(bool Left, int32_t X, int32_t Y);
    void MouseMove(int32_t X, int32_t Y);
    void MouseUp();
    bool Dragging() const { return dragging_; }
    // The row the press fixed; -1 when none.
    // Test seam: tests read the row a press fixed.
    int32_t PressRow() const { return pressRow_; }

    // ---- row values ----
    void Step(int32_t Index, int32_t Direction);
    void SetValue(int32_t Index, float Value);

    // "Random" (randomisable parameters) and "All" (every parameter from 10 on), in index
    // order from the card's own generator.
    void Randomize(bool All);

    // After a value changed: the card's panel and the window repaint.
    std::function<void()> OnChanged;

private:
    TConnectionRecord* ConnectionAt(int32_t Index, int32_t* OwnPort) const;
    void HandlePoint(int32_t X);

    TSynth* rack_ = nullptr;
    TDSPPLuginX* card_ = nullptr;
    int32_t connections_ = 0;
    bool dragging_ = false;
    int32_t pressRow_ = -1;
};

} // namespace rack
