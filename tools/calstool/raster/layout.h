// How a stored raster is shown upright: one of the eight ways a page can
// lie, as a mirror followed by a turn.
#pragma once

namespace calstool {

struct Layout {
  // Each stored row is first mirrored left to right when true...
  bool mirrored = false;
  // ...and the result then turned counter-clockwise by this many degrees:
  // 0, 90, 180 or 270.
  int turn = 0;
};

inline bool operator==(const Layout &a, const Layout &b) {
  return a.mirrored == b.mirrored && a.turn == b.turn;
}

} // namespace calstool
