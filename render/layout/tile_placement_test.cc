#include "render/layout/tile_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webrtc {
namespace {

class TilePlacementTest : public testing::Test {
protected:
  TilePlacementTest() {
    settings_.record.effect_inset = 10;
    tiles_.SetViewSize(200, 100);
    const struct {
      const char *name;
      ViewRect rect;
    } tiles[] = {
        {"alice", {0, 0.5f, 0, 1}}, {"bob", {0.5f, 1, 0, 1}}, {"@preview", {0.75f, 1, 0.75f, 1}}};
    for (const auto &tile : tiles) {
      tiles_.Add(tile.name, ViewGeometry(), "");
      const ViewRect &r = tile.rect;
      tiles_.At(tile.name).SetRect(r.x0, r.y0, r.x1, r.y1, 0);
    }
    tiles_.At("@preview").SetMode(ViewGeometry::kNativeSize, 0);
    tiles_.set_floating_name("@preview");
  }

  std::vector<std::string> Owners(const RenderAreaList &areas) const {
    std::vector<std::string> names;
    for (const RenderArea &area : areas) {
      for (const auto &tile : tiles_) {
        ViewRect rect;
        tiles_.TileRect(tile.first, &rect);
        if (area.rect == rect)
          names.push_back(tile.first);
      }
    }
    return names;
  }

  layout::WindowSettings settings_;
  TileSet tiles_;
  TilePlacement placement_{tiles_, settings_};
};

TEST_F(TilePlacementTest, WithoutAViewNothingIsPlaced) {
  tiles_.SetViewSize(0, 100);
  ChannelPlacement info;
  bool floating;
  float zoom;
  RenderAreaList areas;
  ViewRect avoid;
  ViewPoint point;
  int32_t z;
  EXPECT_FALSE(placement_.Channel("@background", &info, &floating, &zoom));
  EXPECT_FALSE(placement_.Channel("alice", &info, &floating, &zoom));
  EXPECT_FALSE(placement_.ButtonAreas(0, 10, 10, 0, 0, 0, &areas));
  EXPECT_FALSE(placement_.EffectAreas(1, &areas));
  EXPECT_FALSE(placement_.HighliteAreas("@highlite_normal", &areas));
  EXPECT_FALSE(placement_.LogoAreas("@logo", true, &areas, &avoid));
  EXPECT_FALSE(placement_.FocusPoint(&z, &point));
  EXPECT_TRUE(areas.empty());
}

TEST_F(TilePlacementTest, ChannelsGetTheirTileDepthAndWhetherTheyFloat) {
  const struct {
    std::string name;
    bool placed;
    ViewRect rect;
    int32_t z;
    bool floating;
  } cases[] = {
      {"@background", true, {0, 1, 0, 1}, 206, false},
      {"alice", true, {0, 0.5f, 0, 1}, 182, false},
      {"bob", true, {0.5f, 1, 0, 1}, 156, false},
      {"@preview", true, {0.75f, 1, 0.75f, 1}, 108, true},
      {"nobody", false, {}, 0, false},
  };
  for (const auto &c : cases) {
    ChannelPlacement info;
    bool floating = true;
    float zoom;
    ASSERT_EQ(placement_.Channel(c.name, &info, &floating, &zoom), c.placed) << c.name;
    if (!c.placed)
      continue;
    EXPECT_EQ(info.rect, c.rect) << c.name;
    EXPECT_EQ(info.base_z, c.z) << c.name;
    EXPECT_EQ(floating, c.floating) << c.name;
  }
  // A tile with no area yet is not placed.
  tiles_.Add("carol", ViewGeometry(), "");
  ChannelPlacement info;
  bool floating;
  float zoom;
  EXPECT_FALSE(placement_.Channel("carol", &info, &floating, &zoom));
}

// Effect 0 rings the dimmed tiles, effect 1 every tile that has been drawn; never the self-view;
// an inset tile's ring is the setting's pixels inside it. A removed tile's state goes with it.
TEST_F(TilePlacementTest, EffectAreasFollowTheDrawnStates) {
  ChannelDrawn dimmed_inset;
  dimmed_inset.dimmed = dimmed_inset.inset = true;
  placement_.SetDrawn("alice", dimmed_inset);
  placement_.SetDrawn("bob", ChannelDrawn());
  placement_.SetDrawn("@preview", dimmed_inset);
  RenderAreaList areas;
  ASSERT_TRUE(placement_.EffectAreas(0, &areas));
  ASSERT_EQ(areas.size(), 1u);
  const ViewRect &ring = areas[0].rect;
  EXPECT_NEAR(ring.x0, 0.05f, 1e-6f);
  EXPECT_NEAR(ring.x1, 0.45f, 1e-6f);
  EXPECT_NEAR(ring.y0, 0.1f, 1e-6f);
  EXPECT_NEAR(ring.y1, 0.9f, 1e-6f);
  EXPECT_EQ(areas[0].z, 182 + 8);
  ASSERT_TRUE(placement_.EffectAreas(1, &areas));
  EXPECT_EQ(areas.size(), 2u);
  EXPECT_EQ(Owners(areas), std::vector<std::string>{"bob"});
  placement_.ForgetDrawn("alice");
  ASSERT_TRUE(placement_.EffectAreas(1, &areas));
  EXPECT_EQ(Owners(areas), std::vector<std::string>{"bob"});
  EXPECT_EQ(areas.size(), 1u);
}

// With more than one peer the hovered tile gets the "over" highlight and the others the normal
// one; the self-view filling the window shows none.
TEST_F(TilePlacementTest, HighlitesFollowTheHoveredTile) {
  tiles_.set_hover_name("bob");
  const struct {
    std::string highlite;
    std::vector<std::string> owners;
  } cases[] = {
      {"@highlite_over", {"bob"}},
      {"@highlite_normal", {"@preview", "alice"}},
      {"@highlite_detached", {}},
      {"@other", {}},
  };
  for (const auto &c : cases) {
    RenderAreaList areas;
    ASSERT_TRUE(placement_.HighliteAreas(c.highlite, &areas)) << c.highlite;
    EXPECT_EQ(Owners(areas), c.owners) << c.highlite;
  }
  tiles_.set_fill_preview(true);
  RenderAreaList areas;
  EXPECT_FALSE(placement_.HighliteAreas("@highlite_normal", &areas));
}

} // namespace
} // namespace webrtc
