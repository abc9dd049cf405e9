// wavecast erase --recorder R [--full] [--yes]: blanks the rewritable disc in a
// recorder, quickly (minimal blank) or fully, asking first when it holds data.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>

#include "app/cdaudio/BurnTextIds.h"
#include "app/cdaudio/DiscEraser.h"
#include "app/cli/ArgumentParser.h"
#include "app/cli/BurnTerminal.h"
#include "app/cli/HelpTextIds.h"
#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "burnkit/BurnResult.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cli {
namespace {

namespace burn_text = cdaudio::burn_text;

// Burn texts come from the shared LanguageManager by their burn_text ids, separately from
// MessageText's ids.
std::string Text(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

constexpr OptionDescription kOptions[] = {
    {"--recorder", "LETTER|image:PATH.cue[?OPTIONS]", help_text::kRecorderOption, OptionArity::kValue},
    {"--full", "", help_text::kEraseFull},
    {"--eject", "", help_text::kEjectOption},
    {"--yes", "", help_text::kEraseYes},
};

struct EraseOptions {
  std::string recorder;
  cdaudio::EraseKind kind = cdaudio::EraseKind::kQuick;
  bool yes = false;
  bool eject = false;
};

std::string ParseOptions(std::span<const std::string> args, EraseOptions& options) {
  ParsedArguments parsed;
  if (std::string error = ParseArguments(kOptions, args, parsed); !error.empty()) return error;
  if (!parsed.Operands().empty()) {
    return MessageText(message_text::kUnexpectedArgument, {Quoted(parsed.Operands().front())});
  }
  // An empty --recorder value is treated the same as a missing option. When --full is absent, the
  // erase kind stays quick.
  options.recorder = parsed.Value("--recorder").value_or("");
  if (options.recorder.empty()) return MessageText(message_text::kEraseNeedsRecorder);
  if (parsed.Has("--full")) options.kind = cdaudio::EraseKind::kFull;
  options.yes = parsed.Has("--yes");
  options.eject = parsed.Has("--eject");
  return {};
}

std::string Check(std::span<const std::string> args) {
  EraseOptions options;
  return ParseOptions(args, options);
}

int RunErase(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  EraseOptions options;
  if (const std::string error = ParseOptions(args, options); !error.empty()) {
    err << "wavecast erase: " << error << "\n";
    return kExitUsage;
  }
  const std::string& recorderName = options.recorder;
  const cdaudio::EraseKind kind = options.kind;
  const bool yes = options.yes;
  const bool eject = options.eject;
  burnkit::ICdRecorder* recorder = FindRecorder(recorderName, "wavecast erase", err);
  if (recorder == nullptr) return kExitFailure;
  // Once FindRecorder has returned a recorder, every return path below calls release.
  const auto release = [recorder] { recorder->Release(); };

  // A recorder that cannot erase is refused before any question is asked.
  if (!cdaudio::EraseEnabled(recorder)) {
    err << "wavecast erase: " << MessageText(message_text::kNotRewritable, {recorderName}) << "\n";
    release();
    return kExitFailure;
  }
  TerminalPrompt prompt("wavecast erase", out, err, yes);
  prompt.SetGoOn(Text(burn_text::kAskEraseDisc), GoOnAnswer::kYes);
  prompt.SetFixedAnswer(Text(burn_text::kAskEjectAfterErase), eject);
  int32_t status = 0;
  int32_t capacity = 0;
  // A disc whose state cannot be read is treated as holding data, so the question is asked then
  // too.
  const bool holdsData = recorder->GetDiscState(&status, &capacity) != burnkit::S_OK || status != 0;
  // Data is never erased unasked: --yes, or Yes on the terminal.
  if (holdsData && !prompt.AskYesNo(Text(burn_text::kAskEraseDisc), config::MessageKind::kWarning)) {
    release();
    return kExitFailure;
  }

  InterruptWatch watch;  // a BLANK cannot be broken off: Ctrl+C waits for its end
  out << Text(burn_text::kErasingDisc) << "\n" << std::flush;
  cdaudio::DiscEraser eraser;
  eraser.Start(recorder, kind, {});
  // The percentage does not measure the erase. It advances one step per interval for the chosen
  // kind, while Done is polled every 50 ms.
  const auto step = cdaudio::EraseProgressStep(kind);
  const bool live = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  int steps = 0;
  // Adding step to `next`, rather than to the current time, keeps the steps evenly spaced even
  // when a poll wakes late.
  auto next = std::chrono::steady_clock::now() + step;
  while (!eraser.Done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::chrono::steady_clock::now() >= next) {
      next += step;
      steps = (steps + 1) % 100;  // the bar starts over once full, as the dialog's does
      if (live) out << "\r" << steps << "%" << std::flush;
    }
  }
  // Wait is called after Done so that the erase thread has fully finished before Erased is read.
  eraser.Wait();
  if (live) out << "\r";
  if (!eraser.Erased()) {
    err << "wavecast erase: " << Text(burn_text::kEraseFailed) << "\n";
    release();
    return kExitFailure;
  }
  // Ejecting is asked about only after a successful erase; a failed erase leaves the disc in the
  // recorder.
  if (prompt.AskYesNo(Text(burn_text::kAskEjectAfterErase), config::MessageKind::kQuestion)) recorder->Eject();
  release();
  return kExitOk;
}

const SubcommandRegistration kRegistration({
    .name = "erase",
    .synopsis = "erase --recorder LETTER|image:PATH.cue[?OPTIONS] [--full] [--eject] [--yes]",
    .summary = help_text::kEraseSummary,
    .run = RunErase,
    .check = Check,
    .options = kOptions,
});

}  // namespace
}  // namespace tonecast::cli
