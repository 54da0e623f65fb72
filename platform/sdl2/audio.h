// Short sounds over SDL_mixer, each loaded whole into memory (Mix_LoadWAV reads
// WAV and OGG Vorbis) and played once on a free channel. A sound is decoded on
// a thread of its own from load() on, so that loading costs start-up nothing;
// the first use of the sound waits for its decoding if it has not ended yet.
//
// Limits: where the audio device cannot be opened (no sound card, no driver) one
// line says so on stderr and the service goes on silently: files that exist still
// get ids, and every play does nothing. A file that can be read but not decoded
// gets an id too, says so on stderr when its decoding ends, and stays silent.
// Sixteen sounds play at once at most.
//
// Opened later (the web build, where a page cannot be heard before the user's
// first touch and making the audio context costs the first frame time), the
// device is opened by open(): until then sounds are only checked and given
// ids, a sound played is held and starts when the device opens, and stop and
// release take it back.
#pragma once

#include <SDL_mixer.h>

#include <future>
#include <string>
#include <vector>

#include "services.h"

namespace sdl2 {

class Audio : public core::AudioService {
 public:
  enum class Open { Now, Later };
  // Opens the audio device now, or at open(); `root` is the asset folder,
  // ending with '/'.
  explicit Audio(std::string root, Open when = Open::Now);
  ~Audio() override;  // stops and frees everything, closes the device
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool hasDevice() const { return m_open; }
  // Opens the device of an audio opened later, decodes its sounds and starts
  // the ones played meanwhile; once only, later calls do nothing.
  void open();

  core::SoundId load(const std::string& path) override;
  void play(core::SoundId id) override;
  void stop(core::SoundId id) override;
  bool isPlaying(core::SoundId id) override;
  void release(core::SoundId id) override;

 private:
  struct Sound {
    std::string path;
    std::future<Mix_Chunk*> decoding;  // valid until the decoded chunk is taken
    Mix_Chunk* chunk = nullptr;        // null when silent or released
    bool released = false;
  };
  Sound* find(core::SoundId id);
  // The sound's chunk, once its decoding has ended (waiting for it); null when
  // silent.
  Mix_Chunk* chunkOf(Sound& s);

  std::string m_root;
  bool m_tried = false;  // the device has been asked for
  bool m_open = false;
  bool m_subsystem = false;
  std::vector<Sound> m_sounds;        // index = id - 1
  std::vector<core::SoundId> m_held;  // played before the device was opened
};

}  // namespace sdl2
