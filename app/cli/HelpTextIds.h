#pragma once
// Text ids of the command line's help: the summaries and option help of the
// subcommands (Subcommand.h) and the words around them. English in
// app/config/EnglishStrings.def, translated in resources/lang/.
#include <cstdint>

namespace tonecast::cli::help_text {

// The help's own words.
inline constexpr uint32_t kProgramSummary = 36300;  // "convert, rip and burn audio"
inline constexpr uint32_t kUsage = 36301;
inline constexpr uint32_t kCommands = 36302;
inline constexpr uint32_t kHelpCommand = 36303;
inline constexpr uint32_t kVersionCommand = 36304;
inline constexpr uint32_t kOptions = 36305;
inline constexpr uint32_t kHelpOption = 36306;

// Options that mean the same in several subcommands.
inline constexpr uint32_t kRecorderOption = 36310;
inline constexpr uint32_t kEjectOption = 36311;
inline constexpr uint32_t kProfileOption = 36351;  // convert and rip

inline constexpr uint32_t kBurnSummary = 36320;
inline constexpr uint32_t kBurnAudio = 36321;
inline constexpr uint32_t kBurnData = 36322;
inline constexpr uint32_t kBurnLabel = 36323;
inline constexpr uint32_t kBurnImage = 36324;
inline constexpr uint32_t kBurnCopies = 36325;
inline constexpr uint32_t kBurnGap = 36326;
inline constexpr uint32_t kBurnSpeed = 36327;
inline constexpr uint32_t kBurnTitle = 36328;
inline constexpr uint32_t kBurnPerformer = 36329;
inline constexpr uint32_t kBurnTrackTitles = 36330;
inline constexpr uint32_t kBurnVerify = 36331;
inline constexpr uint32_t kBurnNoVerify = 36332;
inline constexpr uint32_t kBurnYes = 36333;
inline constexpr uint32_t kBurnNoCdText = 36334;

inline constexpr uint32_t kCddbSummary = 36340;
inline constexpr uint32_t kCddbServer = 36341;
inline constexpr uint32_t kCddbChoose = 36342;
inline constexpr uint32_t kCddbJson = 36343;
inline constexpr uint32_t kCddbBatch = 36344;

inline constexpr uint32_t kConvertSummary = 36350;
inline constexpr uint32_t kConvertOut = 36352;
inline constexpr uint32_t kConvertJobs = 36353;
inline constexpr uint32_t kConvertMaxProcesses = 36354;
inline constexpr uint32_t kConvertVolume = 36355;
inline constexpr uint32_t kConvertSet = 36356;
inline constexpr uint32_t kConvertOverwrite = 36357;
inline constexpr uint32_t kConvertScheme = 36358;
inline constexpr uint32_t kConvertDryRun = 36359;
inline constexpr uint32_t kConvertShell = 36360;

inline constexpr uint32_t kDrivesSummary = 36365;
inline constexpr uint32_t kDrivesImage = 36366;
inline constexpr uint32_t kDrivesJson = 36367;

inline constexpr uint32_t kEraseSummary = 36370;
inline constexpr uint32_t kEraseFull = 36371;
inline constexpr uint32_t kEraseYes = 36372;

inline constexpr uint32_t kProbeSummary = 36375;
inline constexpr uint32_t kProbeJson = 36376;

inline constexpr uint32_t kProfilesSummary = 36380;
inline constexpr uint32_t kProfilesJson = 36381;

inline constexpr uint32_t kRecordersSummary = 36385;
inline constexpr uint32_t kRecordersRecorder = 36386;
inline constexpr uint32_t kRecordersNoSystemDrives = 36387;

inline constexpr uint32_t kRipSummary = 36390;
inline constexpr uint32_t kRipTracks = 36392;
inline constexpr uint32_t kRipOut = 36393;
inline constexpr uint32_t kRipCddb = 36394;
inline constexpr uint32_t kRipCue = 36395;
inline constexpr uint32_t kRipAccurateRip = 36396;
inline constexpr uint32_t kRipOverwrite = 36397;
inline constexpr uint32_t kRipJson = 36398;

inline constexpr uint32_t kSettingsSummary = 36400;

inline constexpr uint32_t kTocSummary = 36405;
inline constexpr uint32_t kTocJson = 36406;

// The manual page's own words: its headings, in capitals as manual pages write
// them in every language, and the texts under them.
inline constexpr uint32_t kManSection = 37420;  // "User Commands"
inline constexpr uint32_t kManName = 37421;
inline constexpr uint32_t kManSynopsis = 37422;
inline constexpr uint32_t kManDescription = 37423;
inline constexpr uint32_t kManCommands = 37424;
inline constexpr uint32_t kManExitStatus = 37425;
inline constexpr uint32_t kManFiles = 37426;
inline constexpr uint32_t kManDescriptionText = 37427;  // %1: the help option
inline constexpr uint32_t kManExitStatusText = 37428;
inline constexpr uint32_t kManSettingsFile = 37429;
inline constexpr uint32_t kManDataFolder = 37430;
inline constexpr uint32_t kManCacheFolder = 37431;

}  // namespace tonecast::cli::help_text
