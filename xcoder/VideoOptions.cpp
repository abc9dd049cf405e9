/*
 * Parses the command line's video options into a VideoRequest, one name and value at a time.
 * ApplyVideoOption records each option, then routes it by name: sizes go through FrameSize, rates
 * and aspects through Fraction, and those, like the bitrate and the crop and pad counts, through
 * Number, which bounds every value. A bad value returns false with a phrase for what was expected.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "xcoder/VideoRequest.h"

namespace tonecast::xcoder {
namespace {

// The largest frame side, crop or pad, in pixels.
constexpr int kMaxSide = 8192;
constexpr int64_t kMaxVideoKbps = 100000;

// Order matters: the eight names from croptop to padright sit at indices 6 to 13, matching the
// sides array in ApplyVideoOption.
constexpr std::array<std::string_view, 16> kVideoOptions{
    "vcodec", "vn",        "s",       "r",          "b",       "aspect",   "croptop",  "cropbottom",
    "cropleft", "cropright", "padtop", "padbottom", "padleft", "padright", "padcolor", "deinterlace"};

std::string Lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// Empty text, auto and default, in any case, all leave the choice to the source or the encoder.
bool IsAuto(std::string_view value) {
  const std::string lowered = Lower(value);
  return lowered.empty() || lowered == "auto" || lowered == "default";
}

// A whole number in [0, max]; the rest of the text must be `rest_allowed` or empty.
std::optional<int64_t> Number(std::string_view text, int64_t max, std::string_view* rest = nullptr) {
  int64_t value = 0;
  // A leading space or plus sign fails, and a minus parses but fails the range check. With `rest`,
  // the text after the digits is handed back, so "352x288" gives 352 and rest "x288".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || value < 0 || value > max) return std::nullopt;
  if (rest) *rest = std::string_view(end, static_cast<size_t>(text.data() + text.size() - end));
  else if (end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "NUM", "NUM/DEN", "NUM:DEN" or "NUM.FRACTION" as a fraction.
bool Fraction(std::string_view text, int max, int& num, int& den) {
  // A slash or colon splits numerator from denominator, and neither may be zero: "30000/1001"
  // gives 30000/1001.
  if (const size_t at = text.find_first_of("/:"); at != std::string_view::npos) {
    const auto n = Number(text.substr(0, at), max), d = Number(text.substr(at + 1), max);
    if (!n || !d || *n == 0 || *d == 0) return false;
    num = static_cast<int>(*n), den = static_cast<int>(*d);
    return true;
  }
  // A decimal keeps up to three fraction digits over a power of ten: "1.777" gives 1777/1000 and
  // "2.5" gives 25/10, and a zero value is refused.
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 3) return false;
    const auto whole = Number(text.substr(0, dot), max), part = Number(fraction, 999);
    if (!whole || !part) return false;
    int scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    num = static_cast<int>(*whole * scale + *part), den = scale;
    return num > 0;
  }
  const auto whole = Number(text, max);
  if (!whole || *whole == 0) return false;
  num = static_cast<int>(*whole), den = 1;
  return true;
}

// The frame size names the profiles use, and "WxH" with anything after it ("352x288 (cif)").
bool FrameSize(std::string_view text, int& width, int& height) {
  static constexpr std::pair<std::string_view, std::pair<int, int>> kNames[] = {
      {"ntsc", {720, 480}},  {"pal", {720, 576}},   {"qntsc", {352, 240}},     {"qpal", {352, 288}},
      {"sntsc", {640, 480}}, {"spal", {768, 576}},  {"film", {352, 240}},      {"ntsc-film", {352, 240}},
      {"sqcif", {128, 96}},  {"qcif", {176, 144}},  {"cif", {352, 288}},       {"4cif", {704, 576}},
  };
  const std::string lowered = Lower(text);
  // Names match in any case; any other text must be WIDTH, then x, X or *, then HEIGHT, followed
  // by nothing or by a space.
  for (const auto& [name, size] : kNames)
    if (lowered == name) return width = size.first, height = size.second, true;
  std::string_view rest;
  const auto w = Number(text, kMaxSide, &rest);
  if (!w || rest.empty() || (rest.front() != 'x' && rest.front() != 'X' && rest.front() != '*')) return false;
  rest.remove_prefix(1);
  std::string_view after;
  const auto h = Number(rest, kMaxSide, &after);
  if (!h || (!after.empty() && after.front() != ' ')) return false;
  if (*w < 2 || *h < 2 || *w % 2 || *h % 2) return false;  // 4:2:0 needs even sides
  width = static_cast<int>(*w), height = static_cast<int>(*h);
  return true;
}

}  // namespace

// -vhook is accepted here as well, though it is not in the table.
bool IsVideoOption(std::string_view name) {
  return name == "vhook" || std::find(kVideoOptions.begin(), kVideoOptions.end(), name) != kVideoOptions.end();
}

bool ApplyVideoOption(std::string_view name, std::string_view value, VideoRequest& video, std::string& expected) {
  // -vn asks for what an audio output does anyway: nothing to warn about.
  if (name == "vn") return video.disabled = true;
  const std::string option = "-" + std::string(name);
  // Each option is recorded once, with its dash, however often it is given.
  if (std::find(video.given.begin(), video.given.end(), option) == video.given.end()) video.given.push_back(option);
  if (name == "deinterlace") return video.deinterlace = true;
  if (name == "vhook") {
    video.hooks = std::string(value);  // checked when the hooks are loaded
    return true;
  }
  if (name == "vcodec") {
    // auto leaves the codec empty, which VideoRequest::wanted treats as no video output.
    video.codec = IsAuto(value) ? std::string() : Lower(value);
    return true;
  }
  if (name == "s") {
    if (IsAuto(value)) return video.width = video.height = 0, true;
    if (FrameSize(value, video.width, video.height)) return true;
    expected = "WIDTHxHEIGHT with even sides up to 8192, or a size name such as cif";
    return false;
  }
  if (name == "r") {
    if (IsAuto(value)) return video.rate_num = 0, true;
    // The limit is checked as rate_num <= 1000 * rate_den in 64 bits: 30000/1001 passes, 1001/1
    // fails.
    if (Fraction(value, 1'000'000, video.rate_num, video.rate_den) && video.rate_num <= 1000LL * video.rate_den) return true;
    expected = "frames per second up to 1000, such as 25 or 30000/1001";
    return false;
  }
  if (name == "aspect") {
    if (IsAuto(value)) return video.aspect_num = 0, true;
    if (Fraction(value, 10000, video.aspect_num, video.aspect_den)) return true;
    expected = "an aspect such as 4:3, 16:9 or 1.777";
    return false;
  }
  if (name == "b") {
    if (IsAuto(value)) return video.bitrate_bps = 0, true;
    std::string_view digits = value;
    // One trailing k is allowed and the number is in kbit/s: "128k" and "128" both give 128000
    // bit/s, and zero is refused.
    if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K')) digits.remove_suffix(1);
    const auto kbps = Number(digits, kMaxVideoKbps);
    if (!kbps || *kbps == 0) return expected = "kbit/s up to 100000, or auto", false;
    video.bitrate_bps = *kbps * 1000;
    return true;
  }
  if (name == "padcolor") {
    uint32_t colour = 0;
    std::string_view hex = value;
    // from_chars in base 16 does not take a 0x prefix itself, so it is stripped here; "ff8000"
    // gives 0xFF8000.
    if (hex.substr(0, 2) == "0x" || hex.substr(0, 2) == "0X") hex.remove_prefix(2);
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), colour, 16);
    if (hex.empty() || hex.size() > 6 || error != std::errc() || end != hex.data() + hex.size())
      return expected = "a colour as RRGGBB in hexadecimal", false;
    video.pad_colour = colour;
    return true;
  }
  // Crop and pad: even pixel counts (4:2:0 chroma covers two pixels).
  int* const sides[] = {&video.crop_top, &video.crop_bottom, &video.crop_left, &video.crop_right,
                        &video.pad_top,  &video.pad_bottom,  &video.pad_left,  &video.pad_right};
  const auto at = std::find(kVideoOptions.begin(), kVideoOptions.end(), name);
  // Each name handled above has returned already, so only the crop and pad names reach the index
  // below.
  if (at == kVideoOptions.end() || at - kVideoOptions.begin() < 6) return expected = "an option we know", false;
  const auto pixels = Number(value, kMaxSide);
  if (!pixels || *pixels % 2) return expected = "an even number of pixels", false;
  *sides[at - kVideoOptions.begin() - 6] = static_cast<int>(*pixels);
  return true;
}

}  // namespace tonecast::xcoder
