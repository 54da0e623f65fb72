// Recording services for tests: no window, no sound, no files. Each records what
// the app asked of it so that tests can assert on it, and offers hooks to play
// the user's part (typing into the note box, a sound ending, a failing save).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "services.h"

namespace nullsvc {

class Pictures : public core::PictureService {
 public:
  // Known paths answer their size; unknown ones answer `fallback`, or nullopt
  // when `missing` lists them.
  std::map<std::string, core::Size> sizes;
  std::vector<std::string> missing;
  core::Size fallback{32, 32};
  std::optional<core::Size> naturalSize(const std::string& path) override;
};

// Text measures as if every character were 0.6 × size wide and a line 1.2 × size
// high; wrapped text breaks at spaces to fit wrapWidth.
class Fonts : public core::FontService {
 public:
  core::Size measure(const core::TextStyle& style) override;
};

class Audio : public core::AudioService {
 public:
  struct Sound {
    std::string path;
    bool playing = false;
    bool released = false;
    int plays = 0;
  };
  std::vector<Sound> sounds;  // index = id - 1
  std::vector<std::string> missing;
  std::vector<std::string> log;  // "load path", "play path", "stop path", "release path"
  core::SoundId load(const std::string& path) override;
  void play(core::SoundId id) override;
  void stop(core::SoundId id) override;
  bool isPlaying(core::SoundId id) override;
  void release(core::SoundId id) override;
  void finishAll();  // every playing sound reaches its end
};

class NoteBox : public core::NoteBoxService {
 public:
  bool created = false;
  double cx = 0, cy = 0, width = 0, height = 0;
  bool editable = true;
  double alpha = 1;
  bool focused = false;
  std::string content;
  std::function<void(const core::NoteInputEvent&)> listener;

  void create(double x, double y, double w, double h) override;
  std::size_t maxBytes = static_cast<std::size_t>(-1);
  void setText(const std::string& t) override;
  std::string text() const override { return content; }
  void setMaxBytes(std::size_t bytes) override { maxBytes = bytes; }
  void setEditable(bool e) override { editable = e; }
  void setAlpha(double a) override { alpha = a; }
  void setX(double x) override { cx = x; }
  double x() const override { return cx; }
  void setFocus(bool f) override;
  bool hasFocus() const override { return focused; }
  void setInputListener(std::function<void(const core::NoteInputEvent&)> fn) override {
    listener = std::move(fn);
  }
  // The user types `chars` at the end of the text (one editing event), as much
  // of it as the maximum leaves room for, in whole characters; nothing when
  // none fits.
  void type(const std::string& chars);
};

class Alerts : public core::AlertService {
 public:
  struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
  };
  std::vector<Alert> shown;
  // The waiting sheet showing now ("" for none), and every one shown.
  std::string waiting;
  std::vector<std::string> waited;
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons) override;
  void showWaiting(const std::string& title, const std::string& message) override;
  void endWaiting() override { waiting.clear(); }
};

class Capture : public core::CaptureService {
 public:
  int width = 1024, height = 640;
  bool fail = false;
  std::string failure = "the pictures folder could not be written";
  std::vector<std::string> saved;     // paths, one per successful capture
  std::vector<std::string> sketches;  // the document each request carried
  int requests = 0;
  void captureToLibrary(std::string sketch,
                        std::function<void(const core::CaptureResult&)> done) override;
};

// The kept sketch in memory. Writes land at once; `log` records every call
// ("save", "keepAsPrevious", "setAsideBroken: reason").
class Sketches : public core::SketchStore {
 public:
  std::optional<std::string> kept;      // the document, when one is kept
  std::optional<std::string> previous;  // the one moved aside by keepAsPrevious
  std::vector<std::string> broken;      // those set aside as broken
  std::string unreadable;               // when set, load() reports this error
  core::SketchReader reader;            // when set, load() gives what it makes of the document
  // When set, load() only takes `done`: answerLoad() reads and runs it, as a
  // store reading off the event thread answers at a later frame.
  bool answerLater = false;
  std::function<void(const core::StoredSketch&)> pendingLoad;
  void answerLoad();
  std::vector<std::string> log;
  int saves = 0;
  void load(std::function<void(const core::StoredSketch&)> done) override;
  void save(std::string document) override;
  void keepAsPrevious() override;
  void setAsideBroken(const std::string& reason) override;
};

// Picture files by path: the document of each known path, the error of each
// bad one; any other path is no picture.
class PictureSketches : public core::PictureSketchReader {
 public:
  std::map<std::string, core::PictureSketch> files;
  core::PictureSketch read(const std::string& path) override;
};

// Work run when the test says: run() queues the job; finish() runs every job
// queued (its work, then its done), as a worker thread and the next frames
// would.
class Work : public core::WorkService {
 public:
  struct Job {
    std::function<std::any()> work;
    std::function<void(std::any)> done;
  };
  std::vector<Job> queued;
  void run(std::function<std::any()> work, std::function<void(std::any)> done) override {
    queued.push_back({std::move(work), std::move(done)});
  }
  // Runs the jobs queued so far, and those their done queues, in order.
  void finish();
};

class Device : public core::DeviceService {
 public:
  std::string modelName = "Linux";
  int width = 640, height = 1024;
  bool statusBarHidden = false;
  core::Color background{0, 0, 0, 1};
  std::string model() const override { return modelName; }
  int pixelWidth() const override { return width; }
  int pixelHeight() const override { return height; }
  void hideStatusBar() override { statusBarHidden = true; }
  void setBackground(const core::Color& c) override { background = c; }
};

class Console : public core::ConsoleService {
 public:
  std::vector<std::string> lines;
  void print(const std::string& line) override { lines.push_back(line); }
};

// All of them, wired into one core::Services.
struct Backend {
  Pictures pictures;
  Fonts fonts;
  Audio audio;
  NoteBox noteBox;
  Alerts alerts;
  Capture capture;
  Device device;
  Console console;
  Sketches sketches;
  PictureSketches pictureSketches;
  Work work;
  core::Services services{pictures, fonts,   audio,    noteBox,         alerts, capture,
                          device,   console, sketches, pictureSketches, work};
};

}  // namespace nullsvc
