// CITEM records: created with owned copies of their texts, released by DeleteItem.
#include <cstdlib>
#include <cstring>
#include <new>

#include "burnkit/IsoImage.h"

namespace tonecast::burnkit {
namespace {

// malloc'ed copy, so that a failure is a null pointer rather than an exception
// crossing the library boundary.
char* CopyText(const char* text) {
  // A null text becomes an empty copy, so an item's text fields are non-null after a successful
  // create.
  const char* source = text != nullptr ? text : "";
  const size_t length = std::strlen(source);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, source, length + 1);
  return copy;
}

CITEM* NewItem(CITEM::ITEMTYPE type, const char* name, const char* sourcePath, const char* altText,
               int32_t flags, SYSTEMTIME time, uint32_t size) {
  // calloc leaves every field not set below zeroed.
  CITEM* item = static_cast<CITEM*>(std::calloc(1, sizeof(CITEM)));
  if (item == nullptr) return nullptr;
  item->type = type;
  item->name = CopyText(name);
  item->sourcePath = CopyText(sourcePath);
  item->altText = CopyText(altText);
  item->time = time;
  item->size = size;
  item->flags = flags;
  // Any failed copy discards the partial item; DeleteItem frees the null fields as no-ops.
  if (item->name == nullptr || item->sourcePath == nullptr || item->altText == nullptr) {
    DeleteItem(item);
    return nullptr;
  }
  return item;
}

}  // namespace

CITEM* CreateFileItem(CITEM::ITEMTYPE type, const char* name, const char* sourcePath,
                      const char* altText, int32_t flags, SYSTEMTIME time, uint32_t size) {
  return NewItem(type, name, sourcePath, altText, flags, time, size);
}

CITEM* CreateDirItem(CITEM::ITEMTYPE type, const char* name, const char* altText, int32_t flags,
                     SYSTEMTIME time) {
  // Directory items get an empty source path and a size of 0.
  return NewItem(type, name, "", altText, flags, time, 0);
}

void SetItemFileName(CITEM* item, const char* name) {
  if (item == nullptr) return;
  // The old name is freed only after the copy succeeds, so a failed copy leaves the item
  // unchanged.
  char* copy = CopyText(name);
  if (copy == nullptr) return;
  std::free(item->name);
  item->name = copy;
}

// Accepts null; item must come from these create functions, since it and its texts are released
// with free.
void DeleteItem(CITEM* item) {
  if (item == nullptr) return;
  std::free(item->name);
  std::free(item->sourcePath);
  std::free(item->altText);
  std::free(item);
}

}  // namespace tonecast::burnkit
