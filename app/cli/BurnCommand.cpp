// wavecast burn: burns a disc. Data discs for now (--data); the audio CD path
// joins this command from the burn session work.
#include <ostream>

#include "app/cli/DataDiscBurn.h"
#include "app/cli/Subcommand.h"

namespace tonecast::cli {
namespace {

int RunBurn(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  for (const std::string& arg : args) {
    if (arg == "--data") return RunDataDiscBurn(args, out, err);
  }
  err << "wavecast burn: give --data PATH... (audio CDs are not burned by this build yet)\n";
  return kExitUsage;
}

const SubcommandRegistration registration({
    "burn",
    "burn --data PATH... [--label TEXT] --image FILE.iso",
    "burn a data disc (ISO 9660 + Joliet) from files and folders, or write its image",
    &RunBurn,
});

}  // namespace
}  // namespace tonecast::cli
