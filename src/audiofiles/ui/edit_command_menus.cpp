/*
 * Connects the wave editor's edit commands to their Qt forms and menus. InstallWaveEditCommands
 * sets up the commands first, then puts a callback for each question into the shared EditDialogs
 * set and hands over the menu builders. At run time a command calls its callback, which runs a
 * modal form and returns true with the answers, or false on anything but OK. Menus take the other
 * path: a build function fills a menu model, and FromModel turns that model into QMenu entries.
 */
#include "audiofiles/ui/edit_command_menus.h"

#include <memory>

#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "audiofiles/edit_commands.h"
#include "audiofiles/editor_menus.h"
#include "audiofiles/ui/wave_editor_container.h"
#include "audiofiles/ui/wave_editor_dialogs.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "widgets/ui/menu_model_qt.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace files {

namespace {

// A menu builder over a menu model: the model is built afresh at each showing.
WaveMenuBuilder FromModel(std::function<void(TWaveFile&, TMenuItemModel&)> build)
{
    // The model lives in a shared pointer that goes to FillQMenu along with it, so the menu
    // entries can hold on to it after this builder has returned.
    return [build = std::move(build)](TWaveFile& document, QMenu& menu) {
        auto model = std::make_shared<TMenuItemModel>();
        build(document, *model);
        FillQMenu(menu, model, *model);
    };
}

// Looked up at each showing, because the active editor window changes; null when no window of the
// program is active.
QWidget* DialogParent() { return QApplication::activeWindow(); }

} // namespace

void InstallWaveEditCommands(bool waveEditor, std::function<void(const std::string& fileName)> openExtract)
{
    InstallEditCommands();
    // A reference to the shared set, so the assignments below take effect at once.
    EditDialogs& dialogs = CurrentEditDialogs();
    // The order in levels is left start, left end, right start, right end; on Cancel the array
    // stays untouched.
    dialogs.Fade = [](TWaveFile&, float levels[4]) {
        TAForm_Fade form(DialogParent());
        if (form.ShowModal() != mrOk) return false;
        levels[0] = form.LeftStart();
        levels[1] = form.LeftEnd();
        levels[2] = form.RightStart();
        levels[3] = form.RightEnd();
        return true;
    };
    dialogs.Scale = [](TWaveFile& document, int32_t mode, float& left, float& right) {
        TAForm_Scale form(DialogParent());
        form.Mode = mode;
        form.ChannelCount = document.Channels();
        // Runs once Mode and ChannelCount are in place and before the form shows.
        form.Setup();
        if (form.ShowModal() != mrOk) return false;
        left = form.LeftAmount();
        // A mono document has one amount, so 0.5 on the left is returned as 0.5 for both sides.
        right = document.Channels() == 1 ? left : form.RightAmount();
        return true;
    };
    dialogs.PasteOptions = [](uint8_t& mode, bool& normalize) {
        TfrmPasteOptions form(DialogParent());
        form.LoadSettings();
        if (form.ShowModal() != mrOk) return false;
        const int index = form.rgOptions->ItemIndex();
        // With no option selected the index is -1, which would turn into 255 as uint8_t; anything
        // outside 0 to 2 becomes mode 0.
        mode = uint8_t(index >= 0 && index <= 2 ? index : 0);
        normalize = form.cbxNormalize->isChecked();
        return true;
    };
    dialogs.OpenExtract = std::move(openExtract);

    // waveEditor is captured by value because the builder outlives this call.
    SetWaveMenuBuilders(FromModel([waveEditor](TWaveFile& d, TMenuItemModel& m) { BuildEditMenu(d, m, waveEditor); }),
                        FromModel([](TWaveFile& d, TMenuItemModel& m) { BuildOptionsMenu(d, m); }));
    DocumentCommands commands;
    commands.VolumeMenu = FromModel([](TWaveFile& d, TMenuItemModel& m) { BuildAmplitudeMenu(d, m); });
    commands.LoopMenu = FromModel([](TWaveFile& d, TMenuItemModel& m) { BuildLoopMenu(d, m); });
    commands.Execute = [](TWaveFile& d, const std::string& name) { return ExecuteCommand(d, name); };
    SetDocumentCommands(std::move(commands));
}

} // namespace files
