// Compact field types of a display object: each is one pointer wide and
// allocates only when it holds something, so that the tens of thousands of
// dots and segments of a sketch carry no empty listeners, child lists or point
// arrays. Each reads like the standard type it stands for.
#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // The handles there is room for without growing.
  std::size_t capacity() const { return m_list ? m_list->handles.capacity() : 0; }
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
  // Gives back the room beyond the handles held; the list itself is unchanged.
  void trim() {
    if (m_list) m_list->handles.shrink_to_fit();
  }
  std::unique_ptr<List> m_list;
};

// The bits of `from` read as a `To` of the same size (std::bit_cast, which
// not every standard library this builds with has yet).
template <typename To, typename From>
To bitsAs(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// What a line draws with (its colour and width) or a circle fills with (the
// colour): one record shared by the objects painted alike (the dots and
// segments of a stroke, through Display::paint), or none while an object has
// the defaults of its kind. Writing through one object gives it a record of
// its own first (copy on write), so that no other object changes with it. A
// display's objects are used from one thread, so the count is a plain one.
class Pen {
 public:
  Pen() = default;
  Pen(Color colour, double width) : m_shared(new Shared{1, colour, width}) {}
  Pen(const Pen& o) : m_shared(o.m_shared) {
    if (m_shared) ++m_shared->refs;
  }
  Pen(Pen&& o) noexcept : m_shared(std::exchange(o.m_shared, nullptr)) {}
  Pen& operator=(Pen o) noexcept {
    std::swap(m_shared, o.m_shared);
    return *this;
  }
  ~Pen() {
    if (m_shared && --m_shared->refs == 0) delete m_shared;
  }

  // The colour and width, or `unset` and 0 without a record.
  const Color& colour(const Color& unset) const { return m_shared ? m_shared->colour : unset; }
  double width() const { return m_shared ? m_shared->width : 0; }
  // The same, to change: the record becomes this object's own.
  Color& colour(const Color& unset) { return own(unset).colour; }
  double& width(const Color& unset) { return own(unset).width; }

  bool is(Color colour, double width) const {
    return m_shared && m_shared->colour == colour && m_shared->width == width;
  }
  // Whether the two share one record.
  bool shares(const Pen& o) const { return m_shared && m_shared == o.m_shared; }

 private:
  struct Shared {
    std::uint32_t refs;
    Color colour;
    double width;
  };
  Shared& own(const Color& unset) {
    if (!m_shared) {
      m_shared = new Shared{1, unset, 0};
    } else if (m_shared->refs > 1) {
      --m_shared->refs;
      m_shared = new Shared{1, m_shared->colour, m_shared->width};
    }
    return *m_shared;
  }
  Shared* m_shared = nullptr;
};

// A line's points, read like a vector of points. A segment's two points, the
// first at the line's own origin (0, 0), are held in the list itself with no
// allocation: a sketch holds tens of thousands of segments. Any other list
// shares one allocation with its count; empty ones allocate nothing.
//
// Reading gives points by value. Writing through operator[] or push_back
// moves a segment's points into an allocation of their own first, so that
// the point handed out can be changed in place.
class PointList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Point;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Point;

    const_iterator() = default;
    Point operator*() const { return (*m_list)[m_i]; }
    Point operator[](difference_type n) const { return (*m_list)[m_i + n]; }
    const_iterator& operator++() { return ++m_i, *this; }
    const_iterator operator++(int) { return {m_list, m_i++}; }
    const_iterator& operator--() { return --m_i, *this; }
    const_iterator operator--(int) { return {m_list, m_i--}; }
    const_iterator& operator+=(difference_type n) { return m_i += n, *this; }
    const_iterator& operator-=(difference_type n) { return m_i -= n, *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) { return a.m_i - b.m_i; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.m_i == b.m_i; }
    friend auto operator<=>(const_iterator a, const_iterator b) { return a.m_i <=> b.m_i; }

   private:
    friend class PointList;
    const_iterator(const PointList* list, difference_type i) : m_list(list), m_i(i) {}
    const PointList* m_list = nullptr;
    difference_type m_i = 0;
  };
  using iterator = const_iterator;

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
  PointList(PointList&& o) noexcept : m_first(o.m_first), m_second(o.m_second) {
    o.m_first = kOutOfLine;
    o.m_second.block = nullptr;
  }
  PointList& operator=(PointList&& o) noexcept {
    std::swap(m_first, o.m_first);
    std::swap(m_second, o.m_second);
    return *this;
  }
  ~PointList() { release(); }

  std::size_t size() const {
    if (isInline()) return 2;
    return m_second.block ? m_second.block->size : 0;
  }
  bool empty() const { return size() == 0; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }
  Point operator[](std::size_t i) const {
    if (isInline()) return i == 0 ? Point{} : inlineEnd();
    return blockData()[i];
  }
  Point& operator[](std::size_t i) {
    toBlock(2);
    return blockData()[i];
  }
  Point front() const { return (*this)[0]; }
  Point back() const { return (*this)[size() - 1]; }

  void push_back(Point p) {
    toBlock(4);
    if (size() == capacity()) grow(std::max<std::size_t>(2, 2 * size()));
    blockData()[m_second.block->size++] = p;
  }
  void clear() {
    if (isInline()) {
      m_first = kOutOfLine;
      m_second.block = nullptr;
    } else if (m_second.block) {
      m_second.block->size = 0;
    }
  }

  // Whether the points are held in the list itself (no allocation).
  bool heldInline() const { return isInline(); }

 private:
  // The count and room of the points that follow it in the same allocation.
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static_assert(sizeof(Block) % alignof(Point) == 0);

  // Two words. Held inline, they are the bits of the second point's x and y
  // (the first point is (0, 0)); otherwise the first word is kOutOfLine, a NaN
  // that no arithmetic makes, and the second points to the block (null when
  // empty). A second point whose x has exactly those bits is kept in a block.
  static constexpr std::uint64_t kOutOfLine = 0x7ff4'b10c'0000'0001ULL;
  std::uint64_t m_first = kOutOfLine;
  union Second {
    std::uint64_t y;
    Block* block = nullptr;
  } m_second{};

  bool isInline() const { return m_first != kOutOfLine; }
  Point inlineEnd() const { return {bitsAs<double>(m_first), bitsAs<double>(m_second.y)}; }
  static bool fitsInline(Point first, Point second) {
    return bitsAs<std::uint64_t>(first.x) == 0 && bitsAs<std::uint64_t>(first.y) == 0 &&
           bitsAs<std::uint64_t>(second.x) != kOutOfLine;
  }
  Point* blockData() const {
    return m_second.block ? reinterpret_cast<Point*>(m_second.block + 1) : nullptr;
  }
  std::size_t capacity() const { return m_second.block ? m_second.block->capacity : 0; }
  // Moves inline points into a block with room for at least `room` points.
  void toBlock(std::size_t room) {
    if (!isInline()) return;
    const Point end = inlineEnd();
    m_first = kOutOfLine;
    m_second.block = nullptr;
    grow(std::max<std::size_t>(room, 2));
    Point* d = blockData();
    d[0] = Point{};
    d[1] = end;
    m_second.block->size = 2;
  }
  // A block of room `n` in place of the current one (not inline), keeping the points.
  void grow(std::size_t n) {
    Block* b = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(Point)));
    b->size = static_cast<std::uint32_t>(size());
    b->capacity = static_cast<std::uint32_t>(n);
    if (m_second.block)
      std::copy(blockData(), blockData() + size(), reinterpret_cast<Point*>(b + 1));
    ::operator delete(m_second.block);
    m_second.block = b;
  }
  template <typename It>
  void assign(It first, It last) {
    const std::size_t n = static_cast<std::size_t>(std::distance(first, last));
    if (n == 2) {
      const Point a = *first, b = *std::next(first);
      if (fitsInline(a, b)) {
        release();
        m_first = bitsAs<std::uint64_t>(b.x);
        m_second.y = bitsAs<std::uint64_t>(b.y);
        return;
      }
    }
    if (isInline()) {
      m_first = kOutOfLine;
      m_second.block = nullptr;
    }
    if (n > capacity()) {
      Block* b = static_cast<Block*>(::operator new(sizeof(Block) + n * sizeof(Point)));
      b->size = static_cast<std::uint32_t>(n);
      b->capacity = static_cast<std::uint32_t>(n);
      std::copy(first, last, reinterpret_cast<Point*>(b + 1));
      ::operator delete(m_second.block);
      m_second.block = b;
      return;
    }
    if (m_second.block) {
      std::copy(first, last, blockData());
      m_second.block->size = static_cast<std::uint32_t>(n);
    }
  }
  void release() {
    if (!isInline()) ::operator delete(m_second.block);
    m_first = kOutOfLine;
    m_second.block = nullptr;
  }
};

}  // namespace core
