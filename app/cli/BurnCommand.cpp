// wavecast burn: burns an audio CD from track files (44.1 kHz 16-bit stereo WAV,
// .dat, .mpg) and cue sheets of one WAV file per track (with their gaps), a data disc (ISO 9660 + Joliet) from files and folders, or both as
// a CD-Extra, on a recorder or an image recorder, answering the burn's questions
// from the terminal (or --yes), with CD-TEXT when titles are given. A data disc's
// image can be written to a file instead.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cdaudio/CueBurnTracks.h"
#include "app/cdaudio/CueSheet.h"
#include "app/cdaudio/CueText.h"
#include "app/cli/DataDiscBurn.h"
#include "app/cli/Subcommand.h"
#include "burnkit/BurnHelper.h"
#include "burnkit/CdRecorder.h"
#include "burnkit/CdText.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::cli {
namespace {

using namespace tonecast::burnkit;

std::atomic<bool> interrupted{false};  // set by SIGINT, read by the burn's notification 0

void OnInterrupt(int) { interrupted.store(true); }

struct BurnOptions {
  std::string recorder;
  std::vector<std::string> tracks;
  std::vector<std::string> dataPaths;
  std::optional<std::string> label;
  std::string imagePath;  // write the data disc's image here instead of burning
  int32_t gapSeconds = 2;
  int32_t speed = 0;
  std::string title, performer, trackTitlesFile;
  bool eject = false;
  bool yes = false;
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

// Prints the burn's progress and answers its questions. The writer thread posts
// progress too: output goes out under outputLock_.
class TerminalSink final : public IBurnNotifySink {
 public:
  TerminalSink(std::ostream& out, std::ostream& err, bool yes) : out_(out), err_(err), yes_(yes) {}

  int32_t Send(int32_t code, int64_t value, const char* text) override {
    if (code == kNotifyMayContinue) return interrupted.load() ? 1 : 0;
    switch (code) {
      case kNotifyAskErase:
        return Ask("The disc holds data. Erase it?", yes_);
      case kNotifyInsertDisc:
        return Ask("Insert a blank disc (or another disc) and continue?", false);
      case kNotifyDiscTooSmall:
        return Ask("The disc is too small for these tracks. Try another disc?", false);
      default:
        Show(code, value, text);
        return 0;
    }
  }
  void Post(int32_t code, int64_t value, const char* text) override { Show(code, value, text); }

  bool completed() const { return completed_.load(); }

 private:
  int32_t Ask(const char* question, bool answerWithYes) {
    std::lock_guard<std::mutex> lock(outputLock_);
    if (yes_) {
      out_ << question << (answerWithYes ? " yes (--yes)\n" : " no (--yes answers only the erase question)\n");
      return answerWithYes ? 1 : 0;
    }
    if (::isatty(STDIN_FILENO) == 0) {
      out_ << question << " no (no terminal to ask; --yes erases a rewritable disc)\n";
      return 0;
    }
    out_ << question << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y') ? 1 : 0;
  }

  void Show(int32_t code, int64_t value, const char* text) {
    std::lock_guard<std::mutex> lock(outputLock_);
    switch (code) {
      case kNotifySectorsWritten: {
        written_ += value;
        const int64_t percent = total_ > 0 ? std::min<int64_t>(100, written_ * 100 / total_) : 0;
        if (percent >= shownPercent_ + 10) {
          shownPercent_ = percent - percent % 10;
          out_ << "  " << shownPercent_ << "%\n";
        }
        return;
      }
      case kNotifyTotalSectors: total_ = value; out_ << "writing " << value << " sectors\n"; return;
      case kNotifyCheckingDisc: out_ << "checking the disc\n"; return;
      case kNotifyWriteSpeed: out_ << "write speed " << value << "x\n"; return;
      case kNotifyEraseStarts: out_ << "erasing the disc\n"; return;
      case kNotifyEraseEnded: out_ << "erasing ended\n"; return;
      case kNotifyTrackStarts: out_ << "track: " << (text != nullptr ? text : "") << "\n"; return;
      case kNotifySessionCompleted: completed_ = true; out_ << "burn completed\n"; return;
      case kNotifyCancelled: err_ << "the burn was cancelled\n"; return;
      case kNotifyCannotErase: err_ << "the disc holds data and cannot be erased\n"; return;
      case kNotifyTrackFileUnopenable:
        err_ << "cannot use track file " << (text != nullptr ? text : "") << "\n";
        return;
      case kNotifyUnexpectedFailure: err_ << "the burn failed unexpectedly\n"; return;
      case kNotifyDiscStateUnreadable: err_ << "the disc state cannot be read\n"; return;
      case kNotifyWriterTimeout: err_ << "the recorder did not respond for 300 seconds\n"; return;
      case kNotifyWriteTooLarge: err_ << "internal error: a write request larger than one chunk\n"; return;
      case kNotifyWriteParamsRejected: err_ << "the recorder refused the write parameters\n"; return;
      case kNotifyCloseSessionFailed: err_ << "closing the session failed\n"; return;
      case kNotifyWriteFailed: err_ << "a WRITE command failed\n"; return;
      case kNotifyCueSheetRejected: err_ << "the recorder refused the cue sheet\n"; return;
      case kNotifySessionEnded:
        if (value == 0) err_ << "the burn did not complete\n";
        return;
      default:
        return;
    }
  }

  std::ostream& out_;
  std::ostream& err_;
  const bool yes_;
  std::mutex outputLock_;  // guards the streams, total_, written_ and shownPercent_
  int64_t total_ = 0;
  int64_t written_ = 0;
  int64_t shownPercent_ = 0;
  std::atomic<bool> completed_{false};
};

// The recorder named by a letter or an image spec; null with a message otherwise.
ICdRecorder* FindRecorder(const std::string& name, std::ostream& err) {
  char letter = 0;
  if (name.rfind("image:", 0) == 0) {
    char error[512] = {};
    if (AddImageRecorder(name.c_str(), error, sizeof error) != S_OK) {
      err << "wavecast burn: " << error << "\n";
      return nullptr;
    }
  } else if (name.size() == 1 || (name.size() == 2 && name[1] == ':')) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  } else {
    err << "wavecast burn: --recorder takes a drive letter or image:PATH.cue[?OPTIONS]\n";
    return nullptr;
  }
  RecorderArray_t recorders{};
  if (RetryRecorder(&recorders) < 0) {
    err << "wavecast burn: the drive scan failed\n";
    return nullptr;
  }
  if (letter == 0) letter = LetterForDevice(name.c_str());
  ICdRecorder* chosen = nullptr;
  for (int32_t i = 0; i < recorders.count; ++i) {
    if (chosen == nullptr && recorders.recorders[i]->GetDriveLetter() == letter) {
      chosen = recorders.recorders[i];
    } else {
      recorders.recorders[i]->Release();
    }
  }
  if (chosen == nullptr) {
    err << "wavecast burn: no CD recorder " << name << " (see wavecast recorders)\n";
  }
  return chosen;
}

// The audio tracks to burn: track files as given, and the audio tracks of each cue
// sheet among them, whose gaps lie where the sheet puts them.
struct AudioTrackList {
  std::vector<std::string> paths;
  std::vector<std::string> displayTexts;
  std::vector<track_gap_t> gaps;  // one per track
  bool hasSheet = false;
};

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool ListAudioTracks(const BurnOptions& options, AudioTrackList* list, std::ostream& err) {
  for (const std::string& argument : options.tracks) {
    if (!cdaudio::HasCueExtension(argument)) {
      list->paths.push_back(argument);
      list->displayTexts.push_back(FileNameOf(argument));
      list->gaps.push_back(track_gap_t{0, options.gapSeconds * 75, 0});
      continue;
    }
    const cdaudio::CueBurnTracks sheet =
        cdaudio::ReadCueBurnTracks(argument, cdaudio::CueMessages{cdaudio::CueMessages::Discard().out, &err});
    switch (sheet.status) {
      case cdaudio::CueBurnStatus::kOk:
        break;
      case cdaudio::CueBurnStatus::kSheetUnreadable:
        err << "wavecast burn: " << argument << ": not a cue sheet with audio tracks\n";
        return false;
      case cdaudio::CueBurnStatus::kAudioFileMissing:
        err << "wavecast burn: " << argument << ": the file of track " << sheet.problem_position
            << " is missing\n";
        return false;
      case cdaudio::CueBurnStatus::kFileSharedByTracks:
        err << "wavecast burn: " << argument << ": track " << sheet.problem_position
            << " is part of a file; burn takes cue sheets with one WAV file per track "
               "(convert the tracks into files first)\n";
        return false;
    }
    list->hasSheet = true;
    for (const cdaudio::CueBurnTrack& track : sheet.tracks) {
      list->paths.push_back(track.audio_file.string());
      // The burn's track table holds 259 bytes of it; a cut must not split a character.
      list->displayTexts.push_back(track.title.empty()
                                       ? FileNameOf(track.audio_file.string())
                                       : cdaudio::CutToBytes(track.title, sizeof(track_file_t::displayText) - 1));
      list->gaps.push_back(track.gap);
    }
  }
  if (list->paths.size() > 99) {
    err << "wavecast burn: an audio CD holds at most 99 tracks\n";
    return false;
  }
  return true;
}

// Track files the burn can write; a clear message for the others.
bool CheckTracks(const std::vector<std::string>& tracks, std::ostream& err) {
  for (const std::string& path : tracks) {
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != "wav" && extension != "dat" && extension != "mpg" && extension != "mpeg") {
      err << "wavecast burn: " << path << ": not a track file this burn writes; convert it to "
          << "a 44.1 kHz 16-bit stereo WAV file first\n";
      return false;
    }
    if (path.size() >= sizeof(track_file_t::path)) {
      err << "wavecast burn: " << path << ": the path is longer than 259 bytes\n";
      return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
      err << "wavecast burn: " << path << ": cannot be read\n";
      return false;
    }
    if (CheckFileSectors(path.c_str()) <= 0) {
      err << "wavecast burn: " << path << ": holds no audio"
          << (extension == "wav" ? ", or is not a 44.1 kHz 16-bit stereo PCM WAV file" : "") << "\n";
      return false;
    }
  }
  return true;
}

int ParseOptions(std::span<const std::string> args, BurnOptions* options, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--recorder" && hasValue) {
      options->recorder = args[++i];
    } else if (arg == "--audio") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options->tracks.push_back(args[++i]);
    } else if (arg == "--data") {
      while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options->dataPaths.push_back(args[++i]);
    } else if (arg == "--label" && hasValue) {
      options->label = args[++i];
    } else if (arg == "--image" && hasValue) {
      options->imagePath = args[++i];
    } else if (arg == "--gap" && hasValue) {
      if (!ParseInt(args[++i], 0, 60, &options->gapSeconds)) {
        err << "wavecast burn: --gap takes whole seconds from 0 to 60\n";
        return kExitUsage;
      }
    } else if (arg == "--speed" && hasValue) {
      if (!ParseInt(args[++i], 0, 100, &options->speed)) {
        err << "wavecast burn: --speed takes a factor from 1 to 100 (0: the fastest)\n";
        return kExitUsage;
      }
    } else if (arg == "--title" && hasValue) {
      options->title = args[++i];
    } else if (arg == "--performer" && hasValue) {
      options->performer = args[++i];
    } else if (arg == "--track-titles" && hasValue) {
      options->trackTitlesFile = args[++i];
    } else if (arg == "--eject") {
      options->eject = true;
    } else if (arg == "--yes") {
      options->yes = true;
    } else {
      err << "wavecast burn: unexpected argument \"" << arg << "\" (see wavecast help)\n";
      return kExitUsage;
    }
  }
  if (!options->imagePath.empty()) {
    if (options->dataPaths.empty() || !options->tracks.empty() || !options->recorder.empty()) {
      err << "wavecast burn: --image FILE.iso writes a data disc's image: give --data PATH... "
             "without --recorder or --audio\n";
      return kExitUsage;
    }
    return kExitOk;
  }
  if (options->recorder.empty() || (options->tracks.empty() && options->dataPaths.empty())) {
    err << "wavecast burn: --recorder and --audio TRACK... or --data PATH... are needed "
           "(or --data PATH... --image FILE.iso)\n";
    return kExitUsage;
  }
  if (options->label.has_value() && options->dataPaths.empty()) {
    err << "wavecast burn: --label names a data disc; give --data PATH...\n";
    return kExitUsage;
  }
  if (options->tracks.size() > 99) {
    err << "wavecast burn: an audio CD holds at most 99 tracks\n";
    return kExitUsage;
  }
  return kExitOk;
}

// Fills the encoder from the titles given; false with a message for a bad file.
bool FillCdText(const BurnOptions& options, CdTextEncoder* encoder, std::ostream& err) {
  const auto count = static_cast<int32_t>(options.tracks.size());
  encoder->SetLanguage(0, CdTextLanguageCode("English"));
  encoder->SetTrackCount(count);
  if (!options.title.empty()) encoder->SetText(0, kPackTitle, 0, options.title);
  if (!options.performer.empty()) encoder->SetText(0, kPackPerformer, 0, options.performer);
  if (!options.trackTitlesFile.empty()) {
    std::ifstream in(options.trackTitlesFile);
    if (!in) {
      err << "wavecast burn: cannot read " << options.trackTitlesFile << "\n";
      return false;
    }
    std::string line;
    int32_t track = 0;
    while (std::getline(in, line) && track < count) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 160) line.resize(160);
      encoder->SetText(0, kPackTitle, ++track, line);
    }
  }
  if (encoder->Encode() != 0) {
    err << "wavecast burn: the titles are too long for CD-TEXT\n";
    return false;
  }
  return true;
}

int RunBurn(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  BurnOptions options;
  if (const int parsed = ParseOptions(args, &options, err); parsed != kExitOk) return parsed;
  AudioTrackList audio;
  if (!ListAudioTracks(options, &audio, err)) return kExitUsage;
  options.tracks = audio.paths;
  if (!CheckTracks(options.tracks, err)) return kExitUsage;
  std::unique_ptr<cdaudio::DataDiscTree> dataTree;
  if (!options.dataPaths.empty()) {
    dataTree = BuildDataDisc(options.dataPaths, options.label, out, err);
    if (dataTree == nullptr) return kExitFailure;
    if (!options.imagePath.empty()) {
      const auto previous = std::signal(SIGINT, OnInterrupt);
      const int written = WriteDataDiscImage(dataTree.get(), options.imagePath, &interrupted, out, err);
      std::signal(SIGINT, previous);
      return written;
    }
  }
  CdTextEncoder encoder;
  const bool withCdText =
      !options.title.empty() || !options.performer.empty() || !options.trackTitlesFile.empty();
  if (withCdText && !FillCdText(options, &encoder, err)) return kExitUsage;

  ICdRecorder* recorder = FindRecorder(options.recorder, err);
  if (recorder == nullptr) return kExitFailure;
  std::vector<track_file_t> tracks(options.tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    std::strncpy(tracks[i].path, options.tracks[i].c_str(), sizeof tracks[i].path - 1);
    std::strncpy(tracks[i].displayText, audio.displayTexts[i].c_str(), sizeof tracks[i].displayText - 1);
  }
  TerminalSink sink(out, err, options.yes);
  const auto previous = std::signal(SIGINT, OnInterrupt);
  CBurnHelper helper;
  if (withCdText) helper.SetCdText(&encoder);
  if (audio.hasSheet) helper.SetTrackGaps(audio.gaps.data());
  // Audio tracks and data together make a CD-Extra: the audio session, then the data.
  const int32_t discType = dataTree == nullptr ? kDiscAudio : (tracks.empty() ? kDiscData : kDiscCdExtra);
  const int32_t burned = helper.Burn(&sink, recorder, dataTree.get(), options.speed, discType, nullptr,
                                     tracks.data(), static_cast<int32_t>(tracks.size()),
                                     options.gapSeconds);
  std::signal(SIGINT, previous);
  if (options.eject) helper.Unload();
  recorder->Release();
  if (burned != 0) {
    err << "wavecast burn: no usable disc in the recorder\n";
    return kExitFailure;
  }
  return sink.completed() && helper.LastResult() == 1 ? kExitOk : kExitFailure;
}

constexpr OptionDescription kOptions[] = {
    {"--recorder", "LETTER|image:PATH.cue[?OPTIONS]", "The recorder: a drive letter or an image recorder.",
     OptionArity::kValue},
    {"--audio", "TRACK|SHEET.cue...", "Audio tracks: WAV (.dat/.mpg) files or cue sheets of one WAV per track.",
     OptionArity::kRepeated, CompletionKind::kFile},
    {"--data", "PATH...", "Files and folders for an ISO 9660 + Joliet data track.", OptionArity::kRepeated,
     CompletionKind::kFile},
    {"--label", "TEXT", "The data disc's volume label.", OptionArity::kValue},
    {"--image", "FILE.iso", "Writes the data disc's image into a file instead of burning.", OptionArity::kValue,
     CompletionKind::kFile},
    {"--gap", "SECONDS", "The pause before each audio track.", OptionArity::kValue},
    {"--speed", "N", "The write speed.", OptionArity::kValue},
    {"--title", "TEXT", "The disc title for CD-TEXT.", OptionArity::kValue},
    {"--performer", "TEXT", "The performer for CD-TEXT.", OptionArity::kValue},
    {"--track-titles", "FILE", "Track titles for CD-TEXT, one a line.", OptionArity::kValue, CompletionKind::kFile},
    {"--eject", "", "Ejects the disc when done."},
    {"--yes", "", "Erases a rewritable disc that holds data without asking."},
};

const SubcommandRegistration kRegistration({
    "burn",
    "burn --recorder LETTER|image:PATH.cue[?OPTIONS] [--audio TRACK|SHEET.cue...] [--data PATH... "
    "[--label TEXT]] [--gap SECONDS] [--speed N] [--title TEXT --performer TEXT --track-titles FILE] "
    "[--eject] [--yes] | burn --data PATH... [--label TEXT] --image FILE.iso",
    "Burn an audio CD session-at-once from 44.1 kHz 16-bit stereo WAV (or .dat/.mpg) track "
    "files and cue sheets of one WAV file per track (gaps where the sheet puts them), with "
    "CD-TEXT when titles are given; a data disc (ISO 9660 + Joliet) from files and "
    "folders with --data (both: a CD-Extra), or its image into a file with --image; --yes erases "
    "a rewritable disc without asking.",
    RunBurn,
    kOptions,
});

}  // namespace
}  // namespace tonecast::cli
