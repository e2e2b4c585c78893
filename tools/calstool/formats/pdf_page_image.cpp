#include "formats/pdf_page_image.h"

#include "driver/tool_error.h"
#include "formats/pdf_errors.h"

#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace calstool {

namespace {

// Bounds on the walk, so that a page of a few bytes cannot keep the tool
// busy: forms drawn within forms (each may draw the next many times), and
// saved graphics states.
constexpr int kMaxFormDepth = 16;
constexpr long kMaxOperators = 10'000'000;
constexpr std::size_t kMaxSavedStates = 4096;
// How far from a quarter turn an image's sides may lie, as a ratio of the
// sides' two components, and still count as upright or turned.
constexpr double kSlant = 1e-6;

// A PDF transformation [a b c d e f]: a point (x, y) goes to
// (a x + c y + e, b x + d y + f).
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity = {1, 0, 0, 1, 0, 0};

// The transformation that applies first, then second.
Matrix Then(const Matrix &first, const Matrix &second) {
  const auto &[a, b, c, d, e, f] = first;
  const auto &[A, B, C, D, E, F] = second;
  return {a * A + b * C, a * B + b * D,     c * A + d * C,
          c * B + d * D, e * A + f * C + E, e * B + f * D + F};
}

bool MatrixOf(const std::vector<QPDFObjectHandle> &numbers, Matrix &matrix) {
  if (numbers.size() != 6)
    return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!QPDFObjectHandle(numbers[i]).getValueAsNumber(matrix[i]) || !std::isfinite(matrix[i]))
      return false;
  return true;
}

struct DrawnImage {
  QPDFObjectHandle image;
  Matrix ctm;
};

struct WalkResult {
  std::vector<DrawnImage> images; // at most two: the second ends the walk
  int inline_images = 0;
  long operators = 0;
  std::string failure; // set when the walk stopped on a bound
};

// One content stream (the page's, or a form's) with the resources it
// names its XObjects by.
class ContentWalker : public QPDFObjectHandle::ParserCallbacks {
public:
  ContentWalker(QPDFObjectHandle resources, const Matrix &ctm, int depth,
                std::set<QPDFObjGen> &forms_on_path, WalkResult &result)
      : resources_(std::move(resources)), ctm_(ctm), depth_(depth), forms_on_path_(forms_on_path),
        result_(result) {}

  void handleObject(QPDFObjectHandle object) override {
    if (Done()) {
      terminateParsing();
      return;
    }
    if (object.isInlineImage()) {
      ++result_.inline_images;
    } else if (object.isOperator()) {
      if (++result_.operators > kMaxOperators)
        result_.failure = "the page's content is too long to walk (over " +
                          std::to_string(kMaxOperators) + " operators)";
      else
        Operator(object.getOperatorValue());
      operands_.clear();
    } else {
      operands_.push_back(object);
    }
  }
  void handleEOF() override {}

private:
  bool Done() const { return !result_.failure.empty() || result_.images.size() > 1; }

  void Operator(const std::string &name) {
    if (name == "q") {
      if (saved_.size() >= kMaxSavedStates)
        result_.failure = "the page saves more than " + std::to_string(kMaxSavedStates) +
                          " graphics states at once";
      else
        saved_.push_back(ctm_);
    } else if (name == "Q") {
      if (!saved_.empty()) {
        ctm_ = saved_.back();
        saved_.pop_back();
      }
    } else if (name == "cm") {
      Matrix matrix;
      if (MatrixOf(operands_, matrix))
        ctm_ = Then(matrix, ctm_);
    } else if (name == "Do" && operands_.size() == 1 && operands_[0].isName()) {
      Draw(operands_[0].getName());
    }
  }

  // An XObject the resources do not hold draws nothing, as in a viewer.
  void Draw(const std::string &name) {
    QPDFObjectHandle xobjects =
        resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle::newNull();
    QPDFObjectHandle xobject =
        xobjects.isDictionary() ? xobjects.getKey(name) : QPDFObjectHandle::newNull();
    if (!xobject.isStream())
      return;
    QPDFObjectHandle dict = xobject.getDict();
    if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
      result_.images.push_back({xobject, ctm_});
    } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
      DrawForm(xobject);
    }
  }

  // A form is drawn with its own matrix and resources (the page's when it
  // has none); one that draws itself, directly or not, draws nothing more.
  void DrawForm(QPDFObjectHandle form) {
    if (depth_ >= kMaxFormDepth) {
      result_.failure = "the page nests forms deeper than " + std::to_string(kMaxFormDepth);
      return;
    }
    QPDFObjGen id = form.getObjGen();
    if (forms_on_path_.count(id) != 0)
      return;
    QPDFObjectHandle dict = form.getDict();
    Matrix matrix = kIdentity;
    Matrix given;
    if (dict.getKey("/Matrix").isArray() &&
        MatrixOf(dict.getKey("/Matrix").getArrayAsVector(), given))
      matrix = given;
    QPDFObjectHandle resources = dict.getKey("/Resources");
    forms_on_path_.insert(id);
    ContentWalker inner(resources.isDictionary() ? resources : resources_, Then(matrix, ctm_),
                        depth_ + 1, forms_on_path_, result_);
    form.parseAsContents(&inner);
    forms_on_path_.erase(id);
  }

  QPDFObjectHandle resources_;
  Matrix ctm_;
  int depth_;
  std::set<QPDFObjGen> &forms_on_path_;
  WalkResult &result_;
  std::vector<Matrix> saved_;
  std::vector<QPDFObjectHandle> operands_;
};

// A direction on the shown page (x to the right, y down), snapped to one
// of the four sides; false when it lies at a slant or has no length.
struct Axis {
  int x = 0;
  int y = 0;
  bool operator==(const Axis &other) const { return x == other.x && y == other.y; }
};

bool Snap(double x, double y, Axis &axis) {
  if (std::abs(y) <= kSlant * std::abs(x) && x != 0) {
    axis = {x > 0 ? 1 : -1, 0};
    return true;
  }
  if (std::abs(x) <= kSlant * std::abs(y) && y != 0) {
    axis = {0, y > 0 ? 1 : -1};
    return true;
  }
  return false;
}

// Turned a quarter counter-clockwise as shown (y down).
Axis CounterClockwise(const Axis &axis) { return {axis.y, -axis.x}; }

// The layout whose mirror and turn carry the stored rows' direction to
// along and the direction from row to row to down.
bool LayoutOf(const Axis &along, const Axis &down, Layout &layout) {
  for (bool mirrored : {false, true})
    for (int turn = 0; turn < 360; turn += 90) {
      Axis row{mirrored ? -1 : 1, 0};
      Axis next_row{0, 1};
      for (int quarter = 0; quarter < turn; quarter += 90) {
        row = CounterClockwise(row);
        next_row = CounterClockwise(next_row);
      }
      if (row == along && next_row == down) {
        layout = Layout{mirrored, turn};
        return true;
      }
    }
  return false;
}

} // namespace

PdfPageImage FindPageImage(QPDFPageObjectHelper &page, const std::string &subject) {
  WalkResult walk;
  int rotate = 0;
  double user_unit = 1;
  try {
    auto walk_page = [&page, &walk] {
      walk = WalkResult();
      std::set<QPDFObjGen> forms_on_path;
      ContentWalker walker(page.getAttribute("/Resources", false), kIdentity, 0, forms_on_path,
                           walk);
      page.parseContents(&walker);
    };
    walk_page();
    // An inline image, alone, is made an image XObject (in memory only) and
    // the page walked again to find it there.
    if (walk.inline_images == 1 && walk.images.empty() && walk.failure.empty()) {
      if (!page.getAttribute("/Resources", false).isDictionary()) // for the new XObject
        page.getObjectHandle().replaceKey("/Resources", QPDFObjectHandle::newDictionary());
      page.externalizeInlineImages();
      walk_page();
    }
    page.getAttribute("/Rotate", false).getValueAsInt(rotate);
    page.getObjectHandle().getKey("/UserUnit").getValueAsNumber(user_unit);
  } catch (...) {
    ThrowAsPdfError(subject);
  }
  if (!walk.failure.empty())
    throw ToolError(subject, walk.failure);
  std::size_t drawn = walk.images.size() + static_cast<std::size_t>(walk.inline_images);
  if (drawn == 0)
    throw ToolError(subject, "the page draws no image");
  if (drawn > 1)
    throw ToolError(subject, "the page draws more than one image; a CALS file holds one");
  if (walk.images.empty())
    throw ToolError(subject, "the page's inline image cannot be read");
  if (rotate % 90 != 0)
    throw ToolError(subject,
                    "the page's /Rotate of " + std::to_string(rotate) + " is not a quarter turn");
  if (!(user_unit > 0) || !std::isfinite(user_unit))
    user_unit = 1;

  const DrawnImage &drawn_image = walk.images.front();
  const auto &[a, b, c, d, e, f] = drawn_image.ctm;
  // The image's first row lies along the top of the unit square: its rows
  // run along (a, b), and row follows row along (-c, -d). On the shown page
  // y runs down, and /Rotate turns the page clockwise.
  double along_x = a, along_y = -b, down_x = -c, down_y = d;
  int quarters = ((rotate / 90) % 4 + 4) % 4;
  for (int q = 0; q < quarters; ++q) {
    double x = along_x;
    along_x = -along_y;
    along_y = x;
    x = down_x;
    down_x = -down_y;
    down_y = x;
  }
  Axis along, down;
  PdfPageImage found;
  if (!Snap(along_x, along_y, along) || !Snap(down_x, down_y, down) ||
      !LayoutOf(along, down, found.layout))
    throw ToolError(subject, "the page's image is drawn at a slant or with no size "
                             "(only quarter turns and mirrors are supported)");
  found.image = drawn_image.image;
  QPDFObjectHandle dict = found.image.getDict();
  double width = 0, height = 0;
  dict.getKey("/Width").getValueAsNumber(width);
  dict.getKey("/Height").getValueAsNumber(height);
  double points_per_inch = 72.0 / user_unit;
  found.row_dpi = width / (std::hypot(a, b) / points_per_inch);
  found.column_dpi = height / (std::hypot(c, d) / points_per_inch);
  return found;
}

} // namespace calstool
