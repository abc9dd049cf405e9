// wavecast recorders: the CD recorders burnkit finds, with their write speeds and
// the state of the disc in each.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli/ArgumentParser.h"
#include "app/cli/Subcommand.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::cli {
namespace {

using namespace tonecast::burnkit;

std::string WriteSpeedsText(ICdRecorder* recorder) {
  CBurnerScsi* scsi = nullptr;
  if (recorder->GetScsi(&scsi) != S_OK) return "-";
  uint32_t speeds[32] = {};
  const int32_t count = scsi->GetWriteSpeeds(speeds, 32);
  if (count <= 0) return "none reported";
  std::string text;
  for (int32_t i = 0; i < count && i < 32; ++i) {
    if (!text.empty()) text += " ";
    text += std::to_string(speeds[i] / 176) + "x";
  }
  return text;
}

std::string DiscStateText(ICdRecorder* recorder) {
  switch (recorder->GetUnitState()) {
    case kUnitNoMedium:
      return "no disc";
    case kUnitNotReady:
      return "not ready";
    case kUnitIncompatibleMedium:
      return "incompatible disc";
    default:
      break;
  }
  int32_t profile = 0;
  recorder->GetCurrentProfile(&profile);
  const char* kind = profile == 0x0A ? "CD-RW" : (profile == 0x09 ? "CD-R" : "CD");
  int32_t status = 0;
  int32_t capacity = 0;
  if (recorder->GetDiscState(&status, &capacity) != S_OK) {
    return std::string(kind) + ", not recordable";
  }
  static const char* const kStatus[] = {"blank", "appendable", "complete", "other"};
  const int32_t minutes = (capacity + 150) / 4500;
  const int32_t seconds = ((capacity + 150) / 75) % 60;
  char size[32];
  std::snprintf(size, sizeof size, "%02d:%02d", minutes, seconds);
  return std::string(kStatus[status & 3]) + " " + kind + " (" + size + ")";
}

constexpr OptionDescription kOptions[] = {
    {"--recorder", "image:PATH.cue[?OPTIONS]", "Adds an image recorder; may be repeated.", OptionArity::kRepeated},
    {"--no-system-drives", "", "Lists only the recorders given with --recorder."},
};

int RunRecorders(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  if (const std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) {
    err << "wavecast recorders: " << error << "\n";
    return kExitUsage;
  }
  if (!parsed.Operands().empty()) {
    err << "wavecast recorders: unexpected argument \"" << parsed.Operands().front()
        << "\" (use --recorder image:PATH.cue[?OPTIONS] or --no-system-drives)\n";
    return kExitUsage;
  }
  for (const std::string& recorder : parsed.Values("--recorder")) {
    char error[512] = {};
    if (AddImageRecorder(recorder.c_str(), error, sizeof error) != S_OK) {
      err << "wavecast recorders: " << error << "\n";
      return kExitUsage;
    }
  }
  const bool systemDrives = !parsed.Has("--no-system-drives");
  if (!systemDrives) SetSystemDriveScan(0);
  // Optical drives the scan could not open are reported with the reason.
  char devices[26][64] = {};
  const int32_t deviceCount = systemDrives ? ListOpticalDrives("/sys/class/block", devices, 26) : 0;

  ICdEnumerator* enumerator = nullptr;
  if (CreateInstance(&enumerator) != S_OK) {
    err << "wavecast recorders: the drive scan failed\n";
    return kExitFailure;
  }
  char letters[26] = {};
  int32_t count = 0;
  enumerator->GetDriveList(letters, 26, &count);
  int32_t listed = 0;
  int32_t listedSystemDrives = 0;
  for (int32_t i = 0; i < count && i < 26; ++i) {
    ICdDevice* device = nullptr;
    if (enumerator->OpenDevice(letters[i], &device) != S_OK) continue;
    ICdRecorder* recorder = nullptr;
    int32_t canWrite = 0;
    if (device->CreateRecorder(&recorder, &canWrite) == S_OK) {
      CBurnerScsi* scsi = nullptr;
      recorder->GetScsi(&scsi);
      out << letters[i] << ":  " << scsi->deviceName << "  "
          << (canWrite != 0 ? "writes " + WriteSpeedsText(recorder) : std::string("reads only"))
          << "  " << DiscStateText(recorder) << "\n";
      ++listed;
      if (letters[i] < 'D' + deviceCount) ++listedSystemDrives;
      recorder->Release();
    }
    device->Release();
  }
  enumerator->Release();
  if (listed == 0) {
    out << "no CD recorder found\n";
  }
  // The scan gives the system's optical drives the first letters; one that does not
  // answer is left out of the list, most often for want of access rights.
  if (systemDrives && listedSystemDrives < deviceCount) {
    err << "note: " << (deviceCount - listedSystemDrives) << " of " << deviceCount
        << " optical drive(s) did not answer; opening /dev/srN needs membership of the "
        << "cdrom group\n";
  }
  return kExitOk;
}


const SubcommandRegistration kRegistration({
    "recorders",
    "recorders [--recorder image:PATH.cue[?OPTIONS]]... [--no-system-drives]",
    "List the CD recorders (letter, name, write speeds, disc state); --recorder adds an image "
    "recorder (options: none, cdr21, cdr74, cdr80, cdrw, cdrom, load, reader, refuse-cue, "
    "fail-write=N, swap, swap=KIND, busy-writes=N, not-ready).",
    RunRecorders,
    kOptions,
});

}  // namespace
}  // namespace tonecast::cli
