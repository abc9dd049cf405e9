// wavecast recorders: the CD recorders burnkit finds, with their write speeds and
// the state of the disc in each.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/cdaudio/ImageRecorderText.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::cli {
namespace {

using namespace tonecast::burnkit;

// Lists the write speeds the drive reports, each divided by 176 with the remainder dropped, so a
// reported 7056 prints as "40x". At most 32 are read, and the loop also caps a reported count
// above 32.
std::string WriteSpeedsText(ICdRecorder* recorder) {
  CBurnerScsi* scsi = nullptr;
  // With no SCSI handle the result is a plain "-" rather than a translated message.
  if (recorder->GetScsi(&scsi) != S_OK) return "-";
  uint32_t speeds[32] = {};
  const int32_t count = scsi->GetWriteSpeeds(speeds, 32);
  if (count <= 0) return MessageText(message_text::kNoSpeedsReported);
  std::string text;
  for (int32_t i = 0; i < count && i < 32; ++i) {
    if (!text.empty()) text += " ";
    text += std::to_string(speeds[i] / 176) + "x";
  }
  return text;
}

std::string DiscStateText(ICdRecorder* recorder) {
  // A missing, unready or incompatible disc is reported before the profile or disc state is asked
  // for.
  switch (recorder->GetUnitState()) {
    case kUnitNoMedium:
      return MessageText(message_text::kNoDisc);
    case kUnitNotReady:
      return MessageText(message_text::kDriveNotReady);
    case kUnitIncompatibleMedium:
      return MessageText(message_text::kIncompatibleDisc);
    default:
      break;
  }
  int32_t profile = 0;
  recorder->GetCurrentProfile(&profile);
  // Profile 0x0A is named CD-RW and 0x09 CD-R; any other value, including the 0 left when the
  // query does not set it, shows as CD.
  const char* kind = profile == 0x0A ? "CD-RW" : (profile == 0x09 ? "CD-R" : "CD");
  int32_t status = 0;
  int32_t capacity = 0;
  if (recorder->GetDiscState(&status, &capacity) != S_OK) {
    return MessageText(message_text::kNotRecordable, {kind});
  }
  static constexpr uint32_t kStatus[] = {message_text::kBlankDisc, message_text::kAppendableDisc,
                                         message_text::kCompleteDisc, message_text::kOtherDisc};
  // The capacity plus 150 is split into minutes and seconds: 359850 gives 360000, so 360000 / 4500
  // = 80 minutes and (360000 / 75) % 60 = 0 seconds, shown as "80:00".
  const int32_t minutes = (capacity + 150) / 4500;
  const int32_t seconds = ((capacity + 150) / 75) % 60;
  char size[32];
  std::snprintf(size, sizeof size, "%02d:%02d", minutes, seconds);
  // Masking with 3 keeps the index inside the four messages: 0 blank, 1 appendable, 2 complete, 3
  // other.
  return MessageText(kStatus[status & 3], {kind, size});
}

constexpr OptionDescription kOptions[] = {
    {"--recorder", "image:PATH.cue[?OPTIONS]", help_text::kRecordersRecorder, OptionArity::kRepeated},
    {"--no-system-drives", "", help_text::kRecordersNoSystemDrives},
};

// recorders takes no operand, and the first one given is quoted in the refusal.
std::string ParseOptions(std::span<const std::string> args, ParsedArguments& parsed) {
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (!parsed.Operands().empty()) {
    return MessageText(message_text::kUnexpectedArgumentRecorders, {Quoted(parsed.Operands().front())});
  }
  return {};
}

// The image recorders' addresses are checked when they are added, which registers them.
std::string Check(std::span<const std::string> args) {
  ParsedArguments parsed;
  return ParseOptions(args, parsed);
}

// Image recorders are added first, in the order given, and the first one refused ends the run with
// kExitUsage before any drive is scanned.
int RunRecorders(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  if (const std::string error = ParseOptions(args, parsed); !error.empty()) {
    err << "wavecast recorders: " << error << "\n";
    return kExitUsage;
  }
  for (const std::string& recorder : parsed.Values("--recorder")) {
    ImageRecorderRefusal refusal;
    if (AddImageRecorder(recorder.c_str(), &refusal) != S_OK) {
      err << "wavecast recorders: " << cdaudio::ImageRecorderRefusalText(refusal) << "\n";
      return kExitUsage;
    }
  }
  const bool systemDrives = !parsed.Has("--no-system-drives");
  // With --no-system-drives the scan is switched off and deviceCount stays 0, so no
  // unanswered-drives note can follow.
  if (!systemDrives) SetSystemDriveScan(0);
  // Optical drives the scan could not open are reported with the reason.
  char devices[26][64] = {};
  // Up to 26 optical drive names are read from /sys/class/block; only their count is used below.
  const int32_t deviceCount = systemDrives ? ListOpticalDrives("/sys/class/block", devices, 26) : 0;

  ICdEnumerator* enumerator = nullptr;
  if (CreateInstance(&enumerator) != S_OK) {
    err << "wavecast recorders: " << MessageText(message_text::kDriveScanFailed) << "\n";
    return kExitFailure;
  }
  char letters[26] = {};
  int32_t count = 0;
  enumerator->GetDriveList(letters, 26, &count);
  int32_t listed = 0;
  int32_t listedSystemDrives = 0;
  // Drives that fail to open or yield no recorder are passed over silently. Each listed drive
  // prints its letter, device name, write speeds or read-only, and disc state.
  for (int32_t i = 0; i < count && i < 26; ++i) {
    ICdDevice* device = nullptr;
    if (enumerator->OpenDevice(letters[i], &device) != S_OK) continue;
    ICdRecorder* recorder = nullptr;
    int32_t canWrite = 0;
    if (device->CreateRecorder(&recorder, &canWrite) == S_OK) {
      CBurnerScsi* scsi = nullptr;
      recorder->GetScsi(&scsi);
      out << letters[i] << ":  " << scsi->deviceName << "  "
          << (canWrite != 0 ? MessageText(message_text::kWritesAt, {WriteSpeedsText(recorder)})
                            : MessageText(message_text::kReadsOnly))
          << "  " << DiscStateText(recorder) << "\n";
      ++listed;
      // With deviceCount 2, letters D and E count as system drives and any letter from F on does
      // not.
      if (letters[i] < 'D' + deviceCount) ++listedSystemDrives;
      recorder->Release();
    }
    device->Release();
  }
  enumerator->Release();
  if (listed == 0) {
    out << MessageText(message_text::kNoCdRecorderFound) << "\n";
  }
  // The scan gives the system's optical drives the first letters; one that does not
  // answer is left out of the list, most often for want of access rights.
  if (systemDrives && listedSystemDrives < deviceCount) {
    // Unanswered drives are reported on err only, and the exit code stays kExitOk.
    err << MessageText(message_text::kDrivesDidNotAnswer,
                       {std::to_string(deviceCount - listedSystemDrives), std::to_string(deviceCount)})
        << "\n";
  }
  return kExitOk;
}


const SubcommandRegistration kRegistration({
    .name = "recorders",
    .synopsis = "recorders [--recorder image:PATH.cue[?OPTIONS]]... [--no-system-drives]",
    .summary = help_text::kRecordersSummary,
    .run = RunRecorders,
    .check = Check,
    .options = kOptions,
});

}  // namespace
}  // namespace tonecast::cli
