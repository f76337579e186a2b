// QueryPath against queries that answer as the two kinds of Windows path
// functions do when the buffer is too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "files/files.h"

namespace varnock {
namespace {

enum class TooSmall { kAsksForTheSize, kCutsThePath };

// Writes `path` as GetCurrentDirectoryA (kAsksForTheSize) or
// GetModuleFileNameA (kCutsThePath) would; an empty path fails.
struct ScriptedQuery {
  std::string path;
  TooSmall tooSmall;

  DWORD operator()(char* buffer, DWORD size) const {
    if (path.empty()) return 0;
    if (path.size() < size) {
      std::copy(path.begin(), path.end(), buffer);
      buffer[path.size()] = '\0';
      return static_cast<DWORD>(path.size());
    }
    if (tooSmall == TooSmall::kAsksForTheSize) return static_cast<DWORD>(path.size() + 1);
    std::copy(path.begin(), path.begin() + size - 1, buffer);
    buffer[size - 1] = '\0';
    return size;
  }
};

TEST(QueryPath, ReadsThePathWholeWhicheverWayTheQueryAnswersAShortBuffer) {
  struct Case {
    std::size_t length;
    bool whole;  // false: the query fails, or the path is longer than Windows allows
  } const cases[] = {
      {0, false}, {3, true}, {259, true}, {260, true}, {1000, true}, {32767, true}, {40000, false},
  };
  for (const TooSmall tooSmall : {TooSmall::kAsksForTheSize, TooSmall::kCutsThePath}) {
    for (const Case& c : cases) {
      std::string path(c.length, 'd');
      if (!path.empty()) path.back() = 'e';  // shows a cut at the end
      SCOPED_TRACE(testing::Message()
                   << "length " << c.length << ", cuts " << (tooSmall == TooSmall::kCutsThePath));
      EXPECT_EQ(QueryPath<char>(ScriptedQuery{path, tooSmall}), c.whole ? path : "");
    }
  }
}

}  // namespace
}  // namespace varnock
