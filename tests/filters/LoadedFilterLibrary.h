#pragma once
// One of the built filter libraries, opened from the program folder the way the
// converter opens it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace tonecast::filters::testing {

inline std::string FilterLibraryPath(const std::string& name) {
  return std::string(TONECAST_PROGRAM_DIR_BUILT) + "/lib" + name + ".so";
}

class LoadedFilterLibrary {
 public:
  explicit LoadedFilterLibrary(const std::string& name)
      : handle_(dlopen(FilterLibraryPath(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedFilterLibrary() {
    if (handle_) dlclose(handle_);
  }
  LoadedFilterLibrary(const LoadedFilterLibrary&) = delete;
  LoadedFilterLibrary& operator=(const LoadedFilterLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }

  // The exported function `name` with the type of our own declaration of it.
  template <typename Function>
  Function* Get(const char* name) const {
    return handle_ ? reinterpret_cast<Function*>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

}  // namespace tonecast::filters::testing
