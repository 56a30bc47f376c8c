#include "render/layout/tile_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace webrtc {
namespace {

ViewGeometry TileAt(float x0, float y0, float x1, float y1) {
  ViewGeometry geometry;
  geometry.SetRect(x0, y0, x1, y1, 0);
  return geometry;
}

// The slots stay a permutation; the tile named as the last slot's holder keeps the last slot.
TEST(TileSetTest, AddsAndRemovesKeepTheSlotsInOrder) {
  struct Step {
    bool add;
    std::string name;
    std::string last_holder;
    std::map<std::string, uint32_t> slots;
  };
  const Step steps[] = {
      {true, "a", "@preview", {{"a", 0}}},
      {true, "@preview", "@preview", {{"a", 0}, {"@preview", 1}}},
      {true, "b", "@preview", {{"a", 0}, {"b", 1}, {"@preview", 2}}},
      {true, "c", "a", {{"a", 0}, {"b", 1}, {"@preview", 2}, {"c", 3}}},
      {false, "b", "", {{"a", 0}, {"@preview", 1}, {"c", 2}}},
      {false, "a", "", {{"@preview", 0}, {"c", 1}}},
      {true, "d", "c", {{"@preview", 0}, {"d", 1}, {"c", 2}}},
  };
  TileSet tiles;
  for (const Step &step : steps) {
    SCOPED_TRACE((step.add ? "add " : "remove ") + step.name);
    if (step.add)
      tiles.Add(step.name, ViewGeometry(), step.last_holder);
    else
      tiles.Remove(step.name);
    ASSERT_EQ(tiles.size(), step.slots.size());
    for (const auto &expected : step.slots)
      EXPECT_EQ(tiles.TileSlot(expected.first), expected.second) << expected.first;
    EXPECT_EQ(tiles.peer_count(), step.slots.size() - step.slots.count("@preview"));
  }
  EXPECT_EQ(tiles.TileSlot("a"), UINT32_MAX);
  EXPECT_EQ(tiles.FindBySlot(1), "d");
  EXPECT_EQ(tiles.FindBySlot(3), "");
}

TEST(TileSetTest, SlotRectOnlyForTiledTilesWithASlot) {
  TileSet tiles;
  tiles.Add("a", ViewGeometry(), "");
  tiles.Add("b", ViewGeometry(), "");
  tiles.Add("c", ViewGeometry(), "");
  tiles.set_slots({{0, 0.5f, 0, 1}, {0.5f, 1, 0, 1}});
  tiles.set_floating_name("b");
  const struct {
    std::string name;
    bool found;
  } cases[] = {{"a", true}, {"b", false}, {"c", false}, {"nobody", false}};
  for (const auto &c : cases) {
    ViewRect rect;
    EXPECT_EQ(tiles.SlotRect(c.name, &rect), c.found) << c.name;
  }
  ViewRect rect;
  ASSERT_TRUE(tiles.SlotRect("a", &rect));
  EXPECT_EQ(rect, (ViewRect{0, 0.5f, 0, 1}));
}

// Of the tiles under a point the nearest answers; the dragged tile is never under the pointer.
TEST(TileSetTest, TileAtPicksTheNearestTileButTheDraggedOne) {
  TileSet tiles;
  tiles.SetViewSize(100, 100);
  tiles.Add("big", TileAt(0, 0, 1, 1), "");
  tiles.Add("second", TileAt(0.5f, 0, 1, 0.5f), "");
  tiles.Add("@preview", TileAt(0.75f, 0.75f, 1, 1), "");
  tiles.set_floating_name("@preview");
  const struct {
    int32_t x, y;
    std::string drag;
    std::string expected;
  } cases[] = {
      {10, 90, "", "big"},       {60, 10, "", "second"},
      {90, 90, "", "@preview"},  {90, 90, "@preview", "big"},
      {60, 10, "second", "big"}, {100, 50, "", ""},
      {-1, 50, "", ""},
  };
  for (const auto &c : cases) {
    tiles.set_drag_name(c.drag);
    EXPECT_EQ(tiles.TileAt(c.x, c.y), c.expected) << c.x << "," << c.y << " drag " << c.drag;
  }
}

// The floating tile, the self-view that fills the window and the dragged tile keep their places.
TEST(TileSetTest, PlaceInSlotsMovesOnlyTheTiledTiles) {
  TileSet tiles;
  tiles.Add("a", TileAt(0, 0, 0.1f, 0.1f), "");
  tiles.Add("b", TileAt(0, 0, 0.1f, 0.1f), "");
  tiles.Add("c", TileAt(0, 0, 0.1f, 0.1f), "");
  tiles.set_slots({{0, 0.5f, 0, 1}, {0.5f, 1, 0, 0.5f}, {0.5f, 1, 0.5f, 1}});
  tiles.set_floating_name("c");
  tiles.set_drag_name("b");
  const ViewRect unmoved{0, 0.1f, 0, 0.1f};
  tiles.PlaceInSlots(0, false);
  EXPECT_EQ(tiles.At("a").GetRect(), (ViewRect{0, 0.5f, 0, 1}));
  EXPECT_EQ(tiles.At("b").GetRect(), unmoved);
  EXPECT_EQ(tiles.At("c").GetRect(), unmoved);
  tiles.PlaceInSlots(0, true);
  EXPECT_EQ(tiles.At("b").GetRect(), (ViewRect{0.5f, 1, 0, 0.5f}));
  EXPECT_EQ(tiles.At("c").GetRect(), unmoved);
}

} // namespace
} // namespace webrtc
