#include "app/cli/ArgumentParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>

namespace tonecast::cli {

std::optional<std::string> ParsedArguments::Value(std::string_view option) const {
  const auto found = values_.find(option);
  if (found == values_.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

std::vector<std::string> ParsedArguments::Values(std::string_view option) const {
  const auto found = values_.find(option);
  return found == values_.end() ? std::vector<std::string>{} : found->second;
}

std::string ParseArguments(std::span<const OptionDescription> options, std::span<const std::string> args,
                           ParsedArguments& parsed) {
  CLI::App app;
  app.set_help_flag();  // main() answers --help from the same description
  // CLI11 keeps pointers to its targets: a deque does not move them.
  std::deque<std::vector<std::string>> values;
  std::deque<std::int64_t> counts;
  std::vector<std::pair<std::string, CLI::Option*>> added;
  for (const OptionDescription& description : options) {
    const std::string name(description.name);
    CLI::Option* option = nullptr;
    if (description.arity == OptionArity::kFlag) {
      option = app.add_flag(name, counts.emplace_back(0));
    } else {
      option = app.add_option(name, values.emplace_back());
      option->type_size(1)->expected(1)->allow_extra_args(false)->type_name(std::string(description.value_name));
      // Every occurrence is kept; a kValue option then answers its last.
      option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    added.emplace_back(name, option);
  }
  std::vector<std::string> operands;
  app.add_option("operands", operands)->expected(0, -1);
  // CLI11 reads its argument vector from the back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    return error.what();
  }
  std::size_t value_index = 0;
  std::size_t count_index = 0;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const OptionDescription& description = options[i];
    if (description.arity == OptionArity::kFlag) {
      if (counts[count_index++] > 0) parsed.values_[added[i].first];
    } else {
      std::vector<std::string>& given = values[value_index++];
      if (!given.empty()) parsed.values_[added[i].first] = std::move(given);
    }
  }
  parsed.operands_ = std::move(operands);
  return {};
}

}  // namespace tonecast::cli
