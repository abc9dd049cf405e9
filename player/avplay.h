#pragma once
// The preview player library: one medium at a time. avp_run plays the opened medium
// on the caller's thread until it ends or avp_stop is called; every other call may
// come from another thread meanwhile. Video frames are handed to a callback (the
// caller paints them), so no window system is needed.
#ifdef __cplusplus
extern "C" {
#endif

#define AVP_EXPORT __attribute__((visibility("default")))

// "NAME=VALUE" into the environment (SDL reads its settings from there).
AVP_EXPORT void avp_putenv(const char* assignment);
// The box video frames are scaled down into (keeping their shape); 0 or less: none.
AVP_EXPORT void avp_init_size(int width, int height);
// Starts the audio output; call once before the first avp_open.
AVP_EXPORT void avp_init(void);
// A media file or one cue-sheet track ("SHEET.cue|N"). Non-zero: opened; zero: see
// avp_last_error. Any medium playing before is stopped first.
AVP_EXPORT int avp_open(const char* path);
// The opened medium's length in seconds (0 when unknown or nothing is open).
AVP_EXPORT double avp_get_length(void);
// Plays the opened medium; returns when it has ended or avp_stop was called.
AVP_EXPORT void avp_run(void);
AVP_EXPORT void avp_toggle_pause(void);
// Ends playback and closes the medium; when it returns, avp_run has returned and no
// frame callback is running.
AVP_EXPORT void avp_stop(void);
// Seconds from the medium's start (a cue track's own start).
AVP_EXPORT double avp_get_cur_pos(void);
// Seeks, also while paused (which stays paused).
AVP_EXPORT void avp_set_cur_pos(double seconds);
// Stops everything (also a notification sound) and releases the audio output.
AVP_EXPORT void avp_deinit(void);

// Beside the operations above: frames as 32-bit pixels 0xffRRGGBB in native byte
// order (QImage's RGB32), stride in bytes. Called on a playback thread; the pixels
// are valid during the call only. Null switches frames off.
typedef void (*avp_frame_callback)(void* context, const unsigned char* pixels, int width, int height,
                                   int stride);
AVP_EXPORT void avp_set_frame_callback(avp_frame_callback callback, void* context);

// Why the last avp_open or avp_play_sound failed.
enum avp_error {
  AVP_OK = 0,
  AVP_ERROR_UNREADABLE = 1,          // missing or not readable
  AVP_ERROR_NOT_MEDIA = 2,           // no format or no decodable audio/video stream
  AVP_ERROR_CUE_SHEET = 3,           // the cue sheet cannot be read
  AVP_ERROR_NO_SUCH_TRACK = 4,       // the cue track is beyond the sheet's tracks
  AVP_ERROR_CUE_AUDIO_MISSING = 5,   // the audio file the sheet names is not found
  AVP_ERROR_AUDIO_OUTPUT = 6,        // no audio output could be opened
  AVP_ERROR_NOT_INITIALISED = 7,     // avp_open before avp_init
  AVP_ERROR_DATA_TRACK = 8,          // the cue track holds data, not sound
};
AVP_EXPORT int avp_last_error(void);

// Plays a sound file to its end on its own output, beside (not instead of) the
// medium above; returns at once. A sound still playing is stopped first.
// Non-zero: started.
AVP_EXPORT int avp_play_sound(const char* path);

#ifdef __cplusplus
}
#endif
