// Scenes registered by name, each with its own container (the scene view) inside
// the stage's scene layer, which lies beneath every object made on the stage.
// gotoScene creates the scene on first use (create), hides the current one
// (will, did) and shows the new one (will, did), at once, with no transition.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "display/display.h"

namespace core {

enum class ScenePhase { Will, Did };

struct SceneHandlers {
  std::function<void(Handle view)> create;
  std::function<void(ScenePhase, Handle view)> show;
  std::function<void(ScenePhase, Handle view)> hide;
  std::function<void(Handle view)> destroy;
};

class SceneManager {
 public:
  explicit SceneManager(Display& display);
  void add(const std::string& name, SceneHandlers handlers);
  // Forgets every scene and removes their views; the scene layer stays.
  void reset();
  // Unknown names are ignored; going to the current scene does nothing.
  void gotoScene(const std::string& name);
  const std::string& current() const { return m_current; }
  Handle view(const std::string& name) const;  // null until the scene is created
  Handle sceneLayer() const { return m_layer; }

 private:
  struct Scene {
    SceneHandlers handlers;
    Handle view;
  };
  Display& m_display;
  Handle m_layer;
  std::map<std::string, Scene> m_scenes;
  std::string m_current;
};

}  // namespace core
