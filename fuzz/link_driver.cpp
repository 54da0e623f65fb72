/*
 * Opens the input as a link, passes the resulting document to runSketchInput, then links and opens
 * that document once more; the first stage to fail returns its message.
 */
#include "link_driver.h"

#include <string_view>

#include "board/sketch_link.h"
#include "board_driver.h"

namespace fuzz {

std::string runLinkInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // rfind from position 0 matches only at the very start, so a marker further in still counts as
  // packing.
  const std::string fragment =
      input.rfind(board::kLinkMarker, 0) == 0 ? input : board::fragmentOfPacking(input);
  const board::LinkResult opened = board::documentFromLink(fragment);
  if (!opened.ok) {
    if (opened.error.empty()) return "a link was refused without a reason";
    if (!opened.text.empty()) return "a refused link gave a document";
    return {};
  }
  const std::string broken =
      runSketchInput(reinterpret_cast<const std::uint8_t*>(opened.text.data()), opened.text.size());
  if (!broken.empty()) return "the document a link gave: " + broken;
  const board::LinkResult again = board::linkFragment(opened.text);
  if (!again.ok) return "the document a link gave makes no link: " + again.error;
  const board::LinkResult reopened = board::documentFromLink(again.text);
  if (!reopened.ok) return "a link made from an opened link does not open: " + reopened.error;
  // Documents are compared, not fragments: the input link may be spelled differently from the one
  // linkFragment makes.
  if (reopened.text != opened.text) return "a link made from an opened link opens another sketch";
  return {};
}

}  // namespace fuzz
