// Runs of settled siblings, kept from frame to frame: for each group, where its
// runs of consecutive settled children lie and a fingerprint of each, so that
// a walk over the tree (the scene fingerprint, the draw cache's plan) takes a
// run as one step instead of visiting each of its members every frame.
//
// What a run holds is kept while the group's children revision and the
// display's settled revision (core::Display::settledRevision) stay: the first
// moves with every change of the group's list, the second whenever a settled
// object is reached for change. A child that becomes settled was not settled
// when it was changed, so the runs are also checked against the children
// between them (all unsettled when they hold): those are the children the walk
// visits anyway. A lookup thus costs one step per run and per other child,
// however many members the runs have.
//
// Each user keeps its own: the fingerprint of a run is made by the user's
// `feedMember`, in the members' order, with the count of members.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "display/display.h"
#include "fingerprint.h"

namespace sdl2 {

class SettledRuns {
 public:
  struct Run {
    std::uint32_t first = 0;  // index of its first member among the group's children
    std::uint32_t end = 0;    // one past its last member
    std::uint64_t hash = 0;   // feedMember of each member in order, then the count
  };
  using FeedMember = void (*)(Fingerprint&, const core::Object&);

  explicit SettledRuns(FeedMember feedMember) : m_feed(feedMember) {}

  // The runs of the group's children, first to last, as they are now. The
  // children that no run holds are unsettled (or stale handles).
  const std::vector<Run>& of(const core::Display& display, const core::Object& group);

  // Forgets the groups not looked up in the last `kForgetPasses` passes; call
  // once a walk of the whole tree.
  void endPass();

  // Members fingerprinted so far, in runs worked out anew (for tests).
  std::size_t membersFed() const { return m_fed; }

  static constexpr std::uint64_t kForgetPasses = 120;

 private:
  struct Entry {
    core::Handle group;
    std::uint64_t childRevision = 0;
    std::uint64_t settledRevision = 0;
    std::uint64_t lastUsed = 0;
    std::vector<Run> runs;
  };
  bool holds(const core::Display& display, const core::Object& group, const Entry& e) const;
  void build(const core::Display& display, const core::Object& group, Entry& e);

  FeedMember m_feed;
  std::unordered_map<std::uint32_t, Entry> m_groups;  // by the group's slot
  std::uint64_t m_pass = 0;
  std::size_t m_fed = 0;
};

}  // namespace sdl2
