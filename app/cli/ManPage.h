#pragma once
// The manual page and the bash completion script, written from the registered
// subcommand descriptions so that they cannot drift from the help. The page speaks
// the language of the language layer (LanguageManager::Shared()), headings included.
#include <iosfwd>

namespace tonecast::cli {

void WriteManPage(std::ostream& out);
void WriteBashCompletion(std::ostream& out);

}  // namespace tonecast::cli
