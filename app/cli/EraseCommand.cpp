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
#include "app/cli/BurnTerminal.h"
#include "app/cli/Subcommand.h"
#include "app/config/LanguageManager.h"
#include "app/config/SettingsStore.h"
#include "burnkit/BurnResult.h"
#include "burnkit/CdRecorder.h"

namespace tonecast::cli {
namespace {

namespace burn_text = cdaudio::burn_text;

std::string Text(uint32_t id) { return config::LanguageManager::Shared().GetString(id); }

int RunErase(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string recorderName;
  cdaudio::EraseKind kind = cdaudio::EraseKind::kQuick;
  bool yes = false;
  bool eject = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--recorder" && i + 1 < args.size()) {
      recorderName = args[++i];
    } else if (args[i] == "--full") {
      kind = cdaudio::EraseKind::kFull;
    } else if (args[i] == "--yes") {
      yes = true;
    } else if (args[i] == "--eject") {
      eject = true;
    } else {
      err << "wavecast erase: unexpected argument \"" << args[i] << "\" (see wavecast help)\n";
      return kExitUsage;
    }
  }
  if (recorderName.empty()) {
    err << "wavecast erase: --recorder LETTER|image:PATH.cue[?OPTIONS] is needed\n";
    return kExitUsage;
  }
  config::LanguageManager::Shared().Initialise(config::StartupLanguage(config::SettingsStore::Default()));
  burnkit::ICdRecorder* recorder = FindRecorder(recorderName, "wavecast erase", err);
  if (recorder == nullptr) return kExitFailure;
  const auto release = [recorder] { recorder->Release(); };

  if (!cdaudio::EraseEnabled(recorder)) {
    err << "wavecast erase: the disc in " << recorderName << " is not a rewritable disc (or there is none)\n";
    release();
    return kExitFailure;
  }
  TerminalPrompt prompt("wavecast erase", out, err, yes);
  prompt.SetGoOn(Text(burn_text::kAskEraseDisc), GoOnAnswer::kYes);
  prompt.SetFixedAnswer(Text(burn_text::kAskEjectAfterErase), eject);
  int32_t status = 0;
  int32_t capacity = 0;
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
  const auto step = cdaudio::EraseProgressStep(kind);
  const bool live = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  int steps = 0;
  auto next = std::chrono::steady_clock::now() + step;
  while (!eraser.Done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (std::chrono::steady_clock::now() >= next) {
      next += step;
      steps = (steps + 1) % 100;  // the bar starts over once full, as the dialog's does
      if (live) out << "\r" << steps << "%" << std::flush;
    }
  }
  eraser.Wait();
  if (live) out << "\r";
  if (!eraser.Erased()) {
    err << "wavecast erase: " << Text(burn_text::kEraseFailed) << "\n";
    release();
    return kExitFailure;
  }
  if (prompt.AskYesNo(Text(burn_text::kAskEjectAfterErase), config::MessageKind::kQuestion)) recorder->Eject();
  release();
  return kExitOk;
}

constexpr OptionDescription kOptions[] = {
    {"--recorder", "LETTER|image:PATH.cue[?OPTIONS]", "The recorder: a drive letter or an image recorder.",
     OptionArity::kValue},
    {"--full", "", "Blanks the whole disc instead of a quick (minimal) blank."},
    {"--eject", "", "Ejects the disc when done."},
    {"--yes", "", "Erases a disc that holds data without asking."},
};

const SubcommandRegistration kRegistration({
    "erase",
    "erase --recorder LETTER|image:PATH.cue[?OPTIONS] [--full] [--eject] [--yes]",
    "Blank the rewritable disc in a recorder: a quick (minimal) blank, or the whole disc with --full; "
    "a disc that holds data is erased only after Yes on the terminal or with --yes.",
    RunErase,
    kOptions,
});

}  // namespace
}  // namespace tonecast::cli
