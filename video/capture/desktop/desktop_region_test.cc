#include "video/capture/desktop/desktop_region.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "video/capture/desktop/desktop_frame.h"

namespace webrtc {
namespace {

struct Ltrb {
  int32_t l, t, r, b;
};

std::vector<Ltrb> RectanglesOf(const DesktopRegion &region) {
  std::vector<Ltrb> out;
  for (DesktopRegion::Iterator it(region); !it.IsAtEnd(); it.Advance())
    out.push_back({it.rect().left(), it.rect().top(), it.rect().right(), it.rect().bottom()});
  return out;
}

std::string RowsOf(const DesktopRegion &region) {
  std::string text;
  for (const auto &[bottom, row] : region.rows()) {
    text += std::to_string(row->top) + ".." + std::to_string(row->bottom) + ":";
    for (const auto &span : row->spans)
      text += "(" + std::to_string(span.left) + "," + std::to_string(span.right) + ")";
    text += " ";
  }
  return text;
}

TEST(DesktopRegionTest, RectanglesKeepTheCanonicalForm) {
  struct Case {
    const char *name;
    std::vector<Ltrb> added;
    std::string rows;
    std::vector<Ltrb> rects;
  } cases[] = {
      {"side by side join", {{0, 0, 10, 10}, {10, 0, 20, 10}}, "0..10:(0,20) ", {{0, 0, 20, 10}}},
      {"stacked join", {{0, 0, 10, 10}, {0, 10, 10, 20}}, "0..20:(0,10) ", {{0, 0, 10, 20}}},
      {"overlap splits into three rows",
       {{0, 0, 10, 10}, {5, 5, 15, 15}},
       "0..5:(0,10) 5..10:(0,15) 10..15:(5,15) ",
       {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {"empty rectangle ignored", {{5, 5, 5, 10}, {0, 0, 0, 0}}, "", {}},
      {"gap keeps two spans",
       {{0, 0, 10, 10}, {20, 0, 30, 10}},
       "0..10:(0,10)(20,30) ",
       {{0, 0, 10, 10}, {20, 0, 30, 10}}},
      {"bridging span joins all",
       {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 0, 25, 10}},
       "0..10:(0,30) ",
       {{0, 0, 30, 10}}},
      {"inside changes nothing",
       {{0, 0, 100, 100}, {10, 10, 20, 20}},
       "0..100:(0,100) ",
       {{0, 0, 100, 100}}},
      {"a span runs down through equal rows",
       {{0, 0, 10, 30}, {20, 10, 30, 20}},
       "0..10:(0,10) 10..20:(0,10)(20,30) 20..30:(0,10) ",
       {{0, 0, 10, 30}, {20, 10, 30, 20}}},
      {"negative coordinates",
       {{-10, -10, 0, 0}, {0, -10, 10, 0}},
       "-10..0:(-10,10) ",
       {{-10, -10, 10, 0}}},
  };
  for (const Case &c : cases) {
    DesktopRegion region;
    for (const Ltrb &r : c.added)
      region.AddRect(DesktopRect::MakeLTRB(r.l, r.t, r.r, r.b));
    EXPECT_EQ(c.rows, RowsOf(region)) << c.name;
    const std::vector<Ltrb> rects = RectanglesOf(region);
    ASSERT_EQ(c.rects.size(), rects.size()) << c.name;
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_EQ(c.rects[i].l, rects[i].l) << c.name << " " << i;
      EXPECT_EQ(c.rects[i].t, rects[i].t) << c.name << " " << i;
      EXPECT_EQ(c.rects[i].r, rects[i].r) << c.name << " " << i;
      EXPECT_EQ(c.rects[i].b, rects[i].b) << c.name << " " << i;
    }
  }
}

TEST(DesktopRegionTest, CopiesAreDeepAndSwapsExchange) {
  DesktopRegion a(DesktopRect::MakeXYWH(0, 0, 10, 10));
  DesktopRegion b = a;
  b.AddRect(DesktopRect::MakeXYWH(10, 0, 10, 10));
  EXPECT_EQ("0..10:(0,10) ", RowsOf(a));
  EXPECT_EQ("0..10:(0,20) ", RowsOf(b));
  a.Swap(&b);
  EXPECT_EQ("0..10:(0,20) ", RowsOf(a));
  a.SetRect(DesktopRect::MakeXYWH(1, 1, 1, 1));
  EXPECT_EQ("1..2:(1,2) ", RowsOf(a));
  a.Clear();
  EXPECT_TRUE(a.is_empty());
}

TEST(DesktopRectTest, IntersectionAndContainment) {
  DesktopRect a = DesktopRect::MakeLTRB(0, 0, 10, 10);
  a.IntersectWith(DesktopRect::MakeLTRB(20, 20, 30, 30));
  EXPECT_TRUE(a.equals(DesktopRect::MakeLTRB(0, 0, 0, 0)));
  DesktopRect b = DesktopRect::MakeLTRB(0, 0, 10, 10);
  b.IntersectWith(DesktopRect::MakeLTRB(5, -5, 15, 5));
  EXPECT_TRUE(b.equals(DesktopRect::MakeLTRB(5, 0, 10, 5)));
  EXPECT_TRUE(DesktopRect::MakeWH(10, 10).Contains(DesktopVector(9, 0)));
  EXPECT_FALSE(DesktopRect::MakeWH(10, 10).Contains(DesktopVector(10, 0)));
  EXPECT_TRUE(DesktopRect::MakeWH(10, 10).ContainsRect(DesktopRect::MakeWH(10, 10)));
  EXPECT_FALSE(DesktopRect::MakeWH(10, 10).ContainsRect(DesktopRect::MakeXYWH(1, 0, 10, 10)));
}

TEST(DesktopFrameTest, SharesCountAndCopiesStayInside) {
  std::unique_ptr<SharedDesktopFrame> frame =
      SharedDesktopFrame::Wrap(std::make_unique<BasicDesktopFrame>(DesktopSize(4, 2)));
  EXPECT_FALSE(frame->IsShared());
  frame->set_capturer_id(7);
  frame->mutable_updated_region()->SetRect(DesktopRect::MakeWH(4, 2));
  {
    std::unique_ptr<SharedDesktopFrame> share = frame->Share();
    EXPECT_TRUE(frame->IsShared());
    EXPECT_EQ(frame->data(), share->data());
    EXPECT_EQ(7u, share->capturer_id());
    EXPECT_FALSE(share->updated_region().is_empty());
  }
  EXPECT_FALSE(frame->IsShared());
  const uint8_t source[2 * 8] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  frame->CopyPixelsFrom(source, 8, DesktopRect::MakeXYWH(2, 0, 2, 2));
  EXPECT_EQ(1, frame->GetFrameDataAtPos(DesktopVector(2, 0))[0]);
  EXPECT_EQ(9, frame->GetFrameDataAtPos(DesktopVector(2, 1))[0]);
}

TEST(DesktopFrameDeathTest, ACopyOutsideTheFrameEndsTheProcessWithTheBlock) {
  EXPECT_DEATH(
      {
        BasicDesktopFrame frame(DesktopSize(4, 4));
        const uint8_t source[64] = {};
        frame.CopyPixelsFrom(source, 16, DesktopRect::MakeXYWH(2, 2, 4, 4));
      },
      "# Fatal error in "
      "webrtc/modules/video_capture/source/desktop_capture/desktop_frame, line 36\n"
      "# last system error: [0-9]+\n# Check failed: .*ContainsRect");
  EXPECT_DEATH(
      {
        BasicDesktopFrame source(DesktopSize(4, 4));
        BasicDesktopFrame frame(DesktopSize(8, 8));
        frame.CopyPixelsFrom(source, DesktopVector(1, 1), DesktopRect::MakeWH(4, 4));
      },
      "desktop_frame, line 50");
}

} // namespace
} // namespace webrtc
