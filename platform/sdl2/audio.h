// Short sounds over SDL_mixer, each loaded whole into memory (Mix_LoadWAV reads
// WAV and OGG Vorbis) and played once on a free channel.
//
// Limits: where the audio device cannot be opened (no sound card, no driver) one
// line says so on stderr and the service goes on silently: files that exist still
// get ids, and every play does nothing. Sixteen sounds play at once at most.
#pragma once

#include <SDL_mixer.h>

#include <string>
#include <vector>

#include "services.h"

namespace sdl2 {

class Audio : public core::AudioService {
 public:
  // Opens the audio device; `root` is the asset folder, ending with '/'.
  explicit Audio(std::string root);
  ~Audio() override;  // stops and frees everything, closes the device
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  bool hasDevice() const { return m_open; }

  core::SoundId load(const std::string& path) override;
  void play(core::SoundId id) override;
  void stop(core::SoundId id) override;
  bool isPlaying(core::SoundId id) override;
  void release(core::SoundId id) override;

 private:
  struct Sound {
    Mix_Chunk* chunk = nullptr;  // null when silent or released
    bool released = false;
  };
  Sound* find(core::SoundId id);

  std::string m_root;
  bool m_open = false;
  bool m_subsystem = false;
  std::vector<Sound> m_sounds;  // index = id - 1
};

}  // namespace sdl2
