#pragma once
// Lists the members of a package folder, in the manner of a file-find object:
//
//   PackageFinder finder;
//   bool more = finder.FindFile(program + "/profile/*.pf");
//   while (more) {
//     more = finder.FindNextFile();
//     use(finder.GetFileName());   // also after the call that returned false
//   }
//
// Folder patterns (below the program or user folder): lang/*.lang, Skin/*.*,
// profile/*.*, profile/*.pf, profile/user/*.*, profile/user/*.pf, or any folder in
// package form ending in "/" (e.g. <program>/data.pkg/skin/). The extension of a
// pattern is not applied: a folder listing gives every name in the folder, a
// subfolder once by its name, sorted by bytes. A pattern without a trailing
// separator and without wildcards names one item, which is looked up.
#include <string>
#include <string_view>
#include <vector>

namespace tonecast::config {

class PackageFinder {
 public:
  bool FindFile(std::string_view pattern);
  bool FindNextFile();
  std::string GetFileName() const;
  // The base folder (package form, ending in "/") followed by the name.
  std::string GetFilePath() const;
  // Whether the current name is a folder of the package (an entry "<name>/", or
  // members below it).
  bool IsDirectory() const;
  bool IsDots() const { return false; }
  void Close();

 private:
  std::string base_;     // folder text in package form, with trailing "/"
  std::string package_;  // package file
  std::string prefix_;   // member prefix of the folder, with trailing "/" (or empty)
  std::vector<std::string> names_;
  std::vector<bool> directories_;
  std::size_t next_ = 0;  // index of the name FindNextFile moves to
};

}  // namespace tonecast::config
