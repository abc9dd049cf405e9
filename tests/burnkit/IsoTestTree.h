#pragma once
// A small in-memory ITree for the image builder's tests: names are recorded as
// given, the Joliet name defaults to the ISO one.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "burnkit/IsoImage.h"

namespace tonecast::burnkit::testing {

class IsoTestTree final : public ITree {
 public:
  struct Entry {
    CITEM* item = nullptr;
    std::string iso;
    std::string joliet;
    Entry* parent = nullptr;
    Entry* next = nullptr;
    Entry* first = nullptr;
    Entry* last = nullptr;
  };

  explicit IsoTestTree(const std::string& label) { root_ = Add(nullptr, CreateDirItem(CITEM::kDirectory, label.c_str(), "", 0, Time()), label, label); }
  ~IsoTestTree() override {
    for (auto& entry : entries_) DeleteItem(entry->item);
  }

  static SYSTEMTIME Time() { return SYSTEMTIME{2021, 3, 4, 4, 5, 6, 7, 0}; }

  Entry* root_entry() { return root_; }
  Entry* AddDir(Entry* parent, const std::string& iso, const std::string& joliet = "") {
    return Add(parent, CreateDirItem(CITEM::kDirectory, iso.c_str(), "", 0, Time()), iso, joliet.empty() ? iso : joliet);
  }
  Entry* AddFile(Entry* parent, const std::string& iso, const std::string& path, uint32_t size,
                 const std::string& joliet = "") {
    return Add(parent, CreateFileItem(CITEM::kFile, iso.c_str(), path.c_str(), "", 0, Time(), size), iso,
               joliet.empty() ? iso : joliet);
  }
  // A node whose item the tree cannot give.
  Entry* missingItem = nullptr;

  Node root() override { return root_; }
  Node parent(Node node) override { return At(node)->parent; }
  Node firstChild(Node node) override { return At(node)->first; }
  Node nextSibling(Node node) override { return At(node)->next; }
  CITEM* item(Node node) override { return node == missingItem ? nullptr : At(node)->item; }
  const char* name(Node node) override { return At(node)->iso.c_str(); }
  const char* jolietName(Node node) override { return At(node)->joliet.c_str(); }

 private:
  static Entry* At(Node node) { return const_cast<Entry*>(static_cast<const Entry*>(node)); }
  Entry* Add(Entry* parent, CITEM* item, const std::string& iso, const std::string& joliet) {
    entries_.push_back(std::make_unique<Entry>());
    Entry* entry = entries_.back().get();
    entry->item = item;
    entry->iso = iso;
    entry->joliet = joliet;
    entry->parent = parent;
    if (parent != nullptr) {
      (parent->last != nullptr ? parent->last->next : parent->first) = entry;
      parent->last = entry;
    }
    return entry;
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* root_ = nullptr;
};

// Keeps the whole image (tests use small ones) and checks the piece rule. With
// copyPerFile set it also copies file data itself, as a file sink does: up to
// that many bytes of each file (then hands the rest back), or fails the copy.
class MemoryImageSink final : public IImageSink {
 public:
  bool Write(const void* data, uint32_t length) override {
    // After a copy, pieces continue wherever the copy ended.
    const bool aligned = copiedBytes > 0 || length % kIsoSectorBytes == 0;
    if (length == 0 || !aligned || length > kIsoStreamPieceBytes) badPiece = true;
    if (failAfterBytes >= 0 && static_cast<int64_t>(bytes.size()) + length > failAfterBytes) return false;
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + length);
    return true;
  }
  int64_t CopyFromFile(int fd, uint64_t length) override {
    if (failCopy) return -1;
    uint64_t copied = 0;
    uint8_t buffer[4096];
    while (copied < std::min(length, copyPerFile)) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, std::min(length, copyPerFile) - copied));
      const ssize_t got = ::read(fd, buffer, want);
      if (got <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
      copied += static_cast<uint64_t>(got);
    }
    copiedBytes += copied;
    return static_cast<int64_t>(copied);
  }
  const uint8_t* Sector(uint32_t n) const { return bytes.data() + size_t{n} * kIsoSectorBytes; }

  std::vector<uint8_t> bytes;
  bool badPiece = false;
  int64_t failAfterBytes = -1;
  uint64_t copyPerFile = 0;
  bool failCopy = false;
  uint64_t copiedBytes = 0;
};

}  // namespace tonecast::burnkit::testing
