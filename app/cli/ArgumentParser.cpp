#include "app/cli/ArgumentParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>

#include "app/cli/MessageText.h"
#include "app/cli/MessageTextIds.h"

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
  // What is neither an option nor a value is refused below in our own words.
  app.allow_extras();
  // CLI11 keeps pointers to its targets: a deque does not move them.
  std::deque<std::vector<std::string>> values;
  std::deque<std::int64_t> counts;
  std::vector<CLI::Option*> added;
  for (const OptionDescription& description : options) {
    const std::string name(description.name);
    CLI::Option* option = nullptr;
    if (description.arity == OptionArity::kFlag) {
      option = app.add_flag(name, counts.emplace_back(0));
    } else {
      option = app.add_option(name, values.emplace_back());
      if (description.arity == OptionArity::kList) {
        // Every argument up to the next one that looks like an option. With at
        // least one required, CLI11 would take a following option as the first
        // item ("--audio --data x"); an occurrence without items gives an empty
        // one instead, refused below.
        option->expected(0, -1);
      } else {
        // Exactly the next argument, whatever it looks like.
        option->type_size(1)->expected(1)->allow_extra_args(false);
      }
      option->type_name(std::string(description.value_name));
      // Every occurrence is kept; a kValue option then answers its last.
      option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    added.push_back(option);
  }
  std::vector<std::string> operands;
  app.add_option("operands", operands)->expected(0, -1);
  // CLI11 reads its argument vector from the back.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch& error) {
    for (std::size_t i = 0; i < options.size(); ++i) {
      // CLI11 names the option first: "--out: 1 required DIR missing".
      if (std::string_view(error.what()).starts_with(std::string(options[i].name) + ":")) {
        if (options[i].arity == OptionArity::kFlag) return MessageText(message_text::kTakesNoValue, {options[i].name});
        return MessageText(message_text::kNeedsValue, {options[i].name, options[i].value_name});
      }
    }
    return error.what();
  } catch (const CLI::ParseError& error) {
    return error.what();
  }
  // Among the extras CLI11 keeps the "--" that ended the options.
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") return MessageText(message_text::kUnexpectedArgument, {Quoted(extra)});
  }
  std::size_t value_index = 0;
  std::size_t count_index = 0;
  for (std::size_t i = 0; i < added.size(); ++i) {
    const std::string name(options[i].name);
    if (options[i].arity == OptionArity::kFlag) {
      if (counts[count_index++] > 0) parsed.values_[name];
    } else {
      std::vector<std::string>& given = values[value_index++];
      if (options[i].arity == OptionArity::kList && std::find(given.begin(), given.end(), "") != given.end()) {
        return MessageText(message_text::kNeedsValue, {name, options[i].value_name});
      }
      if (!given.empty()) parsed.values_[name] = std::move(given);
    }
  }
  parsed.operands_ = std::move(operands);
  return {};
}

}  // namespace tonecast::cli
