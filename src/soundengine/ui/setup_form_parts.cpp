/*
 * Builds the named controls of the sound set-up windows and does the small sums those windows
 * share. Each control maker creates its widget under the given parent, which then owns it in Qt's
 * way, and returns the pointer for the form to keep. Labels and buttons are sized from their
 * measured captions, so longer text or a wider font takes more room. The rate helpers match on the
 * entries' text, so a box must be filled before a rate can be selected in it.
 */
#include "soundengine/ui/setup_form_parts.h"

#include <algorithm>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>

#include "foundation/help_topics.h"
#include "platform/canvas.h"
#include "foundation/wave_format.h"
#include "widgets/ui/audio_edit.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace engine {

namespace {

constexpr int32_t kButtonWidth = 110;
constexpr const char* kRates[] = {"11025", "22050", "44100", "48000", "96000"};
constexpr int32_t kFallbackRate = 44100;
// Locks the ring keeps free between the writer and the play position.
constexpr int32_t kFreeLocks = 3;

// A caption wider than this wraps onto more lines.
constexpr int32_t kWrapWidth = 320;
// Room beside a button's caption for its border and face.
constexpr int32_t kButtonPadding = 16;

// The rectangle a text takes in a font, laid out by DT_ flags within Width (0: one line).
KRect MeasureText(const FontSpec& Font, const std::string& Text, uint32_t Flags, int32_t Width = 0)
{
    // DT_CALCRECT computes the rectangle and draws nothing, so a bitmap of one pixel is enough to
    // supply a canvas.
    TBitmap probe(1, 1);
    TCanvas& canvas = probe.Canvas();
    canvas.Font = Font;
    KRect r{0, 0, Width, 0};
    // An empty caption is measured as one space, so it still claims the height of a line.
    canvas.DrawText(Text.empty() ? std::string(" ") : Text, r, Flags | DT_CALCRECT);
    return r;
}

// A set-up label asks the layout for the room its caption takes, wrapped as it is drawn; the
// kit's label alone claims one line whatever its text.
class SetupLabel : public TQuickLabel {
public:
    using TQuickLabel::TQuickLabel;

    QSize sizeHint() const override { return Needed(); }
    QSize minimumSizeHint() const override { return Needed(); }

protected:
    // Needed() records the caption and font it measured, and a difference here means the layout
    // still uses an old size. Once the layout asks for the hint again the records match and the
    // requests stop.
    void paintEvent(QPaintEvent* event) override
    {
        // Captions change with the settings shown; the layout learns of it here.
        if (Caption() != measured_ || DrawnFont() != measuredFont_) updateGeometry();
        TQuickLabel::paintEvent(event);
    }

private:
    // Measures on one line first and wraps only when that is too wide. A wrapping caption 300
    // pixels wide gives a width of 301; one of 500 is measured again within 320 and gets the
    // height of its several lines.
    QSize Needed() const
    {
        measured_ = Caption();
        measuredFont_ = DrawnFont();
        const uint32_t flags = DT_EXPANDTABS | (ShowAccelChar() ? 0u : uint32_t(DT_NOPREFIX));
        const KRect line = MeasureText(measuredFont_, measured_, flags | DT_SINGLELINE);
        if (!WordWrap() || line.Width() <= kWrapWidth) return {line.Width() + 1, line.Height() + 2};
        const KRect wrapped = MeasureText(measuredFont_, measured_, flags | DT_WORDBREAK, kWrapWidth);
        return {wrapped.Width() + 1, wrapped.Height() + 2};
    }

    mutable std::string measured_;
    mutable FontSpec measuredFont_;
};

template <class W> W* Named(W* widget, const char* name, const char* hint)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (hint) widget->setToolTip(QString::fromLatin1(hint));
    return widget;
}

} // namespace

TQuickLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption, const char* hint)
{
    auto* label = Named(new SetupLabel(parent), name, hint);
    label->SetCaption(caption);
    label->SetWordWrap(true);
    return label;
}

TQuickGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* group = Named(new TQuickGroupBox(parent), name, hint);
    group->setTitle(QString::fromLatin1(caption));
    return group;
}

TQuickButtonX* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = Named(kit::MakeQuickButtonX(parent, name, caption, kButtonWidth), name, hint);
    // The hover font may be wider: the caption fits in both.
    int32_t needed = 0;
    for (const FontSpec& font : {button->Font(), button->FontHover()})
        needed = std::max(needed, MeasureText(font, caption, DT_SINGLELINE | DT_EXPANDTABS).Width());
    // With a caption of 120 and a border of 2 this gives 120 + 4 + 16 = 140, so the button becomes
    // 140 wide; a result of 90 leaves it at 110.
    needed += 2 * button->BorderWidth() + kButtonPadding;
    if (needed > kButtonWidth) button->setFixedWidth(needed);
    return button;
}

TQuickTrackBar* MakeTrackBar(QWidget* parent, const char* name, int32_t min, int32_t max, const char* hint)
{
    auto* bar = Named(new TQuickTrackBar(parent), name, hint);
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(min, max);
    return bar;
}

TAudioEdit* MakeAudioEdit(QWidget* parent, const char* name, int32_t min, int32_t max, const char* hint,
                          int32_t bigStep)
{
    auto* edit = Named(new TAudioEdit(parent), name, hint);
    edit->SetMinValue(min);
    edit->SetMaxValue(max);
    edit->SetIncrement(1);
    edit->SetBigIncrement(bigStep);
    edit->setMinimumSize(70, 22);
    return edit;
}

TQuickComboBox* MakeCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items, const char* hint)
{
    auto* box = Named(new TQuickComboBox(parent), name, hint);
    for (const char* item : items)
        box->addItem(QString::fromLatin1(item));
    return box;
}

TQuickListBox* MakeListBox(QWidget* parent, const char* name, bool multiSelect, const char* hint)
{
    auto* list = Named(new TQuickListBox(parent), name, hint);
    // A click toggles an entry of a multi-select list.
    list->setSelectionMode(multiSelect ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    return list;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    // The row has no parent yet, so the caller must add it to a layout. The leading stretch pushes
    // the buttons to the right, and a widget inserted at index 0 lands left of it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

void OnClick(TQuickButtonX* button, std::function<void()> handler)
{
    button->OnClick = [handler = std::move(handler)](kit::QuickButtonBase&) { handler(); };
}

void FillRates(TQuickComboBox& box)
{
    box.clear();
    for (const char* rate : kRates)
        box.addItem(QString::fromLatin1(rate));
}

// An unlisted rate such as 32000 gives index -1, which clears the selection; ChosenRate then
// answers 44100.
void SelectRate(TQuickComboBox& box, int32_t rate) { box.setCurrentIndex(box.findText(QString::number(rate))); }

int32_t ChosenRate(const TQuickComboBox& box)
{
    return box.currentIndex() >= 0 ? box.currentText().toInt() : kFallbackRate;
}

// With 8 locks the limit is 5: a latency of 4 is kept, while 5 or 7 gives 5. With 3 locks or fewer
// no room is left, and a positive latency becomes 1.
int32_t LimitLatency(int32_t latency, int32_t count)
{
    if (latency < count - kFreeLocks) return latency;
    return count > kFreeLocks ? count - kFreeLocks : 1;
}

TWaveFormatEx PcmFormat(int32_t channels, int32_t bits, int32_t rate)
{
    TWaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = uint16_t(channels);
    f.wBitsPerSample = uint16_t(bits);
    f.nSamplesPerSec = uint32_t(rate);
    // Set before the byte rate, which is derived from it: 2 channels of 16 bits make 4 bytes a
    // block, and at 44100 that gives 176400 bytes per second.
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = uint32_t(rate) * f.nBlockAlign;
    return f;
}

void CentreOnScreen(QWidget& form)
{
    // The centring depends on the form's size, so call this after the layout is complete. With no
    // screen the form is sized but not moved.
    form.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
}

void ShowHelpContext(int32_t context) { ApplicationHelpCommand(kHelpCommandContext, context); }

} // namespace engine
