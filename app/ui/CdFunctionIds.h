/*
 * Gathers the numeric ids that tie the CD ripper and creator to menu resources, command dispatch
 * and translated texts, so every panel uses the same numbers. Other code looks these values up,
 * for instance Text(id) for captions and a switch over command ids in the rip panel. Changing a
 * value therefore breaks its link to that resource or string.
 */
#pragma once
// Ids of the CD ripper's commands, menus and texts.
#include <cstdint>

namespace tonecast::ui {

// Menu resource ids of the ripper's menu bar and of its list's context menu.
inline constexpr uint32_t kRipperMenuId = 132;
// The creator's pair of ids follows the ripper's pair, menu bar first and context menu second.
inline constexpr uint32_t kRipperContextMenuId = 133;
inline constexpr uint32_t kCreatorMenuId = 134;
inline constexpr uint32_t kCreatorContextMenuId = 135;

// The active function, as "last_run_function" stores it.
enum class Function { kConverter = 0, kRipper = 1, kCreator = 2 };

namespace command {
// Command ids start at 33601, and the rip panel's RunCommand switches on them.
inline constexpr uint32_t kOpenDiscImage = 33601;
inline constexpr uint32_t kRipChecked = 33602;
inline constexpr uint32_t kRipSelected = 33603;
inline constexpr uint32_t kReadLocalCddb = 33605;
inline constexpr uint32_t kReadRemoteCddb = 33606;
inline constexpr uint32_t kReadWinampCddb = 33607;
inline constexpr uint32_t kCddbBatchQuery = 33608;
inline constexpr uint32_t kContextCddb = 33609;
inline constexpr uint32_t kCheckSelect = 33610;
inline constexpr uint32_t kUncheckSelect = 33611;
inline constexpr uint32_t kRename = 33612;
// The burn commands form their own group starting at 33620, separate from the rip group.
inline constexpr uint32_t kBurnCd = 33620;
inline constexpr uint32_t kStopBurnCd = 33621;
inline constexpr uint32_t kEraseRewritableCd = 33622;
// "Select CD Rom" items: one per drive, from this id in drive order.
inline constexpr uint32_t kFirstDrive = 33650;
// 33650 to 33699 inclusive gives 50 drive items; RunCommand maps id 33653 to drive index 3 by
// subtracting kFirstDrive.
inline constexpr uint32_t kLastDrive = 33699;
}  // namespace command

namespace rip_text {
// Text ids for the CD panels and pages; a trailing comment shows the placeholders a string is
// filled with, such as %1 for QString::arg.
inline constexpr uint32_t kRipperTab = 33500;
inline constexpr uint32_t kCreatorTab = 33501;
inline constexpr uint32_t kOpenDiscImage = 33502;
inline constexpr uint32_t kDriveLabel = 33503;
inline constexpr uint32_t kArtistLabel = 33504;
inline constexpr uint32_t kProfileLabel = 33505;
inline constexpr uint32_t kDoorButton = 33506;
inline constexpr uint32_t kCddbButton = 33507;
inline constexpr uint32_t kRipButton = 33508;
inline constexpr uint32_t kStopButton = 33509;
inline constexpr uint32_t kImageFilter = 33510;
inline constexpr uint32_t kNoDisc = 33511;
inline constexpr uint32_t kNumberColumn = 33512;
inline constexpr uint32_t kFormatColumn = 33513;
inline constexpr uint32_t kAccurateRipColumn = 33514;
inline constexpr uint32_t kResumeButton = 33515;
// After a rip ends, the rip panel fills this with the v1 and v2 checksums in hex.
inline constexpr uint32_t kAccurateRipResult = 33516;  // "v1 %1, v2 %2"
inline constexpr uint32_t kServersButton = 33517;
// Titles of the three CD preference pages.
inline constexpr uint32_t kCddbPage = 33520;
inline constexpr uint32_t kCdRipPage = 33521;
inline constexpr uint32_t kCdBurnPage = 33522;
inline constexpr uint32_t kLocalCddbPath = 33523;
inline constexpr uint32_t kWinampDbPath = 33524;
inline constexpr uint32_t kRemoteCddb = 33525;
inline constexpr uint32_t kTimeoutSeconds = 33526;
inline constexpr uint32_t kLocalCddbFormat = 33527;
inline constexpr uint32_t kWindowsFormat = 33528;
inline constexpr uint32_t kUnixFormat = 33529;
inline constexpr uint32_t kCddbOrder = 33530;
inline constexpr uint32_t kEjectAfterRip = 33532;
inline constexpr uint32_t kLockWhileRipping = 33533;
inline constexpr uint32_t kBurnTempFolder = 33534;
inline constexpr uint32_t kBrowse = 33535;
inline constexpr uint32_t kRipOutputFolder = 33536;
inline constexpr uint32_t kIgnoreButton = 33540;
inline constexpr uint32_t kDeleteFilesButton = 33541;
inline constexpr uint32_t kAudioCd = 33542;
inline constexpr uint32_t kDataDisc = 33543;
inline constexpr uint32_t kRecorderLabel = 33544;
inline constexpr uint32_t kSpeedLabel = 33545;
inline constexpr uint32_t kCopiesLabel = 33546;
inline constexpr uint32_t kGapLabel = 33547;
inline constexpr uint32_t kAddImageRecorder = 33548;
inline constexpr uint32_t kBurnButton = 33549;
// The three placeholders take the used, total and free amounts of the disc, in that order.
inline constexpr uint32_t kCapacityMinutes = 33550;    // "%1 of %2 min used, %3 min free"
inline constexpr uint32_t kCapacityMegabytes = 33551;  // "%1 of %2 MB used, %3 MB free"
inline constexpr uint32_t kCapacityNoDisc = 33552;
inline constexpr uint32_t kEraseDiscButton = 33553;
inline constexpr uint32_t kGapSeconds = 33554;         // "%1 s"
inline constexpr uint32_t kImageRecorderFilter = 33555;
inline constexpr uint32_t kCloseTrayButton = 33556;
// The disc-state texts form a separate block starting at 35300, apart from the 335xx captions.
inline constexpr uint32_t kDiscLine = 35300;         // "Disc: %1"
inline constexpr uint32_t kDiscBlank = 35301;        // "%1, blank"
inline constexpr uint32_t kDiscAppendable = 35302;   // "%1, appendable"
inline constexpr uint32_t kDiscFinalized = 35303;    // "%1, finalized"
// Add, Remove and Clear form a consecutive run starting at 35500.
inline constexpr uint32_t kAddButton = 35500;  // the creator's button bar
inline constexpr uint32_t kRemoveButton = 35501;
inline constexpr uint32_t kClearButton = 35502;
}  // namespace rip_text

}  // namespace tonecast::ui
