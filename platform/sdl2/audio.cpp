// Short sounds over SDL_mixer; see audio.h.
#include "audio.h"

#include <SDL.h>

#include <cstdio>

namespace sdl2 {

Audio::Audio(std::string root) : m_root(std::move(root)) {
  m_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (m_subsystem) {
    Mix_Init(MIX_INIT_OGG);
    m_open = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
  }
  if (m_open) {
    Mix_AllocateChannels(16);
  } else {
    std::fprintf(stderr, "shotboard: no sound (%s); going on silently\n", SDL_GetError());
  }
}

Audio::~Audio() {
  if (m_open) Mix_HaltChannel(-1);
  for (Sound& s : m_sounds) {
    if (s.chunk) Mix_FreeChunk(s.chunk);
  }
  if (m_open) Mix_CloseAudio();
  if (m_subsystem) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

Audio::Sound* Audio::find(core::SoundId id) {
  if (id == 0 || id > m_sounds.size()) return nullptr;
  Sound& s = m_sounds[id - 1];
  return s.released ? nullptr : &s;
}

core::SoundId Audio::load(const std::string& path) {
  const std::string file = m_root + path;
  Sound s;
  if (m_open) {
    s.chunk = Mix_LoadWAV(file.c_str());
    if (!s.chunk) {
      std::fprintf(stderr, "shotboard: cannot load sound \"%s\" (%s): %s\n", path.c_str(),
                   file.c_str(), Mix_GetError());
      return 0;
    }
  } else {
    // Silent: the id stands for a readable file that is never heard.
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) {
      std::fprintf(stderr, "shotboard: cannot load sound \"%s\" (%s): %s\n", path.c_str(),
                   file.c_str(), SDL_GetError());
      return 0;
    }
    SDL_RWclose(rw);
  }
  m_sounds.push_back(s);
  return static_cast<core::SoundId>(m_sounds.size());
}

void Audio::play(core::SoundId id) {
  Sound* s = find(id);
  if (!s || !s->chunk) return;
  Mix_PlayChannel(-1, s->chunk, 0);  // -1 when every channel is busy: not heard
}

void Audio::stop(core::SoundId id) {
  Sound* s = find(id);
  if (!s || !s->chunk) return;
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c) {
    if (Mix_Playing(c) && Mix_GetChunk(c) == s->chunk) Mix_HaltChannel(c);
  }
}

bool Audio::isPlaying(core::SoundId id) {
  Sound* s = find(id);
  if (!s || !s->chunk) return false;
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c) {
    if (Mix_Playing(c) && Mix_GetChunk(c) == s->chunk) return true;
  }
  return false;
}

void Audio::release(core::SoundId id) {
  Sound* s = find(id);
  if (!s) return;
  stop(id);
  if (s->chunk) Mix_FreeChunk(s->chunk);
  s->chunk = nullptr;
  s->released = true;
}

}  // namespace sdl2
