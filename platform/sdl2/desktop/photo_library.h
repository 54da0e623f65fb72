// The photo library on the desktop: PNG files in the user's pictures folder.
//
// Pictures go to <XDG pictures folder>/Shotboard, named
// shotboard-YYYYMMDD-HHMMSS.png (local time) with -2, -3 ... when the name is
// taken. Each is written to a temporary file in the same folder, flushed to
// disk and then published under its name in one step that never replaces an
// existing file, so a failed save leaves nothing behind and no picture is ever
// overwritten. Saves run on one worker thread, one after another in the order
// they were asked for; their results come back on the thread that calls pump().
//
// A save never ends the app: SIGXFSZ is ignored from the first library on, so
// a write past the file size limit fails like a full disk. Temporary files of
// the library's own naming older than kStaleSeconds (left by a save cut off by
// a crash) are removed from the folder when a library starts, on its worker.
//
// Limits: Linux/POSIX only (hard links or renameat2 in the folder); names are
// chosen from the time of the request to the second.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services.h"

namespace sdl2 {

class PhotoLibrary {
 public:
  using Done = std::function<void(const core::CaptureResult&)>;

  // Saves into picturesFolder(), as it is now.
  PhotoLibrary();
  // Saves into `folder` (created with its parents when missing).
  explicit PhotoLibrary(std::string folder);
  // Finishes every save asked for, then stops the worker. Results not yet
  // pumped are dropped with their callbacks.
  ~PhotoLibrary();
  PhotoLibrary(const PhotoLibrary&) = delete;
  PhotoLibrary& operator=(const PhotoLibrary&) = delete;

  const std::string& folder() const { return folder_; }

  // The folder pictures go to: the XDG pictures directory as `xdg-user-dir
  // PICTURES` reads it from $XDG_CONFIG_HOME/user-dirs.dirs (default
  // ~/.config/user-dirs.dirs), a leading $HOME expanded; $HOME/Pictures when the
  // entry is missing, not absolute or is the home folder itself; then
  // "/Shotboard". The home folder is $HOME, or the user database's when unset.
  static std::string picturesFolder();
  // The same, or empty with `why` set (a phrase, e.g. "HOME is empty") when
  // HOME is set but empty or not an absolute path and the folder needs it.
  static std::string picturesFolder(std::string& why);

  // Queues a save of `rgb` (width × height pixels, 3 bytes each, rows top to
  // bottom without padding). `done` runs later, from pump(), with the result.
  // A non-empty `sketch` goes into the file as a compressed text chunk.
  void savePngAsync(std::vector<std::uint8_t> rgb, int width, int height, Done done,
                    std::string sketch = {});

  // Runs the callbacks of the saves finished so far, in the order the saves
  // were asked for. Call on the event thread, once a frame.
  void pump();

  // Whether results wait for pump().
  bool hasFinished() const;
  // Called on the worker thread each time a result is ready for pump(): the
  // backend wakes its sleeping loop with it. Set before the first save.
  void setOnFinished(std::function<void()> fn);

  // Blocks until every save asked for so far has finished (not pumped), and the
  // start's sweep of stale temporary files is done.
  void waitIdle();

  // Saves asked for and not yet finished (queued or being written).
  std::size_t pending();

  // Removes from `folder` the regular files named as this library names its
  // temporary files and last changed kStaleSeconds or more before `now`; how many.
  static int removeStaleTemporaries(const std::string& folder, std::time_t now);
  static constexpr std::time_t kStaleSeconds = 3600;

  // Writes one PNG into `folder` now, named from `when`. On failure, ok is false,
  // `error` says why in a sentence naming the folder, and no file is left.
  // A non-empty `sketch` is stored in a compressed iTXt chunk with the keyword
  // kSketchKeyword, before the pixels.
  static core::CaptureResult savePng(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     const std::string& folder,
                                     std::time_t when = std::time(nullptr),
                                     const std::string& sketch = {});
  static constexpr const char* kSketchKeyword = "shotboard-sketch";

 private:
  struct Job {
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    std::time_t when = 0;
    Done done;
    std::string sketch;
  };
  struct Finished {
    core::CaptureResult result;
    Done done;
  };
  void start();
  void run();

  std::string folder_;
  std::string folderError_;  // why there is no folder, when folder_ is empty
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job was queued, or it is time to stop
  std::condition_variable idle_;  // a job finished
  std::deque<Job> jobs_;
  std::vector<Finished> finished_;
  bool busy_ = false;      // the worker holds a job
  bool sweeping_ = false;  // the worker is removing stale temporary files
  bool stop_ = false;
  std::function<void()> onFinished_;
  std::thread worker_;  // started by start(), once everything above exists
};

}  // namespace sdl2
