// The exported operations over one preview session and one notification sound.
// library_lock guards the library's state; a session's own threads never take it,
// so a call that waits for a session to stop cannot block them.
#include "player/avplay.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "player/PlaybackSession.h"

namespace {

using tonecast::player::PlaybackSession;
using tonecast::player::VideoFrame;

struct Library {
  std::mutex library_lock;
  bool audio_started = false;  // guarded by library_lock: avp_init's share of SDL audio
  bool sound_audio_started = false;  // guarded by library_lock: avp_play_sound's share
  int box_width = 0;                 // guarded by library_lock
  int box_height = 0;                // guarded by library_lock
  avp_frame_callback callback = nullptr;  // guarded by library_lock
  void* callback_context = nullptr;       // guarded by library_lock
  std::shared_ptr<PlaybackSession> session;  // guarded by library_lock
  std::shared_ptr<PlaybackSession> sound;    // guarded by library_lock
  std::thread sound_thread;                  // guarded by library_lock
  std::atomic<int> last_error{AVP_OK};
};

// Never destroyed: a call at exit must still find it.
Library& Lib() {
  static Library* library = new Library;
  return *library;
}

std::shared_ptr<PlaybackSession> CurrentSession() {
  std::lock_guard lock(Lib().library_lock);
  return Lib().session;
}

void StopSessionLocked(Library& library) {
  if (library.session) library.session->Stop();
  library.session.reset();
}

void StopSoundLocked(Library& library) {
  if (library.sound) library.sound->Stop();
  if (library.sound_thread.joinable()) library.sound_thread.join();
  library.sound.reset();
}

}  // namespace

extern "C" {

void avp_putenv(const char* assignment) {
  if (assignment == nullptr) return;
  const std::string text(assignment);
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return;
  setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
}

void avp_init_size(int width, int height) {
  std::lock_guard lock(Lib().library_lock);
  Lib().box_width = width;
  Lib().box_height = height;
}

void avp_init(void) {
  Library& library = Lib();
  std::lock_guard lock(library.library_lock);
  if (library.audio_started) return;
  // Without an audio output, media with sound fail to open; video alone still plays.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  library.audio_started = true;
}

int avp_open(const char* path) {
  Library& library = Lib();
  std::lock_guard lock(library.library_lock);
  StopSessionLocked(library);
  if (!library.audio_started) {
    library.last_error = AVP_ERROR_NOT_INITIALISED;
    return 0;
  }
  if (path == nullptr) {
    library.last_error = AVP_ERROR_UNREADABLE;
    return 0;
  }
  PlaybackSession::Options options;
  options.box_width = library.box_width;
  options.box_height = library.box_height;
  if (library.callback != nullptr) {
    options.frames = [callback = library.callback, context = library.callback_context](const VideoFrame& frame) {
      callback(context, frame.pixels.data(), frame.width, frame.height, frame.width * 4);
    };
  }
  auto session = std::make_shared<PlaybackSession>();
  const int error = session->Open(path, std::move(options));
  library.last_error = error;
  if (error != AVP_OK) return 0;
  library.session = std::move(session);
  return 1;
}

double avp_get_length(void) {
  const std::shared_ptr<PlaybackSession> session = CurrentSession();
  return session ? session->Length() : 0;
}

void avp_run(void) {
  // The session lives until Run returns even when avp_stop lets go of it meanwhile.
  if (const std::shared_ptr<PlaybackSession> session = CurrentSession()) session->Run();
}

void avp_toggle_pause(void) {
  if (const std::shared_ptr<PlaybackSession> session = CurrentSession()) session->TogglePause();
}

void avp_stop(void) {
  Library& library = Lib();
  std::lock_guard lock(library.library_lock);
  StopSessionLocked(library);
}

double avp_get_cur_pos(void) {
  const std::shared_ptr<PlaybackSession> session = CurrentSession();
  return session ? session->Position() : 0;
}

void avp_set_cur_pos(double seconds) {
  if (const std::shared_ptr<PlaybackSession> session = CurrentSession()) session->Seek(seconds);
}

void avp_deinit(void) {
  Library& library = Lib();
  std::lock_guard lock(library.library_lock);
  StopSessionLocked(library);
  StopSoundLocked(library);
  if (library.audio_started || library.sound_audio_started) SDL_Quit();
  library.audio_started = false;
  library.sound_audio_started = false;
}

void avp_set_frame_callback(avp_frame_callback callback, void* context) {
  std::lock_guard lock(Lib().library_lock);
  Lib().callback = callback;
  Lib().callback_context = context;
}

int avp_last_error(void) { return Lib().last_error; }

int avp_play_sound(const char* path) {
  Library& library = Lib();
  std::lock_guard lock(library.library_lock);
  StopSoundLocked(library);
  if (path == nullptr) {
    library.last_error = AVP_ERROR_UNREADABLE;
    return 0;
  }
  if (!library.sound_audio_started) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      library.last_error = AVP_ERROR_AUDIO_OUTPUT;
      return 0;
    }
    library.sound_audio_started = true;
  }
  auto sound = std::make_shared<PlaybackSession>();
  PlaybackSession::Options options;
  options.with_video = false;
  int error = sound->Open(path, std::move(options));
  if (error == AVP_OK && !sound->HasAudio()) error = AVP_ERROR_NOT_MEDIA;
  library.last_error = error;
  if (error != AVP_OK) return 0;
  library.sound = sound;
  library.sound_thread = std::thread([sound] { sound->Run(); });
  return 1;
}

}  // extern "C"
