/*
 * Runs one audio conversion from start to finish. It plans the output and hands ASF outputs that
 * want video to the video path, falling back to audio when the source has no video. It then
 * resolves the source (a file, a cue sheet track or a CD track), checks it, and opens it. It
 * narrows the source to the requested sample window, creates the atomic output, and opens the sink
 * that plan.writer names. Samples flow from source to SampleConverter to sink until the source
 * ends. The result is then checked for completeness, drained, finished and committed; any failure
 * returns the failure exit code and leaves no committed output.
 */
#include "xcoder/Transcoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "xcoder/AtomicOutput.h"
#include "xcoder/AudioSink.h"
#include "xcoder/AudioSource.h"
#include "xcoder/CdTrackSource.h"
#include "xcoder/CueSource.h"
#include "xcoder/OutputFormats.h"
#include "xcoder/Protocol.h"
#include "xcoder/SampleConverter.h"
#include "xcoder/SourceChecks.h"
#include "xcoder/VideoConversion.h"

namespace tonecast::xcoder {
namespace {

// Exit code for every failure path; success returns 0.
constexpr int kExitFailure = 1;
// CD frames per second, used to turn cue sheet positions into samples.
constexpr int64_t kCdFramesPerSecond = 75;

// Reports the message and returns the failure code, so each `return Fail(...)` ends the
// conversion.
int Fail(const std::string& message) {
  ReportError(message);
  return kExitFailure;
}

// The part of the source to convert, in source samples.
struct SampleWindow {
  int64_t start = 0;
  std::optional<int64_t> length;  // none: to the end of the source
  // The source promises the whole length (a cue track), rather than a -t
  // that may run past its end.
  bool length_promised = false;
};

// From the cue track (if any), then -ss inside it and -t.
SampleWindow ComputeWindow(int64_t rate, const SourceSelection& selection, const ConversionRequest& request) {
  SampleWindow window;
  // Example at 44100 Hz: a track starting at CD frame 150 starts at 150 * 44100 / 75 = 88200
  // samples.
  if (selection.start_cd_frames) window.start = *selection.start_cd_frames * rate / kCdFramesPerSecond;
  if (selection.end_cd_frames) {
    // An end of 300 CD frames gives 176400 - 88200 = 88200 samples. An end at or before the start
    // clamps to 0.
    window.length = std::max<int64_t>(0, *selection.end_cd_frames * rate / kCdFramesPerSecond - window.start);
    window.length_promised = true;
  }
  // -ss is counted from the track's start, not the file's. Example: 1 s adds 44100, so the start
  // becomes 132300.
  const int64_t offset = av_rescale(request.start_us, rate, 1'000'000);
  window.start += offset;
  // -ss also shortens a cue track's length: 88200 - 44100 = 44100, clamped at 0.
  if (window.length) window.length = std::max<int64_t>(0, *window.length - offset);
  if (request.duration_us > 0) {
    const int64_t limit = av_rescale(request.duration_us, rate, 1'000'000);
    // -t only caps the length; 0.5 s caps it at 22050. It does not set length_promised, so
    // CheckComplete treats it as an upper bound only.
    window.length = window.length ? std::min(*window.length, limit) : limit;
  }
  return window;
}

// A source that delivers clearly less than its container or cue sheet states
// was cut off. Estimates from the bit rate are not trusted.
bool CheckComplete(const SampleSource& source, const SampleWindow& window, std::string& error) {
  // Starts from the window's length. Only a promised length is taken as is; otherwise the source's
  // stated length may shorten it.
  std::optional<int64_t> expected = window.length;
  if (window.length_promised) {
    // the cue sheet's word stands, whatever the file's header says
  } else if (const auto stated = source.stated_length_samples()) {
    // What the source states is left after the window start, clamped at 0 when the start lies past
    // it.
    const int64_t rest = std::max<int64_t>(0, *stated - window.start);
    expected = expected ? std::min(*expected, rest) : rest;
  } else if (!expected) {
    // Neither a window length nor a stated length exists, so there is nothing to compare against.
    return true;
  }
  const int64_t rate = source.sample_rate();
  // The allowed shortfall is a quarter second plus 2%. Example: 44100 Hz and 441000 expected
  // samples give 11025 + 8820 = 19845.
  const int64_t tolerance = rate / 4 + *expected / 50;
  if (source.samples_delivered() + tolerance >= *expected) return true;
  error = "the source ends early (truncated or damaged): decoded " +
          std::to_string(static_cast<double>(source.samples_delivered()) / static_cast<double>(rate)) + " s of " +
          std::to_string(static_cast<double>(*expected) / static_cast<double>(rate)) + " s";
  return false;
}

// A CD track takes precedence over the media path. A file is opened with the chosen audio track
// and thread count. On failure, error is set and null is returned.
std::unique_ptr<SampleSource> OpenSource(const SourceSelection& selection, const ConversionRequest& request,
                                         std::string& error) {
  if (selection.cd_track) {
    auto track = std::make_unique<CdTrackSource>();
    if (!track->Open(*selection.cd_track, error)) return nullptr;
    return track;
  }
  auto file = std::make_unique<AudioSource>();
  if (!file->Open(selection.media_path, request.audio_track, request.threads, error)) return nullptr;
  return file;
}

}  // namespace

int RunConversion(const ConversionRequest& request) {
  // PlanOutput yields either an error message or a plan.
  auto planned = PlanOutput(request);
  if (auto* message = std::get_if<std::string>(&planned)) return Fail(*message);
  const OutputPlan plan = std::get<OutputPlan>(planned);

  // A nullopt from the video path means the source has no video stream; the conversion then
  // continues here with audio only.
  if (IsVideoOutput(request, plan)) {
    if (const auto exit_code = RunVideoConversion(request, plan)) return *exit_code;
    ReportWarning("the source has no video stream: the output carries its audio alone");
  }
  if (request.audio_disabled) return Fail("audio is disabled (-an): there is nothing to write");
  // The request's ignored options and the video options given are merged without duplicates, since
  // all of them are without effect on an audio output.
  std::vector<std::string> ignored = request.ignored_options;
  for (const auto& option : request.video.given)
    if (std::find(ignored.begin(), ignored.end(), option) == ignored.end()) ignored.push_back(option);
  if (!ignored.empty()) {
    std::string list;
    for (const auto& option : ignored) list += (list.empty() ? "" : " ") + option;
    ReportWarning("options without effect on an audio output, ignored: " + list);
  }

  std::string error;
  auto selection = SelectSource(request.source, error);
  if (!selection) return Fail(error);
  // The file checks apply only to files; a CD track skips them.
  if (!selection->cd_track &&
      (!CheckSourceFile(selection->media_path, error) || !CheckWavNotTruncated(selection->media_path, error)))
    return Fail(error);

  struct stat output_status {};
  // The overwrite check runs before the source is opened, so an existing output fails without any
  // decoding.
  if (!request.overwrite && stat(request.output.c_str(), &output_status) == 0)
    return Fail("the output exists and -y was not given: " + request.output);

  const std::unique_ptr<SampleSource> opened = OpenSource(*selection, request, error);
  if (!opened) return Fail(error);
  SampleSource& source = *opened;
  // The window needs the source's sample rate, so it is computed only after the source has opened.
  const SampleWindow window = ComputeWindow(source.sample_rate(), *selection, request);
  source.SetWindow(window.start, window.length);

  AtomicOutput output;
  // The output is created before the sink, because every sink writes to output.temporary_path().
  if (!output.Create(request.output, error)) return Fail(error);

  const SourceAudioFormat source_format{source.sample_rate(), &source.channel_layout(), source.sample_format(),
                                        source.lossless_bits()};
  std::unique_ptr<AudioSink> sink;
  switch (plan.writer) {
    case OutputWriter::CanonicalWav:
      sink = OpenCanonicalWavSink(request, source_format, output.temporary_path(), error);
      break;
    case OutputWriter::MonkeysAudio:
      sink = OpenApeSink(request, source_format, output.temporary_path(), error);
      break;
    case OutputWriter::Muxer:
      sink = OpenEncodedSink(plan, request, source_format, output.temporary_path(), error);
      break;
  }
  if (!sink) return Fail(error);

  SampleConverter converter;
  // The converter targets the sink's own format, so each frame it pops can go straight to
  // sink->Write.
  if (!converter.Open(source_format, sink->audio_format(), request.volume, error)) return Fail(error);

  // No file names on standard output: the ripper fails a track whose output
  // carries the word "Error" anywhere, and a title may well hold it.
  ReportStatus("Converting " + source.codec_name() + " " + std::to_string(source.sample_rate()) + " Hz " +
               std::to_string(source.channel_layout().nb_channels) + " ch to " + sink->Describe());

  ProgressReporter progress;
  // Output rate used to turn written samples into seconds for progress.
  const double output_rate = sink->audio_format().sample_rate;
  int64_t samples_written = 0;
  // Pops and writes every frame the converter can give. Pop returning false ends the loop; an
  // empty error then means "not enough samples" rather than a failure.
  auto write_ready = [&](bool allow_partial) {
    AVFrame* frame = nullptr;
    while (converter.Pop(allow_partial, frame, error)) {
      samples_written += frame->nb_samples;
      if (!sink->Write(frame, error)) return false;
      progress.Update(static_cast<double>(samples_written) / output_rate);
    }
    return error.empty();
  };

  for (;;) {
    const uint8_t* const* planes = nullptr;
    int frames = 0;
    const auto step = source.Next(planes, frames, error);
    if (step == SampleSource::Step::Failed) return Fail(error);
    if (step == SampleSource::Step::End) break;
    // Mid-stream, only full sink-sized frames are written; the remainder waits for the drain.
    if (!converter.Push(planes, frames, error) || !write_ready(false)) return Fail(error);
  }
  // The message depends on whether a start was requested, through -ss or a cue track.
  if (source.samples_delivered() == 0)
    return Fail(request.start_us > 0 || selection->start_cd_frames ? "no audio in the source at the requested start"
                                                                   : "no audio could be decoded from the source");
  // The completeness check runs before draining, so a truncated source fails before any output is
  // finished or committed.
  if (!CheckComplete(source, window, error)) return Fail(error);
  // After the drain, allow_partial lets the last short frame out, padded when the sink needs whole
  // frames.
  if (!converter.Drain(error) || !write_ready(true)) return Fail(error);
  if (!sink->Finish(error)) return Fail(error);
  // The sink is destroyed after Finish and before Commit moves the temporary file into place.
  sink.reset();
  if (!output.Commit(error)) return Fail(error);
  progress.Finish(static_cast<double>(samples_written) / output_rate);
  // Damaged parts only produce a warning; the output is still committed.
  if (source.decode_errors() > 0)
    ReportWarning(std::to_string(source.decode_errors()) + " damaged parts of the source were skipped");
  ReportStatus("Done");
  return 0;
}

}  // namespace tonecast::xcoder
