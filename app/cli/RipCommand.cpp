// wavecast rip DRIVE|IMAGE.cue: rips the audio tracks of a disc into files of a
// profile, one converter per track, through the same rip session the desktop
// program uses; with AccurateRip checksums of every track, judged against an
// answer file when one is given, and a cue sheet of the rip on request.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/AccurateRipDisc.h"
#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/CddbLookup.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscLoader.h"
#include "app/cdaudio/DiscNamesOrder.h"
#include "app/cdaudio/RipDrive.h"
#include "app/cdaudio/DiscId.h"
#include "app/cdaudio/DiscToc.h"
#include "app/cdaudio/RipCueSheet.h"
#include "app/cdaudio/RipSession.h"
#include "app/cdaudio/RipTrackModel.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/ProfileLookup.h"
#include "app/config/SettingsCatalogue.h"
#include "app/conversion/ConverterCommandLine.h"
#include "app/platform/ProgramPaths.h"

namespace tonecast::cli {
namespace {

// The registration and the usage line printed after a parse error both use this text, so the two
// cannot differ.
constexpr std::string_view kSynopsis =
    "rip DRIVE|IMAGE.cue [--profile NAME|FILE] [--tracks 1,3-5] [--out DIR] [--cddb] [--cue] [--accuraterip FILE] "
    "[--eject] [--overwrite] [--json]";

constexpr OptionDescription kOptions[] = {
    {"--profile", "NAME|FILE", help_text::kProfileOption, OptionArity::kValue, CompletionKind::kFile},
    {"--tracks", "1,3-5", help_text::kRipTracks, OptionArity::kValue},
    {"--out", "DIR", help_text::kRipOut, OptionArity::kValue, CompletionKind::kFolder},
    {"--cddb", "", help_text::kRipCddb},
    {"--cue", "", help_text::kRipCue},
    {"--accuraterip", "FILE", help_text::kRipAccurateRip, OptionArity::kValue, CompletionKind::kFile},
    {"--eject", "", help_text::kEjectOption},
    {"--overwrite", "", help_text::kRipOverwrite},
    {"--json", "", help_text::kRipJson},
};

// Unset optionals mean the option was absent. When --profile is not given, profile stays empty,
// and that empty name is what FindProfileOrLastUsed receives.
struct RipOptions {
  std::string drive;
  std::string profile;
  // When absent, the check marks are left as loading set them; when present, exactly these track
  // numbers are checked.
  std::optional<std::set<int>> tracks;
  std::optional<std::string> output_folder;
  bool cddb = false;
  bool cue = false;
  std::optional<std::string> accuraterip;
  bool eject = false;
  bool overwrite = false;
  bool json = false;
};

// "1,3-5": track numbers 1 to 99.
bool ParseTrackList(const std::string& text, std::set<int>& tracks) {
  // The loop runs while position <= size, so the item after a final comma is parsed too. "1,"
  // therefore yields an empty last item and fails, and so does empty text.
  std::size_t position = 0;
  while (position <= text.size()) {
    const std::size_t comma = std::min(text.find(',', position), text.size());
    const std::string item = text.substr(position, comma - position);
    int first = 0, last = 0;
    char tail = 0;
    // The trailing %c catches leftovers: "3-5x" fills three fields and "3x" fills two in the
    // second form, so both fail. For "7" the first form stops after one field, and the second form
    // takes it.
    if (std::sscanf(item.c_str(), "%d-%d%c", &first, &last, &tail) == 2) {
    } else if (std::sscanf(item.c_str(), "%d%c", &first, &tail) == 1) {
      last = first;
    } else {
      return false;
    }
    // Both ends must lie in 1..99 and must not decrease, so "5-3" and "0" fail, while "1,3-5"
    // yields {1, 3, 4, 5}, with overlaps merged by the set.
    if (first < 1 || last > 99 || first > last) return false;
    for (int number = first; number <= last; ++number) tracks.insert(number);
    position = comma + 1;
  }
  return !tracks.empty();
}

// Refuses what the run could not use: empty --profile, --out or --accuraterip values, bad track
// lists, and anything but exactly one nonempty DRIVE or IMAGE operand.
std::string ParseOptions(std::span<const std::string> args, RipOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  // Every value given is checked; the last one counts.
  for (const std::string& name : parsed.Values("--profile")) {
    if (name.empty()) return MessageText(message_text::kProfileNeedsName);
    options.profile = name;
  }
  for (const std::string& text : parsed.Values("--tracks")) {
    std::set<int> tracks;
    if (!ParseTrackList(text, tracks)) return MessageText(message_text::kTracksForm);
    options.tracks = tracks;
  }
  for (const std::string& folder : parsed.Values("--out")) {
    if (folder.empty()) return MessageText(message_text::kNeedsFolder, {"--out"});
    options.output_folder = folder;
  }
  for (const std::string& file : parsed.Values("--accuraterip")) {
    if (file.empty()) return MessageText(message_text::kAccurateRipNeedsFile);
    options.accuraterip = file;
  }
  options.cddb = parsed.Has("--cddb");
  options.cue = parsed.Has("--cue");
  options.eject = parsed.Has("--eject");
  options.overwrite = parsed.Has("--overwrite");
  options.json = parsed.Has("--json");
  const std::vector<std::string>& operands = parsed.Operands();
  // A second operand is refused before a missing one is looked for, so "rip a b" names b in the
  // refusal.
  if (operands.size() > 1) return MessageText(message_text::kUnexpectedArgument, {Quoted(operands[1])});
  if (operands.empty() || operands[0].empty()) return MessageText(message_text::kNameDriveOrImage);
  options.drive = operands[0];
  return {};
}

// Runs the full option check without looking at drives, profiles or files.
std::string Check(std::span<const std::string> args) {
  RipOptions options;
  return ParseOptions(args, options);
}

// Only OnRipInterrupt sets this, and it does nothing else. Run's wait loop reads the flag and asks
// the session to stop.
std::atomic<bool> g_interrupted{false};
extern "C" void OnRipInterrupt(int) { g_interrupted = true; }

// An unattended rip answers the session's questions itself: rip again yes (a fresh
// list holds no ripped track), stop yes (the user pressed Ctrl+C).
class AnsweringPrompt final : public config::UserPrompt {
 public:
  explicit AnsweringPrompt(std::ostream& err) : err_(err) {}
  bool AskYesNo(std::string_view, config::MessageKind) override { return true; }
  // Messages the session shows go to err with the command prefix.
  void ShowMessage(std::string_view text, config::MessageKind) override { err_ << "wavecast rip: " << text << "\n"; }

 private:
  std::ostream& err_;
};

// The CDDB match chooser of an unattended rip takes the first match.
class FirstMatchPrompt final : public config::UserPrompt {
 public:
  // Every question is answered no, and every message is dropped.
  bool AskYesNo(std::string_view, config::MessageKind) override { return false; }
  void ShowMessage(std::string_view, config::MessageKind) override {}
};

// A command-line rip loads its disc once: there is no load timer to arm.
class NoTimers final : public cdaudio::DiscPollTimers {
 public:
  void ArmLoadTimer(std::chrono::milliseconds) override {}
  void CancelLoadTimer() override {}
};

// Pads the number to two digits, so track 7 shows as 07 inside the language's track label.
std::string TrackLabel(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return MessageText(message_text::kTrackLabel, {digits});
}

// Progress and outcomes as they come: a line rewritten in place on a terminal,
// plain lines otherwise, nothing on standard output with --json.
class TerminalListener final : public cdaudio::RipListener {
 public:
  // live selects in-place progress with carriage returns, and quiet (set for --json) keeps
  // standard output free. Error log lines still reach err when quiet.
  TerminalListener(const cdaudio::RipTrackModel& model, std::ostream& out, std::ostream& err, bool live, bool quiet)
      : model_(model), out_(out), err_(err), live_(live), quiet_(quiet) {}

  // On a live terminal no newline follows, so TrackProgress can overwrite this line with \r.
  void TrackStarted(int row, const std::string&) override {
    std::lock_guard lock(output_lock_);
    if (!quiet_)
      out_ << MessageText(message_text::kTrackRipping, {TrackLabel(model_.Row(row).track.track_number)})
           << (live_ ? "" : "\n") << std::flush;
  }
  // Progress appears only on a live terminal; plain output gets just the start and finish lines.
  void TrackProgress(int row, int percent) override {
    std::lock_guard lock(output_lock_);
    if (!quiet_ && live_)
      out_ << "\r" << TrackLabel(model_.Row(row).track.track_number) << ": " << percent << "%   " << std::flush;
  }
  // Only error lines are shown. On a live terminal a newline first ends the progress line, so the
  // error starts on a line of its own.
  void LogLine(int row, std::string_view line, bool error) override {
    if (!error) return;
    std::lock_guard lock(output_lock_);
    if (live_ && !quiet_) out_ << "\n";
    err_ << TrackLabel(model_.Row(row).track.track_number) << ": " << line << "\n";
  }
  // On a live terminal the line starts with \r, so the outcome replaces that track's progress
  // line.
  void TrackFinished(const cdaudio::RipTrackOutcome& outcome) override {
    std::lock_guard lock(output_lock_);
    if (quiet_) return;
    if (live_) out_ << "\r";
    const std::string label = TrackLabel(outcome.track_number);
    switch (outcome.status) {
      case cdaudio::RipTrackStatus::kCompleted:
        out_ << MessageText(message_text::kTrackCompleted, {label, outcome.file});
        break;
      case cdaudio::RipTrackStatus::kFailed: out_ << MessageText(message_text::kItemFailed, {label}); break;
      case cdaudio::RipTrackStatus::kAborted: out_ << MessageText(message_text::kItemStopped, {label}); break;
      case cdaudio::RipTrackStatus::kSkipped: out_ << MessageText(message_text::kTrackSkipped, {label}); break;
    }
    out_ << "\n";
  }

 private:
  const cdaudio::RipTrackModel& model_;
  std::ostream& out_;
  std::ostream& err_;
  const bool live_;
  const bool quiet_;
  std::mutex output_lock_;  // the worker and the main thread both write
};

// Aborted tracks are reported as failed in JSON; only completed and skipped tracks have words of
// their own.
const char* StatusWord(cdaudio::RipTrackStatus status) {
  switch (status) {
    case cdaudio::RipTrackStatus::kCompleted: return "completed";
    case cdaudio::RipTrackStatus::kSkipped: return "skipped";
    case cdaudio::RipTrackStatus::kFailed:
    case cdaudio::RipTrackStatus::kAborted: break;
  }
  return "failed";
}

// Filled only when an answer file was given and the track has both checksums; otherwise judged
// stays false and JSON shows null.
struct Verdict {
  bool judged = false;  // an answer file was given
  cdaudio::AccurateRipVerdict verdict;
};

// Works in a fixed order: parse, find the drive, read its table of contents, read the answer file,
// find the profile, load names, select tracks, run the session, then report checksums, the cue
// sheet and JSON. Every early refusal returns before any ripping starts.
int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  RipOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast rip: " << error << "\n" << HelpText(help_text::kUsage) << " wavecast " << kSynopsis << "\n";
    return kExitUsage;
  }
  const config::SettingsStore& store = config::SettingsStore::Default();

  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives();
  // The operand is matched against the listed drives, and no match is a usage error.
  const std::optional<cdaudio::CdDrive> drive = cdaudio::FindCdDrive(options.drive, drives);
  if (!drive) {
    err << "wavecast rip: " << MessageText(message_text::kNoDriveOrImage, {Quoted(options.drive)}) << "\n";
    return kExitUsage;
  }
  const std::optional<cdaudio::DiscToc> toc = cdaudio::ReadDiscToc(drive->device);
  // A disc with no readable table of contents, or with no audio tracks, ends with kExitFailure
  // rather than a usage error.
  if (!toc || toc->AudioTrackCount() == 0) {
    err << "wavecast rip: " << MessageText(message_text::kNoAudioDisc, {drive->device}) << "\n";
    return kExitFailure;
  }
  std::optional<cdaudio::AccurateRipAnswer> answer;
  if (options.accuraterip) {
    std::string error;
    // A bad answer file stops the run before ripping and shows the reader's own error text.
    answer = cdaudio::ReadAccurateRipAnswer(*options.accuraterip, error);
    if (!answer) {
      err << "wavecast rip: " << error << "\n";
      return kExitUsage;
    }
  }

  std::string profile_name;
  std::unique_ptr<config::FileProfile> profile =
      config::FindProfileOrLastUsed(options.profile, store, platform::ProgramFolder(), profile_name);
  if (profile == nullptr) {
    err << "wavecast rip: " << MessageText(message_text::kNoProfile, {Quoted(profile_name)}) << "\n";
    return kExitUsage;
  }

  // The disc is loaded as the rip panel loads it: names from the first source in
  // the "cddborder" order that has them; the CDDB server only with --cddb.
  cdaudio::RipTrackModel model;
  NoTimers timers;
  cdaudio::DiscLoader loader(model, timers);
  const cdaudio::LookupSettings lookup_settings = cdaudio::LookupSettingsFromStore();
  loader.SetDrives({*drive});
  loader.SetProfile(cdaudio::RipProfileValues::FromProfile(*profile, 0));
  loader.SetCacheFolder(lookup_settings.cddb_folder);
  loader.SetNamesOrder(config::ReadIntSetting("cddborder", store));
  loader.SetTocReader([](const cdaudio::CdDrive& source) { return cdaudio::ReadDiscToc(source.device); });
  loader.SetCdTextReader([](const cdaudio::CdDrive& source) { return cdaudio::ReadCdTextNames(source.device); });
  FirstMatchPrompt chooser;
  cdaudio::LookupReport silent_report;
  cdaudio::CddbLookup lookup(lookup_settings, [](uint32_t id) { return config::LanguageManager::Shared().GetString(id); },
                             chooser, silent_report);
  if (options.cddb) {
    // Installed only with --cddb, so without that option the loader is given no remote-name
    // source.
    loader.SetRemoteNames([&](const cdaudio::CdDrive&, const std::vector<cdaudio::TocEntry>& positions)
                              -> std::optional<cdaudio::DiscInfo> {
      cdaudio::DiscInfo found;
      if (!lookup.LookupDisc(positions, found)) {
        // A failed lookup prints the client's collected messages after the refusal and returns no
        // names.
        err << "wavecast rip: " << MessageText(message_text::kCddbFoundNoNames) << "\n" << lookup.client().Messages();
        return std::nullopt;
      }
      // Kept in the local cache, as wavecast cddb keeps what it finds.
      const auto line_ends =
          config::ReadIntSetting("format", store) == 1 ? cdaudio::LineEnds::kUnix : cdaudio::LineEnds::kWindows;
      // The "format" setting chooses the line ends: 1 writes Unix ends, any other value Windows
      // ends. A failed cache write only warns, and the found names are still returned.
      if (!cdaudio::WriteDiscCache(lookup_settings.cddb_folder, cdaudio::ComputeDiscId(positions), found,
                                   cdaudio::GenreDefault::kOther, line_ends))
        err << "wavecast rip: " << MessageText(message_text::kNamesNotCached) << "\n";
      return found;
    });
  }
  // Loads index 0, the one drive given to SetDrives; the names and rows are read straight after it
  // returns.
  loader.LoadDrive(0);
  const cdaudio::DiscInfo names = loader.View().names;
  // Each row is checked exactly when its number was asked for. Numbers with no row are collected
  // and the smallest is refused, so --tracks 2,12 on a ten-track disc names 12. This runs after
  // loading, so any --cddb lookup has already been made.
  if (options.tracks) {
    std::set<int> unknown = *options.tracks;
    for (int row = 0; row < model.RowCount(); ++row) {
      const int number = model.Row(row).track.track_number;
      model.SetChecked(row, options.tracks->count(number) != 0);
      unknown.erase(number);
    }
    if (!unknown.empty()) {
      err << "wavecast rip: " << MessageText(message_text::kNoSuchTrack, {std::to_string(*unknown.begin())}) << "\n";
      return kExitUsage;
    }
  }

  cdaudio::RipSettings settings = cdaudio::RipSettings::Read(store);
  if (options.output_folder) settings.output_root = *options.output_folder;
  std::error_code path_error;
  // The output root is made absolute and normalised against the current folder, so "out/../music"
  // run in /tmp becomes "/tmp/music". If that fails, the root stays as given.
  if (const auto absolute = std::filesystem::absolute(settings.output_root, path_error); !path_error)
    settings.output_root = absolute.lexically_normal().string();
  if (options.overwrite) settings.naming.overwrite = true;
  if (options.eject) settings.eject_when_done = true;
  const cdaudio::RipDiscNames disc_names{names.artist, names.album, names.genre, names.year};

  // Progress is rewritten in place only when JSON is off, out is std::cout and standard output is
  // a terminal; redirected output gets plain lines.
  const bool live = !options.json && &out == &std::cout && isatty(STDOUT_FILENO) == 1;
  TerminalListener listener(model, out, err, live, options.json);
  AnsweringPrompt prompt(err);
  cdaudio::DoorToggle door;
  cdaudio::RipDrive control(*drive, door);
  cdaudio::RipSession session(model, control, prompt, listener, conversion::ConverterProgramPath());

  // Ctrl+C is caught only while the rip runs, and the previous handler is restored after it. The
  // session is polled every 200 ms and asked to stop on each poll once the flag is set.
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = OnRipInterrupt;
  sigemptyset(&action.sa_mask);
  g_interrupted = false;
  sigaction(SIGINT, &action, &previous);
  session.Start(cdaudio::RipMode::kChecked, *profile, disc_names, settings);
  while (!session.WaitUntilEnded(std::chrono::milliseconds(200))) {
    if (g_interrupted.load()) session.Stop();
  }
  sigaction(SIGINT, &previous, nullptr);

  const std::vector<cdaudio::RipTrackOutcome> outcomes = session.Outcomes();
  const cdaudio::AccurateRipDiscIds ids = cdaudio::AccurateRipIdsOf(*toc);
  // verdicts runs parallel to outcomes, one entry per track.
  std::vector<Verdict> verdicts(outcomes.size());
  // An empty outcome list counts as failure, and any track that did not complete, skipped tracks
  // included, makes the exit kExitFailure.
  bool all_completed = !outcomes.empty();
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const cdaudio::RipTrackOutcome& outcome = outcomes[i];
    all_completed = all_completed && outcome.status == cdaudio::RipTrackStatus::kCompleted;
    // A track that lacks either checksum is neither judged nor printed.
    if (!outcome.accuraterip_v1 || !outcome.accuraterip_v2) continue;
    if (answer) {
      verdicts[i].judged = true;
      // The track number is turned into its position among the audio tracks before JudgeTrack is
      // called.
      verdicts[i].verdict = cdaudio::JudgeTrack(*answer, ids, cdaudio::AudioTrackPosition(*toc, outcome.track_number),
                                                *outcome.accuraterip_v1, *outcome.accuraterip_v2);
    }
    if (options.json) continue;
    out << TrackLabel(outcome.track_number) << ": AccurateRip v1 " << cdaudio::ChecksumHex(*outcome.accuraterip_v1)
        << " v2 " << cdaudio::ChecksumHex(*outcome.accuraterip_v2);
    if (verdicts[i].judged) {
      if (verdicts[i].verdict.accurate)
        out << MessageText(message_text::kAccurateMatch, {std::to_string(verdicts[i].verdict.confidence)});
      else
        out << MessageText(message_text::kAccurateNoMatch);
    }
    out << "\n";
  }

  std::string cue_path;
  // A cue sheet is written only when every track completed. A failed write turns the exit into
  // failure, while asking for --cue after an incomplete rip only warns.
  if (options.cue && all_completed) {
    std::string error;
    cue_path = cdaudio::WriteRipCueSheet(drive->device, *toc, disc_names, model.Rows(), outcomes, settings.naming, error);
    if (cue_path.empty()) {
      err << "wavecast rip: " << error << "\n";
      all_completed = false;
    } else if (!options.json) {
      out << MessageText(message_text::kCueSheetWritten, {cue_path}) << "\n";
    }
  } else if (options.cue) {
    err << "wavecast rip: " << MessageText(message_text::kNoCueSheet) << "\n";
  }

  if (options.json) {
    JsonWriter writer(out);
    writer.BeginObject();
    // The disc id is computed from the table of contents read at the start, not from anything the
    // loader found.
    writer.Key("discid").String(cdaudio::DiscIdText(cdaudio::ComputeDiscId(cdaudio::PositionList(*toc))));
    writer.Key("artist").String(disc_names.artist);
    writer.Key("album").String(disc_names.album);
    if (!cue_path.empty()) writer.Key("cue").String(cue_path);
    writer.Key("tracks").BeginArray();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
      const cdaudio::RipTrackOutcome& outcome = outcomes[i];
      writer.BeginObject();
      writer.Key("number").Integer(outcome.track_number);
      // Only completed tracks report a file; every other track gives an empty string.
      writer.Key("file").String(outcome.status == cdaudio::RipTrackStatus::kCompleted ? outcome.file : "");
      writer.Key("status").String(StatusWord(outcome.status));
      const auto checksum = [&](const char* key, const std::optional<uint32_t>& value) {
        writer.Key(key);
        if (value) writer.String(cdaudio::ChecksumHex(*value)); else writer.Null();
      };
      checksum("accuraterip_v1", outcome.accuraterip_v1);
      checksum("accuraterip_v2", outcome.accuraterip_v2);
      writer.Key("accurate");
      // accurate and confidence are null unless an answer file judged the track.
      if (verdicts[i].judged) writer.Bool(verdicts[i].verdict.accurate); else writer.Null();
      writer.Key("confidence");
      if (verdicts[i].judged) writer.Integer(verdicts[i].verdict.confidence); else writer.Null();
      writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    out << "\n";
  }
  return all_completed ? kExitOk : kExitFailure;
}

// Operands complete as file names, which covers IMAGE.cue; drive names are typed by hand.
const SubcommandRegistration kRegistration({
    .name = "rip",
    .synopsis = kSynopsis,
    .summary = help_text::kRipSummary,
    .run = Run,
    .check = Check,
    .options = kOptions,
    .operand_completion = CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
