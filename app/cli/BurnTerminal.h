#pragma once
// What `wavecast burn` and `wavecast erase` share: the recorder named on the
// command line, the answers to the burn's questions (from the terminal, from
// --yes, or none without a terminal), the wait for a usable disc, and Ctrl+C.
#include <atomic>
#include <iosfwd>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/cdaudio/DiscWaiting.h"
#include "app/config/UserPrompt.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cli {

// The recorder named by a drive letter or an image spec (image:PATH.cue[?OPTIONS]);
// null with a message (prefixed by `command`) otherwise. The caller releases it.
burnkit::ICdRecorder* FindRecorder(const std::string& name, const std::string& command, std::ostream& err);

// SIGINT sets the flag while an InterruptWatch lives.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  static bool Interrupted();
};

// How a question is answered when --yes is given: its "go on" answer.
enum class GoOnAnswer { kYes, kNo };

// Answers questions on the terminal, or with the go-on answer of each known question
// under --yes; with neither, a question is not answered: it counts as No and is
// recorded, so the command ends with exit 1 and says which question it could not
// ask. Questions answered by a flag (eject, burn the next copy) are set with Answer.
// Thread-safe: the burn asks from its worker thread.
class TerminalPrompt final : public config::UserPrompt {
 public:
  TerminalPrompt(std::string command, std::ostream& out, std::ostream& err, bool yes);
  // The go-on answer of a question text under --yes.
  void SetGoOn(const std::string& question, GoOnAnswer answer);
  // A question this command answers itself, terminal or not.
  void SetFixedAnswer(const std::string& question, bool answer);

  bool AskYesNo(std::string_view text, config::MessageKind kind) override;
  void ShowMessage(std::string_view text, config::MessageKind kind) override;

  // Questions that could not be asked (no terminal, no --yes).
  std::vector<std::string> Unasked() const;
  bool Interactive() const { return interactive_; }

 private:
  const std::string command_;
  std::ostream& out_;
  std::ostream& err_;
  const bool yes_;
  const bool interactive_;
  mutable std::mutex prompt_lock;  // guards the streams, the answers and unasked_
  std::map<std::string, GoOnAnswer> go_on_;
  std::map<std::string, bool> fixed_;
  std::vector<std::string> unasked_;
};

// The wait for a usable disc on the command line: on a terminal the texts are shown
// and the wait goes on until a usable disc is in or Ctrl+C; without a terminal it
// ends at once (a script never waits forever).
class TerminalWaitingView final : public cdaudio::DiscWaitingView {
 public:
  // The texts go to the error stream: they say why the burn cannot go on yet.
  TerminalWaitingView(std::ostream& err, bool interactive) : err_(err), interactive_(interactive) {}
  void ShowWaiting(const cdaudio::DiscWaitingTexts& texts, bool ignore_shown) override;
  cdaudio::WaitChoice PollChoice(std::chrono::milliseconds wait) override;
  // The reason last shown.
  std::string Reason() const;

 private:
  std::ostream& err_;
  const bool interactive_;
  mutable std::mutex view_lock;  // guards the streams and reason_
  std::string reason_;
};

}  // namespace tonecast::cli
