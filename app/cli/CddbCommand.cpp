// wavecast cddb: looks the disc in a drive or image up on a CDDB server, prints
// the names and writes them to the local cache; --batch works off the queued
// look-ups.
#include <charconv>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/cdaudio/CdDrives.h"
#include "app/cdaudio/CddbLookup.h"
#include "app/cdaudio/DiscCache.h"
#include "app/cdaudio/DiscId.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/JsonWriter.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"

namespace tonecast::cli {
namespace {

// Answers the match chooser with the match named by --choose (1-based).
class ChoiceFromFlag : public config::UserPrompt {
 public:
  // choice is 0-based: the number given to --choose, minus one.
  explicit ChoiceFromFlag(std::size_t choice) : choice_(choice) {}
  // Every yes/no question from the lookup is answered No, and its messages are dropped.
  bool AskYesNo(std::string_view, config::MessageKind) override { return false; }
  void ShowMessage(std::string_view, config::MessageKind) override {}
  // Returns the chosen match when that index exists among the items, else the first one; without
  // --choose, choice_ is 0 and the first match is taken.
  std::size_t ChooseOne(std::string_view, std::span<const std::string> items) override {
    return choice_ < items.size() ? choice_ : 0;
  }

 private:
  std::size_t choice_;
};

// Keeps only the last server response shown, which is printed when no names were found.
class ResponseKeeper : public cdaudio::LookupReport {
 public:
  void ShowResponse(std::string_view text) override { response = text; }
  std::string response;
};

// Text lookup by id, handed to CddbLookup so its messages come out in the current language.
std::string Translated(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

constexpr OptionDescription kOptions[] = {
    {"--server", "HOST:PORT", help_text::kCddbServer, OptionArity::kValue},
    {"--choose", "N", help_text::kCddbChoose, OptionArity::kValue},
    {"--json", "", help_text::kCddbJson},
    {"--batch", "", help_text::kCddbBatch},
};

// name holds the drive or image operand; server stays empty unless --server was given.
struct CddbOptions {
  bool json = false;
  bool batch = false;
  std::string name;
  std::optional<cdaudio::CddbSite> server;
  std::size_t choice = 0;  // 0-based
};

// Returns an empty string on success, else the refusal text. When --server or --choose is
// repeated, the last value is kept.
std::string ParseOptions(std::span<const std::string> args, CddbOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  for (const std::string& text : parsed.Values("--server")) {
    options.server = cdaudio::ParseHostAndPort(text);
    if (!options.server) return MessageText(message_text::kServerForm, {Quoted(text)});
  }
  for (const std::string& text : parsed.Values("--choose")) {
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Only a whole positive decimal number passes: "3" gives choice 2, while "0", "3x" and "-1"
    // are refused.
    if (error != std::errc() || end != text.data() + text.size() || number == 0) {
      return MessageText(message_text::kChooseForm, {Quoted(text)});
    }
    options.choice = number - 1;
  }
  const std::vector<std::string>& operands = parsed.Operands();
  if (operands.size() > 1) return MessageText(message_text::kUnexpectedArgument, {Quoted(operands[1])});
  options.json = parsed.Has("--json");
  options.batch = parsed.Has("--batch");
  if (!operands.empty()) options.name = operands[0];
  // Exactly one of --batch and a drive or image name is needed; both together, or neither, is
  // refused.
  if (options.batch == !options.name.empty()) return MessageText(message_text::kDriveOrBatch);
  return {};
}

// Validates the arguments without any look-up, by parsing into a throwaway options object.
std::string Check(std::span<const std::string> args) {
  CddbOptions options;
  return ParseOptions(args, options);
}

int RunCddb(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  CddbOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast cddb: " << error << "\n";
    return kExitUsage;
  }
  const bool json = options.json;
  const bool batch = options.batch;
  const std::string& name = options.name;
  const std::optional<cdaudio::CddbSite>& server = options.server;
  const std::size_t choice = options.choice;
  cdaudio::LookupSettings settings = cdaudio::LookupSettingsFromStore();
  // --server replaces the site only in the local settings object used by this run.
  if (server) settings.site = *server;
  ChoiceFromFlag chooser(choice);
  ResponseKeeper report;
  cdaudio::CddbLookup lookup(settings, Translated, chooser, report);

  if (batch) {
    // Works off the queued look-ups. Client messages go to the error stream only when some remain,
    // and the exit is success only when none remain.
    const cdaudio::CddbLookup::BatchOutcome outcome = lookup.RunBatch();
    if (outcome.remaining > 0) err << lookup.client().Messages();
    out << MessageText(message_text::kBatchSummary,
                       {std::to_string(outcome.answered), std::to_string(outcome.remaining)})
        << "\n";
    return outcome.remaining == 0 ? kExitOk : kExitFailure;
  }

  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives();
  const std::optional<cdaudio::CdDrive> drive = cdaudio::FindCdDrive(name, drives);
  // An unknown name is a usage error (kExitUsage), not a failed look-up.
  if (!drive) {
    err << "wavecast cddb: " << MessageText(message_text::kNoDriveOrImage, {Quoted(name)}) << "\n";
    return kExitUsage;
  }
  std::vector<cdaudio::TocEntry> toc;
  // A disc whose table of contents cannot be read counts as a failure, not a usage error.
  if (!cdaudio::ReadMciToc(drive->device, toc)) {
    err << "wavecast cddb: " << MessageText(message_text::kNoAudioDisc, {drive->device}) << "\n";
    return kExitFailure;
  }
  // The id comes from the table of contents alone, so it is known and printed even when the server
  // finds nothing.
  const uint32_t disc_id = cdaudio::ComputeDiscId(toc);
  cdaudio::DiscInfo info;
  const bool found = lookup.LookupDisc(toc, info);
  if (found) {
    // Names without a genre are stored and printed as Other.
    if (info.genre.empty()) info.genre = "Other";
    // A format setting of 1 selects Unix line ends for the cache file; any other value gives
    // Windows ones.
    const auto line_ends = config::ReadIntSetting("format") == 1 ? cdaudio::LineEnds::kUnix : cdaudio::LineEnds::kWindows;
    // A failed cache write is reported but does not change the exit status, which depends only on
    // the look-up.
    if (!cdaudio::WriteDiscCache(settings.cddb_folder, disc_id, info, cdaudio::GenreDefault::kOther, line_ends)) {
      err << "wavecast cddb: "
          << MessageText(message_text::kNamesNotWrittenTo,
                         {cdaudio::CacheFilePath(settings.cddb_folder, disc_id).string()})
          << "\n";
    }
  }
  const std::string message = lookup.client().Messages();
  // The JSON object is written whether or not names were found; ok is then false, and the name
  // fields hold whatever the look-up left in info.
  if (json) {
    JsonWriter writer(out);
    writer.BeginObject();
    writer.Key("ok").Bool(found);
    writer.Key("discid").String(cdaudio::DiscIdText(disc_id));
    writer.Key("artist").String(info.artist);
    writer.Key("album").String(info.album);
    writer.Key("year").String(info.year);
    writer.Key("genre").String(info.genre);
    writer.Key("titles").BeginArray();
    for (const std::string& title : info.titles) writer.String(title);
    writer.EndArray();
    writer.Key("message").String(message);
    writer.EndObject();
    out << "\n";
  } else if (found) {
    out << MessageText(message_text::kCddbNames,
                       {cdaudio::DiscIdText(disc_id), info.artist, info.album, info.year, info.genre})
        << "\n";
    // Titles are numbered from 1, in the order the look-up returned them.
    for (std::size_t i = 0; i < info.titles.size(); ++i) out << "  " << i + 1 << ". " << info.titles[i] << "\n";
  } else {
    // The last server response follows the message, to show what the server said.
    err << "wavecast cddb: " << MessageText(message_text::kNoNamesForDisc, {cdaudio::DiscIdText(disc_id)}) << "\n"
        << report.response << "\n";
  }
  return found ? kExitOk : kExitFailure;
}

// Registers the subcommand; check lets the arguments be validated without running it, and operands
// complete as file names.
const SubcommandRegistration kRegistration({
    .name = "cddb",
    .synopsis = "cddb DRIVE|IMAGE.cue [--server HOST:PORT] [--choose N] [--json] | cddb --batch [--server HOST:PORT]",
    .summary = help_text::kCddbSummary,
    .run = RunCddb,
    .check = Check,
    .options = kOptions,
    .operand_completion = CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
