/*
 * Named numeric keys that the command-line code passes to MessageText in place of literal
 * sentences. Each number is the key under which the translated sentence is looked up, so changing
 * one here changes which sentence is shown.
 */
#pragma once
// Text ids of what wavecast tells on the terminal: refusals, errors, questions,
// summaries and progress lines. English in app/config/EnglishStrings.def,
// translated in resources/lang/; placeholders %1, %2, ... are filled by MessageText.
#include <cstdint>

namespace tonecast::cli::message_text {

// The numbers run in blocks with gaps, e.g. 36707 is followed by 36709. The code uses only the
// names and never computes with these values.
inline constexpr uint32_t kUnexpectedArgument = 36700;
inline constexpr uint32_t kNeedsValue = 36701;
inline constexpr uint32_t kTakesNoValue = 36702;
inline constexpr uint32_t kUnknownCommand = 36703;
inline constexpr uint32_t kNoProfile = 36704;
inline constexpr uint32_t kNoDriveOrImage = 36705;
inline constexpr uint32_t kNoAudioDisc = 36706;
inline constexpr uint32_t kNameDriveOrImage = 36707;
inline constexpr uint32_t kNeedsFolder = 36709;
inline constexpr uint32_t kNoSuchSetting = 36715;
inline constexpr uint32_t kSettingDoesNotFit = 36716;
inline constexpr uint32_t kSettingNotWritten = 36717;
inline constexpr uint32_t kNoDisplay = 36718;
inline constexpr uint32_t kShowNeedsProfile = 36725;
inline constexpr uint32_t kJsonListsProfiles = 36726;
// The block from 36795 on is used by the rip, cddb and drive commands; the names, not the order,
// tie each id to its use.
inline constexpr uint32_t kServerForm = 36795;
inline constexpr uint32_t kChooseForm = 36796;
inline constexpr uint32_t kDriveOrBatch = 36797;
inline constexpr uint32_t kBatchSummary = 36798;
inline constexpr uint32_t kNamesNotWrittenTo = 36799;
inline constexpr uint32_t kNoNamesForDisc = 36800;
inline constexpr uint32_t kProfileNeedsName = 36801;
inline constexpr uint32_t kTracksForm = 36802;
inline constexpr uint32_t kAccurateRipNeedsFile = 36803;
inline constexpr uint32_t kCddbFoundNoNames = 36804;
inline constexpr uint32_t kNamesNotCached = 36805;
inline constexpr uint32_t kNoSuchTrack = 36806;
inline constexpr uint32_t kNoCueSheet = 36807;
inline constexpr uint32_t kCueSheetWritten = 36808;

}  // namespace tonecast::cli::message_text
