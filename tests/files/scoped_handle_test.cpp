// ScopedHandle's ownership: move assignment closes what it held.
#include <gtest/gtest.h>

#include <utility>

#include "files/handles.h"

namespace varnock {
namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags;
  return GetHandleInformation(handle, &flags) != 0;
}

TEST(ScopedHandle, MoveAssignmentClosesTheHeldHandleAndTakesTheOther) {
  ScopedHandle target(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle source(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(target.valid() && source.valid());
  const HANDLE replaced = target.get();
  const HANDLE moved = source.get();

  target = std::move(source);
  EXPECT_FALSE(IsOpen(replaced));
  EXPECT_EQ(target.get(), moved);
  EXPECT_FALSE(source.valid());  // a handle moved from is empty

  ScopedHandle& same = target;
  target = std::move(same);
  EXPECT_TRUE(IsOpen(moved));
  target.Close();
  EXPECT_FALSE(IsOpen(moved));
}

}  // namespace
}  // namespace varnock
