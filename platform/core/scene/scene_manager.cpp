/*
 * Keeps scenes in a map by name and switches between them by toggling the visibility of their view
 * groups under one shared layer. add only stores the handlers; gotoScene builds the view when it
 * is needed and later hides it instead of removing it, so returning to a scene finds it as it was
 * left.
 */
#include "scene/scene_manager.h"

namespace core {

SceneManager::SceneManager(Display& display) : m_display(display) {
  m_layer = m_display.newGroup(m_display.stage());
  m_display.lower(m_layer);
  m_display.get(m_layer)->name = "scenes";
}

void SceneManager::reset() {
  for (auto& [name, scene] : m_scenes) m_display.remove(scene.view);
  m_scenes.clear();
  // If the old name stayed, gotoScene would return early for a scene added again under it.
  m_current.clear();
}

void SceneManager::add(const std::string& name, SceneHandlers handlers) {
  m_scenes[name] = Scene{std::move(handlers), Handle{}};
}

Handle SceneManager::view(const std::string& name) const {
  auto it = m_scenes.find(name);
  return it == m_scenes.end() ? Handle{} : it->second.view;
}

void SceneManager::gotoScene(const std::string& name) {
  auto it = m_scenes.find(name);
  if (it == m_scenes.end() || name == m_current) return;
  Scene& next = it->second;
  // Testing the view instead of a flag means that a view removed from outside is built again, with
  // create run once more.
  if (!m_display.alive(next.view)) {
    next.view = m_display.newGroup(m_layer);
    m_display.get(next.view)->name = name;
    m_display.get(next.view)->visible = false;
    if (next.handlers.create) next.handlers.create(next.view);
  }
  auto prev = m_scenes.find(m_current);
  if (prev != m_scenes.end()) {
    Scene& p = prev->second;
    if (p.handlers.hide) p.handlers.hide(ScenePhase::Will, p.view);
    if (Object* v = m_display.get(p.view)) v->visible = false;
    if (p.handlers.hide) p.handlers.hide(ScenePhase::Did, p.view);
  }
  // Set between the two halves, so hide handlers still read the old name from current() and show
  // handlers read the new one.
  m_current = name;
  if (next.handlers.show) next.handlers.show(ScenePhase::Will, next.view);
  if (Object* v = m_display.get(next.view)) v->visible = true;
  m_display.raise(next.view);
  if (next.handlers.show) next.handlers.show(ScenePhase::Did, next.view);
}

}  // namespace core
