// Sounds on SDL's dummy audio driver, which plays in real time without a device.
#include "audio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "test_support.h"

namespace sdl2 {
namespace {

// A mono 16-bit WAV of `ms` milliseconds of a quiet square wave.
void writeWav(const std::string& file, int ms) {
  const int rate = 22050, samples = rate * ms / 1000;
  std::vector<std::int16_t> pcm(samples);
  for (int i = 0; i < samples; ++i) pcm[i] = (i / 50) % 2 ? 2000 : -2000;
  const std::uint32_t data = samples * 2;
  auto u32 = [](std::FILE* f, std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [](std::FILE* f, std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite("RIFF", 1, 4, f);
  u32(f, 36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(f, 16);
  u16(f, 1);  // PCM
  u16(f, 1);  // mono
  u32(f, rate);
  u32(f, rate * 2);
  u16(f, 2);
  u16(f, 16);
  std::fwrite("data", 1, 4, f);
  u32(f, data);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  std::fclose(f);
}

class AudioTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::useHeadlessDrivers(); }
  void SetUp() override {
    ASSERT_EQ(SDL_Init(0), 0);
    writeWav(dir.path + "hit.wav", 2000);
  }
  void TearDown() override { SDL_Quit(); }
  testing::TempDir dir;
};

TEST_F(AudioTest, LoadPlayStopAndRelease) {
  Audio audio(dir.path);
  ASSERT_TRUE(audio.hasDevice()) << "the dummy driver should open";
  core::SoundId hit = audio.load("hit.wav");
  ASSERT_NE(hit, 0u);
  EXPECT_FALSE(audio.isPlaying(hit));
  audio.play(hit);
  EXPECT_TRUE(audio.isPlaying(hit));
  audio.stop(hit);
  EXPECT_FALSE(audio.isPlaying(hit));

  core::SoundId other = audio.load("hit.wav");
  ASSERT_NE(other, hit);
  audio.play(hit);
  audio.play(other);
  audio.release(hit);  // while playing: stopped first, the other plays on
  EXPECT_FALSE(audio.isPlaying(hit));
  EXPECT_TRUE(audio.isPlaying(other));
  audio.play(hit);  // released: nothing happens
  EXPECT_FALSE(audio.isPlaying(hit));
  audio.release(hit);  // twice: harmless
}

// Opened later: a play before open() is held and starts with the device; a stop
// or a release before it takes the play back; later opens change nothing.
TEST_F(AudioTest, OpenedLaterHoldsPlaysUntilTheDeviceOpens) {
  struct Case {
    const char* name;
    bool play, stop, release;
    bool heldPlaying;  // isPlaying before open()
    bool playing;      // after open()
  };
  const Case cases[] = {
      {"played", true, false, false, true, true},
      {"played, then stopped", true, true, false, false, false},
      {"played, then released", true, false, true, false, false},
      {"never played", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Audio audio(dir.path, Audio::Open::Later);
    EXPECT_FALSE(audio.hasDevice()) << "nothing is opened before open()";
    core::SoundId hit = audio.load("hit.wav");
    ASSERT_NE(hit, 0u);
    EXPECT_EQ(audio.load("nowhere.wav"), 0u);  // still checked at once
    if (c.play) {
      audio.play(hit);
      audio.play(hit);  // held once, not twice
    }
    if (c.stop) audio.stop(hit);
    if (c.release) audio.release(hit);
    EXPECT_EQ(audio.isPlaying(hit), c.heldPlaying);
    audio.open();
    ASSERT_TRUE(audio.hasDevice());
    EXPECT_EQ(audio.isPlaying(hit), c.playing);
    audio.open();
    EXPECT_EQ(audio.isPlaying(hit), c.playing);
    if (!c.release) {
      // Loaded before the device opened, the sound decodes with it and plays.
      audio.stop(hit);
      audio.play(hit);
      EXPECT_TRUE(audio.isPlaying(hit));
    }
  }
}

TEST_F(AudioTest, MissingFileGivesNoId) {
  Audio audio(dir.path);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(audio.load("nowhere.ogg"), 0u);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nowhere.ogg"), std::string::npos);
  audio.play(0);
  audio.stop(0);
  audio.release(0);
  EXPECT_FALSE(audio.isPlaying(0));
}

TEST_F(AudioTest, WithoutADeviceEverythingIsSilent) {
  SDL_Quit();
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  std::string keep = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(SDL_Init(0), 0);
  {
    ::testing::internal::CaptureStderr();
    Audio audio(dir.path);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    core::SoundId hit = audio.load("hit.wav");
    EXPECT_NE(hit, 0u);  // the file is there, so the app gets on as usual
    EXPECT_EQ(audio.load("nowhere.wav"), 0u);
    audio.play(hit);
    EXPECT_FALSE(audio.isPlaying(hit));
    audio.release(hit);
  }
  setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
}

}  // namespace
}  // namespace sdl2
