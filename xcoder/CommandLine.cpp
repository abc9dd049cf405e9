/*
 * Turns the argument list into a ConversionRequest. Parser::Run treats the last argument as the
 * output and everything before it as options, looks each one up in the option table, and takes the
 * following argument as its value when the table says it has one. Apply routes each option by name
 * and fills request_, or leaves a message in error_ that Run returns through ParseOutcome. Every
 * value except the -i path is trimmed and unquoted first. ParseDurationMicroseconds is also used
 * on its own and serves -ss and -t here.
 */
#include "xcoder/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "xcoder/OptionTable.h"

namespace tonecast::xcoder {
namespace {

constexpr int kMaxSampleRate = 768000;
constexpr int kMaxChannels = 8;
constexpr int64_t kMaxBitrateKbps = 10000;
// 25600 is 100 times the unchanged loudness of 256.
constexpr int kMaxVolume = 256 * 100;
// Durations beyond a few days are typing mistakes, not media; the bound also
// keeps the microsecond arithmetic far from overflow.
constexpr int64_t kMaxDurationSeconds = 1'000'000;

// The cast to unsigned char keeps bytes above 0x7F out of tolower as negative values, which the
// standard leaves undefined.
std::string Lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// Blanks and tabs only: 0x0B (a vertical tab) stands for a quote in tag values.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are stripped, from both ends: " 2\t" gives "2".
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The program writes option values in double quotes inside a textual command
// line; when such a value arrives with its quotes still on, they are not part
// of it (a quote inside a value always arrives as 0x0B).
std::string_view Unquote(std::string_view value) {
  value = Trim(value);
  // Both ends must be quotes, so a lone '"' (size 1) stays as it is; "\" 128k \"" becomes "128k"
  // after the second trim.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = Trim(value.substr(1, value.size() - 2));
  return value;
}

// Empty, "auto" and "default" in any case all mean "leave it to the encoder", which callers store
// as 0 or an empty string.
bool IsEncoderChoice(std::string_view value) {
  const std::string lowered = Lower(value);
  return lowered.empty() || lowered == "auto" || lowered == "default";
}

// A whole non-negative decimal number, bounded.
std::optional<int64_t> ParseCount(std::string_view text, int64_t max) {
  int64_t value = 0;
  // from_chars takes no leading blanks or '+', so " 5" and "+5" fail; a '-' parses but is rejected
  // by value < 0, and overflow comes back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing text fails the whole value: "128x" stops at 'x', so end is not the string's end.
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > max)
    return std::nullopt;
  return value;
}

// The leading number of a value such as "2 (stereo)"; what follows must not
// continue the number.
std::optional<int64_t> ParseLeadingCount(std::string_view text, int64_t max) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value < 0 || value > max) return std::nullopt;
  const std::string_view rest = Trim(std::string_view(end, text.data() + text.size() - end));
  // "2 (stereo)" leaves "(stereo)" and yields 2; "2x" leaves "x" and fails; "2" leaves nothing and
  // yields 2.
  if (!rest.empty() && rest.front() != '(') return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::span<const std::string> arguments) : arguments_(arguments) {}

  ParseOutcome Run() {
    // The output path is always the last argument; it may begin with a dash.
    if (arguments_.empty()) return Fail("no source and no output given");
    // With {"-y", "-i", "a.mp3", "out.mp3"}, option_count is 3 and "out.mp3" is never read as an
    // option.
    const size_t option_count = arguments_.size() - 1;
    for (size_t i = 0; i < option_count; ++i) {
      const std::string& argument = arguments_[i];
      // A bare "-" is under two characters and is rejected here.
      if (argument.size() < 2 || argument.front() != '-')
        return Fail("unexpected argument \"" + argument + "\" before the output file");
      const std::string_view name = std::string_view(argument).substr(1);
      const OptionSpec* spec = FindOption(name);
      if (!spec) return Fail("unknown option -" + std::string(name));
      std::string_view value;
      if (spec->arity == OptionArity::TakesValue) {
        // A value may not be the output argument: for {"-i", "out"}, option_count is 1, so i + 1
        // >= 1 and -i is reported as lacking a value.
        if (i + 1 >= option_count) return Fail("option -" + std::string(name) + " needs a value");
        value = arguments_[++i];
      }
      // Apply has already set error_ whenever it returns false.
      if (!Apply(*spec, value)) return Fail(error_);
    }
    if (!has_source_) return Fail("no source given (-i SOURCE)");
    // Only reached when every option applied and -i was seen.
    request_.output = arguments_.back();
    if (request_.output.empty()) return Fail("the output file name is empty");
    return ParseOutcome{std::move(request_), {}};
  }

 private:
  ParseOutcome Fail(std::string message) { return ParseOutcome{std::nullopt, std::move(message)}; }

  // Always returns false, so branches can write "return BadValue(...)". The message shows the raw
  // value, quotes included.
  bool BadValue(std::string_view name, std::string_view value, std::string_view expected) {
    error_ = "bad value \"" + std::string(value) + "\" for -" + std::string(name) + " (" + std::string(expected) + ")";
    return false;
  }

  // Checks run in this order: -i on the raw value, then tag fields, then video options, then the
  // table's Ignored effect, then the named options.
  bool Apply(const OptionSpec& spec, std::string_view raw_value) {
    const std::string_view name = spec.name;
    if (name == "i") {
      if (raw_value.empty()) return BadValue(name, raw_value, "a source file");
      request_.source = std::string(raw_value);  // a path keeps every character it has
      has_source_ = true;
      return true;
    }
    // Unquoting happens after -i returns, so only the source path keeps its quotes and edge
    // blanks.
    const std::string_view value = Unquote(raw_value);
    if (auto field = TagFieldForOption(name)) {
      SetTag(*field, DecodeTagValue(value));
      return true;
    }
    if (IsVideoOption(name)) {
      std::string expected;
      // ApplyVideoOption fills expected for the message; the || builds the error only when it
      // fails.
      return ApplyVideoOption(name, value, request_.video, expected) || BadValue(name, raw_value, expected);
    }
    if (spec.effect == OptionEffect::Ignored) {
      const std::string option = "-" + std::string(name);
      // Each ignored option is listed once, with its dash, however often it appears.
      if (std::find(request_.ignored_options.begin(), request_.ignored_options.end(), option) ==
          request_.ignored_options.end())
        request_.ignored_options.push_back(option);
      return true;
    }
    if (name == "qmor") return true;
    // The assignment's value (true) is the return value.
    if (name == "y") return request_.overwrite = true;
    if (name == "an") return request_.audio_disabled = true;
    if (name == "bitexact") return request_.bitexact = true;
    if (name == "id3v1") return request_.want_id3v1 = true;
    if (name == "id3v2") return request_.want_id3v2 = true;
    if (name == "f") {
      if (value.empty()) return BadValue(name, raw_value, "a format name");
      request_.format = Lower(value);
      return true;
    }
    if (name == "acodec") {
      // "0" also keeps the format's own codec.
      request_.codec = IsEncoderChoice(value) || value == "0" ? std::string() : Lower(value);
      return true;
    }
    if (name == "ab") {
      // The comma operator stores 0 and then returns true.
      if (IsEncoderChoice(value)) return (request_.bitrate_bps = 0), true;
      std::string_view digits = value;
      // One trailing k or K is dropped: "128k" becomes 128, stored as 128000 bps.
      if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) digits.remove_suffix(1);
      const auto kbps = ParseCount(digits, kMaxBitrateKbps);
      if (!kbps) return BadValue(name, raw_value, "kbit/s up to 10000, or auto");
      request_.bitrate_bps = *kbps * 1000;
      return true;
    }
    if (name == "ar") {
      if (IsEncoderChoice(value)) return (request_.sample_rate = 0), true;
      const auto rate = ParseCount(value, kMaxSampleRate);
      // 0 passes and keeps the source rate; 1 to 999 are refused.
      if (!rate || (*rate != 0 && *rate < 1000)) return BadValue(name, raw_value, "Hz, 1000 to 768000");
      request_.sample_rate = static_cast<int>(*rate);
      return true;
    }
    if (name == "ac") {
      if (IsEncoderChoice(value)) return (request_.channels = 0), true;
      // A leading count allows values such as "2 (stereo)"; 0 passes and keeps the source
      // channels.
      const auto channels = ParseLeadingCount(value, kMaxChannels);
      if (!channels) return BadValue(name, raw_value, "1 to 8 channels");
      request_.channels = static_cast<int>(*channels);
      return true;
    }
    if (name == "vol") {
      const auto volume = ParseCount(value, kMaxVolume);
      if (!volume) return BadValue(name, raw_value, "0 to 25600, 256 leaves the loudness unchanged");
      request_.volume = static_cast<int>(*volume);
      return true;
    }
    if (name == "ss" || name == "t") {
      const auto microseconds = ParseDurationMicroseconds(value);
      // Negative durations are refused here even though the parser accepts them. "full" gives 0,
      // which for -t means to the end.
      if (!microseconds || *microseconds < 0)
        return BadValue(name, raw_value, "HH:MM:SS[.ffffff] or seconds");
      (name == "ss" ? request_.start_us : request_.duration_us) = *microseconds;
      return true;
    }
    if (name == "track" || name == "threads") {
      const auto count = ParseCount(value, 64);
      if (!count) return BadValue(name, raw_value, "0 to 64");
      (name == "track" ? request_.audio_track : request_.threads) = static_cast<int>(*count);
      return true;
    }
    // Reached only for a table entry that no branch above handles.
    error_ = "option -" + std::string(name) + " is not handled";  // table and parser disagree
    return false;
  }

  // An existing field keeps its place and takes the new value, so the last value of each field
  // wins.
  void SetTag(TagField field, std::string value) {
    for (auto& [existing, existing_value] : request_.tags) {
      if (existing == field) {
        existing_value = std::move(value);
        return;
      }
    }
    request_.tags.emplace_back(field, std::move(value));
  }

  std::span<const std::string> arguments_;
  ConversionRequest request_;
  bool has_source_ = false;
  std::string error_;
};

}  // namespace

ParseOutcome ParseCommandLine(std::span<const std::string> arguments) { return Parser(arguments).Run(); }

// Steps: trim, "full", sign, fraction split, then either the HH:MM:SS or the plain-seconds form,
// then the bound, then fraction scaling.
std::optional<int64_t> ParseDurationMicroseconds(std::string_view text) {
  text = Trim(text);
  // "full" is matched before the sign, so "-full" fails.
  if (Lower(text) == "full") return 0;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::string_view fraction;
  // The split is at the first dot; 1 to 6 fraction digits are allowed, so "3." and "3.1234567"
  // fail.
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    fraction = text.substr(dot + 1);
    text = text.substr(0, dot);
    if (fraction.empty() || fraction.size() > 6) return std::nullopt;
  }
  // ".5" and "-" leave no whole part and fail.
  if (text.empty()) return std::nullopt;
  int64_t seconds = 0;
  if (text.find(':') != std::string_view::npos) {
    // HH:MM:SS, minutes and seconds below 60
    int64_t parts[3] = {0, 0, 0};
    // Exactly two colons are required. "1:2" fails at i = 1 because no colon is left. With a third
    // colon, the last part still holds ':' and ParseCount refuses it.
    for (int i = 0; i < 3; ++i) {
      const size_t colon = text.find(':');
      const std::string_view part = i < 2 ? text.substr(0, colon) : text;
      if ((i < 2 && colon == std::string_view::npos) || part.empty() || part.size() > 7) return std::nullopt;
      const auto value = ParseCount(part, kMaxDurationSeconds);
      if (!value) return std::nullopt;
      parts[i] = *value;
      if (i < 2) text.remove_prefix(colon + 1);
    }
    // Hours are not capped here; the total-seconds bound below limits them.
    if (parts[1] > 59 || parts[2] > 59) return std::nullopt;
    // "01:02:03" gives 3600 + 120 + 3 = 3723.
    seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  } else {
    const auto value = ParseCount(text, kMaxDurationSeconds);
    if (!value) return std::nullopt;
    seconds = *value;
  }
  // 300 hours is 1,080,000 seconds and is refused. The parts are each bounded, so this product
  // cannot overflow.
  if (seconds > kMaxDurationSeconds) return std::nullopt;
  int64_t micro = 0;
  if (!fraction.empty()) {
    const auto digits = ParseCount(fraction, 999999);
    if (!digits) return std::nullopt;
    micro = *digits;
    // Fraction digits are scaled to microseconds: "5" becomes 500000 and "25" becomes 250000.
    for (size_t i = fraction.size(); i < 6; ++i) micro *= 10;
  }
  // "1:02:03.5" gives 3723 * 1,000,000 + 500000 = 3,723,500,000; "-1.5" gives -1,500,000.
  const int64_t total = seconds * 1'000'000 + micro;
  return negative ? -total : total;
}

}  // namespace tonecast::xcoder
