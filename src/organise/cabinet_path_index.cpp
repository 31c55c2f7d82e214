// Aho-Corasick over the cabinet folders.
#include "organise/cabinet_path_index.h"

#include <algorithm>
#include <deque>

namespace qb::organise {

std::int32_t TCabinetPathIndex::Child(std::int32_t ANode, unsigned char AByte) const {
  const auto& next = FNodes[static_cast<std::size_t>(ANode)].Next;
  if (next.size() < 8) {
    for (const auto& [byte, child] : next)
      if (byte == AByte) return child;
    return -1;
  }
  auto it = std::lower_bound(next.begin(), next.end(), AByte,
                             [](const auto& entry, unsigned char b) { return entry.first < b; });
  return it != next.end() && it->first == AByte ? it->second : -1;
}

void TCabinetPathIndex::Build(const std::vector<std::string>& AFolders) {
  FNodes.assign(1, TNode{});
  for (std::size_t position = 0; position < AFolders.size(); ++position) {
    const std::string& folder = AFolders[position];
    if (folder.empty()) continue;
    std::int32_t node = 0;
    for (unsigned char byte : folder) {
      std::int32_t child = Child(node, byte);
      if (child < 0) {
        child = static_cast<std::int32_t>(FNodes.size());
        FNodes.emplace_back();
        auto& next = FNodes[static_cast<std::size_t>(node)].Next;
        next.insert(std::lower_bound(next.begin(), next.end(), byte,
                                     [](const auto& entry, unsigned char b) { return entry.first < b; }),
                    {byte, child});
      }
      node = child;
    }
    TNode& end = FNodes[static_cast<std::size_t>(node)];
    // A folder listed twice answers with its first cabinet.
    if (end.Position < 0) {
      end.Position = static_cast<std::int32_t>(position);
      end.Length = static_cast<std::int32_t>(folder.size());
    }
  }
  // Fail links breadth first; each node's output is itself when it ends a
  // folder, else its fail node's output.
  std::deque<std::int32_t> queue;
  for (const auto& [byte, child] : FNodes[0].Next) {
    FNodes[static_cast<std::size_t>(child)].Fail = 0;
    queue.push_back(child);
  }
  while (!queue.empty()) {
    const std::int32_t node = queue.front();
    queue.pop_front();
    TNode& n = FNodes[static_cast<std::size_t>(node)];
    n.Output = n.Position >= 0 ? node : FNodes[static_cast<std::size_t>(n.Fail)].Output;
    for (const auto& [byte, child] : n.Next) {
      std::int32_t fail = n.Fail;
      std::int32_t target = -1;
      while (true) {
        target = Child(fail, byte);
        if (target >= 0 || fail == 0) break;
        fail = FNodes[static_cast<std::size_t>(fail)].Fail;
      }
      FNodes[static_cast<std::size_t>(child)].Fail = target >= 0 && target != child ? target : 0;
      queue.push_back(child);
    }
  }
}

int TCabinetPathIndex::Find(std::string_view AText) const {
  if (FNodes.size() <= 1) return -1;
  std::int32_t bestLength = 0;
  std::int32_t bestPosition = -1;
  std::int32_t node = 0;
  for (unsigned char byte : AText) {
    std::int32_t next = Child(node, byte);
    while (next < 0 && node != 0) {
      node = FNodes[static_cast<std::size_t>(node)].Fail;
      next = Child(node, byte);
    }
    node = next < 0 ? 0 : next;
    // Folders ending here, longest first; shorter ones than the best so far
    // cannot win.
    for (std::int32_t out = FNodes[static_cast<std::size_t>(node)].Output; out >= 0;) {
      const TNode& match = FNodes[static_cast<std::size_t>(out)];
      if (match.Length < bestLength) break;
      if (match.Length > bestLength || match.Position < bestPosition) {
        bestLength = match.Length;
        bestPosition = match.Position;
      }
      out = FNodes[static_cast<std::size_t>(match.Fail)].Output;
    }
  }
  return bestPosition;
}

}  // namespace qb::organise
