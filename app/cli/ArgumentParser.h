#pragma once
// Parses a subcommand's arguments by its description (Subcommand.h), so that the
// options the help shows are exactly the options the parser takes.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/Subcommand.h"

namespace tonecast::cli {

class ParsedArguments {
 public:
  bool Has(std::string_view option) const { return values_.find(option) != values_.end(); }
  // The last value given (a kValue option keeps only its last one).
  std::optional<std::string> Value(std::string_view option) const;
  // Every value given, in order.
  std::vector<std::string> Values(std::string_view option) const;
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  friend std::string ParseArguments(std::span<const OptionDescription>, std::span<const std::string>,
                                    ParsedArguments&);
  std::map<std::string, std::vector<std::string>, std::less<>> values_;  // a flag has no value
  std::vector<std::string> operands_;
};

// Empty on success, else why the arguments were refused. "--" ends the options.
// `options` is the subcommand's own description (Subcommand::options).
std::string ParseArguments(std::span<const OptionDescription> options, std::span<const std::string> args,
                           ParsedArguments& parsed);

}  // namespace tonecast::cli
