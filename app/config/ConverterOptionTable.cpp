/*
 * Holds the fixed converter option rows in a constexpr array, together with the preset lists some
 * rows offer, and answers name lookups over them. Every lookup helper goes through
 * FindConverterOption, so a name missing from the table yields zero flags, an empty default and no
 * presets rather than an error. Preset lists are spans over static arrays, so rows and callers
 * read one copy that lives for the whole program. GroupOf maps a row's flag bits to a grid group
 * by a fixed precedence, independent of any particular row.
 */
#include "app/config/ConverterOptionTable.h"

#include <algorithm>
#include <array>

namespace tonecast::config {
namespace {

using Presets = std::span<const std::string_view>;

// The empty span for rows without presets; OptionPresets also returns an empty span for unknown
// names, so the two cases look the same to its callers.
constexpr Presets kNone{};

// The header gives a name's position here as its genre number, so inserting, removing or
// reordering entries changes which number each genre has.
constexpr std::string_view kGenreNames[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop",
    "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock",
    "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack",
    "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance",
    "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
    "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret",
    "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin",
    "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock",
    "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music",
    "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul",
    "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall",
};
// Holds the count the header promises for Id3v1GenreNames; adding or dropping a name fails the
// build instead of silently shifting the range.
static_assert(std::size(kGenreNames) == 126);

constexpr std::string_view kVideoCodecNames[] = {
    "mpeg4", "msmpeg4", "msmpeg4v1", "msmpeg4v2", "mpeg1video", "mpeg2video",
    "wmv1", "wmv2", "h263", "h263p", "rawvideo", "rv10", "dvvideo", "huffyuv",
    "ljpeg", "mjpeg", "svq1", "zlib"};
constexpr std::string_view kStandardNames[] = {"Auto", "NTSC", "PAL"};
// Sizes are offered as text such as "352x288 (cif)"; ParseFrameSize reads 352, skips the single
// 'x', reads 288 and stops at the blank, so the trailing name only labels the choice.
constexpr std::string_view kVideoSizeNames[] = {
    "128x96 (sqcif)", "176x144 (qcif)", "352x288 (cif)", "704x576 (4cif)",
    "352x240", "640x480", "480x272"};
constexpr std::string_view kAudioCodecNames[] = {
    "ac3", "mp2", "g726", "pcm_alaw", "pcm_mulaw", "pcm_s16be", "pcm_s16le",
    "pcm_s8", "pcm_u16be", "pcm_u16le", "pcm_u8"};
constexpr std::string_view kAudioBitRateNames[] = {
    "32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192", "224", "256", "320"};
constexpr std::string_view kSampleRateNames[] = {"48000", "44100", "32000", "22050"};
constexpr std::string_view kChannelNames[] = {"1 (Mono)", "2 (Stereo)"};

// Each view spans its whole array, so its length follows the array and needs no separate count to
// keep in step.
constexpr Presets kGenres{kGenreNames};
constexpr Presets kVideoCodecs{kVideoCodecNames};
constexpr Presets kStandards{kStandardNames};
constexpr Presets kVideoSizes{kVideoSizeNames};
constexpr Presets kAudioCodecs{kAudioCodecNames};
constexpr Presets kAudioBitRates{kAudioBitRateNames};
constexpr Presets kSampleRates{kSampleRateNames};
constexpr Presets kChannels{kChannelNames};

// name, flags, label id, description id, default, presets. Label and description
// texts live in the built-in string table (EnglishStrings.def) under these ids.
// Volume and tag labels use 183-196; `qprd`, `cbp` and `outfilename` keep the
// label ids 614, 615 and 631, so the descriptions from 500 on step over them;
// the tags from `album` to `year` describe themselves with their label.
constexpr std::array<ConverterOption, kConverterOptionCount> kRows{{
    {"t", 0x8000, 300, 500, "Full", kNone},
    {"ss", 0x8000, 301, 501, "00:00:00", kNone},
    {"outfilename", 0x8000, 631, 502, "", kNone},
    {"copyts", 0x1, 302, 503, "", kNone},
    {"v", 0x0, 303, 504, "", kNone},
    {"target", 0x400000, 304, 505, "", kNone},
    {"hq", 0x1, 305, 506, "", kNone},
    {"bitexact", 0x1001, 306, 507, "", kNone},
    {"track", 0x400100, 307, 508, "0", kNone},
    {"subtitle", 0x400100, 308, 509, "0", kNone},
    {"angle", 0x400100, 309, 510, "1", kNone},
    {"title", 0x20030080, 183, 511, "", kNone},
    {"author", 0x20030080, 184, 512, "", kNone},
    {"copyright", 0x20030080, 185, 513, "", kNone},
    {"comment", 0x20030080, 186, 514, "", kNone},
    {"timestamp", 0x8080, 0, 515, "", kNone},
    {"album", 0x20030080, 187, 187, "", kNone},
    {"genre", 0x20430000, 188, 188, "", kGenres},
    {"composer", 0x20030080, 189, 189, "", kNone},
    {"origaritist", 0x20030080, 190, 190, "", kNone},
    {"url", 0x20030080, 191, 191, "", kNone},
    {"encodedby", 0x20030080, 192, 192, "", kNone},
    {"year", 0x30080, 193, 193, "", kNone},
    {"id3v1", 0x10001, 194, 516, "", kNone},
    {"id3v2", 0x10001, 195, 517, "", kNone},
    {"itsoffset", 0x8000, 310, 518, "", kNone},
    {"vismv", 0x1000, 311, 519, "", kNone},
    {"benchmark", 0x1001, 312, 520, "", kNone},
    {"dump", 0x1001, 313, 521, "", kNone},
    {"hex", 0x1001, 314, 522, "", kNone},
    {"re", 0x1001, 315, 523, "", kNone},
    {"loop", 0x1001, 316, 524, "", kNone},
    {"threads", 0x1000, 317, 525, "1", kNone},
    {"vsync", 0x1002, 318, 526, "", kNone},
    {"async", 0x1002, 319, 527, "", kNone},
    {"vcodec", 0x402000, 320, 528, "", kVideoCodecs},
    {"standard", 0x10202000, 321, 529, "Auto", kStandards},
    {"s", 0x402000, 322, 530, "Auto", kVideoSizes},
    {"b", 0x402000, 323, 531, "Auto", kNone},
    {"maxrate", 0x2000, 324, 532, "Auto", kNone},
    {"minrate", 0x2000, 325, 533, "Auto", kNone},
    {"bufsize", 0x2000, 326, 534, "Auto", kNone},
    {"r", 0x402000, 327, 535, "Auto", kNone},
    {"aspect", 0x2000, 328, 536, "Auto", kNone},
    {"pix_fmt", 0x203000, 329, 537, "Auto", kNone},
    {"croptop", 0x2000, 330, 538, "0", kNone},
    {"cropbottom", 0x2000, 331, 539, "0", kNone},
    {"cropleft", 0x2000, 332, 540, "0", kNone},
    {"cropright", 0x2000, 333, 541, "0", kNone},
    {"padtop", 0x2000, 334, 542, "0", kNone},
    {"padbottom", 0x2000, 335, 543, "0", kNone},
    {"padleft", 0x2000, 336, 544, "0", kNone},
    {"padright", 0x2000, 337, 545, "0", kNone},
    {"padcolor", 0x2000, 338, 546, "000000", kNone},
    {"bt", 0x2000, 339, 547, "Auto", kNone},
    {"sameq", 0x2001, 340, 548, "", kNone},
    {"pass", 0x2000, 341, 549, "1", kNone},
    {"passlogfile", 0x2080, 342, 550, "", kNone},
    {"deinterlace", 0x3001, 343, 551, "", kNone},
    {"acodec", 0x404000, 344, 552, "", kAudioCodecs},
    {"ab", 0x404000, 345, 553, "Auto", kAudioBitRates},
    {"ar", 0x404000, 346, 554, "", kSampleRates},
    {"ac", 0x404000, 347, 555, "", kChannels},
    {"vol_factor", 0x4000, 196, 556, "", kNone},
    {"an", 0x4001, 348, 557, "", kNone},
    {"g", 0x3000, 349, 558, "", kNone},
    {"intra", 0x3001, 350, 559, "", kNone},
    {"vn", 0x2001, 351, 560, "", kNone},
    {"qscale", 0x3000, 352, 561, "", kNone},
    {"qmin", 0x3000, 353, 562, "", kNone},
    {"qmax", 0x3000, 354, 563, "", kNone},
    {"lmin", 0x3000, 355, 564, "", kNone},
    {"lmax", 0x3000, 356, 565, "", kNone},
    {"mbqmin", 0x3000, 357, 566, "", kNone},
    {"mbqmax", 0x3000, 358, 567, "", kNone},
    {"qdiff", 0x3000, 359, 568, "", kNone},
    {"qblur", 0x3000, 360, 569, "", kNone},
    {"qcomp", 0x3000, 361, 570, "", kNone},
    {"rc_init_cplx", 0x3000, 362, 571, "", kNone},
    {"b_qfactor", 0x3000, 363, 572, "", kNone},
    {"i_qfactor", 0x3000, 364, 573, "", kNone},
    {"b_qoffset", 0x3000, 365, 574, "", kNone},
    {"i_qoffset", 0x3000, 366, 575, "", kNone},
    {"ibias", 0x3000, 367, 576, "", kNone},
    {"pbias", 0x3000, 368, 577, "", kNone},
    {"rc_eq", 0x3000, 369, 578, "", kNone},
    {"rc_override", 0x3000, 370, 579, "", kNone},
    {"me", 0x3000, 371, 580, "", kNone},
    {"dct_algo", 0x3000, 372, 581, "", kNone},
    {"idct_algo", 0x3000, 373, 582, "", kNone},
    {"me_threshold", 0x3000, 374, 583, "", kNone},
    {"mb_threshold", 0x3000, 375, 584, "", kNone},
    {"er", 0x3000, 376, 585, "", kNone},
    {"ec", 0x3000, 377, 586, "", kNone},
    {"bf", 0x3000, 378, 587, "", kNone},
    {"mbd", 0x3000, 379, 588, "", kNone},
    {"mbcmp", 0x3000, 380, 589, "", kNone},
    {"ildctcmp", 0x3000, 381, 590, "", kNone},
    {"subcmp", 0x3000, 382, 591, "", kNone},
    {"cmp", 0x3000, 383, 592, "", kNone},
    {"precmp", 0x3000, 384, 593, "", kNone},
    {"preme", 0x3000, 385, 594, "", kNone},
    {"lumi_mask", 0x3000, 386, 595, "", kNone},
    {"dark_mask", 0x3000, 387, 596, "", kNone},
    {"scplx_mask", 0x3000, 388, 597, "", kNone},
    {"tcplx_mask", 0x3000, 389, 598, "", kNone},
    {"p_mask", 0x3000, 390, 599, "", kNone},
    {"4mv", 0x3001, 391, 600, "", kNone},
    {"obmc", 0x3001, 392, 601, "", kNone},
    {"lf", 0x3001, 393, 602, "", kNone},
    {"part", 0x3001, 394, 603, "", kNone},
    {"bug", 0x3000, 395, 604, "", kNone},
    {"ps", 0x1000, 396, 605, "", kNone},
    {"error", 0x1000, 397, 606, "", kNone},
    {"strict", 0x3000, 398, 607, "", kNone},
    {"ildct", 0x3001, 399, 608, "", kNone},
    {"ilme", 0x3001, 400, 609, "", kNone},
    {"psnr", 0x3001, 401, 610, "", kNone},
    {"vstats", 0x3001, 402, 611, "", kNone},
    // Hook chains name files (subtitles, libraries), whose case matters.
    {"vhook", 0x20003000, 403, 612, "", kNone},
    {"aic", 0x3001, 404, 613, "", kNone},
    {"aiv", 0x3001, 405, 616, "", kNone},
    {"umv", 0x3001, 406, 617, "", kNone},
    {"ssm", 0x3001, 407, 618, "", kNone},
    {"alt", 0x3001, 408, 619, "", kNone},
    {"qprd", 0x3001, 614, 0, "", kNone},
    {"cbp", 0x3001, 615, 0, "", kNone},
    {"trell", 0x3001, 409, 620, "", kNone},
    {"cgop", 0x3001, 410, 621, "", kNone},
    {"scan_offset", 0x3001, 411, 622, "", kNone},
    {"qpel", 0x3001, 412, 623, "", kNone},
    {"intra_matrix", 0x3000, 413, 624, "", kNone},
    {"inter_matrix", 0x3000, 414, 625, "", kNone},
    {"top", 0x3000, 415, 626, "", kNone},
    {"nr", 0x3000, 416, 627, "", kNone},
    {"qns", 0x3000, 417, 628, "", kNone},
    {"sc_threshold", 0x3000, 418, 629, "", kNone},
    {"me_range", 0x3000, 419, 630, "", kNone},
    {"dc", 0x3002, 420, 632, "", kNone},
    {"coder", 0x3002, 421, 633, "", kNone},
    {"context", 0x3002, 422, 634, "", kNone},
    {"pred", 0x3002, 423, 635, "", kNone},
}};

}  // namespace

// The std::array size fixes the row count at compile time: an initializer with more rows fails to
// compile, and one with fewer leaves trailing rows with empty names and zero flags.
std::span<const ConverterOption> ConverterOptionTable() { return kRows; }

// Scans in table order and returns the first match, so a repeated name would hide every later row
// with that name; each call may walk all kConverterOptionCount rows. BuildArgumentsFrom compares
// some names ignoring case, yet the flags it uses still come from this exact match.
const ConverterOption* FindConverterOption(std::string_view name) {
  for (const ConverterOption& row : kRows) {
    if (row.name == name) return &row;
  }
  // nullptr is the only failure signal; the helpers below turn it into neutral values.
  return nullptr;
}

// Zero for an unknown name means no bits at all: in BuildArgumentsFrom such a parameter is neither
// a switch nor skipped as not passed, so it is emitted as a valued option whenever it is non-empty
// and differs from its own default.
uint32_t OptionFlags(std::string_view name) {
  const ConverterOption* row = FindConverterOption(name);
  return row != nullptr ? row->flags : 0;
}

// The view points at the table's static literals and stays valid for the program's life; it is
// empty both for rows whose default is empty and for unknown names.
std::string_view OptionDefault(std::string_view name) {
  const ConverterOption* row = FindConverterOption(name);
  return row != nullptr ? row->default_value : std::string_view{};
}

// Callers that must tell an unknown name from a row without presets need FindConverterOption,
// since both come back empty here.
std::span<const std::string_view> OptionPresets(std::string_view name) {
  const ConverterOption* row = FindConverterOption(name);
  return row != nullptr ? row->presets : Presets{};
}

// The same span the genre row carries as its presets, so both read one array.
std::span<const std::string_view> Id3v1GenreNames() { return kGenres; }

// Worked cases: vcodec (0x402000) has the video bit without expert, so kVideo; g (0x3000) has
// video and expert, fails the first test and, with no audio, general or tags bit, falls through to
// kExpert; vol_factor (0x4000) is kAudio; v (0x0) has none of these bits and lands in kGeneral.
OptionGroup GroupOf(uint32_t flags) {
  // The expert bit only overrides video here; a row with audio, general or tags plus expert would
  // still go to that group, because those tests come before the expert one.
  if ((flags & OPTF_VIDEO) != 0 && (flags & OPTF_EXPERT) == 0) return OptionGroup::kVideo;
  if ((flags & OPTF_AUDIO) != 0) return OptionGroup::kAudio;
  if ((flags & OPTF_GENERAL) != 0) return OptionGroup::kGeneral;
  if ((flags & OPTF_TAGS) != 0) return OptionGroup::kTags;
  if ((flags & OPTF_EXPERT) != 0) return OptionGroup::kExpert;
  return OptionGroup::kGeneral;
}

}  // namespace tonecast::config
