#include "board/notes.h"

#include "board/autosave.h"
#include "board/ball_set.h"
#include "board/cleared_banner.h"
#include "board/panel.h"
#include "board/sketch_document.h"
#include "board/undo.h"

namespace board {

void buildNoteBox(Board& b) {
  core::NoteBoxService& box = b.rt.services.noteBox;
  box.create(kParkedNoteX, 160, 400, 200);
  box.setMaxBytes(b.limits.noteBytes);  // as much as the board lets a sketch hold
  box.setEditable(true);
  box.setAlpha(0.5);
  box.setText("");
  box.setInputListener([&b](const core::NoteInputEvent& e) { onNoteInput(b, e); });

  b.noteLabel = b.display().newText(Handle{}, {"", core::FontFace::Regular, 8, 0}, b.cx, b.cy - 40);
  b.obj(b.noteLabel)->alpha() = 0;
  b.obj(b.noteLabel)->name = "noteLabel";
}

void toggleNoteBox(Board& b) {
  core::NoteBoxService& box = b.rt.services.noteBox;
  if (box.x() == kParkedNoteX) {
    box.setX(b.cx);
    box.setFocus(true);
  } else {
    box.setX(kParkedNoteX);
    box.setFocus(false);
  }
}

void onNoteInput(Board& b, const core::NoteInputEvent& e) {
  core::ConsoleService& console = b.rt.services.console;
  using P = core::NoteInputEvent::Phase;
  switch (e.phase) {
    case P::Began:
      // The box's begin event carries no text of its own: echo what the box holds.
      console.print(b.rt.services.noteBox.text());
      break;
    case P::Editing:
      console.print(e.newCharacters);
      console.print(e.oldText);
      console.print(std::to_string(e.startPosition));
      console.print(e.text);
      // Typing is kept as it goes, at the next settle like any other change:
      // a killed app loses at most the last fraction of a second of it.
      sketchSettled(b);
      break;
    case P::Ended:
      console.print(b.rt.services.noteBox.text());
      recordChange(b);   // the note as the box leaves it is a change
      sketchSettled(b);  // the box gave up the keyboard: the note is done for now
      break;
    case P::Submitted:
      break;
  }
}

void rebuildNoteLabel(Board& b) {
  core::Display& d = b.display();
  d.remove(b.noteLabel);
  core::TextStyle style{b.rt.services.noteBox.text(), core::FontFace::Regular, 24, 320};
  b.noteLabel = d.newText(b.tableLayer, style, b.cx, b.cy);
  core::Object* o = b.obj(b.noteLabel);
  o->name = "noteLabel";
  o->textColor() = {0, 0, 0, 0.4};
  if (b.rt.services.noteBox.x() != kParkedNoteX) o->visible = false;
}

void saveScreen(Board& b) {
  // The picture carries the sketch, so that opening it brings the sketch back.
  // The result may come after this board has given way to another (a picture
  // opened meanwhile): it reaches only the alerts, which outlive boards.
  core::AlertService& alerts = b.rt.services.alerts;
  Handle shot = b.rt.captureScreen(writeSketch(b), [&alerts](const core::CaptureResult& r) {
    if (r.ok && r.downloaded) {
      // A browser without a share sheet for files: only a download was made.
      alerts.show("Downloaded", "Screen Capture Downloaded as " + r.path, {"OK"});
    } else if (r.ok) {
      alerts.show("Success", "Screen Capture Saved to Library", {"OK"});
    } else {
      alerts.show("Save Failed", "The picture could not be saved. " + r.error, {"OK"});
    }
  });
  b.display().remove(shot);
}

void clearBoard(Board& b) {
  core::Display& d = b.display();
  for (Handle s : b.state.strokes) d.remove(s);
  b.state.strokes.clear();
  b.currentStroke = {};
  core::Object* lines = b.obj(b.shotLineLayer);
  std::size_t n = lines ? lines->children().size() : 0;
  for (std::size_t i = 0; i < n; ++i) d.removeLastChild(b.shotLineLayer);
  b.rt.services.noteBox.setText("");
  showSettings(b);
}

void resetBoard(Board& b) {
  rackAll(b);
  clearBoard(b);
  // One change, and one that can be taken back from the banner.
  recordChange(b);
  showClearedBanner(b);
}

}  // namespace board
