// wavecast burn: the CD creator from the command line. --audio takes any media the
// job list accepts (audio and video files, cue sheets, "SHEET.cue|N"); each entry
// is converted to a temporary CD-format WAV first, then burned session-at-once,
// --copies times, with CD-TEXT from the titles given, the cue sheets' or the files'
// tags, and a read-back check after each copy. --data burns a data disc (ISO 9660 + Joliet) from files and folders
// (with --audio, a CD-Extra), or writes its image into a file with --image.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/CdBurnProcedure.h"
#include "app/cdaudio/CdCreatorList.h"
#include "app/cdaudio/CdaSource.h"
#include "app/cdaudio/CompilationCdText.h"
#include "app/cdaudio/CueBurnTracks.h"
#include "app/cdaudio/CueParseErrorText.h"
#include "app/cdaudio/CueSheet.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/BurnTerminal.h"
#include "app/cli/DataDiscBurn.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/ProfileLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/conversion/EncodingThread.h"
#include "app/platform/ProgramPaths.h"
#include "burnkit/BurnHelper.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/CdText.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tonecast::cli {
namespace {

using namespace tonecast::burnkit;

namespace burn_text = cdaudio::burn_text;

struct BurnOptions {
  std::string recorder;
  std::vector<std::string> tracks;
  std::vector<std::string> dataPaths;
  std::optional<std::string> label;
  std::string imagePath;  // write the data disc's image here instead of burning
  int32_t gapSeconds = 2;
  int32_t speed = 0;
  int32_t copies = 1;
  std::optional<bool> verify;
  std::string title, performer, trackTitlesFile;
  bool eject = false;
  bool yes = false;
  bool cdText = true;
};

constexpr OptionDescription kOptions[] = {
    {"--recorder", "LETTER|image:PATH.cue[?OPTIONS]", help_text::kRecorderOption, OptionArity::kValue},
    {"--audio", "MEDIA...", help_text::kBurnAudio, OptionArity::kList, CompletionKind::kFile},
    {"--data", "PATH...", help_text::kBurnData, OptionArity::kList, CompletionKind::kFile},
    {"--label", "TEXT", help_text::kBurnLabel, OptionArity::kValue},
    {"--image", "FILE.iso", help_text::kBurnImage, OptionArity::kValue, CompletionKind::kFile},
    {"--copies", "N", help_text::kBurnCopies, OptionArity::kValue},
    {"--gap", "SECONDS", help_text::kBurnGap, OptionArity::kValue},
    {"--speed", "N", help_text::kBurnSpeed, OptionArity::kValue},
    {"--title", "TEXT", help_text::kBurnTitle, OptionArity::kValue},
    {"--performer", "TEXT", help_text::kBurnPerformer, OptionArity::kValue},
    {"--track-titles", "FILE", help_text::kBurnTrackTitles, OptionArity::kValue, CompletionKind::kFile},
    {"--no-cd-text", "", help_text::kBurnNoCdText},
    {"--verify", "", help_text::kBurnVerify},
    {"--no-verify", "", help_text::kBurnNoVerify},
    {"--eject", "", help_text::kEjectOption},
    {"--yes", "", help_text::kBurnYes},
};

bool ParseInt(const std::string& text, int32_t low, int32_t high, int32_t* value) {
  try {
    size_t used = 0;
    const long parsed = std::stol(text, &used);
    if (used != text.size() || parsed < low || parsed > high) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Fills options; an error text on refusal.
std::string ParseOptions(std::span<const std::string> args, BurnOptions* options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (!parsed.Operands().empty()) {
    return MessageText(message_text::kUnexpectedArgument, {Quoted(parsed.Operands().front())});
  }
  options->recorder = parsed.Value("--recorder").value_or("");
  options->tracks = parsed.Values("--audio");
  options->dataPaths = parsed.Values("--data");
  options->label = parsed.Value("--label");
  options->imagePath = parsed.Value("--image").value_or("");
  // Every value given is checked; the last one counts.
  const auto number = [&](std::string_view name, int32_t low, int32_t high, int32_t* into) {
    for (const std::string& text : parsed.Values(name)) {
      if (!ParseInt(text, low, high, into)) return false;
    }
    return true;
  };
  if (!number("--gap", 0, 60, &options->gapSeconds)) return MessageText(message_text::kGapRange);
  if (!number("--speed", 0, 100, &options->speed)) return MessageText(message_text::kSpeedRange);
  if (!number("--copies", 1, 99, &options->copies)) {
    return MessageText(message_text::kNumberRange, {"--copies", "1", "99"});
  }
  options->title = parsed.Value("--title").value_or("");
  options->performer = parsed.Value("--performer").value_or("");
  options->trackTitlesFile = parsed.Value("--track-titles").value_or("");
  if (parsed.Has("--verify") && parsed.Has("--no-verify")) {
    return MessageText(message_text::kExcludeEachOther, {"--verify", "--no-verify"});
  }
  if (parsed.Has("--verify")) options->verify = true;
  if (parsed.Has("--no-verify")) options->verify = false;
  options->cdText = !parsed.Has("--no-cd-text");
  options->eject = parsed.Has("--eject");
  options->yes = parsed.Has("--yes");
  if (!options->imagePath.empty()) {
    if (options->dataPaths.empty() || !options->tracks.empty() || !options->recorder.empty()) {
      return MessageText(message_text::kImageNeedsData);
    }
    return {};
  }
  if (options->recorder.empty() || (options->tracks.empty() && options->dataPaths.empty())) {
    return MessageText(message_text::kBurnNeeds);
  }
  if (options->label.has_value() && options->dataPaths.empty()) return MessageText(message_text::kLabelNeedsData);
  const bool titles = !options->title.empty() || !options->performer.empty() || !options->trackTitlesFile.empty();
  if (titles && (options->tracks.empty() || !options->dataPaths.empty())) {
    // CD-TEXT goes into the lead-in of a session-at-once audio CD only; titles
    // that would not be written are refused rather than dropped.
    return MessageText(message_text::kCdTextNeedsAudio);
  }
  return {};
}

std::string Check(std::span<const std::string> args) {
  BurnOptions options;
  return ParseOptions(args, &options);
}


bool ReadTrackTitles(const std::string& path, std::vector<std::string>* titles, std::ostream& err) {
  std::ifstream in(path);
  if (!in) {
    err << "wavecast burn: " << MessageText(message_text::kCannotRead, {path}) << "\n";
    return false;
  }
  std::string line;
  while (titles->size() < 99 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 160) line.resize(160);
    titles->push_back(line);
  }
  return true;
}

// Shows the status texts, the entries' encode results and the progress of the
// burn, one line each.
class TerminalBurnEvents final : public cdaudio::CdBurnEvents {
 public:
  TerminalBurnEvents(std::ostream& out, conversion::JobList& list) : out_(out), list_(list) {}
  void EntryChanged(int row) override {
    std::string line;
    {
      const conversion::JobList::LockedRows rows = list_.LockRows();
      if (row < 0 || row >= rows.Count()) return;
      conversion::Job& job = rows.JobAt(row);
      const conversion::JobStatus status = job.status;
      std::lock_guard lock(events_lock);
      if (shown_.size() < static_cast<size_t>(rows.Count())) shown_.resize(static_cast<size_t>(rows.Count()));
      if (shown_[static_cast<size_t>(row)] == status) return;
      shown_[static_cast<size_t>(row)] = status;
      const std::string name = job.source_path.substr(job.source_path.find_last_of('/') + 1);
      switch (status) {
        case conversion::JobStatus::kCompleted: line = MessageText(message_text::kEntryEncoded, {name}); break;
        case conversion::JobStatus::kAborted: line = MessageText(message_text::kItemStopped, {name}); break;
        case conversion::JobStatus::kFailed: {
          line = MessageText(message_text::kEntryConversionFailed, {name});
          // The converter's own last word says why.
          const std::vector<std::string> errors =
              job.converter != nullptr ? job.converter->ErrorLines() : std::vector<std::string>{};
          if (!errors.empty()) line += " (" + errors.back() + ")";
          break;
        }
        default: return;
      }
    }
    std::lock_guard lock(events_lock);
    out_ << line << "\n" << std::flush;
  }
  void Status(const std::string& text) override {
    std::lock_guard lock(events_lock);
    if (text.empty() || text == last_status_) return;
    last_status_ = text;
    out_ << text << "\n" << std::flush;
  }
  void Progress(int percent) override {
    std::lock_guard lock(events_lock);
    if (percent < shown_percent_ + 10 && !(percent == 100 && shown_percent_ < 100)) {
      if (percent < shown_percent_) shown_percent_ = percent - percent % 10;
      return;
    }
    shown_percent_ = percent - percent % 10;
    out_ << "  " << shown_percent_ << "%\n" << std::flush;
  }

 private:
  std::ostream& out_;
  conversion::JobList& list_;
  std::mutex events_lock;  // guards the stream and the fields below
  std::string last_status_;
  int shown_percent_ = 0;
  std::vector<conversion::JobStatus> shown_;
};

std::string Text(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

// The answers this command gives itself, and the go-on answers of --yes.
void SetAnswers(const BurnOptions& options, TerminalPrompt* prompt) {
  prompt->SetFixedAnswer(Text(burn_text::kAskEjectAfterSuccess), options.eject);
  prompt->SetFixedAnswer(Text(burn_text::kAskEjectAfterCancel), options.eject);
  // --copies N asked for N copies: every next one is wanted.
  prompt->SetFixedAnswer(Text(burn_text::kAskBurnAnother), true);
  prompt->SetFixedAnswer(Text(burn_text::kAskStopAudioBurn), true);
  prompt->SetFixedAnswer(Text(conversion::text_id::kAskStopEncoding), true);
  prompt->SetGoOn(Text(burn_text::kAskEraseDisc), GoOnAnswer::kYes);
  prompt->SetGoOn(Text(burn_text::kAskContinueAfterFailedEncodes), GoOnAnswer::kYes);
  prompt->SetGoOn(Text(burn_text::kAskEjectAfterWriteFailure), GoOnAnswer::kYes);
  // Nobody is there to change the disc: go on means give up waiting for another.
  prompt->SetGoOn(Text(burn_text::kAskInsertDisc), GoOnAnswer::kNo);
  prompt->SetGoOn(Text(burn_text::kAskOtherDiscTooSmall), GoOnAnswer::kNo);
}

// A cue sheet of one file per track (as rippers write them) adds each file whole,
// so that its gaps lie where the sheet puts them; any other sheet is expanded by
// the list into its tracks. False when the sheet names a file that is missing.
bool AddSheetOfFiles(const std::string& sheetPath, cdaudio::CdCreatorList* list,
                     std::vector<std::optional<track_gap_t>>* gaps, cdaudio::CompilationText* sheetText, bool* added,
                     std::ostream& err) {
  *added = false;
  cdaudio::CueParseError sheetError;
  const cdaudio::CueBurnTracks sheet =
      cdaudio::ReadCueBurnTracks(sheetPath, cdaudio::CueMessages{cdaudio::CueMessages::Discard().out, &sheetError});
  if (sheetError.fault != cdaudio::CueParseFault::kNone) err << cdaudio::CueParseErrorText(sheetPath, sheetError) << "\n";
  if (sheet.status == cdaudio::CueBurnStatus::kAudioFileMissing) {
    err << "wavecast burn: "
        << MessageText(message_text::kSheetTrackFileMissing, {sheetPath, std::to_string(sheet.problem_position)})
        << "\n";
    return false;
  }
  if (sheet.status != cdaudio::CueBurnStatus::kOk) return true;
  for (const cdaudio::CueBurnTrack& track : sheet.tracks) {
    const int row = list->Add(track.audio_file.string());
    if (row < 0) {
      err << "wavecast burn: " << MessageText(message_text::kNotCreatorMedia, {track.audio_file.string()}) << "\n";
      return false;
    }
    gaps->resize(static_cast<size_t>(list->Count()));
    (*gaps)[static_cast<size_t>(row)] = track.gap;
    sheetText->track_titles.resize(static_cast<size_t>(list->Count()));
    sheetText->track_titles[static_cast<size_t>(row)] = track.title;
    sheetText->track_performers.resize(static_cast<size_t>(list->Count()));
    sheetText->track_performers[static_cast<size_t>(row)] = track.performer;
  }
  if (sheetText->title.empty()) sheetText->title = sheet.title;
  if (sheetText->performer.empty()) sheetText->performer = sheet.performer;
  *added = true;
  return true;
}

// Adds every --audio item; false with a message for one that cannot be used.
bool AddEntries(const std::vector<std::string>& items, cdaudio::CdCreatorList* list,
                std::vector<std::optional<track_gap_t>>* gaps, cdaudio::CompilationText* sheetText, std::ostream& err) {
  for (std::string item : items) {
    std::error_code error;
    // The converter runs in the program folder: it needs absolute paths. A cue
    // track source keeps its "|N".
    const size_t bar = item.rfind('|');
    const std::string file = bar == std::string::npos ? item : item.substr(0, bar);
    const std::string suffix = bar == std::string::npos ? "" : item.substr(bar);
    if (const std::filesystem::path absolute = std::filesystem::absolute(file, error); !error) {
      item = absolute.string() + suffix;
    }
    const int before = list->Count();
    if (suffix.empty() && std::filesystem::is_directory(file, error)) {
      // A folder adds its media files, as the desktop's Add Folder does.
      if (list->Jobs().AddFolder(item) == 0) {
        err << "wavecast burn: " << MessageText(message_text::kNoMediaInFolder, {file}) << "\n";
        return false;
      }
      continue;
    }
    // A CD track ("<disc>/TrackNN.cda") is read from its drive or image.
    const std::optional<cdaudio::CdaSource> cdTrack = suffix.empty() ? cdaudio::SplitCdaSource(item) : std::nullopt;
    if (cdTrack ? !std::filesystem::exists(cdTrack->disc, error) : !std::filesystem::is_regular_file(file, error)) {
      err << "wavecast burn: " << MessageText(message_text::kCannotReadFile, {file}) << "\n";
      return false;
    }
    if (suffix.empty() && cdaudio::HasCueExtension(item)) {
      bool added = false;
      if (!AddSheetOfFiles(item, list, gaps, sheetText, &added, err)) return false;
      if (added) continue;
    }
    if (list->Add(item) < 0 || list->Count() == before) {
      err << "wavecast burn: " << MessageText(message_text::kNotCreatorMedia, {item}) << "\n";
      return false;
    }
    const conversion::JobList::LockedRows rows = list->Jobs().LockRows();
    for (int row = before; row < rows.Count(); ++row) {
      if (rows.JobAt(row).status == conversion::JobStatus::kUnknownFile) {
        err << "wavecast burn: " << MessageText(message_text::kNotCreatorMedia, {rows.JobAt(row).source_path}) << "\n";
        return false;
      }
    }
  }
  return true;
}

int RunBurn(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  BurnOptions options;
  if (const std::string error = ParseOptions(args, &options); !error.empty()) {
    err << "wavecast burn: " << error << "\n";
    return kExitUsage;
  }
  av_log_set_level(AV_LOG_QUIET);
  const config::SettingsStore& store = config::SettingsStore::Default();

  std::unique_ptr<cdaudio::DataDiscTree> dataTree;
  if (!options.dataPaths.empty()) {
    dataTree = BuildDataDisc(options.dataPaths, options.label, out, err);
    if (dataTree == nullptr) return kExitFailure;
    if (!options.imagePath.empty()) {
      InterruptWatch watch;
      std::atomic<bool> stop{false};
      std::atomic<bool> watching{true};
      std::thread watcher([&] {
        while (watching.load()) {
          if (InterruptWatch::Interrupted()) stop = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
      const int written = WriteDataDiscImage(dataTree.get(), options.imagePath, &stop, out, err);
      watching = false;
      watcher.join();
      return written;
    }
  }

  std::unique_ptr<config::FileProfile> profile = config::FindProfile("wav", platform::ProgramFolder());
  if (profile == nullptr) {
    err << "wavecast burn: " << MessageText(message_text::kWavProfileMissing, {Quoted("wav")}) << "\n";
    return kExitFailure;
  }
  cdaudio::CdCreatorList list(*profile, [](uint32_t id) { return Text(id); });
  std::vector<std::optional<track_gap_t>> sheetGaps;
  cdaudio::CompilationText sheetText;
  if (!AddEntries(options.tracks, &list, &sheetGaps, &sheetText, err)) return kExitUsage;

  ICdRecorder* recorder = FindRecorder(options.recorder, "wavecast burn", err);
  if (recorder == nullptr) return kExitFailure;
  const bool imageRecorder = options.recorder.rfind("image:", 0) == 0;

  TerminalPrompt prompt("wavecast burn", out, err, options.yes);
  SetAnswers(options, &prompt);
  TerminalWaitingView waiting(err, prompt.Interactive());
  TerminalBurnEvents events(out, list.Jobs());
  CdTextEncoder cdText;
  cdaudio::CompilationText discText;
  discText.title = options.title;
  discText.performer = options.performer;
  if (!options.trackTitlesFile.empty() && !ReadTrackTitles(options.trackTitlesFile, &discText.track_titles, err))
    return kExitFailure;
  // The titles given come first, then the cue sheets' (a ripper's sheet keeps the
  // disc's CD-TEXT, so burning it again brings the titles back), then the entries'
  // own tags. A CD-Extra's audio session carries no CD-TEXT.
  discText.FillMissingFrom(sheetText);
  discText.FillMissingFrom(cdaudio::TextFromEntryTags(list.Jobs()));
  const bool withCdText = options.cdText && options.dataPaths.empty() && !discText.Empty();
  bool cdTextFailed = false;

  cdaudio::CdBurnChoices choices;
  choices.recorder = recorder;
  choices.device_name = options.recorder;
  choices.kind = options.tracks.empty() ? cdaudio::CompilationKind::kDataDisc : cdaudio::CompilationKind::kAudioCd;
  choices.copies = options.copies;
  choices.speed = options.speed;
  choices.gap_seconds = options.gapSeconds;
  // An image recorder reads back in no time; a real drive as the setting says.
  choices.verify = options.verify.value_or(imageRecorder || config::ReadIntSetting("verifyburn", store) == 1);
  choices.data_tree = dataTree.get();
  if (withCdText) {
    choices.cd_text_for_rows = [&](const std::vector<int>& rows) -> CdTextEncoder* {
      if (!cdaudio::EncodeCompilationText(discText, rows, &cdText)) {
        err << "wavecast burn: " << MessageText(message_text::kTitlesTooLong) << "\n";
        cdTextFailed = true;
        return nullptr;
      }
      return &cdText;
    };
  }
  choices.entry_gaps = sheetGaps;
  choices.encoder_threads = config::ReadIntSetting("max_running_processes", store);
  choices.burn_temp = config::ReadTextSetting("burntemp", store);

  InterruptWatch watch;
  cdaudio::CdBurnProcedure procedure(list, choices, prompt, waiting, events, [](uint32_t id) { return Text(id); });
  int exitCode = kExitFailure;
  if (procedure.Start()) {
    bool stopped = false;
    while (procedure.Busy()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (InterruptWatch::Interrupted() && !stopped) {
        stopped = true;
        err << "wavecast burn: " << MessageText(message_text::kStoppingOnInterrupt) << "\n";
        procedure.StopNow();
      }
    }
    procedure.Wait();
    const cdaudio::CdBurnOutcome outcome = procedure.Outcome();
    for (const std::string& failure : outcome.failures) {
      (void)failure;  // each was shown as it happened
    }
    if (outcome.copies_burned > 0 && outcome.copies_failed == 0 && !outcome.stopped && !cdTextFailed &&
        prompt.Unasked().empty()) {
      out << (outcome.copies_burned == 1
                  ? MessageText(message_text::kOneCopyBurned)
                  : MessageText(message_text::kCopiesBurned, {std::to_string(outcome.copies_burned)}))
          << "\n";
      exitCode = kExitOk;
    }
  } else {
    // Start told why (no recorder, the entry count) or the wait for a disc ended.
    const std::string reason = waiting.Reason();
    if (!reason.empty()) err << "wavecast burn: " << reason << "\n";
  }
  recorder->Release();
  return exitCode;
}

const SubcommandRegistration kRegistration({
    .name = "burn",
    .synopsis = "burn --recorder LETTER|image:PATH.cue[?OPTIONS] [--audio MEDIA...] [--data PATH... [--label TEXT]] "
                "[--copies N] [--gap SECONDS] [--speed N] [--title TEXT --performer TEXT --track-titles FILE] [--no-cd-text] "
                "[--verify|--no-verify] [--eject] [--yes] | burn --data PATH... [--label TEXT] --image FILE.iso",
    .summary = help_text::kBurnSummary,
    .run = RunBurn,
    .check = Check,
    .options = kOptions,
});

}  // namespace
}  // namespace tonecast::cli
