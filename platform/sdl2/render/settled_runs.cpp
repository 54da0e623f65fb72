// Runs of settled siblings, kept while nothing settled changed.
#include "settled_runs.h"

namespace sdl2 {

bool SettledRuns::holds(const core::Display& display, const core::Object& group,
                        const Entry& e) const {
  // Entries are found by slot alone, so the full handle is compared too: the slot may now belong
  // to another group. A newly made entry normally fails here and gets built.
  if (e.group != group.self || e.childRevision != group.children().revision() ||
      e.settledRevision != display.settledRevision()) {
    return false;
  }
  // The children between the runs must still be unsettled: one settled since
  // would join or start a run.
  const core::ChildList& children = group.children();
  std::size_t i = 0;
  for (const Run& run : e.runs) {
    for (; i < run.first; ++i) {
      const core::Object* c = display.get(children[i]);
      // Settling an object that was unsettled when reached moves neither revision. With runs 0 to
      // 2 and 3 to 6, child 2 settling is noticed only here, and the rebuild gives one run, 0 to
      // 6.
      if (c && c->settled) return false;
    }
    i = run.end;
  }
  for (; i < children.size(); ++i) {
    const core::Object* c = display.get(children[i]);
    if (c && c->settled) return false;
  }
  return true;
}

void SettledRuns::build(const core::Display& display, const core::Object& group, Entry& e) {
  e.group = group.self;
  e.childRevision = group.children().revision();
  e.settledRevision = display.settledRevision();
  e.runs.clear();
  const core::ChildList& children = group.children();
  for (std::size_t i = 0; i < children.size();) {
    const core::Object* c = display.get(children[i]);
    if (!c || !c->settled) {
      ++i;
      continue;
    }
    Fingerprint h;
    std::size_t j = i;
    for (; j < children.size(); ++j) {
      const core::Object* m = display.get(children[j]);
      if (!m || !m->settled) break;
      m_feed(h, *m);
      ++m_fed;
    }
    h.num(static_cast<std::uint64_t>(j - i));
    e.runs.push_back(Run{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j), h.value()});
    // Child j is unsettled, stale or past the end, so no member is skipped and two runs never
    // touch.
    i = j;
  }
}

// The reference lasts until this group's runs are rebuilt or endPass() drops the entry.
const std::vector<SettledRuns::Run>& SettledRuns::of(const core::Display& display,
                                                     const core::Object& group) {
  Entry& e = m_groups[group.self.slot];
  e.lastUsed = m_pass;
  if (!holds(display, group, e)) build(display, group, e);
  return e.runs;
}

void SettledRuns::endPass() {
  ++m_pass;
  if (m_pass % kForgetPasses != 0) return;
  for (auto it = m_groups.begin(); it != m_groups.end();) {
    // Sweeps come every 120 passes: at pass 240 an entry last used at 119 goes (121 > 120), while
    // one used at 120 stays until 360.
    if (m_pass - it->second.lastUsed > kForgetPasses) {
      it = m_groups.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace sdl2
