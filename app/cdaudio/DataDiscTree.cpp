// Walks files and folders into the data disc's item tree, with the disc names of
// every entry decided per folder (DiscNames.h) and entries sorted by ISO name, the
// order ECMA-119 asks for in directories and path tables.
#include "app/cdaudio/DataDiscTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <system_error>
#include <unordered_map>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/DiscNames.h"
#include "app/config/TranslatedText.h"

namespace tonecast::cdaudio {

namespace fs = std::filesystem;
using burnkit::CITEM;

namespace {

// A text of the data disc in the user's language, a path filled in.
std::string Text(uint32_t id, const fs::path& path = {}) {
  // The path's text is passed as the one fill-in value for the translated message.
  return config::TranslatedText(id, {path.string()});
}

}  // namespace

// Lets an Entry own its CITEM, so the item is freed through burnkit::DeleteItem when the Entry, or
// a half-built tree, is destroyed.
struct ItemDeleter {
  void operator()(CITEM* item) const { burnkit::DeleteItem(item); }
};

struct DataDiscTree::Entry {
  // Owned item that burnkit reads for this entry.
  std::unique_ptr<CITEM, ItemDeleter> item;
  std::string isoName;
  std::string jolietName;
  Entry* parent = nullptr;
  // Non-owning link to the next child of the same parent, set after the children are sorted; this
  // is what nextSibling returns.
  Entry* next = nullptr;
  // Owns the subtree, held in ISO-name order.
  std::vector<std::unique_ptr<Entry>> children;
};

namespace {

// The largest size that fits the 32-bit size passed to CreateFileItem, which is why the cast of
// st_size there cannot truncate.
constexpr uint64_t kMaxIsoFileBytes = 0xFFFFFFFFull;

bool IsInside(const fs::path& path, const fs::path& folder) {
  // Compares path components, not characters. With folder /a/b, the path /a/b/c is inside and
  // /a/bc is not; the shorter path /a is not inside, because folder components remain.
  auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderEnd == folder.end();
}

}  // namespace

class DataDiscTreeBuilder {
 public:
  // error and notes may be null; Fail and Note check for that before writing.
  DataDiscTreeBuilder(DataDiscTree* tree, std::string* error, std::vector<std::string>* notes)
      : tree_(tree), error_(error), notes_(notes) {}

  // An entry of a folder to be: where it is on the computer and its name there.
  struct Source {
    fs::path path;
    std::string name;
  };

  bool Build(const std::vector<fs::path>& paths, const std::string& label) {
    std::vector<Source> rootSources;
    for (const fs::path& path : paths) {
      std::error_code failed;
      const fs::path canonical = fs::canonical(path, failed);
      // Every given path is made canonical first, so that roots_ and the link targets are compared
      // in the same form.
      if (failed) return Fail(path.string() + ": " + failed.message());
      roots_.push_back(canonical);
    }
    std::time_t rootTime = std::time(nullptr);
    fs::path rootFolder;
    struct stat status {};
    // A single folder becomes the disc root and lends it its modification time. In every other
    // case the root is dated now.
    if (paths.size() == 1 && ::stat(roots_[0].c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      rootFolder = roots_[0];
      rootTime = status.st_mtime;
    } else {
      for (size_t i = 0; i < paths.size(); ++i) {
        // The name the user gave, not the link's target name.
        fs::path given = paths[i].lexically_normal();
        // "music/" normalizes to a path with an empty filename, so its parent "music" gives the
        // name.
        if (given.filename().empty()) given = given.parent_path();
        std::string name = given.filename().string();
        // "." or ".." has no usable name; the canonical path's last component is used instead.
        if (name.empty() || name == "." || name == "..") name = roots_[i].filename().string();
        rootSources.push_back(Source{given, name});
      }
    }
    const std::string isoLabel = IsoVolumeLabel(label);
    const std::string jolietLabel = JolietVolumeLabel(label);
    auto root = std::make_unique<DataDiscTree::Entry>();
    root->isoName = isoLabel;
    root->jolietName = jolietLabel;
    CITEM* item = burnkit::CreateDirItem(CITEM::kDirectory, isoLabel.c_str(), label.c_str(), 0, burnkit::SystemTimeFromUtc(rootTime));
    if (item == nullptr) return Fail(Text(burn_text::kDataOutOfMemory));
    root->item.reset(item);
    tree_->root_ = std::move(root);

    // Breadth-first, so that a deep tree does not deepen the stack.
    struct Pending {
      DataDiscTree::Entry* folder;
      fs::path path;  // canonical path of the folder, empty for a root of listed paths
    };
    std::vector<Pending> queue;
    if (!rootFolder.empty()) {
      queue.push_back(Pending{tree_->root_.get(), rootFolder});
    } else {
      // An empty path marks this root as having no folder on the computer, so IsAncestorFolder
      // skips it.
      folderPaths_[tree_->root_.get()] = fs::path();
      if (!FillFolder(tree_->root_.get(), std::move(rootSources), &queue)) return false;
    }
    // The queue grows while it is walked. Indexing keeps that valid, and the entry is copied
    // because FillFolder's push_back may reallocate the vector.
    for (size_t next = 0; next < queue.size(); ++next) {
      const Pending pending = queue[next];
      // This is recorded before the folder is filled, so that links inside it can be checked
      // against it.
      folderPaths_[pending.folder] = pending.path;
      std::vector<Source> sources;
      std::error_code failed;
      fs::directory_iterator listing(pending.path, failed);
      if (failed) return Fail(pending.path.string() + ": " + failed.message());
      for (const fs::directory_entry& entry : listing) {
        sources.push_back(Source{entry.path(), entry.path().filename().string()});
      }
      if (!FillFolder(pending.folder, std::move(sources), &queue)) return false;
    }
    return true;
  }

 private:
  // True when `target` is the folder of `folder` or of one of its ancestors.
  bool IsAncestorFolder(const DataDiscTree::Entry* folder, const fs::path& target) {
    for (const DataDiscTree::Entry* up = folder; up != nullptr; up = up->parent) {
      const auto found = folderPaths_.find(up);
      // True when this ancestor's folder equals target or lies inside it, meaning that following
      // the link would recurse into a folder already being walked.
      if (found != folderPaths_.end() && !found->second.empty() && IsInside(found->second, target)) return true;
    }
    return false;
  }

  template <typename Queue>
  bool FillFolder(DataDiscTree::Entry* folder, std::vector<Source> sources, Queue* queue) {
    struct Found {
      Source source;
      struct stat status;
    };
    std::vector<Found> found;
    for (Source& source : sources) {
      struct stat status {};
      // lstat is used so that a link is seen as a link rather than as its target.
      if (::lstat(source.path.c_str(), &status) != 0) return Fail(Text(burn_text::kDataCannotBeRead, source.path));
      if (S_ISLNK(status.st_mode)) {
        std::error_code failed;
        const fs::path target = fs::canonical(source.path, failed);
        // A link whose target cannot be made canonical counts as outside the tree.
        const bool inside = !failed && std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
          return IsInside(target, root);
        });
        if (!inside) {
          Note(Text(burn_text::kDataLinkOutOfTree, source.path));
          continue;
        }
        if (::stat(target.c_str(), &status) != 0) {
          Note(Text(burn_text::kDataBrokenLink, source.path));
          continue;
        }
        if (S_ISDIR(status.st_mode) && IsAncestorFolder(folder, target)) {
          Note(Text(burn_text::kDataLinkAbove, source.path));
          continue;
        }
        // The entry keeps its own name but takes the target's canonical path and status.
        source.path = target;
      } else if (S_ISDIR(status.st_mode)) {
        std::error_code failed;
        const fs::path canonical = fs::canonical(source.path, failed);
        if (failed) return Fail(source.path.string() + ": " + failed.message());
        // Folders are made canonical so that the paths stored in folderPaths_ compare with
        // canonical link targets.
        source.path = canonical;
      }
      // Sockets, FIFOs, devices and links to them are noted and skipped.
      if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        Note(Text(burn_text::kDataNotFileOrFolder, source.path));
        continue;
      }
      if (S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_size) > kMaxIsoFileBytes) {
        return Fail(Text(burn_text::kDataFileTooLarge, source.path));
      }
      found.push_back(Found{std::move(source), status});
    }

    // Names are given in the order of the source names, so that "_2" suffixes do
    // not depend on the order the folder was listed in.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.source.name < b.source.name; });
    std::vector<NameRequest> requests;
    requests.reserve(found.size());
    for (const Found& entry : found) requests.push_back(NameRequest{entry.source.name, S_ISDIR(entry.status.st_mode)});
    // names[i] is used as the disc name of found[i], so the two vectors must stay in the same
    // order.
    const std::vector<DiscName> names = MakeFolderNames(requests);

    struct Made {
      std::unique_ptr<DataDiscTree::Entry> entry;
      fs::path path;
    };
    std::vector<Made> made;
    made.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      auto entry = std::make_unique<DataDiscTree::Entry>();
      entry->parent = folder;
      entry->isoName = names[i].iso;
      entry->jolietName = names[i].joliet;
      const struct stat& status = found[i].status;
      const burnkit::SYSTEMTIME time = burnkit::SystemTimeFromUtc(status.st_mtime);
      const std::string& sourceName = found[i].source.name;
      CITEM* item = S_ISDIR(status.st_mode)
                        ? burnkit::CreateDirItem(CITEM::kDirectory, entry->isoName.c_str(), sourceName.c_str(), 0, time)
                        : burnkit::CreateFileItem(CITEM::kFile, entry->isoName.c_str(), found[i].source.path.c_str(),
                                                  sourceName.c_str(), 0, time, static_cast<uint32_t>(status.st_size));
      if (item == nullptr) return Fail(Text(burn_text::kDataOutOfMemory));
      entry->item.reset(item);
      made.push_back(Made{std::move(entry), found[i].source.path});
    }
    // Once named, the entries are reordered by ISO name, which is the order the children and
    // sibling links follow.
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.entry->isoName < b.entry->isoName; });
    for (Made& child : made) {
      if (child.entry->item->IsDirectory()) {
        ++tree_->folderCount_;
        // The queued Entry pointer stays valid after the unique_ptr moves into children, because
        // the Entry object itself does not move.
        queue->push_back({child.entry.get(), child.path});
      } else {
        ++tree_->fileCount_;
      }
      folder->children.push_back(std::move(child.entry));
    }
    for (size_t i = 0; i + 1 < folder->children.size(); ++i) folder->children[i]->next = folder->children[i + 1].get();
    return true;
  }

  // Stores the reason and returns false, so callers can write "return Fail(...)". Later failures
  // would overwrite the stored reason.
  bool Fail(const std::string& reason) {
    if (error_ != nullptr) *error_ = reason;
    return false;
  }
  void Note(const std::string& text) {
    if (notes_ != nullptr) notes_->push_back(text);
  }

  DataDiscTree* tree_;
  std::string* error_;
  std::vector<std::string>* notes_;
  std::vector<fs::path> roots_;
  // Maps a folder entry to its canonical path on the computer, or to an empty path for a root made
  // from listed paths.
  std::unordered_map<const DataDiscTree::Entry*, fs::path> folderPaths_;
};

DataDiscTree::DataDiscTree() = default;
DataDiscTree::~DataDiscTree() = default;

std::unique_ptr<DataDiscTree> DataDiscTree::Build(const std::vector<fs::path>& paths, const std::string& label,
                                                  std::string* error, std::vector<std::string>* notes) {
  if (paths.empty()) {
    if (error != nullptr) *error = Text(burn_text::kDataNothingToPut);
    return nullptr;
  }
  // make_unique cannot reach the private constructor, so new is used. On a failed build the partly
  // filled tree is freed by the unique_ptr.
  std::unique_ptr<DataDiscTree> tree(new DataDiscTree());
  DataDiscTreeBuilder builder(tree.get(), error, notes);
  if (!builder.Build(paths, label)) return nullptr;
  return tree;
}

namespace {
// Every Node this tree hands out is an Entry pointer.
const DataDiscTree::Entry* AsEntry(burnkit::ITree::Node node) { return static_cast<const DataDiscTree::Entry*>(node); }
}  // namespace

burnkit::ITree::Node DataDiscTree::root() { return root_.get(); }
burnkit::ITree::Node DataDiscTree::parent(Node node) {
  return node == nullptr ? nullptr : AsEntry(node)->parent;
}
burnkit::ITree::Node DataDiscTree::firstChild(Node node) {
  if (node == nullptr || AsEntry(node)->children.empty()) return nullptr;
  return AsEntry(node)->children.front().get();
}
burnkit::ITree::Node DataDiscTree::nextSibling(Node node) { return node == nullptr ? nullptr : AsEntry(node)->next; }
burnkit::CITEM* DataDiscTree::item(Node node) { return node == nullptr ? nullptr : AsEntry(node)->item.get(); }
// A null node gives an empty name, not null.
const char* DataDiscTree::name(Node node) { return node == nullptr ? "" : AsEntry(node)->isoName.c_str(); }
const char* DataDiscTree::jolietName(Node node) { return node == nullptr ? "" : AsEntry(node)->jolietName.c_str(); }

}  // namespace tonecast::cdaudio
