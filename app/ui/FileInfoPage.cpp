/*
 * Builds the HTML of the file-information page as one string through PageWriter. Fixed markup is
 * appended as it is, while anything that comes from the record or from the text lookup is escaped
 * first. The sections follow in a fixed order: the path, a general section with duration and bit
 * rate, one section per video stream, one per audio stream, the tags, and then the data streams.
 * Labels are fetched by string id through the caller's TextById each time they are written.
 */
#include "app/ui/FileInfoPage.h"

#include <cstdio>

namespace tonecast::ui {
namespace {

// Fixed markup pieces, appended unescaped. Each section opens with kFieldsetOpen and ends with
// kSectionClose.
constexpr std::string_view kFieldsetOpen = "<fieldset style=\"width:95%;font-size:10px\" align=\"center\">";
constexpr std::string_view kLegendOpen = "<legend><font color='#0099CC' face=\"verdana\"><strong>";
constexpr std::string_view kLegendClose = "</strong></font></legend>";
constexpr std::string_view kPreOpen = "<pre><font color=\"#333333\" face=\"verdana\">";
constexpr std::string_view kSectionClose = "</font></pre></fieldset>";

// The page's number formats, each with its literal so the compiler checks it.
std::string Clock(int hours, int minutes, int seconds) {
  // Example: 1, 5, 9 gives "01:05:09". An hour count above 99 simply prints more digits.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
  return buffer;
}
std::string Kbps(int64_t bit_rate) {
  char buffer[32];
  // Integer division drops the remainder: 128999 bits per second shows as "128kbps".
  std::snprintf(buffer, sizeof buffer, "%dkbps", static_cast<int>(bit_rate / 1000));
  return buffer;
}
std::string Size(int width, int height) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%dx%d", width, height);
  return buffer;
}
std::string Fps(float frame_rate) {
  char buffer[64];
  // Two decimals: 29.97 shows as "29.97fps".
  std::snprintf(buffer, sizeof buffer, "%0.2ffps", static_cast<double>(frame_rate));
  return buffer;
}
std::string Hz(int sample_rate) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%dHz", sample_rate);
  return buffer;
}
std::string Number(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

// "Video:" alone for a single stream, else "Video: 0", "Video: 1", ...
std::string StreamTitle(const std::string& label, std::size_t count, std::size_t index, std::size_t numbered_from) {
  // With numbered_from 2, a single stream keeps the bare label, while three streams get "label 0",
  // "label 1" and "label 2".
  if (count < numbered_from) return label;
  return label + " " + Number(static_cast<int>(index));
}

// Gathers the page in page_. Raw appends markup, while Escaped, Label and Line escape their text
// first.
class PageWriter {
 public:
  // Only a reference to the lookup function is kept, so that function must outlive the writer, as
  // it does inside FileInfoPage.
  PageWriter(const TextById& text) : text_(text) {}
  void Raw(std::string_view piece) { page_ += piece; }
  void Escaped(std::string_view piece) { page_ += EscapeHtml(piece); }
  void Label(uint32_t id) { Escaped(text_(id)); }
  // "  " label, tabs, value.
  void Line(uint32_t id, std::string_view tabs, std::string_view value, bool end_line = true) {
    Raw("  ");
    Label(id);
    Raw(tabs);
    Escaped(value);
    if (end_line) Raw("\n");
  }
  void Legend(std::string_view title) {
    Raw(kLegendOpen);
    Escaped(title);
    Raw(kLegendClose);
  }
  std::string Text(uint32_t id) const { return text_(id); }
  // Moves the page out, so the writer is good for a single page.
  std::string Take() { return std::move(page_); }

 private:
  const TextById& text_;
  std::string page_;
};

}  // namespace

// Works byte by byte. Bytes of multi-byte UTF-8 characters never equal these ASCII characters and
// pass through unchanged. Example: a<b"c becomes a&lt;b&quot;c.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string EmptyFileInfoPage(std::string_view background) {
  // The background may come from a skin file, so it is escaped like any other text.
  return "<body bgcolor='" + EscapeHtml(background) + "'></body>";
}

std::string FileInfoPage(const conversion::MediaInfo& info, std::string_view background, const TextById& text) {
  PageWriter page(text);
  page.Raw("<body bgcolor='");
  page.Escaped(background);
  page.Raw("'><p><b><font color='#0000' face=\"Tahoma\" size=1>");
  page.Escaped(info.path);
  page.Raw("</font></b></p>");
  page.Raw(kFieldsetOpen);

  page.Raw(kLegendOpen);
  page.Label(111);
  page.Raw("\n");
  page.Raw(kLegendClose);
  page.Raw(kPreOpen);
  page.Line(116, "\t\t", Clock(info.hours, info.minutes, info.seconds));
  // Bit rate is the last line of the general section.
  page.Line(117, "\t\t", Kbps(info.bit_rate), false);
  page.Raw(kSectionClose);

  for (std::size_t i = 0; i < info.video.size(); ++i) {
    const conversion::VideoStreamInfo& video = info.video[i];
    page.Raw(kFieldsetOpen);
    page.Legend(StreamTitle(page.Text(112), info.video.size(), i, 2));
    page.Raw(kPreOpen);
    page.Line(115, "\t\t", video.description);
    // Resolution and bit rate lines appear only when they are nonzero; the frame rate line is
    // always written.
    if (video.width != 0) page.Line(118, "\t\t", Size(video.width, video.height));
    if (video.bit_rate != 0) page.Line(117, "\t\t", Kbps(video.bit_rate));
    page.Line(119, "\t", Fps(video.frame_rate), false);
    page.Raw(kSectionClose);
  }

  for (std::size_t i = 0; i < info.audio.size(); ++i) {
    const conversion::AudioStreamInfo& audio = info.audio[i];
    page.Raw(kFieldsetOpen);
    page.Legend(StreamTitle(page.Text(113), info.audio.size(), i, 2));
    page.Raw(kPreOpen);
    page.Line(115, "\t\t", audio.description);
    page.Line(117, "\t\t", Kbps(audio.bit_rate));
    page.Line(120, "\t", Hz(audio.sample_rate));
    page.Raw("  ");
    page.Label(141);
    page.Raw("\t");
    // One and two channels each have a word of their own. Any other count prints the number first:
    // 6 gives "6 " followed by text 145.
    if (audio.channels == 1) {
      page.Label(142);
    } else if (audio.channels == 2) {
      page.Label(143);
    } else {
      page.Raw(Number(audio.channels) + " ");
      page.Label(145);
    }
    page.Raw(kSectionClose);
  }

  page.Raw(kFieldsetOpen);
  page.Legend(page.Text(229));
  const conversion::MediaTags& tags = info.tags;
  // A fixed table in display order. Its pointers point into info.tags, which stays alive for the
  // whole call.
  const std::pair<uint32_t, const std::string*> tag_lines[] = {
      {230, &tags.title},    {231, &tags.author},      {232, &tags.album},     {234, &tags.year},
      {235, &tags.genre},    {236, &tags.composer},    {237, &tags.orig_artist}, {238, &tags.copyright},
      {239, &tags.url},      {240, &tags.encoded_by}};
  for (const auto& [id, value] : tag_lines) {
    page.Raw(kPreOpen);
    page.Line(id, "\t\t", *value);
  }
  // The comment tag comes after the table, with a single tab.
  page.Line(233, "\t", tags.comment);
  page.Raw("\n");
  page.Raw(kSectionClose);

  // Data streams follow the tags, written with their own inline markup rather than inside a
  // fieldset.
  for (std::size_t i = 0; i < info.data.size(); ++i) {
    const conversion::DataStreamInfo& data = info.data[i];
    page.Raw("<u><font color='#000000' face=\"Tahoma\" size=2>");
    page.Escaped(StreamTitle(page.Text(114), info.data.size(), i, 2));
    page.Raw("<pre><font color='#000000'>  ");
    page.Label(115);
    page.Raw(" \t");
    page.Escaped(data.description);
    page.Raw("  ");
    page.Label(117);
    page.Raw("\t");
    page.Raw(Kbps(data.bit_rate));
    page.Raw("</font></pre></body><br>");
  }
  return page.Take();
}

}  // namespace tonecast::ui
