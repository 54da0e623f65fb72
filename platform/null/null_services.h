// Recording services for tests: no window, no sound, no files. Each records what
// the app asked of it so that tests can assert on it, and offers hooks to play
// the user's part (typing into the note box, a sound ending, a failing save).
#pragma once

#include <map>
#include <optional>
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
  bool download = false;  // answer as a browser's download does
  std::string failure = "the pictures folder could not be written";
  std::vector<std::string> saved;     // paths, one per successful capture
  std::vector<std::string> sketches;  // the document each request carried
  int requests = 0;
  void captureToLibrary(std::string sketch,
                        std::function<void(const core::CaptureResult&)> done) override;
};

// Pictures drawn off the screen: each drawing is recorded (its area and width)
// and gives a picture of the asked size filled with the background; saves are
// recorded with the sketch they carry and succeed unless `fail` is set.
class Drawing : public core::PictureDrawService {
 public:
  struct Drawn {
    core::Bounds area;
    int pixelWidth = 0;
  };
  std::vector<Drawn> drawn;
  bool fail = false;
  bool download = false;                     // answer as a browser's download does
  std::vector<std::string> saved;            // paths, one per successful save
  std::vector<std::string> sketches;         // the document each save carried
  std::vector<core::DrawnPicture> pictures;  // each save's picture
  core::DrawnPicture draw(const core::Display& display, const core::Bounds& area, int pixelWidth,
                          const core::Color& background) override;
  std::string encodePng(const core::DrawnPicture& picture, const std::string& sketch) override;
  void saveToLibrary(core::DrawnPicture picture, std::string sketch,
                     std::function<void(const core::CaptureResult&)> done) override;
};

// A page (none unless `hasPage` is set, as on the desktop) at `pageAddress`: links offered
// and pictures asked for are recorded; each offer is answered at once with
// `answer`.
class Page : public core::PageService {
 public:
  bool hasPage = false;  // the desktop's: no page
  std::string pageAddress = "https://shotboard.example/app/";
  core::LinkOffered answer{true, true, ""};
  std::vector<std::string> offered;  // the links offered
  int pictureRequests = 0;
  bool available() const override { return hasPage; }
  std::string address() const override { return hasPage ? pageAddress : ""; }
  void offerLink(const std::string& url, const std::string&,
                 std::function<void(const core::LinkOffered&)> done) override {
    offered.push_back(url);
    if (done) done(answer);
  }
  void choosePicture() override { ++pictureRequests; }
};

// The library in memory. Writes land at once, answers come at once (or, with
// answerLater, when answerAll() says); the clock `now` moves on a second at
// every write, so the last written is the last changed. `log` records every
// call that changes something ("create id", "save id", "open id",
// "rename id name", "duplicate id", "remove id", "restore id",
// "thumbnail id", "setAsideBroken id: reason").
class Library : public core::SketchLibrary {
 public:
  struct Entry {
    std::string id;
    int number = 0;     // "Sketch N"
    std::string given;  // the name given by rename(), "" for none
    std::string note;   // what the namer made of the document
    std::int64_t created = 0, changed = 0;
    std::optional<std::string> document;  // none until the first write
    std::string thumbnail;                // the PNG kept, "" for none
    std::int64_t thumbnailAt = -1;        // `now` when it was kept
    std::string broken;                   // set aside: the reason
    std::string unreadable;               // when set, reading it fails with this error
    bool removed = false;
    std::int64_t removedAt = 0;
  };
  std::vector<Entry> entries;  // in the order made
  core::SketchReader reader;   // when set, reads give what it makes of the document
  core::SketchNamer namer;     // when set, names a sketch from its document
  // Ids that another window has open: open() of one makes a copy.
  std::vector<std::string> openElsewhere;
  // When set, every write fails with this reason (saveProblem() says it) and
  // the document waits for retry(), the next save or the reason's clearing.
  std::string failWrites;
  std::optional<std::string> unsaved;  // the document a failed write left waiting
  std::int64_t now = 1'800'000'000'000;
  std::vector<std::string> log;
  int saves = 0;  // writes that succeeded
  bool answerLater = false;
  std::vector<std::function<void()>> pending;  // answers held by answerLater
  void answerAll();                            // gives them, in order

  // A sketch kept before the run (as at a start with a library): its id.
  std::string add(const std::string& document, const std::string& given = {});
  Entry* find(const std::string& id);
  // The open sketch's document, when it has one.
  std::optional<std::string> kept() const;
  // Retries a write that failed, as the library's timer does.
  void retry();

  void list(std::function<void(std::vector<core::SketchInfo>)> done) override;
  void latest(std::function<void(const core::LibrarySketch&)> done) override;
  void read(const std::string& id, std::function<void(const core::LibrarySketch&)> done) override;
  core::OpenedSketch open(const std::string& id) override;
  std::string create(std::string document) override;
  std::string openId() const override { return m_open; }
  void save(std::string document) override;
  std::string saveProblem() const override { return m_problem; }
  void watchSaves(std::function<void(const std::string&)> fn) override { m_watch = std::move(fn); }
  void rename(const std::string& id, const std::string& name) override;
  std::string duplicate(const std::string& id) override;
  void remove(const std::string& id) override;
  void restore(const std::string& id) override;
  std::vector<core::SketchInfo> removed() const override;
  void keepThumbnail(const std::string& id, std::string png) override;
  void setAsideBroken(const std::string& id, const std::string& reason) override;

  core::SketchInfo info(const Entry& e) const;

 private:
  Entry& make();
  void answer(std::function<void()> fn);
  core::LibrarySketch reading(const Entry* e, const std::string& id) const;
  void write(Entry& e, std::string document);
  std::string m_open;
  std::string m_problem;
  std::function<void(const std::string&)> m_watch;
  void setProblem(std::string problem);
  int m_made = 0;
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
  PictureSketches pictureSketches;
  Work work;
  Library library;
  Drawing drawing;
  Page page;
  core::Services services{pictures, fonts,           audio, noteBox, alerts,  capture, device,
                          console,  pictureSketches, work,  library, drawing, page};
};

}  // namespace nullsvc
