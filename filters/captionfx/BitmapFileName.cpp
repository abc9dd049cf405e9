/*
 * Finds the user's documents folder, creates a fixed watermark subfolder beneath it, and builds a
 * new bitmap file name from 16 random bytes. NewGuid supplies the bytes and BitmapFileName turns
 * them into four groups of eight hex digits joined by underscores.
 */
#include "filters/captionfx/BitmapFileName.h"

#include <glib.h>
#include <sys/random.h>

#include <cstdio>
#include <random>

namespace tonecast::captionfx {

std::string DocumentsFolder() {
  if (const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)) return documents;
  return std::string(g_get_home_dir()) + "/Documents";
}

std::string WatermarkFolder() {
  std::string folder = DocumentsFolder();
  // A trailing slash is dropped so the appended subfolder path never holds a doubled slash.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  folder += "/Fernwick/watermark";
  // g_mkdir_with_parents also returns 0 when the folder already exists, so an empty result means
  // it could not be made.
  return g_mkdir_with_parents(folder.c_str(), 0700) == 0 ? folder : std::string();
}

std::string BitmapFileName(const std::array<uint8_t, 16>& guid) {
  std::string name;
  for (size_t i = 0; i < guid.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", guid[i]);
    name += hex;
    // Example: bytes 0 to 15 give "00010203_04050607_08090A0B_0C0D0E0F.bmp".
    if (i == 3 || i == 7 || i == 11) name += '_';
  }
  return name + ".bmp";
}

std::array<uint8_t, 16> NewGuid() {
  std::array<uint8_t, 16> guid{};
  if (getrandom(guid.data(), guid.size(), 0) != static_cast<ssize_t>(guid.size())) {
    std::random_device device;  // the kernel call failed; the device is the next best source
    for (uint8_t& byte : guid) byte = static_cast<uint8_t>(device());
  }
  return guid;
}

}  // namespace tonecast::captionfx
