#include "video/h264/decoder/slice_group_map.h"

namespace {

void SliceGroupInterleaved(uint32_t *map, uint32_t groups, const uint32_t *runLength,
                           uint32_t size) {
  uint32_t i = 0;
  while (i < size)
    for (uint32_t g = 0; g < groups && i < size; i += runLength[g++])
      for (uint32_t j = 0; j < runLength[g] && i + j < size; ++j)
        map[i + j] = g;
}

void SliceGroupForeground(uint32_t *map, uint32_t groups, const uint32_t *topLeft,
                          const uint32_t *bottomRight, uint32_t width, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i)
    map[i] = groups - 1;
  for (int32_t g = static_cast<int32_t>(groups) - 2; g >= 0; --g) {
    const uint32_t yTop = topLeft[g] / width, xTop = topLeft[g] % width;
    const uint32_t yBottom = bottomRight[g] / width, xBottom = bottomRight[g] % width;
    for (uint32_t y = yTop; y <= yBottom; ++y)
      for (uint32_t x = xTop; x <= xBottom; ++x)
        if (y * width + x < size)
          map[y * width + x] = static_cast<uint32_t>(g);
  }
}

void SliceGroupBoxOut(uint32_t *map, uint32_t flag, uint32_t unitsInGroup0, uint32_t width,
                      uint32_t height) {
  const uint32_t size = width * height;
  for (uint32_t i = 0; i < size; ++i)
    map[i] = 1;
  int32_t x = (static_cast<int32_t>(width) - static_cast<int32_t>(flag)) / 2;
  int32_t y = (static_cast<int32_t>(height) - static_cast<int32_t>(flag)) / 2;
  int32_t leftBound = x, topBound = y, rightBound = x, bottomBound = y;
  int32_t xDir = static_cast<int32_t>(flag) - 1, yDir = static_cast<int32_t>(flag);
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  for (uint32_t k = 0; k < unitsInGroup0;) {
    const bool vacant = map[y * w + x] == 1;
    if (vacant)
      map[y * w + x] = 0;
    if (xDir == -1 && x == leftBound) {
      leftBound = leftBound - 1 > 0 ? leftBound - 1 : 0;
      x = leftBound;
      xDir = 0;
      yDir = 2 * static_cast<int32_t>(flag) - 1;
    } else if (xDir == 1 && x == rightBound) {
      rightBound = rightBound + 1 < w - 1 ? rightBound + 1 : w - 1;
      x = rightBound;
      xDir = 0;
      yDir = 1 - 2 * static_cast<int32_t>(flag);
    } else if (yDir == -1 && y == topBound) {
      topBound = topBound - 1 > 0 ? topBound - 1 : 0;
      y = topBound;
      xDir = 1 - 2 * static_cast<int32_t>(flag);
      yDir = 0;
    } else if (yDir == 1 && y == bottomBound) {
      bottomBound = bottomBound + 1 < h - 1 ? bottomBound + 1 : h - 1;
      y = bottomBound;
      xDir = 2 * static_cast<int32_t>(flag) - 1;
      yDir = 0;
    } else {
      x += xDir;
      y += yDir;
    }
    k += vacant ? 1 : 0;
  }
}

} // namespace

void BuildSliceGroupMap(uint32_t *map, const PictureParameterSet *pps, uint32_t changeCycle,
                        uint32_t widthMbs, uint32_t heightMbs) {
  const uint32_t size = widthMbs * heightMbs;
  const uint32_t groups = pps->numSliceGroups;
  if (groups <= 1) {
    for (uint32_t i = 0; i < size; ++i)
      map[i] = 0;
    return;
  }
  uint64_t units0 = uint64_t{changeCycle} * pps->sliceGroupChangeRate;
  const uint32_t unitsInGroup0 = units0 < size ? static_cast<uint32_t>(units0) : size;
  const uint32_t flag = pps->sliceGroupChangeDirection;
  const uint32_t upperLeft = flag ? size - unitsInGroup0 : unitsInGroup0;
  switch (pps->sliceGroupMapType) {
  case 0:
    SliceGroupInterleaved(map, groups, pps->runLength, size);
    break;
  case 1:
    for (uint32_t i = 0; i < size; ++i)
      map[i] = ((i % widthMbs) + (((i / widthMbs) * groups) / 2)) % groups;
    break;
  case 2:
    SliceGroupForeground(map, groups, pps->topLeft, pps->bottomRight, widthMbs, size);
    break;
  case 3:
    SliceGroupBoxOut(map, flag, unitsInGroup0, widthMbs, heightMbs);
    break;
  case 4:
    for (uint32_t i = 0; i < size; ++i)
      map[i] = i < upperLeft ? flag : 1 - flag;
    break;
  case 5: {
    uint32_t k = 0;
    for (uint32_t x = 0; x < widthMbs; ++x)
      for (uint32_t y = 0; y < heightMbs; ++y, ++k)
        map[y * widthMbs + x] = k < upperLeft ? flag : 1 - flag;
    break;
  }
  default:
    for (uint32_t i = 0; i < size; ++i)
      map[i] = pps->sliceGroupId[i];
  }
}
