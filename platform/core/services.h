// The services the platform gives the app, as interfaces. The desktop backend
// implements them for real; platform/null records what was asked, for tests.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content_area.h"
#include "display/display.h"
#include "display/geometry.h"

namespace core {

// Picture files: the natural size (in pixels of the plain file, which is the
// picture's size in content units) of an asset path, or nullopt when it is
// missing or cannot be decoded.
class PictureService {
 public:
  virtual ~PictureService() = default;
  virtual std::optional<Size> naturalSize(const std::string& path) = 0;
};

// Text measurement: the natural size of a text in content units. Wrapped text
// (wrapWidth > 0) is at most wrapWidth wide, as high as its lines need.
class FontService {
 public:
  virtual ~FontService() = default;
  virtual Size measure(const TextStyle& style) = 0;
};

// Short sounds, loaded whole into memory. A released sound cannot be played:
// release() stops it first, and play() of a released or failed id does nothing.
using SoundId = std::uint32_t;  // 0: nothing loaded
class AudioService {
 public:
  virtual ~AudioService() = default;
  virtual SoundId load(const std::string& path) = 0;  // 0 when the file cannot be read
  virtual void play(SoundId id) = 0;                  // once, no repeat
  virtual void stop(SoundId id) = 0;
  virtual bool isPlaying(SoundId id) = 0;
  virtual void release(SoundId id) = 0;  // stops it if it plays, then frees it
};

// An input event of the note box.
struct NoteInputEvent {
  enum class Phase { Began, Editing, Ended, Submitted };
  Phase phase = Phase::Began;
  std::string newCharacters;  // editing: the characters inserted (empty for a deletion)
  std::string oldText;        // editing: the text before the edit
  int startPosition = 0;      // editing: where the edit starts, in characters
  std::string text;           // editing: the text after the edit
};

// The native multi-line text box, drawn above every layered object.
class NoteBoxService {
 public:
  virtual ~NoteBoxService() = default;
  virtual void create(double cx, double cy, double width, double height) = 0;
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  // The most bytes of UTF-8 the text may hold: typing and pasting stop there
  // (keeping the whole characters that fit), and setText cuts a longer text.
  virtual void setMaxBytes(std::size_t bytes) = 0;
  virtual void setEditable(bool editable) = 0;
  virtual void setAlpha(double alpha) = 0;
  virtual void setX(double x) = 0;  // the centre's x, content units
  virtual double x() const = 0;
  // Gives the box the keyboard focus (raising an on-screen keyboard where there
  // is one) or releases it.
  virtual void setFocus(bool focused) = 0;
  virtual bool hasFocus() const = 0;
  virtual void setInputListener(std::function<void(const NoteInputEvent&)> fn) = 0;
};

// A native alert with no callback.
class AlertService {
 public:
  virtual ~AlertService() = default;
  virtual void show(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons) = 0;
  // A sheet without buttons for work in progress ("Opening…"): it shows, in
  // turn with the alerts, until endWaiting() takes it away; the user cannot
  // dismiss it. A second one replaces the first.
  virtual void showWaiting(const std::string& title, const std::string& message) = 0;
  // Takes the waiting sheet away (shown or still in line); nothing when none.
  virtual void endWaiting() = 0;
};

// Screen capture into the photo library. `sketch` (may be empty) is a document
// the picture carries for the app to read back later; viewers ignore it. `done`
// runs on the event thread once the picture is written or has failed; it may run
// before captureToLibrary returns.
struct CaptureResult {
  bool ok = false;
  std::string path;   // where it was written (downloaded: the file's name)
  std::string error;  // why it failed, in words for the user
  int width = 0;      // the capture's size in pixels
  int height = 0;
  // The picture went to the browser's downloads, not into a photo library.
  bool downloaded = false;
};
class CaptureService {
 public:
  virtual ~CaptureService() = default;
  virtual void captureToLibrary(std::string sketch,
                                std::function<void(const CaptureResult&)> done) = 0;
};

// Pictures drawn off the screen, from a display of the app's own (never the
// one on screen): a sketch's table for a handout or a thumbnail. The pixels
// can then be saved as the screen captures are, or packed as a PNG file.
struct DrawnPicture {
  int width = 0;  // 0: nothing was drawn
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width × height pixels, 3 bytes each, rows top first
};
class PictureDrawService {
 public:
  // The largest picture drawn, along either side.
  static constexpr int kMaxSide = 4096;
  virtual ~PictureDrawService() = default;
  // The content rectangle `area` of `display` (its whole stage, as a frame
  // would draw it) over `background`, `pixelWidth` pixels wide and as high as
  // the rectangle's shape asks (rounded, at least 1). Nothing (width 0) when
  // either side would be below 1 or above kMaxSide, or it cannot be drawn here.
  virtual DrawnPicture draw(const Display& display, const Bounds& area, int pixelWidth,
                            const Color& background) = 0;
  // The picture as the bytes of a PNG file carrying `sketch` (when not empty)
  // as every saved picture does; empty when it cannot be encoded.
  virtual std::string encodePng(const DrawnPicture& picture, const std::string& sketch) = 0;
  // Adds the picture to the photo library, carrying `sketch`, where screen
  // captures go; `done` runs on the event thread as for a capture.
  virtual void saveToLibrary(DrawnPicture picture, std::string sketch,
                             std::function<void(const CaptureResult&)> done) = 0;
};

// The page the app runs in, where it runs in a browser: the app's own address,
// offering a link to the user, and choosing a picture file to open. Where
// there is no page (the desktop) available() is false and the rest does
// nothing.
struct LinkOffered {
  bool ok = false;
  bool copied = false;  // put on the clipboard (no share sheet here)
  std::string error;    // why not, in words for the user, when !ok
};
class PageService {
 public:
  virtual ~PageService() = default;
  virtual bool available() const = 0;
  // The app's address, without a fragment ("" without a page).
  virtual std::string address() const = 0;
  // Offers `url`: the share sheet where the browser has one, else the
  // clipboard. `done` runs on the event thread once the browser answered.
  virtual void offerLink(const std::string& url, const std::string& title,
                         std::function<void(const LinkOffered&)> done) = 0;
  // Asks the user for a picture file; the one chosen is opened as a file
  // dropped on the page is. Call while a touch ends (a browser shows its file
  // chooser only then).
  virtual void choosePicture() = 0;
};

// Turns a kept document into what the app needs of it (its parse and check).
// It touches nothing but its argument, so that a library may run it on a
// thread of its own, ahead of the read that gives its result.
using SketchReader = std::function<std::any(const std::string& document)>;

// The library of sketches: every sketch a document of its own, with a name and
// its times. The board autosaves into the sketch open now; only one window (or
// tab) writes a sketch: opening one that is open elsewhere opens a copy of it.
//
// Everything that touches the disk runs off the event thread, in the order
// asked: a save, then an open of another sketch, then a list see each other's
// effects. Answers (`done`) run on the event thread at a later frame, or, in a
// library that has what is asked for at hand, before the call returns.
struct SketchInfo {
  std::string id;            // stable, safe in a file name, unique in the library
  std::string name;          // shown: the given name, else the note's first line, else "Sketch N"
  bool named = false;        // the name was given by rename()
  std::int64_t created = 0;  // ms since 1970 (UTC)
  std::int64_t changed = 0;  // ms since 1970 (UTC): the document's last save
  std::string thumbnail;     // the kept thumbnail's PNG file, "" when none was kept
  bool thumbnailCurrent = false;  // it was kept after the document's last change
};
// A sketch as read from the library.
struct LibrarySketch {
  bool found = false;  // the sketch exists and its document was read
  std::string id;
  std::string name;
  std::string document;  // its text, when found
  std::string error;     // why it could not be read, in words for the user
  // What the library's reader made of the document, when found and the
  // library has a reader; empty otherwise.
  std::any read;
};
// What open() made the board's sketch.
struct OpenedSketch {
  std::string id;        // the sketch open now: the one asked for, or its copy
  std::string name;      // its name
  bool copied = false;   // it was open in another window, so a copy was opened
  std::string original;  // when copied: the name of the sketch copied
};
// The first line of a document's note ("" when it has none): the sketch's name
// unless one was given. Touches nothing but its argument (it runs off the
// event thread).
using SketchNamer = std::function<std::string(const std::string& document)>;
class SketchLibrary {
 public:
  virtual ~SketchLibrary() = default;
  // Every sketch kept (not the removed ones), the last changed first.
  virtual void list(std::function<void(std::vector<SketchInfo>)> done) = 0;
  // Reads the sketch changed last, without opening it (found = false when the
  // library is empty). The first answer may come from a read made ahead at start.
  virtual void latest(std::function<void(const LibrarySketch&)> done) = 0;
  // Reads a sketch without opening it (found = false, with an error, when it
  // is not in the library or cannot be read).
  virtual void read(const std::string& id, std::function<void(const LibrarySketch&)> done) = 0;
  // Makes `id` the board's sketch: save() writes into it from now on. When
  // another window has it open, a copy named "<name> (copy)" is made from its
  // file and opened instead; the caller says so. The sketch open before is
  // left to other windows. An unknown id opens nothing (id "").
  virtual OpenedSketch open(const std::string& id) = 0;
  // A new sketch, opened. Empty `document`: a fresh board, which joins the
  // list at its first save; otherwise the document is written at once (an
  // opened picture's sketch). Gives its id. Never moves or replaces another.
  virtual std::string create(std::string document) = 0;
  // The id of the sketch open now, "" when none is.
  virtual std::string openId() const = 0;
  // Writes the open sketch's document, as the autosave does. Each write is
  // atomic (a failed one leaves the previous document whole); a document
  // given while one is written replaces any still waiting. A failed write is
  // retried (at the next save and every few seconds) until one succeeds; the
  // document stays in memory meanwhile. Nothing when no sketch is open.
  virtual void save(std::string document) = 0;
  // "" when the last write of the open sketch succeeded (or none failed), else
  // why it failed, in words for the user ("the disk is full").
  virtual std::string saveProblem() const = 0;
  // Runs `fn` on the event thread with saveProblem() each time it changes
  // (one watcher; null stops watching).
  virtual void watchSaves(std::function<void(const std::string& problem)> fn) = 0;
  // Gives a sketch its name; an empty name goes back to the automatic one.
  virtual void rename(const std::string& id, const std::string& name) = 0;
  // A new sketch with the same document, named "<name> (copy)"; gives its id
  // ("" for an unknown id). Not opened.
  virtual std::string duplicate(const std::string& id) = 0;
  // Takes a sketch out of the list; it can be brought back with restore()
  // until the app closes. Removing the open sketch leaves none open.
  virtual void remove(const std::string& id) = 0;
  // Brings a removed sketch back into the list (nothing for another id).
  virtual void restore(const std::string& id) = 0;
  // The sketches removed in this run and not brought back, the last removed first.
  virtual std::vector<SketchInfo> removed() const = 0;
  // Keeps a thumbnail PNG beside the sketch's document (list() then names it,
  // current until the document changes again).
  virtual void keepThumbnail(const std::string& id, std::string png) = 0;
  // Takes a sketch that cannot be used out of the list, keeping its file under
  // a name that marks it broken and holds the time, and says so in one line on
  // stderr with `reason`. Removing the open sketch leaves none open.
  virtual void setAsideBroken(const std::string& id, const std::string& reason) = 0;
};

// Sketches carried by saved pictures: the document in a picture file, or why
// there is none (a sentence for the user).
struct PictureSketch {
  bool ok = false;
  std::string document;
  std::string error;
};
class PictureSketchReader {
 public:
  virtual ~PictureSketchReader() = default;
  // Safe to call from any thread (it touches nothing but the file).
  virtual PictureSketch read(const std::string& path) = 0;
};

// Work that must not hold up the event thread: reading, unpacking and checking
// a file. `work` runs off the event thread (on a thread of the platform's, one
// job at a time in the order given; a platform without threads runs it on the
// event thread between frames), so it must touch nothing but what it owns.
// `done` then runs on the event thread with what `work` returned, at a later
// frame, never inside run(). Jobs still waiting when the service goes are
// dropped.
class WorkService {
 public:
  virtual ~WorkService() = default;
  virtual void run(std::function<std::any()> work, std::function<void(std::any)> done) = 0;
};

// Device information and the screen's own settings.
class DeviceService {
 public:
  virtual ~DeviceService() = default;
  virtual std::string model() const = 0;
  virtual int pixelWidth() const = 0;   // the short side
  virtual int pixelHeight() const = 0;  // the long side
  virtual void hideStatusBar() = 0;
  virtual void setBackground(const Color& c) = 0;
};

class ConsoleService {
 public:
  virtual ~ConsoleService() = default;
  virtual void print(const std::string& line) = 0;
};

struct Services {
  PictureService& pictures;
  FontService& fonts;
  AudioService& audio;
  NoteBoxService& noteBox;
  AlertService& alerts;
  CaptureService& capture;
  DeviceService& device;
  ConsoleService& console;
  PictureSketchReader& pictureSketches;
  WorkService& work;
  SketchLibrary& library;
  PictureDrawService& drawing;
  PageService& page;
};

}  // namespace core
