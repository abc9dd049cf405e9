/*
 * Provides the terminal side of burning and erasing. FindRecorder turns a command-line name into
 * one recorder object, and InterruptWatch turns SIGINT into a process-wide flag while it lives.
 * TerminalPrompt answers the burn's yes/no questions, and TerminalWaitingView reports an unusable
 * disc and polls standard input. The prompt and the view both read InterruptWatch::Interrupted, so
 * after Ctrl+C a question is answered No without asking and a disc wait ends with Cancel. The
 * prompt and the view each guard their streams and state with their own mutex.
 */
#include "app/cli/BurnTerminal.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <iostream>
#include <ostream>
#include <thread>

#include "app/cdaudio/ImageRecorderText.h"
#include "burnkit/BurnResult.h"
#include "burnkit/ImageRecorder.h"

namespace tonecast::cli {

using namespace tonecast::burnkit;

namespace {

// Written by the signal handler and read by the prompt and the waiting view; each new
// InterruptWatch resets it to false.
std::atomic<bool> g_interrupted{false};
// The SIGINT disposition in place before the last InterruptWatch was built; the destructor puts it
// back.
struct sigaction g_previous {};

extern "C" void OnBurnInterrupt(int) { g_interrupted.store(true); }

// One line for the terminal: line breaks of message-box texts become blanks.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Collapses runs of blanks, including those made from a CR LF pair, to one: "Disc\r\nfull "
  // becomes "Disc  full " above, then "Disc full " here, and "Disc full" once the trailing blank
  // is dropped.
  std::string squeezed;
  for (const char c : line) {
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed.push_back(c);
  }
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

}  // namespace

// Clears any interrupt left over from an earlier watch before installing the handler, so that old
// Ctrl+C does not end this command at once.
InterruptWatch::InterruptWatch() {
  g_interrupted = false;
  // With sa_flags left zero, the handler stays installed for every later SIGINT instead of being
  // reset after the first one.
  struct sigaction action {};
  action.sa_handler = OnBurnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previous);
}

InterruptWatch::~InterruptWatch() { sigaction(SIGINT, &g_previous, nullptr); }

bool InterruptWatch::Interrupted() { return g_interrupted.load(); }

// Returns an owned recorder, or null after writing one error line. A name starting with image: is
// first registered as an image recorder. A single letter, or a letter with a colon such as "e:",
// is upper-cased to 'E'. Any other form is refused before the drives are scanned.
ICdRecorder* FindRecorder(const std::string& name, const std::string& command, std::ostream& err) {
  char letter = 0;
  if (name.rfind("image:", 0) == 0) {
    ImageRecorderRefusal refusal;
    if (AddImageRecorder(name.c_str(), &refusal) != S_OK) {
      err << command << ": " << cdaudio::ImageRecorderRefusalText(refusal) << "\n";
      return nullptr;
    }
  } else if (name.size() == 1 || (name.size() == 2 && name[1] == ':')) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  } else {
    err << command << ": " << MessageText(message_text::kRecorderForm) << "\n";
    return nullptr;
  }
  RecorderArray_t recorders{};
  if (RetryRecorder(&recorders) < 0) {
    err << command << ": " << MessageText(message_text::kDriveScanFailed) << "\n";
    return nullptr;
  }
  // For an image spec, the letter is looked up only after the scan.
  if (letter == 0) letter = LetterForDevice(name.c_str());
  ICdRecorder* chosen = nullptr;
  // Keeps the first recorder whose letter matches and releases every other one, later matches
  // included, so only the returned object is left for the caller to release.
  for (int32_t i = 0; i < recorders.count; ++i) {
    if (chosen == nullptr && recorders.recorders[i]->GetDriveLetter() == letter) {
      chosen = recorders.recorders[i];
    } else {
      recorders.recorders[i]->Release();
    }
  }
  if (chosen == nullptr) err << command << ": " << MessageText(message_text::kNoRecorder, {name}) << "\n";
  return chosen;
}

// Questions are asked on the keyboard only when standard input is a terminal; the streams are held
// by reference and must outlive the prompt.
TerminalPrompt::TerminalPrompt(std::string command, std::ostream& out, std::ostream& err, bool yes)
    : command_(std::move(command)),
      out_(out),
      err_(err),
      yes_(yes),
      interactive_(::isatty(STDIN_FILENO) == 1) {}

void TerminalPrompt::SetGoOn(const std::string& question, GoOnAnswer answer) {
  std::lock_guard lock(prompt_lock);
  go_on_[question] = answer;
}

void TerminalPrompt::SetFixedAnswer(const std::string& question, bool answer) {
  std::lock_guard lock(prompt_lock);
  fixed_[question] = answer;
}

// Answers in a fixed order: first a fixed answer for the exact question text, then the --yes go-on
// answer, then No without asking when there is no terminal or Ctrl+C was seen, and only then the
// keyboard. The lock is held while waiting for the typed line, so questions from other threads
// wait until it is answered.
bool TerminalPrompt::AskYesNo(std::string_view text, config::MessageKind) {
  std::lock_guard lock(prompt_lock);
  const std::string question(text);
  const std::string shown = OneLine(text);
  if (const auto fixed = fixed_.find(question); fixed != fixed_.end()) {
    out_ << shown << " " << MessageText(fixed->second ? message_text::kYes : message_text::kNo) << "\n" << std::flush;
    return fixed->second;
  }
  if (yes_) {
    const auto known = go_on_.find(question);
    // Under --yes, a question with no go-on entry is answered Yes.
    const bool answer = known == go_on_.end() || known->second == GoOnAnswer::kYes;
    out_ << shown << " " << MessageText(answer ? message_text::kYes : message_text::kNo) << " (--yes)\n" << std::flush;
    return answer;
  }
  if (!interactive_ || InterruptWatch::Interrupted()) {
    err_ << command_ << ": " << shown << " " << MessageText(message_text::kNo) << " "
         << MessageText(message_text::kNoTerminalToAsk) << "\n";
    // The one-line text is kept so the command can report which questions went unanswered.
    unasked_.push_back(shown);
    return false;
  }
  const std::string yes = MessageText(message_text::kYes);
  out_ << shown << " " << MessageText(message_text::kYesNoKeys) << " " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // An empty line, including end of input, counts as No.
  if (answer.empty()) return false;
  // "y" is understood in every language, as is the first letter of its own word for yes.
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // For example, if the translated yes word were "Ja", both "j" and "y" would answer Yes; any
  // other first character answers No.
  return lower(answer[0]) == 'y' || (!yes.empty() && lower(answer[0]) == lower(yes[0]));
}

void TerminalPrompt::ShowMessage(std::string_view text, config::MessageKind) {
  std::lock_guard lock(prompt_lock);
  err_ << command_ << ": " << OneLine(text) << "\n" << std::flush;
}

std::vector<std::string> TerminalPrompt::Unasked() const {
  std::lock_guard lock(prompt_lock);
  return unasked_;
}

// Keeps the one-line reason for Reason() and writes the unusable-disc text to the error stream;
// the hint to insert a disc appears only on a terminal, where PollChoice can wait.
void TerminalWaitingView::ShowWaiting(const cdaudio::DiscWaitingTexts& texts, bool) {
  std::lock_guard lock(view_lock);
  reason_ = OneLine(texts.reason);
  err_ << MessageText(message_text::kDiscUnusable,
                      {texts.title, reason_, texts.disc_type, texts.free_space, texts.data_size})
       << "\n";
  if (interactive_) err_ << MessageText(message_text::kInsertDisc) << "\n";
  err_ << std::flush;
}

// Without a terminal, returns Cancel at once. Otherwise it polls standard input in 100 ms steps
// until the wait runs out, so a 1000 ms wait checks the interrupt flag about ten times. Ctrl+C
// gives Cancel, a typed line gives Retry, and a quiet wait gives None.
cdaudio::WaitChoice TerminalWaitingView::PollChoice(std::chrono::milliseconds wait) {
  if (!interactive_) return cdaudio::WaitChoice::kCancel;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (InterruptWatch::Interrupted()) return cdaudio::WaitChoice::kCancel;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 100) == 1 && (input.revents & POLLIN) != 0) {
      // Enter: the tray is closed and the disc checked at once.
      char line[256];
      // Reads up to 256 bytes to consume the typed line; end of input or a read error cancels the
      // wait.
      if (::read(STDIN_FILENO, line, sizeof line) <= 0) return cdaudio::WaitChoice::kCancel;
      return cdaudio::WaitChoice::kRetry;
    }
  }
  return InterruptWatch::Interrupted() ? cdaudio::WaitChoice::kCancel : cdaudio::WaitChoice::kNone;
}

std::string TerminalWaitingView::Reason() const {
  std::lock_guard lock(view_lock);
  return reason_;
}

}  // namespace tonecast::cli
