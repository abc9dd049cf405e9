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
#include "app/cli/JsonWriter.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsCatalogue.h"

namespace tonecast::cli {
namespace {

// Answers the match chooser with the match named by --choose (1-based).
class ChoiceFromFlag : public config::UserPrompt {
 public:
  explicit ChoiceFromFlag(std::size_t choice) : choice_(choice) {}
  bool AskYesNo(std::string_view, config::MessageKind) override { return false; }
  void ShowMessage(std::string_view, config::MessageKind) override {}
  std::size_t ChooseOne(std::string_view, std::span<const std::string> items) override {
    return choice_ < items.size() ? choice_ : 0;
  }

 private:
  std::size_t choice_;
};

class ResponseKeeper : public cdaudio::LookupReport {
 public:
  void ShowResponse(std::string_view text) override { response = text; }
  std::string response;
};

std::string Translated(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

int RunCddb(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  bool json = false;
  bool batch = false;
  std::string name;
  std::optional<cdaudio::CddbSite> server;
  std::size_t choice = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--batch") {
      batch = true;
    } else if (arg == "--server" && i + 1 < args.size()) {
      server = cdaudio::ParseHostAndPort(args[++i]);
      if (!server) {
        err << "wavecast cddb: --server takes HOST:PORT, not \"" << args[i] << "\"\n";
        return kExitUsage;
      }
    } else if (arg == "--choose" && i + 1 < args.size()) {
      const std::string& text = args[++i];
      std::size_t number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size() || number == 0) {
        err << "wavecast cddb: --choose takes a match number from 1, not \"" << text << "\"\n";
        return kExitUsage;
      }
      choice = number - 1;
    } else if (name.empty() && !arg.starts_with("--")) {
      name = arg;
    } else {
      err << "wavecast cddb: unexpected argument \"" << arg << "\"\n";
      return kExitUsage;
    }
  }
  if (batch == !name.empty()) {
    err << "wavecast cddb: name a drive or image, or give --batch\n";
    return kExitUsage;
  }
  config::LanguageManager::Shared().Initialise(config::StartupLanguage(config::SettingsStore::Default()));
  cdaudio::LookupSettings settings = cdaudio::LookupSettingsFromStore();
  if (server) settings.site = *server;
  ChoiceFromFlag chooser(choice);
  ResponseKeeper report;
  cdaudio::CddbLookup lookup(settings, Translated, chooser, report);

  if (batch) {
    const cdaudio::CddbLookup::BatchOutcome outcome = lookup.RunBatch();
    if (outcome.remaining > 0) err << lookup.client().Messages();
    out << outcome.answered << " queued look-up(s) answered, " << outcome.remaining << " left\n";
    return outcome.remaining == 0 ? kExitOk : kExitFailure;
  }

  const std::vector<cdaudio::CdDrive> drives = cdaudio::ListCdDrives();
  const std::optional<cdaudio::CdDrive> drive = cdaudio::FindCdDrive(name, drives);
  if (!drive) {
    err << "wavecast cddb: no CD drive or image \"" << name << "\"\n";
    return kExitUsage;
  }
  std::vector<cdaudio::TocEntry> toc;
  if (!cdaudio::ReadMciToc(drive->device, toc)) {
    err << "wavecast cddb: " << drive->device << " holds no audio disc\n";
    return kExitFailure;
  }
  const uint32_t disc_id = cdaudio::ComputeDiscId(toc);
  cdaudio::DiscInfo info;
  const bool found = lookup.LookupDisc(toc, info);
  if (found) {
    if (info.genre.empty()) info.genre = "Other";
    const auto line_ends = config::ReadIntSetting("format") == 1 ? cdaudio::LineEnds::kUnix : cdaudio::LineEnds::kWindows;
    if (!cdaudio::WriteDiscCache(settings.cddb_folder, disc_id, info, cdaudio::GenreDefault::kOther, line_ends)) {
      err << "wavecast cddb: the names could not be written to " << cdaudio::CacheFilePath(settings.cddb_folder, disc_id)
          << "\n";
    }
  }
  const std::string message = lookup.client().Messages();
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
    out << "disc " << cdaudio::DiscIdText(disc_id) << ": " << info.artist << " / " << info.album << " (" << info.year
        << ", " << info.genre << ")\n";
    for (std::size_t i = 0; i < info.titles.size(); ++i) out << "  " << i + 1 << ". " << info.titles[i] << "\n";
  } else {
    err << "wavecast cddb: no names found for disc " << cdaudio::DiscIdText(disc_id) << "\n" << report.response << "\n";
  }
  return found ? kExitOk : kExitFailure;
}

constexpr OptionDescription kOptions[] = {
    {"--server", "HOST:PORT", "The CDDB server (default: the remotecddb setting).", OptionArity::kValue},
    {"--choose", "N", "Takes the N-th of several matches.", OptionArity::kValue},
    {"--json", "", "The names as JSON."},
    {"--batch", "", "Works off the queued look-ups."},
};

const SubcommandRegistration kRegistration({
    "cddb",
    "cddb DRIVE|IMAGE.cue [--server HOST:PORT] [--choose N] [--json] | cddb --batch [--server HOST:PORT]",
    "Look the disc up on a CDDB server (the \"remotecddb\" setting unless --server), print its names and "
    "write them to the local cache; --choose N takes the N-th match; --batch works off the queued look-ups.",
    RunCddb,
    kOptions,
    CompletionKind::kFile,
});

}  // namespace
}  // namespace tonecast::cli
