#include "null_services.h"

#include <algorithm>
#include <sstream>

namespace nullsvc {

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
    std::size_t perLine = std::max<std::size_t>(1, static_cast<std::size_t>(style.wrapWidth / cw));
    std::istringstream words(para);
    std::string word;
    std::size_t len = 0;
    bool started = false;
    while (words >> word) {
      while (word.size() > perLine) {  // a word longer than a line breaks anywhere
        if (started) lines.push_back(len);
        lines.push_back(perLine);
        word = word.substr(perLine);
        len = 0;
        started = false;
      }
      std::size_t next = started ? len + 1 + word.size() : word.size();
      if (started && next > perLine) {
        lines.push_back(len);
        len = word.size();
      } else {
        len = next;
      }
      started = true;
    }
    lines.push_back(len);
  }
  if (!any) return {0, style.text.empty() ? 0 : lh};
  std::size_t widest = *std::max_element(lines.begin(), lines.end());
  double w = widest * cw;
  if (style.wrapWidth > 0) w = std::min(w, style.wrapWidth);
  return {w, lines.size() * lh};
}

core::SoundId Audio::load(const std::string& path) {
  log.push_back("load " + path);
  if (std::find(missing.begin(), missing.end(), path) != missing.end()) return 0;
  sounds.push_back({path});
  return static_cast<core::SoundId>(sounds.size());
}

void Audio::play(core::SoundId id) {
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  sounds[id - 1].playing = true;
  ++sounds[id - 1].plays;
  log.push_back("play " + sounds[id - 1].path);
}

void Audio::stop(core::SoundId id) {
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  if (sounds[id - 1].playing) log.push_back("stop " + sounds[id - 1].path);
  sounds[id - 1].playing = false;
}

bool Audio::isPlaying(core::SoundId id) {
  return id != 0 && id <= sounds.size() && sounds[id - 1].playing;
}

void Audio::release(core::SoundId id) {
  if (id == 0 || id > sounds.size() || sounds[id - 1].released) return;
  stop(id);
  sounds[id - 1].released = true;
  log.push_back("release " + sounds[id - 1].path);
}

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
  if (s.size() <= bytes) return s;
  while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return s.substr(0, bytes);
}

}  // namespace

void NoteBox::setText(const std::string& t) {
  content = wholeCharacters(t, maxBytes);
}

void NoteBox::type(const std::string& typed) {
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
  ++requests;
  sketches.push_back(std::move(sketch));
  core::CaptureResult r;
  r.width = width;
  r.height = height;
  if (fail) {
    r.error = failure;
  } else {
    r.ok = true;
    r.path = "Pictures/Shotboard/capture-" + std::to_string(requests) + ".png";
    saved.push_back(r.path);
  }
  if (done) done(r);
}

void Sketches::load(std::function<void(const core::StoredSketch&)> done) {
  if (answerLater) {
    pendingLoad = std::move(done);
    return;
  }
  core::StoredSketch s;
  if (!unreadable.empty()) {
    s.error = unreadable;
  } else if (kept) {
    s.found = true;
    s.document = *kept;
    if (reader) s.read = reader(s.document);
  }
  if (done) done(s);
}

void Sketches::answerLoad() {
  answerLater = false;
  std::function<void(const core::StoredSketch&)> done = std::move(pendingLoad);
  pendingLoad = nullptr;
  load(std::move(done));
}

void Sketches::save(std::string document) {
  log.push_back("save");
  ++saves;
  kept = std::move(document);
  unreadable.clear();
}

void Sketches::keepAsPrevious() {
  log.push_back("keepAsPrevious");
  if (kept) previous = std::move(kept);
  kept.reset();
}

void Sketches::setAsideBroken(const std::string& reason) {
  log.push_back("setAsideBroken: " + reason);
  if (kept) broken.push_back(*kept);
  kept.reset();
  unreadable.clear();
}

core::PictureSketch PictureSketches::read(const std::string& path) {
  auto it = files.find(path);
  if (it != files.end()) return it->second;
  core::PictureSketch none;
  none.error = "It is not a PNG picture.";
  return none;
}

}  // namespace nullsvc
