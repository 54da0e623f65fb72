// Drives the sketch link's reader from a byte string. An input that starts
// with the link's marker ("s=") is a link's fragment as it comes; any other is
// taken as the packing inside a link (what the fragment's text unpacks to),
// which is given its check, packed and written as a fragment, so that the
// fuzzer's mutations reach the unpacking and its checks rather than stopping
// at the deflate stream.
//
// A link refused must come with a reason and no document. A link opened must
// give a document that the sketch reader's own driver accepts (onto a board,
// invariants, an exact round trip), whose link opens to the same document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Empty when every invariant held, else the first one broken.
std::string runLinkInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
