#pragma once
// Scratch program and user folders set as the resource roots for one test. The
// program folder's path holds "golang" and "user" components on purpose: only the
// part below a root may be read as a resource folder.
#include <string>
#include <vector>

#include "app/config/PackageArchive.h"
#include "app/config/PackagePath.h"
#include "tests/config/ScratchFolder.h"

namespace tonecast::testing {

class ResourceFolders {
 public:
  ResourceFolders()
      : program_((scratch_.Path() / "golang/user/lang/app").string()),
        user_((scratch_.Path() / "home/.local/share/Tonecast").string()) {
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(user_);
    config::SetResourceRoots({program_, user_});
  }
  ~ResourceFolders() {
    config::ClosePackage(DataPackage());
    config::ClosePackage(UserPackage());
  }

  const std::string& Program() const { return program_; }
  const std::string& User() const { return user_; }
  std::string DataPackage() const { return program_ + "/data.pkg"; }
  std::string UserPackage() const { return user_ + "/user.pkg"; }

  // Writes data.pkg with these members (a name ending in "/" is a folder).
  void MakeDataPackage(const std::vector<config::PackageInput>& members) const {
    config::ClosePackage(DataPackage());
    if (!config::WritePackageFile(DataPackage(), members)) throw std::runtime_error("cannot write data.pkg");
  }

 private:
  ScratchFolder scratch_;
  std::string program_;
  std::string user_;
};

}  // namespace tonecast::testing
