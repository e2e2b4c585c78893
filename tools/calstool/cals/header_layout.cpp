#include "cals/header_layout.h"

namespace calstool {

namespace {

int Normalised(int degrees) { return ((degrees % 360) + 360) % 360; }

bool IsRightAngle(int degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// A stored raster shows its rows running east and following each other
// south. Turned counter-clockwise by t they run t and follow at t + 270;
// mirrored first, they run t + 180 and follow at t + 270. So rows that
// follow 270 degrees past the pel path are a plain turn by p, and rows that
// follow 90 degrees past it are mirrored and turned by p + 180.
std::optional<Layout> LayoutOfDirections(int pel_path, int rows_follow) {
  int relative = Normalised(rows_follow - pel_path);
  if (relative == 270)
    return Layout{false, pel_path};
  if (relative == 90)
    return Layout{true, Normalised(pel_path + 180)};
  return std::nullopt;
}

} // namespace

const char *RuleName(OrientationRule rule) {
  return rule == OrientationRule::Absolute ? "absolute" : "relative";
}

HeaderLayout LayoutOfHeader(const CalsHeader &header, int driver_rotation,
                            std::optional<OrientationRule> forced,
                            std::vector<HeaderFinding> &findings) {
  HeaderLayout result;
  result.layout = Layout{false, driver_rotation};
  result.rule = forced.value_or(OrientationRule::Relative);
  if (header.rorient_record == -1)
    return result;
  int record = header.rorient_record;
  auto fall_back = [&](const std::string &why) {
    findings.push_back(HeaderFinding{HeaderFinding::Level::Error, record,
                                     why + "; the page is shown turned by " +
                                         std::to_string(driver_rotation) + " degrees",
                                     false, "header.orientation-unfit"});
    return result;
  };
  if (!header.pel_path)
    return fall_back("rorient holds no number");
  if (!header.line_progression)
    return fall_back("rorient lacks its second number (the line progression)");
  // A pel path of a right angle is the driver's rotation: both read the
  // same number.
  if (!IsRightAngle(*header.pel_path) || !IsRightAngle(*header.line_progression))
    return fall_back("rorient fits neither the relative nor the absolute rule");
  int pel_path = driver_rotation;
  int line_progression = *header.line_progression;

  bool across = (pel_path == 90 || pel_path == 270) &&
                (line_progression == 0 || line_progression == 180);
  if (!forced && across) {
    result.rule = OrientationRule::Absolute;
    findings.push_back(HeaderFinding{
        HeaderFinding::Level::Warning, record,
        "line progression " + std::to_string(line_progression) + " with pel path " +
            std::to_string(pel_path) +
            " fits only the absolute rule (counted from the x axis, not from the pel path)",
        false, "header.orientation-absolute-rule"});
  }
  int rows_follow = result.rule == OrientationRule::Absolute ? line_progression
                                                             : pel_path + line_progression;
  std::optional<Layout> layout = LayoutOfDirections(pel_path, Normalised(rows_follow));
  if (!layout)
    return fall_back(std::string("rorient does not fit the ") + RuleName(result.rule) + " rule");
  result.layout = *layout;
  result.from_header = true;
  return result;
}

} // namespace calstool
