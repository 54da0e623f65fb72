/*
 * Keeps what the app asks for in plain vectors, maps and strings that a test can read back.
 * Callbacks are called before the request returns, except that Work holds its jobs until finish()
 * and Library can hold its answers until answerAll(). In the library, make() adds an entry,
 * write() puts a document into it or leaves the document in `unsaved`, and m_open picks the entry
 * that save() and retry() act on. The clock `now` moves on with each document stored and each
 * removal, and those stamps order the lists.
 */
#include "null_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace nullsvc {

// `missing` is looked at first, so a path listed both there and in `sizes` has no size.
std::optional<core::Size> Pictures::naturalSize(const std::string& path) {
  if (std::find(missing.begin(), missing.end(), path) != missing.end()) return std::nullopt;
  auto it = sizes.find(path);
  return it != sizes.end() ? it->second : fallback;
}

core::Size Fonts::measure(const core::TextStyle& style) {
  const double cw = 0.6 * style.size, lh = 1.2 * style.size;
  std::vector<std::size_t> lines;  // characters per line
  std::stringstream paragraphs(style.text);
  std::string para;
  bool any = false;
  while (std::getline(paragraphs, para, '\n')) {
    any = true;
    if (style.wrapWidth <= 0) {
      lines.push_back(para.size());
      continue;
    }
    // At least one character a line: with 0 the loop that splits long words would never end.
    std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(style.wrapWidth / cw));
    std::istringstream words(para);
    std::string word;
    std::size_t len = 0;
    bool started = false;
    while (words >> word) {
      // With 4 to a line, "abcdefghij" gives two full lines and leaves "ij" to go on as an
      // ordinary word. A line already begun is closed first.
      while (word.size() > perLine) {  // a word longer than a line breaks anywhere
        if (started) lines.push_back(len);
        lines.push_back(perLine);
        word = word.substr(perLine);
        len = 0;
        started = false;
      }
      // The 1 is the space before the word, which the first word on a line does not need.
      std::size_t next = started ? len + 1 + word.size() : word.size();
      if (started && next > perLine) {
        lines.push_back(len);
        len = word.size();
      } else {
        len = next;
      }
      started = true;
    }
    // Pushed for a blank paragraph too, with length 0, so an empty line between two others keeps
    // its height.
    lines.push_back(len);
  }
  // An empty text yields no paragraph and measures 0 by 0. Returning here also keeps max_element
  // from being read on an empty vector.
  if (!any) return {0, style.text.empty() ? 0 : lh};
  std::size_t widest = *std::max_element(lines.begin(), lines.end());
  double w = widest * cw;
  // A box narrower than one character still holds one per line, which would measure wider than the
  // box.
  if (style.wrapWidth > 0) w = std::min(w, style.wrapWidth);
  return {w, lines.size() * lh};
}

// The id is the count after adding, so the first sound is 1 and 0 is left to mean failure. Sounds
// are never erased, which keeps every id pointing at its own entry. An attempt on a missing path
// is logged as well.
core::SoundId Audio::load(const std::string& path) {
  log.push_back("load " + path);
  if (std::find(missing.begin(), missing.end(), path) != missing.end()) return 0;
  sounds.push_back({path});
  return static_cast<core::SoundId>(sounds.size());
}

void Audio::play(core::SoundId id) {
  // Id 0, an id not yet given out and a released sound are all ignored, without a log line.
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  sounds[id - 1].playing = true;
  ++sounds[id - 1].plays;
  log.push_back("play " + sounds[id - 1].path);
}

void Audio::stop(core::SoundId id) {
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  // Stopping a silent sound leaves no trace in the log.
  if (sounds[id - 1].playing) log.push_back("stop " + sounds[id - 1].path);
  sounds[id - 1].playing = false;
}

bool Audio::isPlaying(core::SoundId id) {
  return id != 0 && id <= sounds.size() && sounds[id - 1].playing;
}

void Audio::release(core::SoundId id) {
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  // Must come before the released flag is set, since stop() ignores released sounds and would
  // leave this one playing.
  stop(id);
  sounds[id - 1].released = true;
  log.push_back("release " + sounds[id - 1].path);
}

// A sound that ends by itself is not logged, unlike one that is stopped.
void Audio::finishAll() {
  for (auto& s : sounds) s.playing = false;
}

void NoteBox::create(double x, double y, double w, double h) {
  created = true;
  cx = x;
  cy = y;
  width = w;
  height = h;
}

// The new state is stored before the listener is called, so hasFocus() already agrees with the
// event. Setting the state it already has sends nothing.
void NoteBox::setFocus(bool f) {
  bool was = focused;
  focused = f;
  if (!listener) return;
  if (f && !was) listener({core::NoteInputEvent::Phase::Began});
  if (!f && was) listener({core::NoteInputEvent::Phase::Ended});
}

namespace {

// The longest start of `s` of at most `bytes` bytes that does not end inside
// a UTF-8 sequence.
std::string wholeCharacters(const std::string& s, std::size_t bytes) {
  // Past this line s[bytes] exists and is the first byte to be cut. While it is a continuation
  // byte the cut moves back: "aé" is 3 bytes, and a limit of 2 moves back to 1 and gives "a".
  if (s.size() <= bytes) return s;
  while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return s.substr(0, bytes);
}

}  // namespace

// Replaces the text, cut to the maximum, without an event; only type() reports editing.
void NoteBox::setText(const std::string& t) {
  content = wholeCharacters(t, maxBytes);
}

void NoteBox::type(const std::string& typed) {
  // The room left is worked out only when there is some: the maximum may have been lowered below
  // the present length, and the unsigned subtraction would wrap to a huge number.
  const std::string chars =
      wholeCharacters(typed, maxBytes > content.size() ? maxBytes - content.size() : 0);
  if (chars.empty()) return;
  std::string before = content;
  content += chars;
  if (listener) {
    core::NoteInputEvent e;
    e.phase = core::NoteInputEvent::Phase::Editing;
    e.newCharacters = chars;
    e.oldText = before;
    // Counted in bytes, like the maximum.
    e.startPosition = static_cast<int>(before.size());
    e.text = content;
    listener(e);
  }
}

void Alerts::show(const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons) {
  shown.push_back({title, message, buttons});
}

void Alerts::showWaiting(const std::string& title, const std::string&) {
  waiting = title;
  waited.push_back(title);
}

// The size is read again on each turn, so a job queued by a `done` runs in the same call. Each job
// is moved out first because such a push may reallocate the vector under it.
void Work::finish() {
  for (std::size_t i = 0; i < queued.size(); ++i) {
    Job job = std::move(queued[i]);
    std::any result = job.work ? job.work() : std::any();
    if (job.done) job.done(std::move(result));
  }
  queued.clear();
}

void Capture::captureToLibrary(std::string sketch,
                               std::function<void(const core::CaptureResult&)> done) {
  // Counted before the outcome is known, so a failed request uses up a number: after one failure
  // the first saved path carries a 2.
  ++requests;
  sketches.push_back(std::move(sketch));
  core::CaptureResult r;
  r.width = width;
  r.height = height;
  if (fail) {
    r.error = failure;
  } else {
    r.ok = true;
    r.downloaded = download;
    r.path = download ? "shotboard-" + std::to_string(requests) + ".png"
                      : "Pictures/Shotboard/capture-" + std::to_string(requests) + ".png";
    saved.push_back(r.path);
  }
  if (done) done(r);
}

core::DrawnPicture Drawing::draw(const core::Display&, const core::Bounds& area, int pixelWidth,
                                 const core::Color& background) {
  // Recorded before the checks, so refused drawings show up too.
  drawn.push_back({area, pixelWidth});
  core::DrawnPicture p;
  const double w = area.right - area.left, h = area.bottom - area.top;
  // Written as !(w > 0) so that NaN is refused along with zero and negative sizes.
  if (!(w > 0) || !(h > 0) || pixelWidth < 1 || pixelWidth > kMaxSide) return p;
  // The height follows the area's shape: 200 by 100 at 50 pixels wide gives 25. A very flat area
  // can round to 0 and is refused below.
  const long height = std::lround(pixelWidth * h / w);
  if (height < 1 || height > kMaxSide) return p;
  p.width = pixelWidth;
  p.height = static_cast<int>(height);
  const auto level = [](float c) { return static_cast<std::uint8_t>(std::lround(c * 255)); };
  // The cast comes first so that the product is not worked out in int.
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
    p.rgb[i] = level(background.r);
    p.rgb[i + 1] = level(background.g);
    p.rgb[i + 2] = level(background.b);
  }
  return p;
}

// Gives a readable line rather than PNG data: a picture of 50 by 25 with the sketch "{}" becomes
// "PNG 50x25 {}".
std::string Drawing::encodePng(const core::DrawnPicture& picture, const std::string& sketch) {
  if (picture.width <= 0) return {};
  return "PNG " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " +
         sketch;
}

void Drawing::saveToLibrary(core::DrawnPicture picture, std::string sketch,
                            std::function<void(const core::CaptureResult&)> done) {
  core::CaptureResult r;
  r.width = picture.width;
  r.height = picture.height;
  if (fail) {
    r.error = "the pictures folder could not be written";
  } else {
    r.ok = true;
    r.downloaded = download;
    r.path = download ? "shotboard-export-" + std::to_string(saved.size() + 1) + ".png"
                      : "Pictures/Shotboard/export-" + std::to_string(saved.size() + 1) + ".png";
    // The three vectors grow together and only on success, so one index finds the path, the sketch
    // and the picture of the same save.
    saved.push_back(r.path);
    sketches.push_back(std::move(sketch));
    pictures.push_back(std::move(picture));
  }
  if (done) done(r);
}

// Callers work out their result before coming here, so a held answer tells the state at the time
// of the request, not at answerAll().
void Library::answer(std::function<void()> fn) {
  if (answerLater) {
    pending.push_back(std::move(fn));
  } else {
    fn();
  }
}

void Library::answerAll() {
  // Turned off before the answers run, so a request made from inside one is answered at once. The
  // held list is moved out so that the loop does not walk a vector that a callback can grow.
  answerLater = false;
  std::vector<std::function<void()>> held = std::move(pending);
  pending.clear();
  for (std::function<void()>& fn : held) fn();
}

// Adds an entry with no document, stamped with the present clock; moving the clock on is left to
// the caller. The reference holds only until the next make(), which may reallocate `entries`.
Library::Entry& Library::make() {
  Entry e;
  ++m_made;
  char id[32];
  std::snprintf(id, sizeof id, "s-%04d", m_made);
  e.id = id;
  // Removed sketches still count, as their entries stay, so a number is not given out twice.
  for (const Entry& other : entries) e.number = std::max(e.number, other.number);
  ++e.number;
  e.created = e.changed = now;
  entries.push_back(std::move(e));
  return entries.back();
}

// Finds removed and set-aside entries as well, so callers check for those themselves.
Library::Entry* Library::find(const std::string& id) {
  for (Entry& e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

std::optional<std::string> Library::kept() const {
  for (const Entry& e : entries) {
    if (e.id == m_open) return e.document;
  }
  return std::nullopt;
}

// Goes around write(): failWrites does not stop it, and neither `saves` nor `log` shows it.
std::string Library::add(const std::string& document, const std::string& given) {
  Entry& e = make();
  e.given = given;
  e.document = document;
  e.note = namer ? namer(document) : std::string();
  now += 1000;
  return e.id;
}

core::SketchInfo Library::info(const Entry& e) const {
  core::SketchInfo i;
  i.id = e.id;
  i.named = !e.given.empty();
  i.name = i.named ? e.given : !e.note.empty() ? e.note : "Sketch " + std::to_string(e.number);
  i.created = e.created;
  i.changed = e.changed;
  if (!e.thumbnail.empty()) {
    i.thumbnail = "memory/" + e.id + ".png";
    i.thumbnailCurrent = e.thumbnailAt >= e.changed;
  }
  return i;
}

void Library::list(std::function<void(std::vector<core::SketchInfo>)> done) {
  std::vector<core::SketchInfo> all;
  for (const Entry& e : entries) {
    if (e.document && !e.removed && e.broken.empty()) all.push_back(info(e));
  }
  // The last changed first; of two changed at once, the one made later.
  std::reverse(all.begin(), all.end());
  // The stable sort leaves equal stamps in the reversed order just made; a plain sort could mix
  // them.
  std::stable_sort(
      all.begin(), all.end(),
      [](const core::SketchInfo& a, const core::SketchInfo& b) { return a.changed > b.changed; });
  answer([done = std::move(done), all = std::move(all)] {
    if (done) done(all);
  });
}

core::LibrarySketch Library::reading(const Entry* e, const std::string& id) const {
  core::LibrarySketch s;
  s.id = id;
  if (!e || !e->document || e->removed || !e->broken.empty()) {
    s.error = "The sketch is not in the library.";
    return s;
  }
  s.name = info(*e).name;
  // The name is filled in before this, so a sketch that cannot be read can still be named beside
  // its error.
  if (!e->unreadable.empty()) {
    s.error = e->unreadable;
    return s;
  }
  s.found = true;
  s.document = *e->document;
  if (reader) s.read = reader(s.document);
  return s;
}

void Library::latest(std::function<void(const core::LibrarySketch&)> done) {
  const Entry* last = nullptr;
  for (const Entry& e : entries) {
    if (!e.document || e.removed || !e.broken.empty()) continue;
    // With >= the later made of two equal stamps wins, in agreement with list().
    if (!last || e.changed >= last->changed) last = &e;
  }
  core::LibrarySketch s;
  if (last) s = reading(last, last->id);
  answer([done = std::move(done), s = std::move(s)] {
    if (done) done(s);
  });
}

void Library::read(const std::string& id, std::function<void(const core::LibrarySketch&)> done) {
  core::LibrarySketch s = reading(find(id), id);
  answer([done = std::move(done), s = std::move(s)] {
    if (done) done(s);
  });
}

core::OpenedSketch Library::open(const std::string& id) {
  core::OpenedSketch o;
  Entry* e = find(id);
  // A sketch that cannot be opened leaves the present one open and its waiting document untouched.
  if (!e || !e->document || e->removed || !e->broken.empty()) return o;
  log.push_back("open " + id);
  if (std::find(openElsewhere.begin(), openElsewhere.end(), id) == openElsewhere.end()) {
    o.id = id;
    o.name = info(*e).name;
  } else {
    o.copied = true;
    o.original = info(*e).name;
    // Taken by value, as the name above is, because make() may move the entries and leave `e`
    // dangling.
    const std::string document = *e->document;
    Entry& copy = make();
    copy.given = o.original + " (copy)";
    copy.document = document;
    copy.note = namer ? namer(document) : std::string();
    now += 1000;
    o.id = copy.id;
    o.name = copy.given;
  }
  m_open = o.id;
  // The waiting document belongs to the sketch open before; if it stayed, retry() would write it
  // into this one.
  unsaved.reset();
  setProblem({});
  return o;
}

void Library::setProblem(std::string problem) {
  // The watcher is told of changes only, so repeated failures for the same reason reach it once.
  if (problem == m_problem) return;
  m_problem = std::move(problem);
  if (m_watch) m_watch(m_problem);
}

void Library::write(Entry& e, std::string document) {
  if (!failWrites.empty()) {
    setProblem(failWrites);
    // The entry keeps its last good document while the new one waits here.
    unsaved = std::move(document);
    return;
  }
  setProblem({});
  unsaved.reset();
  ++saves;
  // The namer has to read the document before the next line moves it away.
  e.note = namer ? namer(document) : std::string();
  e.document = std::move(document);
  e.changed = now;
  now += 1000;
}

std::string Library::create(std::string document) {
  Entry& e = make();
  log.push_back("create " + e.id);
  m_open = e.id;
  unsaved.reset();
  setProblem({});
  // An empty document skips the write, so the new sketch is open but stays out of list() until its
  // first save.
  if (!document.empty()) write(e, std::move(document));
  return m_open;
}

void Library::save(std::string document) {
  Entry* e = find(m_open);
  // With no sketch open, as after removing the open one, a save does nothing.
  if (!e) return;
  log.push_back("save " + m_open);
  write(*e, std::move(document));
}

void Library::retry() {
  Entry* e = find(m_open);
  if (!e || !unsaved) return;
  // Taken out and reset before writing, because a write that fails again puts the document back in
  // `unsaved`.
  std::string document = std::move(*unsaved);
  unsaved.reset();
  write(*e, std::move(document));
}

void Library::rename(const std::string& id, const std::string& name) {
  Entry* e = find(id);
  if (!e) return;
  log.push_back("rename " + id + " " + name);
  // The clock and the change stamp stay as they are, so renaming does not move the sketch in the
  // list.
  e->given = name;
}

std::string Library::duplicate(const std::string& id) {
  Entry* e = find(id);
  if (!e || !e->document || e->removed) return {};
  log.push_back("duplicate " + id);
  // Name and document are copied before make(), which may invalidate `e`.
  const std::string name = info(*e).name + " (copy)";
  const std::string document = *e->document;
  Entry& copy = make();
  copy.given = name;
  copy.document = document;
  copy.note = namer ? namer(document) : std::string();
  now += 1000;
  return copy.id;
}

void Library::remove(const std::string& id) {
  Entry* e = find(id);
  if (!e || e->removed) return;
  log.push_back("remove " + id);
  // The entry is only flagged, so restore() can bring it back with its document and its old place
  // in the list.
  e->removed = true;
  e->removedAt = now;
  now += 1000;
  if (m_open == id) m_open.clear();
}

void Library::restore(const std::string& id) {
  Entry* e = find(id);
  if (!e || !e->removed) return;
  log.push_back("restore " + id);
  e->removed = false;
}

std::vector<core::SketchInfo> Library::removed() const {
  std::vector<const Entry*> gone;
  for (const Entry& e : entries) {
    if (e.removed) gone.push_back(&e);
  }
  // Sorts the entries rather than their infos, as info() does not pass on the removal time.
  std::stable_sort(gone.begin(), gone.end(),
                   [](const Entry* a, const Entry* b) { return a->removedAt > b->removedAt; });
  std::vector<core::SketchInfo> out;
  for (const Entry* e : gone) out.push_back(info(*e));
  return out;
}

void Library::keepThumbnail(const std::string& id, std::string png) {
  Entry* e = find(id);
  if (!e) return;
  log.push_back("thumbnail " + id);
  e->thumbnail = std::move(png);
  e->thumbnailAt = now;
}

void Library::setAsideBroken(const std::string& id, const std::string& reason) {
  Entry* e = find(id);
  if (!e) return;
  log.push_back("setAsideBroken " + id + ": " + reason);
  // An empty `broken` means the sketch is not set aside, so an empty reason needs a word in its
  // place.
  e->broken = reason.empty() ? "broken" : reason;
  if (m_open == id) m_open.clear();
}

core::PictureSketch PictureSketches::read(const std::string& path) {
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  core::PictureSketch none;
  none.error = "It is not a PNG picture.";
  return none;
}

}  // namespace nullsvc
