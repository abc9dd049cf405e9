// Layout of the ISO 9660 + Joliet image: path tables from sector 19 (type L and
// type M for each namespace), then the ISO 9660 directory extents, the Joliet
// directory extents, and the file data, everything in breadth-first order.
#include "burnkit/src/IsoLayout.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tonecast::burnkit::detail {
namespace {

constexpr uint64_t kMaxImageSectors = 0xFFFFFFFFull / kIsoSectorBytes;  // bytes fit 32 bits
constexpr size_t kMaxDirectories = 0xFFFF;  // path table parent numbers are 16-bit

uint64_t SectorsFor(uint64_t bytes) { return (bytes + kIsoSectorBytes - 1) / kIsoSectorBytes; }

// Decodes one UTF-8 sequence at text[i]; returns the code point or U+FFFD and
// advances i past what it consumed.
char32_t DecodeUtf8(const unsigned char* text, size_t length, size_t* i) {
  const unsigned char lead = text[*i];
  size_t extra = 0;
  char32_t code = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    ++*i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (*i + k >= length || (text[*i + k] & 0xC0) != 0x80) {
      ++*i;
      return 0xFFFD;
    }
    code = (code << 6) | (text[*i + k] & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  *i += extra + 1;
  if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  return code;
}

// ECMA-119 ordering of two identifier parts: the shorter is taken as padded
// with blanks.
int ComparePadded(std::u16string_view a, std::u16string_view b) {
  const size_t length = std::max(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    const char16_t left = i < a.size() ? a[i] : u' ';
    const char16_t right = i < b.size() ? b[i] : u' ';
    if (left != right) return left < right ? -1 : 1;
  }
  return 0;
}

}  // namespace

std::string IsoIdentifier(const char* name, uint32_t maxBytes) {
  if (name == nullptr) return {};
  return std::string(name, strnlen(name, maxBytes));
}

std::u16string JolietIdentifier(const char* name, uint32_t maxUnits) {
  std::u16string units;
  if (name == nullptr) return units;
  const auto* text = reinterpret_cast<const unsigned char*>(name);
  const size_t length = std::strlen(name);
  size_t i = 0;
  while (i < length) {
    const char32_t code = DecodeUtf8(text, length, &i);
    if (code >= 0x10000) {
      if (units.size() + 2 > maxUnits) break;
      const char32_t v = code - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      if (units.size() + 1 > maxUnits) break;
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

std::vector<ITree::Node> OrderedChildren(ITree* tree, ITree::Node directory, bool joliet) {
  std::vector<ITree::Node> nodes;
  if (!joliet) {
    for (ITree::Node child = tree->firstChild(directory); child != nullptr; child = tree->nextSibling(child)) {
      nodes.push_back(child);
    }
    return nodes;
  }
  struct Named {
    ITree::Node node;
    std::u16string name;
    size_t dot;  // where a file's extension begins; the whole name for a folder
  };
  std::vector<Named> children;
  for (ITree::Node child = tree->firstChild(directory); child != nullptr; child = tree->nextSibling(child)) {
    Named named{child, JolietIdentifier(tree->jolietName(child)), 0};
    const CITEM* item = tree->item(child);
    const size_t dot = named.name.rfind(u'.');
    named.dot = item != nullptr && !item->IsDirectory() && dot != std::u16string::npos ? dot : named.name.size();
    children.push_back(std::move(named));
  }
  std::stable_sort(children.begin(), children.end(), [](const Named& a, const Named& b) {
    const std::u16string_view left(a.name);
    const std::u16string_view right(b.name);
    const int byName = ComparePadded(left.substr(0, a.dot), right.substr(0, b.dot));
    if (byName != 0) return byName < 0;
    const int byExtension = ComparePadded(left.substr(std::min(a.dot + 1, left.size())),
                                          right.substr(std::min(b.dot + 1, right.size())));
    if (byExtension != 0) return byExtension < 0;
    return a.name < b.name;
  });
  nodes.reserve(children.size());
  for (const Named& named : children) nodes.push_back(named.node);
  return nodes;
}

bool ComputeIsoLayout(ITree* tree, uint32_t startSector, IsoLayout* layout) {
  if (tree == nullptr) return false;  // no item tree
  *layout = IsoLayout{};
  layout->startSector = startSector;
  const ITree::Node root = tree->root();
  CITEM* rootItem = root != nullptr ? tree->item(root) : nullptr;
  if (rootItem == nullptr) return false;  // the tree has no root item

  // Breadth-first list of directories, numbered from 1, and the path table sizes.
  layout->directories.push_back(root);
  rootItem->directoryNumber = 1;
  uint64_t isoPathBytes = PathTableRecordBytes(1);
  uint64_t jolietPathBytes = PathTableRecordBytes(1);
  for (size_t index = 0; index < layout->directories.size(); ++index) {
    const ITree::Node directory = layout->directories[index];
    for (ITree::Node child = tree->firstChild(directory); child != nullptr;
         child = tree->nextSibling(child)) {
      CITEM* item = tree->item(child);
      if (item == nullptr) return false;  // the tree could not give an item
      if (!item->IsDirectory()) continue;
      if (layout->directories.size() >= kMaxDirectories) {
        return false;  // more than 65,535 folders do not fit the path tables
      }
      layout->directories.push_back(child);
      item->directoryNumber = static_cast<uint16_t>(layout->directories.size());
      const std::string isoName = IsoIdentifier(tree->name(child));
      const std::u16string jolietName = JolietIdentifier(tree->jolietName(child));
      if (isoName.empty() || jolietName.empty()) return false;  // a folder has an empty name
      isoPathBytes += PathTableRecordBytes(static_cast<uint32_t>(isoName.size()));
      jolietPathBytes += PathTableRecordBytes(static_cast<uint32_t>(2 * jolietName.size()));
    }
  }
  if (isoPathBytes > std::numeric_limits<uint32_t>::max() / 2 ||
      jolietPathBytes > std::numeric_limits<uint32_t>::max() / 2) {
    return false;  // the path tables are too large
  }
  // The Joliet path table numbers the same folders in its own order.
  layout->jolietDirectories.push_back(root);
  layout->jolietNumbers[root] = 1;
  for (size_t index = 0; index < layout->jolietDirectories.size(); ++index) {
    for (const ITree::Node child : OrderedChildren(tree, layout->jolietDirectories[index], true)) {
      const CITEM* item = tree->item(child);
      if (item == nullptr) return false;  // the tree could not give an item
      if (!item->IsDirectory()) continue;
      layout->jolietDirectories.push_back(child);
      layout->jolietNumbers[child] = static_cast<uint16_t>(layout->jolietDirectories.size());
    }
  }
  layout->isoPathTableBytes = static_cast<uint32_t>(isoPathBytes);
  layout->jolietPathTableBytes = static_cast<uint32_t>(jolietPathBytes);
  uint64_t next = uint64_t{startSector} + kFirstPathTableSector;
  layout->isoPathTableL = static_cast<uint32_t>(next);
  next += SectorsFor(isoPathBytes);
  layout->isoPathTableM = static_cast<uint32_t>(next);
  next += SectorsFor(isoPathBytes);
  layout->jolietPathTableL = static_cast<uint32_t>(next);
  next += SectorsFor(jolietPathBytes);
  layout->jolietPathTableM = static_cast<uint32_t>(next);
  next += SectorsFor(jolietPathBytes);

  // Directory extents: ISO 9660 ones first, then the Joliet ones, the folders in
  // the same order.
  for (int pass = 0; pass < 2; ++pass) {
    const bool joliet = pass == 1;
    (joliet ? layout->jolietDirectoriesStart : layout->isoDirectoriesStart) =
        static_cast<uint32_t>(next);
    for (const ITree::Node directory : layout->directories) {
      uint64_t used = kDotRecordsBytes;
      // Where records fall depends on their order: size them in the order written.
      for (const ITree::Node child : OrderedChildren(tree, directory, joliet)) {
        const uint32_t identifierBytes =
            joliet ? static_cast<uint32_t>(2 * JolietIdentifier(tree->jolietName(child)).size())
                   : static_cast<uint32_t>(IsoIdentifier(tree->name(child)).size());
        if (identifierBytes == 0) return false;  // an item has an empty name
        const uint32_t record = DirectoryRecordBytes(identifierBytes);
        used = PlaceRecord(used, record) + record;
      }
      const uint64_t sectors = SectorsFor(used);
      if (sectors > 0xFFFF) return false;  // a folder holds too many items for one extent
      CITEM* item = tree->item(directory);
      if (item == nullptr) return false;  // the tree could not give an item
      if (joliet) {
        item->jolietDirExtent = static_cast<uint32_t>(next);
        item->jolietDirSectors = static_cast<uint16_t>(sectors);
      } else {
        item->isoDirExtent = static_cast<uint32_t>(next);
        item->isoDirSectors = static_cast<uint16_t>(sectors);
      }
      next += sectors;
      if (next > kMaxImageSectors) return false;  // the image would reach 4 GiB
    }
  }

  // File data, breadth-first, each file on a new sector; empty files take none.
  layout->fileDataStart = static_cast<uint32_t>(next);
  for (const ITree::Node directory : layout->directories) {
    for (ITree::Node child = tree->firstChild(directory); child != nullptr;
         child = tree->nextSibling(child)) {
      CITEM* item = tree->item(child);
      if (item == nullptr) return false;  // the tree could not give an item
      if (item->IsDirectory() || item->size == 0) continue;
      item->fileExtent = static_cast<uint32_t>(next);
      next += SectorsFor(item->size);
      if (next > kMaxImageSectors) return false;  // the image would reach 4 GiB
    }
  }
  layout->totalSectors = static_cast<uint32_t>(next);
  return true;
}

}  // namespace tonecast::burnkit::detail
