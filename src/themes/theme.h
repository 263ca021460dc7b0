#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "foundation/streams.h"
#include "platform/canvas.h"
#include "themes/theme_style.h"

class TSPTheme;

// The entry classes a list creates.
enum class TSPThemeItemClass : uint8_t { Fader, Switch, Label, Scope, Envelope, Button, ValueEdit, VUMeter, Surface };

// One entry of a kind's list: a name and two styles. Background is the off state, the body
// and the caption font; Foreground the on, active or thumb state and the value font.
class TSPThemeControl {
public:
    virtual ~TSPThemeControl() = default;
    TSPThemeControl(const TSPThemeControl&) = delete;
    TSPThemeControl& operator=(const TSPThemeControl&) = delete;

    // A new entry of the class with its kind's defaults; the theme is not kept.
    static std::unique_ptr<TSPThemeControl> Create(TSPThemeItemClass itemClass, TSPTheme* theme);

    std::string Name;
    TSPThemeControlStyle Background;
    TSPThemeControlStyle Foreground;

    TSPThemeItemClass ItemClass() const { return itemClass_; }
    void SetName(const std::string& name) { Name = name; }
    virtual void ClearPictures();
    virtual void Clear();
    void Changed() { DoChanged(); }
    virtual void SetDefaults();
    virtual void DoChanged() {}
    virtual void LoadFromStream(TStream& s, int32_t version);
    virtual void SaveToStream(TStream& s) const;
    virtual void Assign(const TSPThemeControl& source);
    // Lets a control place its texts itself: Alignment and Layout set in between are put
    // back afterwards without a rebuild.
    void BeginStyleOverride();
    void EndStyleOverride();

    // Drawing (theme_drawing.cpp).
    void DrawLabel(TCanvas& canvas, KRect& rect, const std::string& text);
    virtual void DrawSurface(TCanvas& canvas, const KRect& rect, const std::string& text);

protected:
    explicit TSPThemeControl(TSPThemeItemClass itemClass);
    // Runs once the object is complete, so that the kind's overrides take part.
    virtual void Initialize();

private:
    TSPThemeItemClass itemClass_;
};

class TSPThemeFader : public TSPThemeControl {
public:
    TSPThemeFader() : TSPThemeControl(TSPThemeItemClass::Fader) {}
    bool Horizontal = false;
    uint8_t PointerKind = 1; // 0 dot, 1 line, 2 none
    bool Slider = false;     // false: a knob
    int32_t LineWidth = 2;
    TColor LineColor = 0xFFFFFF;

    void SetHorizontal(bool v) { Horizontal = v; }
    void SetSlider(bool v) { Slider = v; }
    // Kept for its callers: part of the knob's style setters.
    void SetPointerKind(uint8_t v) { PointerKind = v; }
    void SetLineColor(TColor v) { LineColor = v; }
    void SetLineWidth(int32_t v) { LineWidth = v; }

    void SetDefaults() override;
    void LoadFromStream(TStream& s, int32_t version) override;
    void SaveToStream(TStream& s) const override;
    void Assign(const TSPThemeControl& source) override;

protected:
    void Initialize() override;
};

class TSPThemeVUMeter : public TSPThemeControl {
public:
    TSPThemeVUMeter() : TSPThemeControl(TSPThemeItemClass::VUMeter) {}
    bool Blend = false;
    bool Horizontal = false;

    void SetBlend(bool v) { Blend = v; }
    void SetHorizontal(bool v) { Horizontal = v; }

    void SetDefaults() override;
    void DoChanged() override;
    void LoadFromStream(TStream& s, int32_t version) override;
    void SaveToStream(TStream& s) const override;
    void Assign(const TSPThemeControl& source) override;

protected:
    void Initialize() override;
};

// The kinds whose only difference is their defaults.
class TSPThemeKindControl : public TSPThemeControl {
public:
    explicit TSPThemeKindControl(TSPThemeItemClass itemClass) : TSPThemeControl(itemClass) {}
    void SetDefaults() override;
};

// A kind's list of entries; owns them.
class TSPThemeControlList {
public:
    TSPThemeControlList(TSPTheme* theme, TSPThemeItemClass itemClass) : Theme(theme), ItemClass(itemClass) {}
    TSPThemeControlList(const TSPThemeControlList&) = delete;
    TSPThemeControlList& operator=(const TSPThemeControlList&) = delete;

    TSPTheme* Theme;
    const TSPThemeItemClass ItemClass;

    int32_t Count() const { return int32_t(items_.size()); }
    // Null outside the list.
    TSPThemeControl* Items(int32_t index) const;
    // The lookup of a control's style index: indexes past the end wrap around; null for an
    // empty list and for negative indexes that stay negative.
    TSPThemeControl* GetControl(int32_t index) const;
    TSPThemeControl* Add(std::unique_ptr<TSPThemeControl> entry);
    // A new entry of the list's class, appended.
    TSPThemeControl* AddNew();
    void Clear() { items_.clear(); }
    void FillMenu(TMenuItemModel& parent, int32_t currentIndex, const TMenuItemModel::TClick& onClick) const;
    void LoadFromStream(TStream& s, int32_t version);
    void SaveToStream(TStream& s) const;
    void CopyFrom(const TSPThemeControlList& source);
    // Moves the entries of source to the end of this list.
    void TakeFrom(TSPThemeControlList& source);

private:
    std::vector<std::unique_ptr<TSPThemeControl>> items_;
};

// A named set of thirteen lists, one per kind of drawn control.
class TSPTheme {
public:
    static constexpr int32_t kStreamVersion = 4;
    static constexpr int32_t kListCount = 13;

    TSPTheme();
    TSPTheme(const TSPTheme&) = delete;
    TSPTheme& operator=(const TSPTheme&) = delete;

    std::string Name;
    TSPThemeControlList VerticalSliders;
    TSPThemeControlList HorizontalSliders;
    TSPThemeControlList Knobs;
    TSPThemeControlList Leds;
    TSPThemeControlList VerticalMeters;
    TSPThemeControlList HorizontalMeters;
    TSPThemeControlList Labels;
    TSPThemeControlList Surfaces;
    TSPThemeControlList Switches;
    TSPThemeControlList Scopes;
    TSPThemeControlList Envelopes;
    TSPThemeControlList Buttons;
    TSPThemeControlList ValueEdits;

    // The lists in the order the stream keeps them.
    std::array<TSPThemeControlList*, kListCount> StreamLists();
    std::array<const TSPThemeControlList*, kListCount> StreamLists() const;

    void Clear();
    void CopyFrom(const TSPTheme& source);
    void SetName(const std::string& name) { Name = name; }
    // False, with the theme unchanged, when the stream is not a theme stream. Reading appends
    // to the lists. A damaged stream throws EReadError and leaves the theme as it was.
    bool LoadFromStream(TStream& s);
    void SaveToStream(TStream& s) const;
    // Both report a failure to the user and return false.
    bool LoadFromFile(const std::string& fileName);
    bool SaveToFile(const std::string& fileName) const;
};

// An owning list of themes.
class TSPThemes {
public:
    int32_t Count() const { return int32_t(themes_.size()); }
    // Null outside the list.
    TSPTheme* Items(int32_t index) const;
    TSPTheme* Add(std::unique_ptr<TSPTheme> theme);
    void Clear() { themes_.clear(); }
    // Null when the file cannot be read (already reported).
    // Kept for its callers: loads a theme from its file and appends it.
    TSPTheme* AddFromFile(const std::string& fileName);
    void FillMenu(TMenuItemModel& parent, int32_t baseTag, int32_t currentValue,
                  const TMenuItemModel::TClick& onClick) const;

private:
    std::vector<std::unique_ptr<TSPTheme>> themes_;
};

// The process-wide themes and drawing state, made by InitializeThemes and freed by
// FinalizeThemes in the program's start-up order.
extern TSPThemes* GlobalThemes;
// Guards the scratch bitmap; re-entrant. Never held while another lock is taken.
std::recursive_mutex& ThemeLock();
extern TBitmap* ThemeScratchBitmap;
void LockThemeDrawing();
void UnlockThemeDrawing();

namespace themes {
// Builds the themes once; a second call does nothing until FinalizeThemes.
void InitializeThemes();
void FinalizeThemes();
} // namespace themes
