#pragma once
// Which cabinet folder occurs in a path: every cabinet folder (lower case,
// with a trailing backslash) in one automaton, so a lookup reads the path
// once instead of comparing it with every folder. Internal to the cabinets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qb::organise {

class TCabinetPathIndex {
 public:
  // The folders in list order; an empty folder never matches.
  void Build(const std::vector<std::string>& AFolders);
  // The position of the longest folder that occurs in the text (the first in
  // list order among equally long ones), or -1.
  int Find(std::string_view AText) const;

  // What the index was built from, so the list can tell whether it is current.
  std::vector<const void*> Items;
  unsigned Generation = 0;

 private:
  struct TNode {
    // Children sorted by byte.
    std::vector<std::pair<unsigned char, std::int32_t>> Next;
    std::int32_t Fail = 0;
    // The nearest node on the fail chain (itself included) that ends a
    // folder, or -1.
    std::int32_t Output = -1;
    // For a node that ends a folder: its length and its first position.
    std::int32_t Length = 0;
    std::int32_t Position = -1;
  };
  std::int32_t Child(std::int32_t ANode, unsigned char AByte) const;

  std::vector<TNode> FNodes;
};

}  // namespace qb::organise
