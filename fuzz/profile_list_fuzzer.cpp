// Fuzzes the profile loaders as the side bar runs them: members with names and
// contents from the input go into data.pkg (profile/) and user.pkg (profile/user/),
// the last-used path and function into the settings, and both loader threads list
// them. The list must keep its blocks in order and select only the last-used entry;
// then Select, Save as, Rename and Delete run on entries the input picks (answers
// from the input too), and a list loaded afresh must show what they did.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config/FileProfile.h"
#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "app/config/ProfileList.h"
#include "app/config/ProfileLookup.h"
#include "app/config/ProfileValue.h"
#include "app/config/SettingsStore.h"
#include "app/config/UserPrompt.h"
#include "fuzz/FuzzScratchFolder.h"

namespace {

namespace config = tonecast::config;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

struct Folders {
  std::string program;
  std::string user;
  std::string settings;
};

const Folders& ScratchFolders() {
  static const Folders folders = [] {
    const std::string root = FuzzScratchFolder("profile-list-fuzz");
    Folders made{root + "/app", root + "/data", root + "/settings.keys"};
    std::filesystem::create_directories(made.program);
    std::filesystem::create_directories(made.user);
    config::SetResourceRoots({made.program, made.user});
    return made;
  }();
  return folders;
}

class FuzzedPrompt final : public config::UserPrompt {
 public:
  explicit FuzzedPrompt(FuzzedDataProvider& input) : input_(input) {}
  bool AskYesNo(std::string_view, config::MessageKind) override { return input_.ConsumeBool(); }
  void ShowMessage(std::string_view, config::MessageKind) override {}

 private:
  FuzzedDataProvider& input_;
};

// A profile text that loads more often than random bytes do.
std::string ProfileText(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(2000);
  return "[Main]\r\nName = " + input.ConsumeRandomLengthString(40) + "\r\nFormat = " +
         input.PickValueInArray({"mp3", "flac", "ogg", "wav", "ape", "m4a", "wma", ""}) + "\r\nExtName = " +
         input.ConsumeRandomLengthString(8) + "\r\nIsSysProfile = " + input.PickValueInArray({"yes", "no", "TRUE"}) +
         "\r\n[Parameter]\r\n" + input.ConsumeRandomLengthString(300);
}

std::unique_ptr<config::ProfileList> LoadedList(config::SettingsStore& settings, const std::string& program) {
  auto list = std::make_unique<config::ProfileList>(settings, program);
  list->StartLoading();
  list->WaitUntilLoaded();
  return list;
}

// `loaded`: as the loaders left it, before any command moved the selection.
void CheckListing(const config::ProfileList& list, bool loaded) {
  const std::size_t count = list.Count();
  const auto listing = list.Listing();
  Check(listing.size() == count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) Check(list.OriginAt(i - 1) <= list.OriginAt(i));
    const config::FileProfile* profile = list.At(i);
    Check(profile != nullptr && listing[i].display == config::DisplayText(*profile));
    Check(list.FindByPath(listing[i].path) != nullptr);
    if (list.OriginAt(i) != config::ProfileOrigin::kLastUsed) {
      Check(!profile->GetFormat().empty() && config::IsListedFormat(profile->GetFormat()));
    }
  }
  if (const auto selected = list.Selected()) {
    Check(*selected < count && (!loaded || list.OriginAt(*selected) == config::ProfileOrigin::kLastUsed));
  }
}

// A name a user could type, most of the time: printable ASCII only.
std::string TypedName(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(24);
  if (input.ConsumeBool()) {
    for (char& c : name) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 95);
  }
  return name;
}

bool Lists(config::ProfileList& list, const std::string& path) { return list.IndexOfPath(path).has_value(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& folders = ScratchFolders();
  FuzzedDataProvider input(data, size);
  const std::string dataPackage = folders.program + "/data.pkg";
  const std::string userPackage = folders.user + "/user.pkg";
  config::ClosePackage(dataPackage);
  config::ClosePackage(userPackage);
  std::filesystem::remove(userPackage);
  std::filesystem::remove(folders.settings);

  std::vector<config::PackageInput> system{{"profile/", ""}};
  std::vector<config::PackageInput> user{{"profile/", ""}, {"profile/user/", ""}};
  const int members = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < members; ++i) {
    const bool mine = input.ConsumeBool();
    std::string name = input.ConsumeRandomLengthString(24);
    if (input.ConsumeBool()) name += ".pf";
    const std::string member = (mine ? "profile/user/" : "profile/") + name;
    // Members are looked up ignoring case: names that differ only so would be one.
    const auto taken = [&](const config::PackageInput& other) { return config::EqualsIgnoringCase(other.name, member); };
    if (std::any_of(system.begin(), system.end(), taken) || std::any_of(user.begin(), user.end(), taken)) continue;
    (mine ? user : system).push_back({member, ProfileText(input)});
  }
  if (!config::WritePackageFile(dataPackage, system)) return 0;
  if (!user.empty() && !config::WritePackageFile(userPackage, user)) return 0;

  config::SettingsStore settings(folders.settings);
  const int function = input.ConsumeIntegralInRange(0, 2);
  settings.WriteInt("last_run_function", function);
  const std::string lastUsed = folders.program + "/profile/" + input.ConsumeRandomLengthString(24);
  settings.WriteString(function == 1 ? "lastcd_profile_path" : "last_profile_path", lastUsed);

  auto list = LoadedList(settings, folders.program);
  CheckListing(*list, true);
  // What the command line finds by a file's name, the list holds too.
  for (const std::string& path : config::ProfileFilePaths(folders.program)) {
    config::FileProfile profile;
    if (profile.Load(path) && config::IsListedFormat(profile.GetFormat())) Check(Lists(*list, path));
  }

  FuzzedPrompt prompt(input);
  for (int step = 0; step < 4 && list->Count() > 0 && input.remaining_bytes() > 0; ++step) {
    const auto listing = list->Listing();
    const std::string path = listing[input.ConsumeIntegralInRange<std::size_t>(0, listing.size() - 1)].path;
    config::FileProfile* profile = list->FindByPath(path);
    const std::string name = TypedName(input);
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
        Check(list->SelectPath(path).has_value() && list->Current() == profile);
        break;
      case 1: {
        if (list->SaveAs(path, name, *profile, prompt) != config::ProfileCommandResult::kDone) break;
        std::string file(config::TrimBlanks(name));
        if (file.size() < 3 || !config::EqualsIgnoringCase(file.substr(file.size() - 3), ".pf")) file += ".pf";
        const std::string saved = list->UserFolder() + "/" + file;
        Check(Lists(*list, saved));
        // The loaders list only the formats the converter offers.
        if (config::IsListedFormat(profile->GetFormat())) Check(Lists(*LoadedList(settings, folders.program), saved));
        break;
      }
      case 2:
        if (list->Rename(path, name, prompt) == config::ProfileCommandResult::kDone) {
          Check(profile->GetName() == std::string(config::TrimBlanks(name)));
          config::FileProfile again;
          Check(again.Load(path) && again.GetName() == profile->GetName());
        }
        break;
      default:
        if (list->Delete(path, prompt) == config::ProfileCommandResult::kDone) {
          Check(!Lists(*list, path));
          auto again = LoadedList(settings, folders.program);
          Check(!Lists(*again, path));
        }
        break;
    }
    CheckListing(*list, false);
  }
  return 0;
}
