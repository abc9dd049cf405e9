// The subcommands' option parsing on hostile argument vectors: each subcommand's
// own parser (Subcommand::check, which parses and does nothing else) and the
// shared parser under it. The first byte picks the subcommand; the rest is cut at
// NUL bytes into arguments. An argument of one byte below 0x20 stands for one of
// the subcommand's option names (or "--", "--help"), so that inputs reach past the
// refusal of unknown words.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/cli/ArgumentParser.h"
#include "app/cli/Subcommand.h"

namespace {

using tonecast::cli::OptionArity;
using tonecast::cli::OptionDescription;
using tonecast::cli::Subcommand;

constexpr std::size_t kMaxArguments = 64;

std::vector<std::string> Arguments(const Subcommand& subcommand, const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  const auto finish = [&] {
    if (current.size() == 1 && static_cast<unsigned char>(current[0]) < 0x20) {
      const std::size_t pick = static_cast<unsigned char>(current[0]) % (subcommand.options.size() + 2);
      if (pick < subcommand.options.size()) {
        current = std::string(subcommand.options[pick].name);
      } else {
        current = pick == subcommand.options.size() ? "--" : "--help";
      }
    }
    args.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i = 0; i < size && args.size() < kMaxArguments; ++i) {
    if (data[i] == 0) {
      finish();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty() && args.size() < kMaxArguments) finish();
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<Subcommand> subcommands = tonecast::cli::AllSubcommands();
  const Subcommand& subcommand = subcommands[data[0] % subcommands.size()];
  const std::vector<std::string> args = Arguments(subcommand, data + 1, size - 1);

  // The same arguments get the same answer.
  const std::string verdict = subcommand.check(args);
  if (subcommand.check(args) != verdict) __builtin_trap();

  // The shared parser invents no text: every value and operand is an argument, or
  // what follows the "=" of one ("--out=DIR"), and a flag has no value.
  tonecast::cli::ParsedArguments parsed;
  if (!tonecast::cli::ParseArguments(subcommand.options, args, parsed).empty()) return 0;
  std::set<std::string> given(args.begin(), args.end());
  for (const std::string& arg : args) {
    if (const std::size_t equals = arg.find('='); equals != std::string::npos) given.insert(arg.substr(equals + 1));
  }
  for (const std::string& operand : parsed.Operands()) {
    if (!given.contains(operand)) __builtin_trap();
  }
  for (const OptionDescription& option : subcommand.options) {
    const std::vector<std::string> values = parsed.Values(option.name);
    if (option.arity == OptionArity::kFlag && !values.empty()) __builtin_trap();
    if (option.arity == OptionArity::kValue && parsed.Has(option.name) && !parsed.Value(option.name)) __builtin_trap();
    for (const std::string& value : values) {
      if (!given.contains(value)) __builtin_trap();
    }
  }
  return 0;
}
