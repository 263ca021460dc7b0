/*
 * Turns a help command with its number into the path of a page and shows that page, or a notice
 * when the file is missing. A request enters through ApplicationHelpCommand or ShowHelpContext,
 * goes to the one installed handler, becomes a "file::/html/page.htm" target there, and ends in
 * the HelpViewer hook or in OpenHelpPage. The handler exists only while the counted component is
 * held, so AcquireHelpComponent has to come before the first request. RegisterHelpTopics and
 * SetHelpFile fill the two globals from which targets are built, and both must have run by then
 * too. The globals and the count have no lock, so calls need to come from one thread at a time.
 */
#include "foundation/help_topics.h"

#include <memory>

#include "foundation/application_hooks.h"
#include "foundation/folders.h"
#include "platform/path_lookup.h"
#include "platform/process.h"
#include "platform/user_interface.h"

// Searched from front to back for each context request, so order counts: of two entries with the
// same number, the one registered first is shown.
std::vector<THelpXTopic> HelpTopics;
// Set by SetHelpFile and used in two ways: as the target when no topic matches, and as the part
// before "::" when one does.
std::string HelpFile;

namespace {

// Plain pointers and integers let the whole table be a compile-time constant. The strings of
// THelpXTopic are made only when the table is registered.
struct TopicEntry {
    int32_t context;
    const char* name;
};

// Context numbers run from 1000 with gaps; 1326 stands after 1354 as it always has.
constexpr TopicEntry kTopics[] = {
    {1000, "Contents"},
    {1001, "Overview"},
    {1002, "SequencerContents"},
    {1003, "SynthContents"},
    {1004, "TroubleShooting"},
    {1005, "SystemRequirements"},
    {1006, "Tracks"},
    {1007, "TracksArrangement"},
    {1008, "TracksEditor"},
    {1010, "SequencerGlobals"},
    {1011, "EventTable"},
    {1012, "TempoView"},
    {1013, "ProjectInfo"},
    {1014, "SynthOverview"},
    {1015, "SynthPlugins"},
    {1016, "EditContents"},
    {1017, "EditQuantize"},
    {1018, "EditRhythmQuantize"},
    {1019, "EditTranspose"},
    {1020, "EditScaleVelocity"},
    {1021, "EditCreateHarmony"},
    {1022, "EditRandomSequence"},
    {1023, "EditControllersForNotes"},
    {1024, "EditRandomize"},
    {1025, "EditInterpolate"},
    {1026, "EditCopy"},
    {1027, "EditPaste"},
    {1028, "EditDeleteSel"},
    {1029, "EditThin"},
    {1030, "EditFormatDurations"},
    {1031, "EditLimiter"},
    {1032, "EditForceToKey"},
    {1033, "EditLengthFormat"},
    {1034, "EditTimeshift"},
    {1036, "AppOptions"},
    {1037, "SynthSettings"},
    {1038, "MIDIInstruments"},
    {1039, "MIDITimebase"},
    {1040, "ProjectSettings"},
    {1041, "Metronome"},
    {1042, "Colors"},
    {1043, "ExternalTools"},
    {1044, "KeyboardTool"},
    {1045, "MenusOverview"},
    {1046, "GlossaryPlugin"},
    {1047, "GlossaryTPQN"},
    {1048, "GlossaryMaster"},
    {1049, "ModulithContents"},
    {1050, "GlossarySample"},
    {1051, "MIDIImport"},
    {1052, "Disclaimer"},
    {1054, "GlossarySteinberg"},
    {1055, "GlossaryThread"},
    {1056, "GlossaryMIDI"},
    {1057, "FileFormat"},
    {1058, "EditResolution"},
    {1059, "SamplerSelectSamples"},
    {1060, "EditChordSequence"},
    {1061, "CPUMonitor"},
    {1062, "EditSysXBytes"},
    {1063, "GetTimePanel"},
    {1064, "GetValuePanel"},
    {1065, "ImagesPanel"},
    {1066, "MarkerPanel"},
    {1067, "MarkersList"},
    {1068, "MeterKeyPanel"},
    {1069, "MeterKeyList"},
    {1070, "NewSongPanel"},
    {1071, "NoteTable"},
    {1072, "NoteParameters"},
    {1073, "Oscilloscope"},
    {1074, "MolithPlugInfo"},
    {1075, "MolithIOProperties"},
    {1076, "MolithPanel"},
    {1077, "MolithSPProperties"},
    {1078, "WriteToTrackList"},
    {1079, "VSTPluginPanel"},
    {1080, "SysXBanksPanel"},
    {1081, "StreamToDiskPanel"},
    {1082, "SamplerOverview"},
    {1083, "SynthPluginParams"},
    {1084, "SynthPluginProperties"},
    {1086, "MolithMultiAdd"},
    {1087, "MolithSubtract"},
    {1088, "MolithFDiv"},
    {1089, "MolithMul2"},
    {1090, "MolithSignalProcessors"},
    {1092, "MolithWhiteNoise"},
    {1093, "MolithNoiseOsc2"},
    {1094, "MolithSineOsc"},
    {1096, "MolithSineFMOsc"},
    {1097, "MolithTriangleFMOsc"},
    {1098, "MolithSawAA"},
    {1099, "MolithSquarePulseOsc"},
    {1100, "MolithTrianglePulseOsc"},
    {1101, "MolithEnvADSR"},
    {1102, "MolithEnvAD"},
    {1103, "MolithEnvADR"},
    {1104, "MolithEnvA"},
    {1105, "MolithEnvDSR"},
    {1106, "MolithEnvDR"},
    {1107, "MolithEnvD"},
    {1108, "MolithConstant"},
    {1111, "MolithSquareRoot"},
    {1112, "MolithSin"},
    {1113, "MolithLog2"},
    {1114, "MolithCotan"},
    {1115, "MolithCos"},
    {1116, "MolithTan"},
    {1117, "MolithSign"},
    {1118, "MolithPower"},
    {1119, "MolithArcTan"},
    {1121, "MolithArcCos"},
    {1122, "MolithFloor"},
    {1123, "MolithCeil"},
    {1124, "MolithRound"},
    {1125, "MolithArcSin"},
    {1126, "MolithAbs"},
    {1127, "MolithLog10"},
    {1137, "MolithDelay"},
    {1138, "MolithComb"},
    {1140, "MolithAllpass"},
    {1144, "MolithWaveguide"},
    {1145, "MolithFMWaveguide"},
    {1146, "PluginWaveguide2"},
    {1147, "MolithFMWaveguide2"},
    {1148, "MolithOneSampleDelay"},
    {1155, "MolithRelay"},
    {1156, "MolithDiatonicTune"},
    {1162, "MolithMultiSwitch"},
    {1163, "MolithLabel"},
    {1164, "MolithSwitch"},
    {1165, "MolithFader"},
    {1166, "MolithNotePitch"},
    {1167, "MolithNoteGate"},
    {1168, "MolithNoteVelocity"},
    {1169, "MolithMIDIController"},
    {1170, "MolithMIDIRPN"},
    {1171, "MolithMIDINRPN"},
    {1172, "MolithPitchBend"},
    {1173, "MolithTicklength"},
    {1174, "MolithBeatsPerMeasure"},
    {1175, "MolithBeatValue"},
    {1176, "MolithSamplerate"},
    {1177, "MolithTempo"},
    {1178, "MolithKeySignature"},
    {1179, "MolithVoiceReduction"},
    {1180, "MolithVoiceCombiner"},
    {1181, "MolithCustomInput"},
    {1182, "MolithCustomOutput"},
    {1183, "BeatCalculator"},
    {1184, "MolithParaOsc"},
    {1185, "MolithSawtoothOsc"},
    {1186, "MolithAdd2"},
    {1187, "MolithMultiMultiply"},
    {1188, "MolithFrac"},
    {1189, "MolithLogN"},
    {1190, "MolithLn"},
    {1191, "MolithExp"},
    {1198, "MolithPluginInput"},
    {1199, "MolithPluginOutput"},
    {1200, "MolithUndenormalize"},
    {1202, "Molith24DBHPFilter"},
    {1203, "Molith24DBLPFilter"},
    {1204, "Molith24DBBPFilter"},
    {1205, "MolithOverview"},
    {1206, "MolithPicture"},
    {1208, "MolithCustomProcessors"},
    {1209, "Molith3BandEQ"},
    {1210, "PluginIMonoKick"},
    {1211, "PluginIMonoSynth"},
    {1212, "PluginNRev"},
    {1213, "PluginAmpMod"},
    {1214, "PluginPanMod"},
    {1215, "PluginDelay2"},
    {1216, "Plugin3BandEQ"},
    {1217, "PluginMultiplexer"},
    {1218, "PluginIString"},
    {1219, "PluginIHammondFM"},
    {1220, "PluginIBlowhole"},
    {1221, "PluginIFlute"},
    {1222, "PluginIClarinet"},
    {1223, "PluginISaxofony"},
    {1224, "PluginIPlucked"},
    {1225, "PluginIStifKarp"},
    {1226, "PluginIDUrezAvida"},
    {1227, "PluginIWurlitzer"},
    {1228, "PluginIBandedWG"},
    {1229, "PluginIMesh2D"},
    {1230, "PluginIShakers"},
    {1231, "PluginISitar"},
    {1232, "PluginIRhodesFM"},
    {1233, "PluginIFMBells"},
    {1234, "PluginIMultistring"},
    {1235, "PluginIFMVoices"},
    {1236, "PluginIHSynth2"},
    {1237, "MolithWFilter"},
    {1238, "PluginDelay"},
    {1239, "Plugin4TapDelay"},
    {1240, "PluginQVReverb"},
    {1241, "PluginFlanger1"},
    {1242, "PluginFlanger2"},
    {1243, "PluginMultiFilter"},
    {1244, "PluginXVerb"},
    {1245, "PluginReverb2"},
    {1246, "PluginReverb"},
    {1247, "Plugin5BandEQ"},
    {1248, "PluginChorus2"},
    {1249, "PluginPitchShift2"},
    {1250, "PluginMultiShaper"},
    {1251, "PluginDistortion2"},
    {1252, "PluginConvolution"},
    {1253, "PluginPhaser"},
    {1254, "PluginNoiseGate"},
    {1255, "PluginCompressor"},
    {1256, "PluginChorus3"},
    {1257, "PluginFlanger3"},
    {1258, "PluginDistortion"},
    {1259, "PluginModVerb"},
    {1260, "PluginIFeedbackFM"},
    {1261, "PluginIFMFlute"},
    {1262, "PluginIFMSynth"},
    {1263, "PluginIZRPSynth"},
    {1264, "PluginMaster"},
    {1265, "MolithPluginInfo"},
    {1266, "PluginVocoder"},
    {1267, "PluginUniversalFFT"},
    {1268, "PluginMultiDelay"},
    {1269, "PluginEchoDelay"},
    {1270, "PluginFreeVerb"},
    {1271, "PluginITube"},
    {1272, "PluginIAudioChannel"},
    {1273, "PluginISampler1"},
    {1274, "MolithComb2"},
    {1275, "MolithAllpass2"},
    {1278, "PluginISampler2"},
    {1279, "PluginIWaveSynth"},
    {1280, "AssociateFiles"},
    {1281, "CreateContextMenu"},
    {1282, "AudioRepository"},
    {1283, "AudioRecording"},
    {1284, "WaveEditorContents"},
    {1285, "WaveEditorChangeFormat"},
    {1286, "WaveEditorAddNoise"},
    {1287, "WaveEditorSelection"},
    {1288, "WaveEditorFade"},
    {1289, "WaveEditorInsertSilence"},
    {1290, "WaveEditorQuantize"},
    {1291, "WaveEditorReverse"},
    {1292, "WaveEditorScale"},
    {1293, "WaveEditorSelectAll"},
    {1294, "WaveEditorSilence"},
    {1295, "WaveEditorTrim"},
    {1296, "PluginSoundIn"},
    {1297, "SetupDirectXAudio"},
    {1298, "SetupWindowsMME"},
    {1299, "SetupMIDI"},
    {1300, "SetupMIDIDevices"},
    {1301, "AudioLAMEOptions"},
    {1302, "AudioBladeEnc"},
    {1303, "AudioConversion"},
    {1304, "AudioCompressionManager"},
    {1305, "AudioExport"},
    {1306, "PCMFormat"},
    {1307, "VSTPlugins"},
    {1308, "OggVorbis"},
    {1309, "SetupAudioAndMidi"},
    {1310, "PluginISPFMSynth6"},
    {1311, "PluginChorus"},
    {1312, "PluginPitchShift"},
    {1313, "MolithRampOsc"},
    {1314, "MolithEnvelope"},
    {1315, "MolithControlOrders"},
    {1316, "PluginIBowed"},
    {1317, "PluginIBrass"},
    {1318, "PluginIBottle"},
    {1319, "PluginIBSynth"},
    {1320, "PluginIVadeDadiv"},
    {1321, "PluginIVURorar"},
    {1322, "PluginIQVFMSynth"},
    {1323, "PluginIQVFMSynth2"},
    {1324, "PluginIMonoFM"},
    {1325, "PluginIHiHat"},
    {1327, "PluginIMonoNoise2"},
    {1328, "Plugin16BandEQ"},
    {1329, "PluginRKFilter"},
    {1330, "PluginPRCRev"},
    {1331, "PluginShift"},
    {1332, "PluginSurround"},
    {1333, "MIDIConversion"},
    {1334, "WaveEditorMarkLoop"},
    {1335, "WaveEditorNormalize"},
    {1336, "WaveEditorInvert"},
    {1337, "WaveEditorDelete"},
    {1338, "WaveEditorPaste"},
    {1339, "WaveEditorCopy"},
    {1340, "WaveEditorCut"},
    {1341, "SamplerImportSF2"},
    {1343, "SamplerMain"},
    {1344, "SamplerEnv1"},
    {1345, "SamplerEnv2"},
    {1346, "SamplerFilter1x2"},
    {1347, "SamplerLFO123"},
    {1348, "SamplerShaping"},
    {1349, "SamplerDistortion"},
    {1350, "SamplerPitch"},
    {1351, "SamplerFM"},
    {1352, "SetupDirectXOut"},
    {1353, "SetupDirectXIn"},
    {1354, "SetupDevicesOptions"},
    {1326, "PluginIMonoNoise"},
    {1488, "MIDIInputMode"},
    {1489, "SamplerCopyingInstruments"},
    {4000, "SamplerMakingSamples"},
    {4001, "Copyright"},
    {4002, "GlossarySSP"},
    {4003, "GlossaryVST"},
    {4004, "CreateAProject"},
    {4005, "SetupTimers"},
    {4006, "GlossaryVelocity"},
    {4007, "MolithPanelControls"},
    {4008, "MolithGettingStarted"},
    {4009, "GlossaryModulator"},
    {4010, "WaveEditorAbout"},
    {4012, "MolithConnectingSP"},
    {4013, "MolithUtilitySP"},
    {4014, "SetupDevicesAbout"},
    {4015, "GlossaryKarplusStrong"},
    {4016, "NativeEffectPlugins"},
    {4017, "WaveEditorMouse"},
    {4018, "GlossaryPhysicalModelling"},
    {4019, "MolithDeleteConnection"},
    {4020, "GlossaryParameter"},
    {4021, "SaveProject"},
    {4022, "SamplerInstruments"},
    {4023, "ProjectMIDIOptions"},
    {4024, "WaveEditorDiskOperation"},
    {4025, "SharingProjects"},
    {4026, "AudioExportToWave"},
    {4027, "WaveEditorCopyright"},
    {4028, "SamplerPlayingBanks"},
    {4029, "MolithMIDISP"},
    {4030, "MouseAndKeyboard"},
    {4031, "GlossaryEnvelope"},
    {4032, "QuickStartTutorials"},
    {4033, "OptimizingPerformance"},
    {4034, "MolithSignalProcessor"},
    {4035, "MIDIClock"},
    {4036, "SamplerInstrumentParameters"},
    {4037, "WaveEditorCaution"},
    {4038, "ParameterAutomation"},
    {4039, "SetupDevicesAudio"},
    {4040, "GlossaryFilter"},
    {4041, "MolithNoteFrequency"},
    {4042, "Plugins"},
    {4043, "WaveEditorDisclaimer"},
    {4044, "MolithDesign"},
    {4045, "GlossaryFrequencyDomain"},
    {4046, "SamplerSamples"},
    {4047, "GlossaryWaveform"},
    {4048, "MolithTriangleOsc"},
    {4049, "SetupDevicesPanel"},
    {4050, "SamplerInstrAbout"},
    {4051, "GlossaryPolyphony"},
    {4052, "MolithMathSP"},
    {4053, "PluginFXOverview"},
    {4054, "PluginSynthsOverview"},
    {4055, "Tutorial303Sounds"},
    {4056, "GlossaryHertz"},
    {4057, "FilterTerminology"},
    {4058, "WaveEditorFunctions"},
    {4059, "SamplerRecordingNewSample"},
    {4060, "MolithTutorialA1"},
    {4061, "MolithFilterSP"},
    {4062, "MolithOscillators"},
    {4063, "SamplerEditingSamples"},
    {4064, "SamplerUsingIt"},
    {4065, "SynthNativePlugins"},
    {4066, "PluginXProperties"},
    {4067, "MolithDelaySP"},
    {4068, "ProjectOtherSettings"},
    {4069, "SamplerCopyPasteInstr"},
    {4070, "GlossaryFloatingPoint"},
    {4071, "SynthPluginInstr"},
    {4072, "ProjectAudioSettings"},
    {4073, "SynthXOptions"},
    {4074, "MolithDistortion"},
    {4075, "MolithSignalRate"},
    {4076, "AvoidingClicks"},
    {4077, "GlossaryPulsewidth"},
    {4078, "MolithFeedback"},
    {4079, "GlossaryOscillator"},
    {4080, "MolithCreateControls"},
    {4081, "SamplerRouting"},
    {4082, "MIDISync"},
    {4083, "PluginsOther"},
    {4084, "GlossaryWhiteNoise"},
    {4085, "CPUOptions"},
    {4087, "ReUseSynthConfig"},
    {4089, "GlossaryFFT"},
    {4090, "ChaseEvents"},
    {4091, "WaveEditorRecordingAudio"},
    {4092, "GlossaryGUI"},
    {4093, "CreateXNewProject"},
    {4094, "PluginsXInternal"},
    {4095, "GlossaryLFO"},
    {4096, "MolithVoiceSP"},
    {4097, "MolithTroubleshoot"},
    {4098, "GlossaryDenormal"},
    {4099, "MolithSkins"},
    {4100, "PluginsXGeneric"},
    {4101, "MIDIModManual"},
    {4102, "PluginUniversalFX"},
    {4103, "PluginISolano1"},
    {4104, "PluginISolano2"},
    {4105, "PluginISolano3"},
    {4106, "PluginISolano6"},
    {4107, "PluginISablet"},
    {4108, "PluginIKestrel2"},
    {4109, "PluginIMirage"},
    {4110, "PluginControllerMap"},
    {4111, "MIDIControllers"},
    {4112, "PluginIUniversal"},
    {4113, "EditClips"},
    {4114, "PluginAudioChannel"},
    {4115, "AlignSelection"},
    {4116, "EditFreeze"},
    {4117, "PluginIMelodrum"},
    {4118, "PluginILaurel"},
    {4119, "RecordToTrackDlg"},
    {4120, "RecordWaveDlg"},
    {4121, "PluginReverbX"},
    {4122, "PluginChorusX"},
    {4123, "PluginPhaserX"},
    {4124, "PluginIVelmora"},
    {4125, "PluginIRX451"},
    {4126, "PluginITimbrel"},
    {4127, "PluginITimbrel2"},
    {4128, "PluginIEFM1"},
    {4129, "PluginIEFM2"},
    {4130, "PluginIEFM3"},
    {4131, "PluginMIDIArp"},
    {4132, "PluginMIDIChannelSplit"},
    {4133, "PluginMIDIKeySplit"},
    {4134, "PluginMIDIRiff"},
    {4135, "PluginWavedrum"},
    {4136, "EditComposeClip"},
    {4137, "EditArranging"},
};

// Numbers below this are not looked up at all. A window with context 0 or 999 gets the help file
// itself, even if someone registers a topic under such a number.
constexpr int32_t kFirstTopicContext = 1000;

// Empty means that no help is available, and ApplicationHelpCommand tests for that. It is defined
// ahead of gComponent on purpose to keep: statics are destroyed in reverse order, so the
// component's destructor can still assign to it at program end.
THelpHandler gHandler;
// Sole owner of the component. Creating and destroying it is what installs and removes gHandler.
std::unique_ptr<THComp> gComponent;
// Acquisitions not yet released. It is above zero exactly while gComponent holds an object, and it
// does not go below zero.
int32_t gUseCount = 0;

// The last step of each handled request. An installed HelpViewer hook replaces the built-in viewer
// entirely and gets the raw target, "::" part included, so it has to split the target itself. The
// result of OpenHelpPage is dropped here because that function has already told the user about a
// missing page.
void ShowHelpTarget(const std::string& target)
{
    if (const auto& viewer = fnd::Hooks().HelpViewer)
        viewer(target);
    else
        fnd::OpenHelpPage(target);
}

} // namespace

namespace fnd {

// Works on text alone and does not look at the disk. "/data/help/Guide.chm::/html/Tracks.htm"
// splits into the file "/data/help/Guide.chm" and the page "html/Tracks.htm"; the folder
// "/data/help/" is put in front and gives "/data/help/html/Tracks.htm". An unusable page part
// falls back to the help file.
std::string HelpPageFile(const std::string& target)
{
    // The first "::" counts. A target without one already names a file and is returned unchanged.
    const size_t at = target.find("::");
    if (at == std::string::npos) return target;
    std::string page = target.substr(at + 2);
    // The folder kept below ends in a slash, so leading slashes of the page would be doubled. If
    // the page is nothing but slashes, the search gives npos, the erase empties the string, and
    // the next test returns the help file.
    page.erase(0, page.find_first_not_of('/'));
    // The pages come from the topic table; a name that climbs out of the help folder is none.
    if (page.empty() || page.find("..") != std::string::npos) return target.substr(0, at);
    const std::string file = target.substr(0, at);
    // Only the forward slash counts as a separator. A help file named without a folder gives a
    // page relative to the current directory, such as "html/Tracks.htm".
    const size_t slash = file.rfind('/');
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + page;
}

// Returns false with a notice when the page is missing; otherwise the result is that of the
// desktop call.
bool OpenHelpPage(const std::string& target)
{
    // The target has to be resolved before the existence test, since a text with "::" in it is not
    // the name of a file on disk.
    const std::string page = HelpPageFile(target);
    // A help request never ends in silence: without its page the user is told so.
    if (!plat::FileExists(page)) {
        // Names the resolved page rather than the target, so the user sees the exact path that was
        // looked for.
        ShowInfoMessage(NoHelpText(page));
        return false;
    }
    return plat::OpenWithDesktop(page);
}

} // namespace fnd

// Only builds the text. OpenHelpPage passes the page it could not find, ShowHelpContext the help
// file, so the parameter can be either.
std::string NoHelpText(const std::string& file)
{
    return "No help page is installed for this topic (" + file + " was not found).";
}

// The notice here covers the case that no handler took the request. An installed handler accepts
// every context number, and a missing page is then reported further down by OpenHelpPage, so the
// user does not get two notices for one request. True therefore means that the request was taken,
// not that a page was seen.
bool ShowHelpContext(int32_t context)
{
    if (ApplicationHelpCommand(kHelpCommandContext, context)) return true;
    ShowInfoMessage(NoHelpText(HelpFile));
    return false;
}

// Appends without looking for the name or number in the list. A second topic under a used number
// stays in the list but is not reached by the search.
void RegisterHelpTopic(const std::string& name, int32_t context) { HelpTopics.push_back({name, context}); }

// Adds the built-in table behind whatever is registered already, in table order. Calling it twice
// doubles the list, so FreeHelpTopics belongs before a repeat.
void RegisterHelpTopics()
{
    for (const TopicEntry& t : kTopics)
        RegisterHelpTopic(t.name, t.context);
}

// Leaves HelpFile and the handler alone. Until topics are registered again, each context request
// shows the help file instead of a page.
void FreeHelpTopics() { HelpTopics.clear(); }

// Has to run before the first request, because the handler reads HelpFile at the time of the call.
// The forward slash before the file name is the one HelpPageFile cuts at to find the folder of the
// pages.
void SetHelpFile() { HelpFile = fnd::DataPath("help/Tolvane.chm"); }

// The test of gHandler comes first because calling an empty std::function throws. With no handler
// the answer is simply false, and callers such as ShowHelpContext choose what to do then. The flag
// lives only for this call; the caller learns the outcome from the return value.
bool ApplicationHelpCommand(uint16_t command, intptr_t data)
{
    bool callHelp = true;
    return gHandler && gHandler(command, data, callHelp);
}

// There is a single handler slot, and constructing a component overwrites it. Keep to one THComp
// at a time by going through AcquireHelpComponent instead of creating one directly.
THComp::THComp()
{
    // The lambda holds a bare pointer to this object, so it is valid only as long as the object
    // lives at this address. That is why the class cannot be copied and why the destructor has to
    // clear the slot.
    gHandler = [this](uint16_t command, intptr_t data, bool& callHelp) { return HelpHandler(command, data, callHelp); };
}

// Without this, gHandler would keep a pointer to a destroyed object and the next help request
// would call through it. Afterwards requests return false.
THComp::~THComp() { gHandler = nullptr; }

// Accepts two kinds of request: contents with data 0, and any context number. An unknown number
// still counts as handled and shows the help file, so a window whose topic was not registered gets
// at least the starting page.
bool THComp::HelpHandler(uint16_t command, intptr_t data, bool& callHelp)
{
    // Contents with other data is declined: it matches neither branch and ends in the return of
    // false below.
    if (command == kHelpCommandContents && data == 0) {
        ShowHelpTarget(HelpFile);
    } else if (command == kHelpCommandContext) {
        // Points into HelpTopics and would dangle if the list grew, so it is used only within this
        // call. Null stands for no matching topic.
        const THelpXTopic* found = nullptr;
        // Negative numbers are ruled out here as well. The stored 32-bit number is widened for the
        // comparison, so a large data value is not cut down to a false match.
        if (data >= kFirstTopicContext)
            for (const THelpXTopic& t : HelpTopics)
                if (t.Context == data) {
                    // Stops at the first match, which gives the earlier registration precedence.
                    found = &t;
                    break;
                }
        // With the built-in table, 1006 gives HelpFile + "::/html/Tracks.htm", while 1009 lies in
        // a gap and gives HelpFile alone. Topic names are used as file names here, so renaming one
        // in the table needs a page of the same name.
        ShowHelpTarget(found ? HelpFile + "::/html/" + found->Name + ".htm" : HelpFile);
    } else {
        // Leaves callHelp as the caller set it; the flag is changed only for requests handled
        // here.
        return false;
    }
    callHelp = false;
    return true;
}

// Each call needs a matching ReleaseHelpComponent. Later calls only raise the count and share the
// same component.
void AcquireHelpComponent()
{
    // Created before the count goes up: if the construction throws, the count is still zero and
    // the next call tries again.
    if (gUseCount == 0) gComponent = std::make_unique<THComp>();
    ++gUseCount;
}

// With two holders, the first release takes the count from 2 to 1 and help keeps working; the
// second reaches 0, destroys the component and so uninstalls the handler.
void ReleaseHelpComponent()
{
    // A release without an acquisition is ignored. A negative count would make the next
    // acquisition skip the creation.
    if (gUseCount <= 0) return;
    if (--gUseCount == 0) gComponent.reset();
}

// Null while nobody holds the component. Ownership stays with gComponent, so the pointer must not
// be deleted or kept past the last release.
THComp* HelpComponent() { return gComponent.get(); }
