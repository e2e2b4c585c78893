// What index.html carries inside it besides its cards: its style sheet and
// the script of its filter.
#pragma once

namespace calstool {

// The cards in a grid, each edged in its verdict's colour; the thumbnail in
// a grey square of the thumbnails' size, or a dashed one where there is
// none; the header with the summary stays in view.
extern const char kReportStyle[];

// Shows the filter (hidden without a script, where it could do nothing)
// and, while it is ticked, hides every card but the damaged ones; says how
// many cards show.
extern const char kReportScript[];

} // namespace calstool
