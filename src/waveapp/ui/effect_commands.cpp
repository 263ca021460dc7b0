/*
 * Hooks effects into the editor through callbacks that others call later: one asks for the effect
 * options in a modal dialog, one fills an editor's Effects menu. A timer owned by the application
 * calls EffectIdleAll ten times a second.
 */
#include "waveapp/ui/effect_commands.h"

#include <memory>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "audiofiles/ui/wave_editor_dialogs.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "foundation/application.h"
#include "waveapp/document_effects.h"
#include "widgets/ui/menu_model_qt.h"
#include "widgets/ui/quick_controls.h"

namespace wave {

void InstallEffectCommands()
{
    CurrentEffectDialogs().Apply = [](TWaveFile&, EffectApplyOptions& options) {
        TfrmAudioFileFX form(QApplication::activeWindow());
        form.LoadSettings();
        // Leaving before the assignments keeps the caller's options untouched on cancel.
        if (form.ShowModal() != mrOk) return false;
        options.MatchAmp = form.cbxMatchAmp->isChecked();
        options.Fade = form.cbxFade->isChecked();
        options.FadeIn = form.tbFadeIn->value();
        options.FadeOut = form.tbFadeOut->value();
        return true;
    };
    // Changes a copy of the installed commands, so the other menus' builders survive when the set
    // is put back.
    files::DocumentCommands commands = files::CurrentDocumentCommands();
    commands.EffectsMenu = [](TWaveFile& document, QMenu& menu) {
        auto model = std::make_shared<TMenuItemModel>();
        BuildEffectsMenu(document, *model);
        FillQMenu(menu, model, *model);
    };
    files::SetDocumentCommands(std::move(commands));
    // One timer for every document's effect; it lives as long as the application.
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [] { EffectIdleAll(); });
        timer->start(100);
    }
}

} // namespace wave
