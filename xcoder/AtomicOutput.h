#pragma once
// The output is written under a temporary name in the output's own folder and
// renamed onto the output name only when it is complete, so a failed or killed
// conversion never leaves half a file under the name the program waits for.
#include <string>

namespace tonecast::xcoder {

class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();  // removes the temporary file unless committed
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Creates the empty temporary file beside `output_path`. False with a
  // message when the folder is missing or not writable.
  bool Create(const std::string& output_path, std::string& error);

  const std::string& temporary_path() const { return temporary_path_; }

  // Flushes the temporary file to disk and renames it onto the output path.
  bool Commit(std::string& error);

  // Removes the temporary file now.
  void Discard();

 private:
  std::string output_path_;
  std::string temporary_path_;
  bool committed_ = false;
};

// SIGINT, SIGTERM and SIGHUP remove the current temporary file before the
// process ends; a closed progress pipe (SIGPIPE) and a file size limit
// (SIGXFSZ) do not end the conversion: they become errors where they happen.
// The death of the program that started us ends the conversion the same way.
void InstallTerminationCleanup();

}  // namespace tonecast::xcoder
