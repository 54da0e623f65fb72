// Compact field types of a display object: each is one pointer wide and
// allocates only when it holds something, so that the tens of thousands of
// dots and segments of a sketch carry no empty listeners, child lists or point
// arrays. Each reads like the standard type it stands for.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "display/geometry.h"
#include "display/handle.h"

namespace core {

struct TouchEvent;

// A touch listener returns true when it handled the event, which ends the routing.
using TouchListener = std::function<bool(TouchEvent&)>;

// An object's touch listener: empty, or a shared, unchangeable function. A copy
// shares the function (the router copies it before calling, so that a listener
// may replace itself or remove its object); assigning puts a new one in place.
class Listener {
 public:
  Listener() = default;
  Listener(std::nullptr_t) {}
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Listener> &&
                                        !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  Listener(F&& f) {
    TouchListener fn(std::forward<F>(f));
    if (fn) m_shared = new Shared{{1}, std::move(fn)};
  }
  Listener(const Listener& o) : m_shared(o.m_shared) {
    if (m_shared) m_shared->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Listener(Listener&& o) noexcept : m_shared(std::exchange(o.m_shared, nullptr)) {}
  Listener& operator=(Listener o) noexcept {
    std::swap(m_shared, o.m_shared);
    return *this;
  }
  ~Listener() {
    if (m_shared && m_shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_shared;
  }

  explicit operator bool() const { return m_shared != nullptr; }
  bool operator()(TouchEvent& e) const { return m_shared->fn(e); }

 private:
  struct Shared {
    std::atomic<long> refs;
    TouchListener fn;
  };
  Shared* m_shared = nullptr;
};

// A group's children, first drawn first, with a count of the changes made to
// them. Read like a vector; changed only by the Display.
class ChildList {
 public:
  using const_iterator = const Handle*;
  using const_reverse_iterator = std::reverse_iterator<const Handle*>;

  const Handle* begin() const { return m_list ? m_list->handles.data() : nullptr; }
  const Handle* end() const { return begin() + size(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  std::size_t size() const { return m_list ? m_list->handles.size() : 0; }
  bool empty() const { return size() == 0; }
  const Handle& operator[](std::size_t i) const { return m_list->handles[i]; }
  const Handle& front() const { return m_list->handles.front(); }
  const Handle& back() const { return m_list->handles.back(); }
  // A copy of the handles (an explicit one: a copy allocates).
  std::vector<Handle> toVector() const { return {begin(), end()}; }
  friend bool operator==(const ChildList& a, const std::vector<Handle>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  // Grows at every change of the list.
  std::uint64_t revision() const { return m_list ? m_list->revision : 0; }

 private:
  friend class Display;
  struct List {
    std::vector<Handle> handles;
    std::uint64_t revision = 0;
  };
  // The list to change, made on first use; the change is counted.
  std::vector<Handle>& change() {
    if (!m_list) m_list = std::make_unique<List>();
    ++m_list->revision;
    return m_list->handles;
  }
  std::unique_ptr<List> m_list;
};

// A line's points, read and written like a vector of points; empty ones
// allocate nothing, and the points of a line share one allocation with their
// count.
class PointList {
 public:
  PointList() = default;
  PointList(std::initializer_list<Point> points) { assign(points.begin(), points.end()); }
  PointList(const PointList& o) { assign(o.begin(), o.end()); }
  PointList& operator=(const PointList& o) {
    if (this != &o) assign(o.begin(), o.end());
    return *this;
  }
  PointList& operator=(std::initializer_list<Point> points) {
    assign(points.begin(), points.end());
    return *this;
  }
  PointList(PointList&& o) noexcept : m_block(std::exchange(o.m_block, nullptr)) {}
  PointList& operator=(PointList&& o) noexcept {
    std::swap(m_block, o.m_block);
    return *this;
  }
  ~PointList() { release(); }

  std::size_t size() const { return m_block ? m_block->size : 0; }
  bool empty() const { return size() == 0; }
  Point* begin() { return data(); }
  Point* end() { return data() + size(); }
  const Point* begin() const { return data(); }
  const Point* end() const { return data() + size(); }
  Point& operator[](std::size_t i) { return data()[i]; }
  const Point& operator[](std::size_t i) const { return data()[i]; }
  Point& front() { return data()[0]; }
  const Point& front() const { return data()[0]; }
  Point& back() { return data()[size() - 1]; }
  const Point& back() const { return data()[size() - 1]; }

  void push_back(Point p) {
    if (size() == capacity()) grow(std::max<std::size_t>(2, 2 * size()));
    data()[m_block->size++] = p;
  }
  void clear() {
    if (m_block) m_block->size = 0;
  }

 private:
  // The count and room of the points that follow it in the same allocation.
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static_assert(sizeof(Block) % alignof(Point) == 0);
  Point* data() const { return m_block ? reinterpret_cast<Point*>(m_block + 1) : nullptr; }
  std::size_t capacity() const { return m_block ? m_block->capacity : 0; }
  void grow(std::size_t n) {
    Block* b = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(Point)));
    b->size = static_cast<std::uint32_t>(size());
    b->capacity = static_cast<std::uint32_t>(n);
    std::copy(begin(), end(), reinterpret_cast<Point*>(b + 1));
    release();
    m_block = b;
  }
  template <typename It>
  void assign(It first, It last) {
    const std::size_t n = static_cast<std::size_t>(std::distance(first, last));
    if (n > capacity()) {
      release();
      grow(n);
    }
    if (m_block) {
      std::copy(first, last, data());
      m_block->size = static_cast<std::uint32_t>(n);
    }
  }
  void release() {
    ::operator delete(m_block);
    m_block = nullptr;
  }
  Block* m_block = nullptr;
};

}  // namespace core
