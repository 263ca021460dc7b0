/*
 * Lets the user choose the two MIDI keys that step a recording, by number or by holding a learn
 * button while a MIDI key is played. The spin boxes are a working copy: ShowKeys fills them from
 * the state shared through app::KeyRecordState, and Ok copies them back and stores them in the
 * settings. The learn buttons only raise flags in that shared state; no MIDI input is read here.
 * Both flags are lowered when the dialog is built and again when it is destroyed.
 */
#include "app/ui/key_record_keys_dialog.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "app/midi_routing.h"
#include "foundation/settings.h"

namespace {
constexpr int kHighestKey = 127;
}

// The spin boxes start at 0, not at the current keys, so ShowKeys has to run before the user sees
// the dialog; otherwise Ok would store 0 for a key nobody touched.
TfrmKeyRecordMIDIKeys::TfrmKeyRecordMIDIKeys(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmKeyRecordMIDIKeys"));
    setWindowTitle(QStringLiteral("Key Record MIDI Control Keys"));
    setWindowFlag(Qt::Tool);
    app::KeyRecordState().LearnForward = app::KeyRecordState().LearnBackward = false;
    const auto edit = [this](const char* name) {
        auto* e = new QSpinBox(this);
        e->setObjectName(name);
        e->setRange(0, kHighestKey);
        return e;
    };
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in a
        // spin box could then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    aeForwardKey = edit("aeForwardKey");
    aeBackwardKey = edit("aeBackwardKey");
    QuickButton3 = button("QuickButton3", "Press mouse here and press MIDI key to set Forward Key");
    QuickButton4 = button("QuickButton4", "Press mouse here and press MIDI key to set Backward Key");
    QuickButton1 = button("QuickButton1", "&Ok");
    QuickButton2 = button("QuickButton2", "&Cancel");
    // The learn switches hold only while the button is held.
    connect(QuickButton3, &QPushButton::pressed, this, [] { app::KeyRecordState().LearnForward = true; });
    connect(QuickButton3, &QPushButton::released, this, [] { app::KeyRecordState().LearnForward = false; });
    connect(QuickButton4, &QPushButton::pressed, this, [] { app::KeyRecordState().LearnBackward = true; });
    connect(QuickButton4, &QPushButton::released, this, [] { app::KeyRecordState().LearnBackward = false; });
    // Ok writes to both places: the shared state serves the running program, the settings keep the
    // keys for later.
    connect(QuickButton1, &QPushButton::clicked, this, [this] {
        app::KeyRecordKeys& keys = app::KeyRecordState();
        keys.Forward = aeForwardKey->value();
        keys.Backward = aeBackwardKey->value();
        IniWriteInt("SEQ", "KEYRECORDSTEPKEY", keys.Forward);
        IniWriteInt("SEQ", "KEYRECORDPREVKEY", keys.Backward);
        done(mrOk);
    });
    // Cancel copies nothing and restores nothing; whatever the shared state holds at that moment
    // stays.
    connect(QuickButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* grid = new QGridLayout;
    auto* forward = new QLabel(QStringLiteral("Step Forwards Key"), this);
    forward->setObjectName(QStringLiteral("Label12"));
    auto* backward = new QLabel(QStringLiteral("Step Backwards Key"), this);
    backward->setObjectName(QStringLiteral("QuickLabel1"));
    grid->addWidget(forward, 0, 0);
    grid->addWidget(aeForwardKey, 0, 1);
    grid->addWidget(QuickButton3, 1, 0, 1, 2);
    grid->addWidget(backward, 2, 0);
    grid->addWidget(aeBackwardKey, 2, 1);
    grid->addWidget(QuickButton4, 3, 0, 1, 2);
    auto* group = new QGroupBox(QStringLiteral("PC Keyboard Alternative"), this);
    group->setObjectName(QStringLiteral("QuickGroupBox1"));
    auto* hint =
        new QLabel(QStringLiteral("Use TAB or ENTER to step forwards, and use ESCAPE to step backwards."), group);
    hint->setObjectName(QStringLiteral("QuickLabel2"));
    hint->setWordWrap(true);
    (new QVBoxLayout(group))->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(QuickButton1);
    buttons->addWidget(QuickButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

TfrmKeyRecordMIDIKeys::~TfrmKeyRecordMIDIKeys()
{
    // A dialog destroyed while a learn button is held gets no released signal, so the flag would
    // stay raised without this.
    app::KeyRecordState().LearnForward = app::KeyRecordState().LearnBackward = false;
}

// The boxes do not follow the shared state by themselves, so this must be called again after the
// keys change elsewhere.
void TfrmKeyRecordMIDIKeys::ShowKeys()
{
    aeForwardKey->setValue(app::KeyRecordState().Forward);
    aeBackwardKey->setValue(app::KeyRecordState().Backward);
}
