#pragma once
// The item tree of a data disc, built from files and folders on the computer, as
// burnkit's image builder reads it. One folder given: its contents become the
// disc's root. Several paths (or one file): each is placed at the root under its
// own name. Symbolic links are followed only when they point inside the given
// paths (and not to a folder above them); other links and special files are left
// out with a note.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burnkit/IsoImage.h"

namespace tonecast::cdaudio {

class DataDiscTree final : public burnkit::ITree {
 public:
  struct Entry;

  // Null with a reason in `error` when a path cannot be read or a file is 4 GiB or
  // larger (an ISO 9660 file size is 32-bit). Entries left out are told in `notes`.
  static std::unique_ptr<DataDiscTree> Build(const std::vector<std::filesystem::path>& paths,
                                             const std::string& label, std::string* error,
                                             std::vector<std::string>* notes);
  ~DataDiscTree() override;

  Node root() override;
  Node parent(Node node) override;
  Node firstChild(Node node) override;
  Node nextSibling(Node node) override;
  burnkit::CITEM* item(Node node) override;
  const char* name(Node node) override;
  const char* jolietName(Node node) override;

  size_t FileCount() const { return fileCount_; }
  size_t FolderCount() const { return folderCount_; }

 private:
  DataDiscTree();
  std::unique_ptr<Entry> root_;
  size_t fileCount_ = 0;
  size_t folderCount_ = 0;
  friend class DataDiscTreeBuilder;
};

}  // namespace tonecast::cdaudio
