/*
 * String-table ids for the CDDB lookup: socket, send, answer and time-out failures, the querying
 * and reading status, the lookup and server dialogs' captions and labels, and an answer too large.
 * The trailing comments give the printf marks a text carries.
 */
#pragma once
// String-table ids of the drive, CDDB and cache texts.
#include <cstdint>

namespace tonecast::cdaudio::text_id {

// The ids run from 30000 to 30023 without a gap.
inline constexpr uint32_t kQuerySocketFailed = 30000;   // "...GetLastError:%d, %s\n"
inline constexpr uint32_t kReadSocketFailed = 30001;
inline constexpr uint32_t kCannotConnect = 30002;       // "%s" the host
inline constexpr uint32_t kQuerySendFailed = 30003;     // "%d, %s"
inline constexpr uint32_t kQueryNoAnswer = 30004;
inline constexpr uint32_t kReadSendFailed = 30005;
inline constexpr uint32_t kReadNoAnswer = 30006;
inline constexpr uint32_t kTimeOut = 30007;
inline constexpr uint32_t kQueryingDisc = 30008;
inline constexpr uint32_t kReadingTitles = 30009;
inline constexpr uint32_t kRenamedNamesQuestion = 30010;
inline constexpr uint32_t kUnknownArtist = 30011;
inline constexpr uint32_t kUnknownAlbum = 30012;
inline constexpr uint32_t kLookupCaption = 30013;
inline constexpr uint32_t kCurrentActionLabel = 30014;
inline constexpr uint32_t kMessageLabel = 30015;
inline constexpr uint32_t kChooserCaption = 30016;
inline constexpr uint32_t kServerDialogCaption = 30017;
inline constexpr uint32_t kServerListLabel = 30018;
inline constexpr uint32_t kServerAddressLabel = 30019;
inline constexpr uint32_t kServerPortLabel = 30020;
inline constexpr uint32_t kServerDelete = 30021;
inline constexpr uint32_t kServerAdd = 30022;
inline constexpr uint32_t kResponseTooLarge = 30023;

}  // namespace tonecast::cdaudio::text_id
