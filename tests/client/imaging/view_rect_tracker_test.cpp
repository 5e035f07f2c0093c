// The rectangle tracker's geometry and drags, without a window.
#include "client/imaging/view_rect_tracker.h"

#include <gtest/gtest.h>

namespace {

// A drag from start through the points, released at the last one.
bool Drag(CViewRectTracker& tracker, int handle, POINT start, std::initializer_list<POINT> points) {
  tracker.BeginDrag(handle, start);
  const POINT* last = nullptr;
  for (const POINT& p : points) {
    if (last) tracker.DragTo(*last, false);
    last = &p;
  }
  if (last) tracker.DragTo(*last, true);
  return tracker.EndDrag();
}

TEST(ViewRectTracker, HandleSizeAndMaskFollowTheRectangle) {
  struct Case {
    RECT rect;
    int size;
    unsigned mask;
  };
  // Side handles need more than 3 × 4 + 4 pixels of their side; small rectangles get small handles.
  const Case cases[] = {{{0, 0, 100, 80}, 4, 0xFF}, {{0, 0, 16, 100}, 4, 0xAF}, {{0, 0, 17, 17}, 4, 0xFF},
                        {{0, 0, 6, 40}, 3, 0xAF},   {{0, 0, 100, 2}, 1, 0x5F},  {{50, 50, 10, 10}, 4, 0xFF}};
  for (const Case& c : cases) {
    CViewRectTracker tracker;
    tracker.rect = c.rect;
    EXPECT_EQ(tracker.GetHandleSize(), c.size) << c.rect.left << "," << c.rect.right;
    EXPECT_EQ(tracker.GetHandleMask(), c.mask) << c.rect.right << "x" << c.rect.bottom;
  }
}

TEST(ViewRectTracker, HitTestFindsHandlesInsideAndOutside) {
  CViewRectTracker tracker;
  tracker.rect = {100, 100, 200, 160};
  EXPECT_EQ(tracker.HitTest({97, 97}), kHitTopLeft);
  EXPECT_EQ(tracker.HitTest({202, 97}), kHitTopRight);
  EXPECT_EQ(tracker.HitTest({202, 162}), kHitBottomRight);
  EXPECT_EQ(tracker.HitTest({148, 97}), kHitTop);
  EXPECT_EQ(tracker.HitTest({97, 128}), kHitLeft);
  EXPECT_EQ(tracker.HitTest({150, 130}), kHitMiddle);
  EXPECT_EQ(tracker.HitTest({120, 97}), kHitNothing);  // between two handles
  EXPECT_EQ(tracker.HitTest({300, 300}), kHitNothing);
  // Inverted, the same corner answers with its mirrored index.
  tracker.rect = {200, 160, 100, 100};
  EXPECT_EQ(tracker.HitTest({97, 97}), kHitBottomRight);
}

TEST(ViewRectTracker, RubberBandDrawsFromAPoint) {
  CViewRectTracker tracker;
  tracker.rect = {40, 30, 40, 30};
  EXPECT_TRUE(Drag(tracker, kHitBottomRight, {40, 30}, {{60, 50}, {140, 90}}));
  EXPECT_EQ(tracker.rect, (RECT{40, 30, 140, 90}));
}

TEST(ViewRectTracker, DraggingAnEdgePastTheOtherInvertsAndKeepsTheMinimum) {
  CViewRectTracker tracker;
  tracker.rect = {100, 100, 200, 160};
  EXPECT_TRUE(Drag(tracker, kHitRight, {200, 130}, {{150, 130}, {103, 130}}));
  EXPECT_EQ(tracker.rect, (RECT{100, 100, 108, 160})) << "held at the minimum width of 8";
  EXPECT_TRUE(Drag(tracker, kHitRight, {108, 130}, {{80, 130}, {60, 130}}));
  EXPECT_EQ(tracker.rect, (RECT{100, 100, 60, 160}));
  EXPECT_EQ(NormalizedRect(tracker.rect), (RECT{60, 100, 100, 160}));
  // The top-left corner on screen is the inverted rectangle's top-right handle.
  EXPECT_EQ(tracker.HitTest({57, 97}), kHitTopRight);
}

TEST(ViewRectTracker, CancelAndClickWithoutMovingLeaveTheRectangle) {
  CViewRectTracker tracker;
  const RECT before{100, 100, 200, 160};
  tracker.rect = before;
  tracker.BeginDrag(kHitMiddle, {150, 130});
  tracker.DragTo({170, 150}, false);
  tracker.CancelDrag();
  EXPECT_FALSE(tracker.EndDrag());
  EXPECT_EQ(tracker.rect, before);

  EXPECT_FALSE(Drag(tracker, kHitBottomRight, {200, 160}, {{200, 160}}));
  EXPECT_EQ(tracker.rect, before);
}

TEST(ViewRectTracker, LimitStopsAMoveWithTheSizeIntact) {
  CViewRectTracker tracker;
  tracker.limitRect = {0, 0, 528, 451};
  tracker.rect = {400, 100, 500, 160};
  EXPECT_TRUE(Drag(tracker, kHitMiddle, {450, 130}, {{520, 130}, {600, 140}}));
  EXPECT_EQ(tracker.rect, (RECT{428, 110, 528, 170}));
  EXPECT_TRUE(Drag(tracker, kHitMiddle, {478, 140}, {{200, 100}, {-100, -50}}));
  EXPECT_EQ(tracker.rect, (RECT{0, 0, 100, 60}));
  // A resize beyond an edge keeps its size and shifts the rectangle back over that edge.
  EXPECT_TRUE(Drag(tracker, kHitBottomRight, {100, 60}, {{100, 300}, {100, 600}}));
  EXPECT_EQ(tracker.rect, (RECT{0, -149, 100, 451}));
}

}  // namespace
