#pragma once
// String-table ids of the CD creator's and the eraser's texts (status line,
// questions, waiting-for-disc texts, failure messages).
#include <cstdint>

namespace tonecast::cdaudio::burn_text {

inline constexpr uint32_t kNoRecorder = 30500;
inline constexpr uint32_t kAskEraseDisc = 30501;
inline constexpr uint32_t kAllEncodesFailed = 30502;
inline constexpr uint32_t kAskContinueAfterFailedEncodes = 30503;
inline constexpr uint32_t kCheckingDiscStatus = 30504;
inline constexpr uint32_t kEjectingDisc = 30505;
inline constexpr uint32_t kWaitingDisc = 30506;
inline constexpr uint32_t kBurnDiscStarting = 30507;
inline constexpr uint32_t kAskEjectAfterCancel = 30508;
inline constexpr uint32_t kWriteFailedStatus = 30509;
inline constexpr uint32_t kAskEjectAfterWriteFailure = 30510;
inline constexpr uint32_t kBurnSuccessfulStatus = 30511;
inline constexpr uint32_t kAskEjectAfterSuccess = 30512;
inline constexpr uint32_t kWaitingToBurnNext = 30513;
inline constexpr uint32_t kAskBurnAnother = 30514;
inline constexpr uint32_t kTempFolderFailed = 30515;
inline constexpr uint32_t kCheckingDiscNotice = 30516;
inline constexpr uint32_t kErasingDisc = 30517;
inline constexpr uint32_t kErasingCompleted = 30518;
inline constexpr uint32_t kAskInsertDisc = 30519;
inline constexpr uint32_t kDiscNotEmpty = 30520;
inline constexpr uint32_t kAskOtherDiscTooSmall = 30521;
inline constexpr uint32_t kBurnStarting = 30522;
inline constexpr uint32_t kWritingLeadIn = 30523;
inline constexpr uint32_t kWritingData = 30524;
inline constexpr uint32_t kClosingData = 30525;
inline constexpr uint32_t kWritingAudioTracks = 30526;
inline constexpr uint32_t kWritingAudioTrackN = 30527;  // %d: the track number
inline constexpr uint32_t kClosingAudioTrack = 30528;
inline constexpr uint32_t kCannotStopDataBurn = 30529;
inline constexpr uint32_t kAskStopAudioBurn = 30530;
inline constexpr uint32_t kWaitingCaption = 30531;
inline constexpr uint32_t kWaitingForDisc = 30532;
inline constexpr uint32_t kReasonRewritableNotEmpty = 30533;
inline constexpr uint32_t kReasonNoDisc = 30534;
inline constexpr uint32_t kReasonNotCd = 30535;
inline constexpr uint32_t kReasonNotWritable = 30536;
inline constexpr uint32_t kReasonNoSpace = 30537;
inline constexpr uint32_t kReasonCheckFailed = 30538;
inline constexpr uint32_t kDiscTypeEmpty = 30539;
inline constexpr uint32_t kDiscTypeCdRom = 30540;
inline constexpr uint32_t kDiscTypeCdR = 30541;
inline constexpr uint32_t kDiscTypeCdRw = 30542;
inline constexpr uint32_t kDiscTypeDvdMinusR = 30543;
inline constexpr uint32_t kDiscTypeDvdMinusRw = 30544;
inline constexpr uint32_t kDiscTypeDvdPlusRw = 30545;
inline constexpr uint32_t kDiscTypeDvdPlusR = 30546;
inline constexpr uint32_t kDiscTypeUnsupported = 30547;
inline constexpr uint32_t kDriveUnknown = 30548;
inline constexpr uint32_t kEraseCaption = 30549;
inline constexpr uint32_t kQuickErase = 30550;
inline constexpr uint32_t kFullErase = 30551;
inline constexpr uint32_t kEraseButton = 30552;
inline constexpr uint32_t kChooseRecorder = 30553;
inline constexpr uint32_t kAskEjectAfterErase = 30554;
inline constexpr uint32_t kEraseFailed = 30555;
inline constexpr uint32_t kUnexpectedFailure = 30556;
inline constexpr uint32_t kDiscStateUnreadable = 30557;
inline constexpr uint32_t kWriterTimeout = 30558;
inline constexpr uint32_t kWriteParamsRejected = 30559;
inline constexpr uint32_t kCloseSessionFailed = 30560;
inline constexpr uint32_t kCueSheetRejected = 30561;
inline constexpr uint32_t kBurnNotStarted = 30562;
inline constexpr uint32_t kTrackCountOutOfRange = 30563;
inline constexpr uint32_t kTemporaryFileEmpty = 30564;     // %s: the entry's name
inline constexpr uint32_t kTrackFileUnusable = 30565;      // %s: the path
inline constexpr uint32_t kVerifying = 30566;
inline constexpr uint32_t kVerified = 30567;
inline constexpr uint32_t kVerifyDiffers = 30568;          // %d sector, %d track
inline constexpr uint32_t kVerifyUnreadable = 30569;       // %d sector, %d track
inline constexpr uint32_t kWriteCommandFailed = 30570;
inline constexpr uint32_t kBurnIncomplete = 30571;
inline constexpr uint32_t kDiscTooSmall = 30572;
inline constexpr uint32_t kCannotErase = 30573;
inline constexpr uint32_t kFreeSpaceLabel = 30574;
inline constexpr uint32_t kDataSizeLabel = 30575;
inline constexpr uint32_t kDiscTypeLabel = 30576;
inline constexpr uint32_t kEncodingCompilation = 30577;
inline constexpr uint32_t kTrackFileChangedSize = 30578;  // %s: the path

// Why an image recorder was refused (burnkit's ImageRecorderFault, worded here).
inline constexpr uint32_t kImageSpecMissing = 37280;
inline constexpr uint32_t kImageSpecNotImage = 37281;
inline constexpr uint32_t kImageSpecNotCue = 37282;         // %1 the path
inline constexpr uint32_t kImageSpecTwoMedia = 37283;       // %1 the recorder text "image:..."
inline constexpr uint32_t kImageSpecBadCount = 37284;       // %1 the option
inline constexpr uint32_t kImageSpecSwapNotBlank = 37285;   // %1 the option
inline constexpr uint32_t kImageSpecBadSector = 37286;      // %1 the option's name, %2 the option
inline constexpr uint32_t kImageSpecUnknownOption = 37287;  // %1 the option, quoted
inline constexpr uint32_t kImageSpecLoadNeedsMedium = 37288;  // %1 the recorder text "image:..."
inline constexpr uint32_t kImageOutOfMemory = 37289;        // %1 the cue path

// The data disc's item tree and its image file.
inline constexpr uint32_t kDataNothingToPut = 37300;
inline constexpr uint32_t kDataLinkOutOfTree = 37301;      // %1 the path
inline constexpr uint32_t kDataBrokenLink = 37302;         // %1 the path
inline constexpr uint32_t kDataLinkAbove = 37303;          // %1 the path
inline constexpr uint32_t kDataNotFileOrFolder = 37304;    // %1 the path
inline constexpr uint32_t kDataFileTooLarge = 37305;       // %1 the path
inline constexpr uint32_t kDataOutOfMemory = 37306;
inline constexpr uint32_t kDataCannotBeRead = 36710;       // %1 the path (the command line's own text)
inline constexpr uint32_t kImageCannotCreate = 37310;      // %1 the folder, %2 the system's reason
inline constexpr uint32_t kImageWriteFailed = 37311;
inline constexpr uint32_t kImageWriteFailedBecause = 37312;  // %1 the system's reason
inline constexpr uint32_t kImageStoppedKept = 37313;       // %1 the path
inline constexpr uint32_t kImageStoppedNotWritten = 37314;  // %1 the path
inline constexpr uint32_t kImageCannotSave = 37315;        // %1 the path, %2 the system's reason
inline constexpr uint32_t kImageTreeUnusable = 37316;
inline constexpr uint32_t kImageSourceUnopenable = 37317;  // %1 the path, %2 the system's reason
inline constexpr uint32_t kImageSourceChangedSize = 37318;  // %1 the path
inline constexpr uint32_t kImageSourceUnreadable = 37319;  // %1 the path, %2 the system's reason
inline constexpr uint32_t kImageSourceShorter = 37320;     // %1 the path
inline constexpr uint32_t kDataDiscCannotBeLaidOut = 36780;  // the command line's own text

// Why the image named by "load" cannot be read.
inline constexpr uint32_t kImageLoadCannotOpen = 37520;       // %1 the file
inline constexpr uint32_t kImageLoadSheetTooLarge = 37521;    // %1 the cue path
inline constexpr uint32_t kImageLoadLineTooLong = 37522;      // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadSeveralFiles = 37523;     // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadFileNotBinary = 37524;    // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadBadTrackLine = 37525;     // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadTrackNotRaw = 37526;      // %1 the cue path, %2 the line, %3 the type
inline constexpr uint32_t kImageLoadBeforeTrack = 37527;      // %1 the cue path, %2 the line, %3 the keyword
inline constexpr uint32_t kImageLoadBadTime = 37528;          // %1 the cue path, %2 the line, %3 the time
inline constexpr uint32_t kImageLoadBadSession = 37529;       // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadBadLeadOut = 37530;       // %1 the cue path, %2 the line
inline constexpr uint32_t kImageLoadNoFileOrTrack = 37531;    // %1 the cue path
inline constexpr uint32_t kImageLoadBinTooLarge = 37532;      // %1 the BIN
inline constexpr uint32_t kImageLoadNoIndex01 = 37533;        // %1 the cue path, %2 the track
inline constexpr uint32_t kImageLoadAddressesDecrease = 37534;  // %1 the cue path
inline constexpr uint32_t kImageLoadEmptyTrack = 37535;       // %1 the cue path, %2 the track
inline constexpr uint32_t kImageLoadPregapsTooLong = 37536;   // %1 the cue path
inline constexpr uint32_t kImageLoadCannotRead = 37537;       // %1 the BIN
inline constexpr uint32_t kImageLoadWorkFile = 37538;         // %1 the folder, %2 the system's reason

}  // namespace tonecast::cdaudio::burn_text
