// Short sounds over SDL_mixer; see audio.h.
#include "audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace sdl2 {

namespace {
// Sounds decode on a thread of their own; where there are no threads (the web
// build), when first played.
#if SHOTBOARD_NO_THREADS
constexpr std::launch kDecodeLaunch = std::launch::deferred;
#else
constexpr std::launch kDecodeLaunch = std::launch::async;
#endif

// The task owns its copy of the path, so it never reads m_sounds, which may reallocate while a
// decode runs.
std::future<Mix_Chunk*> decode(std::string file) {
  return std::async(kDecodeLaunch, [file = std::move(file)] { return Mix_LoadWAV(file.c_str()); });
}
}  // namespace

Audio::Audio(std::string root, Open when) : m_root(std::move(root)) {
  if (when == Open::Now) open();
}

// m_tried is set before anything else, so the play() calls at the end start the held sounds
// instead of holding them again.
void Audio::open() {
  if (m_tried) return;
  m_tried = true;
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
  if (!m_open) {
    m_held.clear();
    return;
  }
  // Sounds loaded before the device opened have no future yet, since load() starts one only when
  // m_open is set.
  for (Sound& s : m_sounds) {
    if (!s.released) s.decoding = decode(m_root + s.path);
  }
  const std::vector<core::SoundId> held = std::move(m_held);
  m_held.clear();
  // play() waits for the decoding, so open() returns only after each held sound has been decoded.
  for (core::SoundId id : held) play(id);
}

// Channels halt before their chunks are freed. chunkOf() also waits for decodes still running, so
// none outlives the mixer.
Audio::~Audio() {
  if (m_open) Mix_HaltChannel(-1);
  for (Sound& s : m_sounds) {
    if (Mix_Chunk* c = chunkOf(s)) Mix_FreeChunk(c);
  }
  if (m_open) Mix_CloseAudio();
  if (m_subsystem) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

// With three sounds, ids 1 to 3 are valid and id 3 is m_sounds[2]. The pointer holds only until
// the next load(), which may move the vector's elements.
Audio::Sound* Audio::find(core::SoundId id) {
  if (id == 0 || id > m_sounds.size()) return nullptr;
  Sound& s = m_sounds[id - 1];
  return s.released ? nullptr : &s;
}

// get() empties the future, so later calls return the stored chunk at once and a failed decode is
// reported only once.
Mix_Chunk* Audio::chunkOf(Sound& s) {
  if (s.decoding.valid()) {
    s.chunk = s.decoding.get();
    if (!s.chunk && m_open) {
      std::fprintf(stderr, "shotboard: cannot decode sound \"%s\": %s\n", s.path.c_str(),
                   Mix_GetError());
    }
  }
  return s.chunk;
}

core::SoundId Audio::load(const std::string& path) {
  const std::string file = m_root + path;
  // Whether the file can be read is answered now; the decoding goes on aside.
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) {
    std::fprintf(stderr, "shotboard: cannot load sound \"%s\" (%s): %s\n", path.c_str(),
                 file.c_str(), SDL_GetError());
    return 0;
  }
  SDL_RWclose(rw);
  Sound s;
  s.path = path;
  // Silent, the id stands for a readable file that is never heard; not yet
  // opened, the decoding starts with the device.
  if (m_open) s.decoding = decode(file);
  // Released entries stay in the vector, so an id is never reused and the others keep their
  // places: the first load returns 1, the second 2.
  m_sounds.push_back(std::move(s));
  return static_cast<core::SoundId>(m_sounds.size());
}

void Audio::play(core::SoundId id) {
  Sound* s = find(id);
  if (s && !m_tried) {
    if (std::find(m_held.begin(), m_held.end(), id) == m_held.end()) m_held.push_back(id);
    return;
  }
  Mix_Chunk* chunk = s ? chunkOf(*s) : nullptr;
  if (!chunk) return;
  Mix_PlayChannel(-1, chunk, 0);  // -1 when every channel is busy: not heard
}

void Audio::stop(core::SoundId id) {
  std::erase(m_held, id);
  Sound* s = find(id);
  Mix_Chunk* chunk = s ? chunkOf(*s) : nullptr;
  if (!chunk) return;
  // An argument of -1 changes nothing and returns the current number of channels.
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c) {
    if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) Mix_HaltChannel(c);
  }
}

bool Audio::isPlaying(core::SoundId id) {
  Sound* s = find(id);
  if (s && !m_tried) return std::find(m_held.begin(), m_held.end(), id) != m_held.end();
  Mix_Chunk* chunk = s ? chunkOf(*s) : nullptr;
  if (!chunk) return false;
  const int channels = Mix_AllocateChannels(-1);
  for (int c = 0; c < channels; ++c) {
    if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) return true;
  }
  return false;
}

// The released flag goes up last because stop() looks the sound up through find(), which hides
// released ones. Clearing the chunk keeps the destructor from freeing it twice.
void Audio::release(core::SoundId id) {
  Sound* s = find(id);
  if (!s) return;
  stop(id);
  if (Mix_Chunk* chunk = chunkOf(*s)) Mix_FreeChunk(chunk);
  s->chunk = nullptr;
  s->released = true;
}

}  // namespace sdl2
